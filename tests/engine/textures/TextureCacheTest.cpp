// Loading images: one texture per path, the faults a file can have, and how images are packed into
// shared pages (own sizes, no overlap, padding that keeps linear filtering from reaching a neighbour).

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TextureFixture.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TexturePage.h"

using namespace cocos2d;
using texturetest::colourNear;
using texturetest::solid;

namespace {

/// The pixels an image occupies in its GL texture.
struct PixelRect {
    // Pixels of the page, measured from its origin; x0 and y0 are inside and x1 and y1 are one
    // past the last pixel, so x1 - x0 is the width.
    int x0, y0, x1, y1;
};

// Turns the texture coordinates, which are fractions of the page, back into whole pixels. Adding
// 0.5 before the cast rounds to the nearest pixel: a product of 7.9999 becomes 8, where plain
// truncation would give 7 and make the size checks fail by one.
PixelRect pixelRect(const Texture2D* t) {
    const float w = static_cast<float>(t->getPageWide());
    const float h = static_cast<float>(t->getPageHigh());
    return {static_cast<int>(t->getU0() * w + 0.5f), static_cast<int>(t->getV0() * h + 0.5f),
            static_cast<int>(t->getU1() * w + 0.5f), static_cast<int>(t->getV1() * h + 0.5f)};
}

// Counts line ends, not lines, so text without a final newline counts one fewer. A result of 1
// therefore means a single message that was ended properly.
int lineCount(const std::string& text) {
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// Adds nothing to the shared fixture; it gives these tests their suite name. `images` and `cache`
// are set anew before each test, so page counts start from nothing.
class TextureCacheTest : public texturetest::TextureTest {};

TEST_F(TextureCacheTest, ImageLoadedTwiceIsOneTexture) {
    ASSERT_TRUE(images->writePng("ship/part.png", 5, 3, solid(Color4B::RED)));
    Texture2D* first = cache->addImage("ship/part.png");
    ASSERT_NE(first, nullptr);
    Texture2D* second = cache->addImage("ship/part.png");
    // Comparing pointers, not sizes or pixels, shows that the second load created no object.
    EXPECT_EQ(first, second);
    EXPECT_EQ(cache->getTextureForKey("ship/part.png"), first);
    EXPECT_EQ(first->getPath(), "ship/part.png");
    EXPECT_EQ(first->getContentSize().width, 5.0f);
    EXPECT_EQ(first->getContentSize().height, 3.0f);
    EXPECT_EQ(cache->getPageCount(), 1u);
}

// A file that cannot be opened gives an empty string and no error, so callers have to check the
// size. Binary mode keeps line-end bytes inside the image untouched.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A PNG chunk: length, type, data and CRC, as the format lays them out.
std::string pngChunk(const std::string& type, const std::string& data) {
    // Highest byte first, as PNG stores its numbers: 1000000 is 0x000F4240 and becomes 00 0F 42
    // 40.
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // The CRC covers the type and the data but not the length, so those two are joined first.
    const std::string body = type + data;
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    // The length counts the data alone. An IEND chunk without data is thus 12 bytes: a length of
    // 0, four of type and four of CRC.
    return be32(static_cast<uint32_t>(data.size())) + body + be32(crc);
}

/// A well-formed PNG header claiming `width` x `height` RGBA pixels, followed by `rest`.
std::string pngClaiming(uint32_t width, uint32_t height, const std::string& rest) {
    std::string ihdr;
    // Appends both dimensions highest byte first, 8 bytes in all; the five below bring the header
    // data to the 13 that PNG requires.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr += static_cast<char>(v >> shift);
    // The length is passed explicitly because the zero bytes would otherwise end the string early.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    // The header chunk carries a correct CRC, so a loader has no damaged header to object to, only
    // the claimed dimensions or what follows them.
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + rest;
}

/// A little-endian baseline TIFF of `width` x `height` 8-bit RGB pixels, all `rgb`; `pixels` false
/// leaves the pixel data out (a header that lies).
std::string tiff(uint16_t width, uint16_t height, const std::string& rgb, bool pixels = true) {
    // Lowest byte first, the order that the "II" mark announces. The casts drop the higher bits,
    // which lets le32 be built from two halves.
    auto le16 = [](uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
    auto le32 = [&](uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); };
    // One directory entry before it is written out. Type 3 is a 16-bit value and type 4 a 32-bit
    // one.
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    // Has to match the rows of `directory`, since every offset below is computed from it.
    const uint32_t entries = 10;
    // 8 bytes of header, 2 of entry count, 10 entries of 12 bytes and 4 for the next directory's
    // offset: 134. The three 16-bit sample depths stored there take 6 bytes, so the pixels begin
    // at 140.
    const uint32_t bitsAt = 8 + 2 + entries * 12 + 4;  // after the directory
    const uint32_t dataAt = bitsAt + 6;
    // The cast makes the product unsigned. Two uint16_t values would be promoted to int, and 60000
    // x 60000 does not fit in one.
    const uint32_t bytes = static_cast<uint32_t>(width) * height * 3;
    // Tags are in ascending order, as TIFF demands. The whole image is a single strip: it has
    // `height` rows, starts at dataAt and is `bytes` long.
    const Entry directory[entries] = {
        {256, 3, width},  {257, 3, height}, {258, 3, bitsAt}, {259, 3, 1},     {262, 3, 2},
        {273, 4, dataAt}, {277, 3, 3},      {278, 3, height}, {279, 4, bytes}, {284, 3, 1},
    };
    std::string out = std::string("II*\0", 4) + le32(8) + le16(entries);
    // Each entry is tag, type, count and a four-byte value. Tag 258 holds three 16-bit numbers,
    // too many for those four bytes, so it stores their offset instead. Other 16-bit values fill
    // the first two bytes and are padded with zeros.
    for (const Entry& e : directory)
        out += le16(e.tag) + le16(e.type) + le32(e.tag == 258 ? 3 : 1) +
               (e.type == 3 && e.tag != 258 ? le16(e.value) + le16(0) : le32(e.value));
    // The zero offset says that no directory follows; the three sample depths then land exactly at
    // bitsAt.
    out += le32(0) + le16(8) + le16(8) + le16(8);
    // A 4 x 4 image adds 48 bytes here, for a file of 188; without pixels the file stops at 140.
    if (pixels)
        for (uint32_t i = 0; i < static_cast<uint32_t>(width) * height; ++i)
            out += rgb;
    return out;
}

TEST_F(TextureCacheTest, TiffImagesLoadToo) {
    ASSERT_TRUE(images->writeBytes("red.tif", tiff(3, 2, std::string("\xff\x00\x00", 3))));
    Texture2D* texture = cache->addImage("red.tif");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 3);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
}

TEST_F(TextureCacheTest, UnloadableImageGivesNullAndOneLineNamingTheFile) {
    ASSERT_TRUE(images->writePng("good.png", 16, 16, solid(Color4B(10, 200, 30, 255))));
    const std::string good = readBytes(images->path() + "/good.png");
    // Keeps the loop below in range: in a file shorter than 12 bytes, size() - 12 would wrap round
    // to a huge number.
    ASSERT_GT(good.size(), 60u);
    std::string flipped = good;
    // Index 41 skips the 8-byte signature, the 25-byte header chunk and the length and type of the
    // next chunk. The last 12 bytes, the end chunk, stay as well, so the file keeps its outline
    // and only what lies between is damaged.
    for (size_t i = 41; i < flipped.size() - 12; ++i)
        flipped[i] = static_cast<char>(~flipped[i]);
    struct Case {
        // Serves as file name, as cache key and as text that the message has to contain.
        const char* name;
        std::string bytes;
        const char* mentions;  ///< part of the line saying what is wrong
        bool written = true;   ///< false: no file is written
    };
    // The two short TIFFs fail at different depths. "cut-short.tif" points to a directory at
    // offset 8 but has 9 bytes, one too few for the two-byte entry count. "truncated.tif" keeps
    // its complete 140-byte header and directory but only 10 of its 48 pixel bytes, so the fault
    // shows only in the pixel data.
    const Case cases[] = {
        {"no-such-image.png", "", "no such file", false},
        {"garbage.png", "this is not an image at all", "not a PNG or TIFF"},
        {"nothing.png", "", "empty"},
        {"truncated.png", good.substr(0, good.size() / 2), "cannot decode"},
        {"signature-only.png", good.substr(0, 8), "cut short"},
        {"corrupted.png", flipped, "cannot decode"},
        {"text-as-png.png", "<plist><dict/></plist>", "not a PNG or TIFF"},
        {"bitmap.bmp", std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0", 14), "not a PNG or TIFF"},
        // Dimensions beyond any texture with no pixel data behind them: refused before decoding, so no
        // decoder allocates gigabytes for them.
        {"huge.png", pngClaiming(1000000, 1000000, pngChunk("IEND", "")), "claims 1000000 x 1000000"},
        {"huge-with-data.png",
         pngClaiming(60000, 60000, pngChunk("IDAT", std::string("\x78\x9c\x03\x00", 4))),
         "claims 60000 x 60000"},
        {"zero-size.png", pngClaiming(0, 0, pngChunk("IEND", "")), "cannot decode"},
        {"huge.tif", tiff(60000, 60000, "", false), "claims 60000 x 60000"},
        {"cut-short.tif", std::string("II*\0\x08\0\0\0\x0a", 9), "past the end"},
        {"truncated.tif", tiff(4, 4, "\x10\x20\x30").substr(0, 150), "cannot decode"},
    };
    for (const Case& c : cases) {
        if (c.written) {
            ASSERT_TRUE(images->writeBytes(c.name, c.bytes)) << c.name;
        }
        ::testing::internal::CaptureStderr();
        // The capture encloses this call alone, so every line in `err` comes from loading this one
        // file.
        Texture2D* texture = cache->addImage(c.name);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(texture, nullptr) << c.name;
        EXPECT_NE(err.find(c.name), std::string::npos) << "message for " << c.name << ": " << err;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << "message for " << c.name << ": " << err;
        EXPECT_EQ(lineCount(err), 1) << "message for " << c.name << ": " << err;
        // A failed load must leave no entry under its name.
        EXPECT_EQ(cache->getTextureForKey(c.name), nullptr) << c.name;
    }
    // A sprite of such a file is null too, and nothing was packed.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Sprite::create("no-such-image.png"), nullptr);
    ::testing::internal::GetCapturedStderr();
    // Holds only because good.png was written for its bytes and never loaded through the cache.
    EXPECT_EQ(cache->getPageCount(), 0u);
}

// Images held in memory (a particle file's embedded image) are cached under their key like files.
TEST_F(TextureCacheTest, ImageDecodedFromMemoryIsCachedUnderItsKey) {
    // The file is only a way to get valid PNG bytes; the texture below is made from memory under a
    // key that names no file.
    ASSERT_TRUE(images->writePng("cow.png", 7, 9, solid(Color4B::GREEN)));
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(FileUtils::getInstance()->getContents("cow.png", &bytes));
    Texture2D* texture =
        cache->addImageFromMemory("particles/LavaFlow.plist#image", bytes.data(), bytes.size());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 7);
    EXPECT_EQ(texture->getPixelsHigh(), 9);
    // These five bytes are no image, so getting the same texture back shows that the key was found
    // before any decoding.
    EXPECT_EQ(cache->addImageFromMemory("particles/LavaFlow.plist#image", "other", 5), texture);
    EXPECT_EQ(cache->getTextureForKey("particles/LavaFlow.plist#image"), texture);

    ::testing::internal::CaptureStderr();
    // A new key is needed here, since the earlier one would be answered from the cache and the
    // cut-off data never looked at.
    EXPECT_EQ(cache->addImageFromMemory("broken#image", bytes.data(), bytes.size() / 3), nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("broken#image"), std::string::npos) << err;
    EXPECT_EQ(lineCount(err), 1) << err;
}

TEST_F(TextureCacheTest, SmallImagesShareAPageAndKeepTheirOwnSizes) {
    ASSERT_TRUE(images->writePng("a.png", 8, 4, solid(Color4B::RED)));
    ASSERT_TRUE(images->writePng("b.png", 6, 10, solid(Color4B::BLUE)));
    Texture2D* a = cache->addImage("a.png");
    Texture2D* b = cache->addImage("b.png");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Images in the same page report the same name; the overlap test below uses this to tell pages
    // apart.
    EXPECT_EQ(a->getName(), b->getName());
    EXPECT_EQ(cache->getPageCount(), 1u);
    EXPECT_EQ(a->getPixelsWide(), 8);
    EXPECT_EQ(a->getPixelsHigh(), 4);
    EXPECT_EQ(b->getContentSize().width, 6.0f);
    EXPECT_EQ(b->getContentSize().height, 10.0f);
    const PixelRect ra = pixelRect(a), rb = pixelRect(b);
    EXPECT_EQ(ra.x1 - ra.x0, 8);
    EXPECT_EQ(ra.y1 - ra.y0, 4);
    EXPECT_EQ(rb.x1 - rb.x0, 6);
    EXPECT_EQ(rb.y1 - rb.y0, 10);
}

TEST_F(TextureCacheTest, ManyImagesPackWithoutOverlapAndSpillIntoANewPage) {
    // Mixed sizes, from slivers to the largest packed size: more than one page's worth in all.
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 60; ++i) {
        // Every fourth image, 15 of the 60, has the largest packed size. The others vary from 3 to
        // 202 wide and 2 to 151 high by a fixed formula, so a failure repeats exactly: image 1 is
        // 40 x 55.
        const int w = i % 4 == 3 ? TextureCache::kMaxPackedWidth : 3 + (i * 37) % 200;
        const int h = i % 4 == 3 ? TextureCache::kMaxPackedHeight : 2 + (i * 53) % 150;
        const std::string name = "img" + std::to_string(i) + ".png";
        ASSERT_TRUE(images->writePng(name, w, h, solid(Color4B::WHITE)));
        Texture2D* t = cache->addImage(name);
        ASSERT_NE(t, nullptr) << name;
        ASSERT_EQ(t->getPixelsWide(), w) << name;
        ASSERT_EQ(t->getPixelsHigh(), h) << name;
        textures.push_back(t);
    }
    EXPECT_GE(cache->getPageCount(), 2u);

    // Every image with its extruded border lies inside its page and clear of every other one's.
    const int e = TexturePage::kExtrude;
    for (size_t i = 0; i < textures.size(); ++i) {
        const PixelRect r = pixelRect(textures[i]);
        EXPECT_EQ(r.x1 - r.x0, textures[i]->getPixelsWide()) << i;
        EXPECT_GE(r.x0 - e, 0) << i;
        EXPECT_GE(r.y0 - e, 0) << i;
        EXPECT_LE(r.x1 + e, textures[i]->getPageWide()) << i;
        EXPECT_LE(r.y1 + e, textures[i]->getPageHigh()) << i;
        // Starting at i + 1 compares each pair once and no image with itself.
        for (size_t j = i + 1; j < textures.size(); ++j) {
            // Equal coordinates in different pages are no overlap.
            if (textures[i]->getName() != textures[j]->getName()) continue;
            const PixelRect s = pixelRect(textures[j]);
            // Both rectangles are grown by the border on every side, and being clear along one
            // axis is enough. The ends are exclusive, so borders may meet but not share a pixel:
            // with a border of 1, an image ending at 9 and one starting at 11 pass (10 <= 10),
            // while a start at 10 fails.
            const bool apart =
                r.x1 + e <= s.x0 - e || s.x1 + e <= r.x0 - e || r.y1 + e <= s.y0 - e || s.y1 + e <= r.y0 - e;
            EXPECT_TRUE(apart) << "images " << i << " at (" << r.x0 << ", " << r.y0 << ")-(" << r.x1 << ", "
                               << r.y1 << ") and " << j << " at (" << s.x0 << ", " << s.y0 << ")-(" << s.x1
                               << ", " << s.y1 << ") touch";
        }
    }
}

TEST_F(TextureCacheTest, ImagesUpToTheLargestPackedSizeShareAPageAndLargerOnesGetTheirOwn) {
    const int w = TextureCache::kMaxPackedWidth, h = TextureCache::kMaxPackedHeight;
    struct Case {
        int width, height;
        bool shared;
    };
    // The limit is inclusive and applies to each side separately: one pixel too many in either
    // direction rules out sharing, however small the other side is.
    const Case cases[] = {
        {w, h, true}, {w + 1, 8, false}, {8, h + 1, false}, {w, h + 1, false}, {1, 1, true}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        ASSERT_TRUE(images->writePng(name, c.width, c.height, solid(Color4B::WHITE))) << name;
        Texture2D* t = cache->addImage(name);
        ASSERT_NE(t, nullptr) << name;
        // An image with a texture of its own fills it exactly, so the page size reveals which way
        // the image was stored.
        const int pageWide = c.shared ? TextureCache::kPageWidth : c.width;
        const int pageHigh = c.shared ? TextureCache::kPageHeight : c.height;
        EXPECT_EQ(t->getPageWide(), pageWide)
            << name << " in a page of " << t->getPageWide() << " x " << t->getPageHigh() << ", expected "
            << pageWide << " x " << pageHigh;
        EXPECT_EQ(t->getPageHigh(), pageHigh) << name;
        const PixelRect r = pixelRect(t);
        EXPECT_EQ(r.x1 - r.x0, c.width) << name;
        EXPECT_EQ(r.y1 - r.y0, c.height) << name;
    }
    // The two shared ones in one page.
    EXPECT_EQ(cache->getPageCount(), 1u);
}

TEST_F(TextureCacheTest, LargeImageGetsATextureOfItsOwnAndDraws) {
    ASSERT_TRUE(images->writePng("small.png", 4, 4, solid(Color4B::RED)));
    // One side beyond the packing limit is enough, so the width has to stay above kMaxPackedWidth
    // if that constant is ever raised.
    ASSERT_TRUE(images->writePng("wide.png", 600, 20, solid(Color4B::GREEN)));
    Texture2D* small = cache->addImage("small.png");
    Texture2D* wide = cache->addImage("wide.png");
    ASSERT_NE(small, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_NE(wide->getName(), small->getName());
    // Only shared pages are counted; the wide image's own texture does not add to the number.
    EXPECT_EQ(cache->getPageCount(), 1u);
    EXPECT_EQ(wide->getPageWide(), 600);
    EXPECT_EQ(wide->getPageHigh(), 20);

    // Centred at (400, 300), the sprite covers x from 100 to 700 and y from 290 to 310. The second
    // pixel read lies 5 inside the lower-left corner, the third 5 above the top edge on the
    // background.
    Sprite* sprite = Sprite::createWithTexture(wide);
    sprite->setPosition(400, 300);
    EXPECT_EQ(drawNodes({sprite}), 1);
    EXPECT_TRUE(colourNear(testsupport::readPixel(400, 300), Color4B::GREEN));
    EXPECT_TRUE(colourNear(testsupport::readPixel(105, 295), Color4B::GREEN));
    EXPECT_TRUE(colourNear(testsupport::readPixel(400, 315), Color4B::BLACK));
}

// Magnified with linear filtering, the border pixels of an image are blended with what lies next to
// them in the page: that must be the image's own edge, not a neighbour or an empty gap.
TEST_F(TextureCacheTest, NeighboursInAPageDoNotBleedIntoAMagnifiedImage) {
    // Red is loaded between the other two, so that it has company in the page.
    ASSERT_TRUE(images->writePng("blue.png", 4, 4, solid(Color4B::BLUE)));
    ASSERT_TRUE(images->writePng("red.png", 4, 4, solid(Color4B::RED)));
    ASSERT_TRUE(images->writePng("green.png", 4, 4, solid(Color4B::GREEN)));
    Texture2D* blue = cache->addImage("blue.png");
    Texture2D* red = cache->addImage("red.png");
    Texture2D* green = cache->addImage("green.png");
    ASSERT_NE(blue, nullptr);
    ASSERT_NE(red, nullptr);
    ASSERT_NE(green, nullptr);
    // Without a neighbour in the same page, the colour checks below would prove nothing.
    ASSERT_EQ(red->getName(), blue->getName());

    Sprite* sprite = Sprite::createWithTexture(red);
    sprite->setScale(16.0f);  // 64 x 64 points, from (200, 200) to (264, 264)
    sprite->setPosition(232, 232);
    drawNodes({sprite});
    // The middle of each edge and one corner; 263 is the last pixel inside, as the sprite ends at
    // 264. At 16 times the size, the centre of an edge pixel is only 1/32 of a texel inside the
    // image, so linear filtering takes nearly half its colour from the texel beyond the edge. A
    // gap or a neighbour there would far exceed the tolerance of 2.
    for (const auto& p : {std::pair<int, int>{200, 232}, {263, 232}, {232, 200}, {232, 263}, {200, 200}}) {
        EXPECT_TRUE(colourNear(testsupport::readPixel(p.first, p.second), Color4B::RED, 2))
            << "at pixel (" << p.first << ", " << p.second << ")";
    }
    // The pixel just outside stays background: the extruded border feeds the filter but is not
    // drawn as part of the sprite.
    EXPECT_TRUE(colourNear(testsupport::readPixel(199, 232), Color4B::BLACK));
}

}  // namespace
