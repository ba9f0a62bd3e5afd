// Texture atlases and sprite frames: every atlas format reads the same frames, a turned and trimmed frame
// draws as the original image did, frames of one atlas batch, and atlases that lie are refused with one
// line. The atlases are written by the tests' own atlas writer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TextureFixture.h"
#include "engine/scene/Sprite.h"
#include "engine/textures/SpriteFrame.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/textures/TextureAtlasReader.h"
#include "tests/support/AtlasWriter.h"
#include "tests/support/ResourceFolder.h"

using namespace cocos2d;
using testsupport::AtlasFrameLayout;

namespace {

// Writes small atlases into a temporary resource folder, loads them through SpriteFrameCache and
// checks the frames' measures, the pixels and draw calls of sprites made from them, and the
// messages for broken ones. Most frames come from quadrants(), whose four colours show at once
// whether an image was turned, flipped or shifted. Faulty atlases are written as plist text by
// hand. The cache is a singleton shared by the tests, so it has to be destroyed between them.
const Color4B kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kWhite(255, 255, 255, 255);
const Color4B kClear(0, 0, 0, 0);

/// A 20 x 12 image in four quadrants (red top left, green top right, blue bottom left, white bottom
/// right) whose leftmost 2 columns and bottom row are transparent and trimmed away.
AtlasFrameLayout quadrants(const std::string& name, bool rotated) {
    AtlasFrameLayout layout;
    layout.name = name;
    layout.width = 20;
    layout.height = 12;
    layout.rotated = rotated;
    // What remains is 20 - 2 = 18 wide and 11 high, the size that the tests expect of the frame's
    // rectangle.
    layout.trim[0] = 2;  // left
    layout.trim[3] = 1;  // bottom
    // y counts down from the top, so y >= 11 is the bottom row. The transparent part must match
    // the trim above exactly, or cutting it would lose coloured pixels. For example, (4, 2) is red
    // and (15, 9) is white.
    layout.paint = [](int x, int y) {
        if (x < 2 || y >= 11) return kClear;
        if (y < 6) return x < 10 ? kRed : kGreen;
        return x < 10 ? kBlue : kWhite;
    };
    return layout;
}

// Counts line ends, so a message without a closing newline counts as no line.
int lineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class SpriteFrameTest : public texturetest::TextureTest {
protected:
    // Frames left in the cache would carry over into the next test, where a name could find the
    // wrong frame and the check for an empty cache would fail. The folder goes last, after the
    // base fixture is done.
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        TextureTest::TearDown();
        folder.reset();
    }
    // Held by pointer so that TearDown can delete it at a chosen point and need not wait for the
    // fixture's destructor.
    std::unique_ptr<testsupport::ResourceFolder> folder =
        std::make_unique<testsupport::ResourceFolder>("gh-atlas");
};

TEST_F(SpriteFrameTest, EveryFormatReadsTheSameFrames) {
    // Later formats get more to express: a turned frame from format 2 on and an alias in format 3.
    // The plain and trimmed frames must read the same in all four.
    for (int format = 0; format <= 3; ++format) {
        SCOPED_TRACE("format " + std::to_string(format));
        AtlasFrameLayout plain;
        plain.name = "plain.png";
        plain.width = 8;
        plain.height = 6;
        plain.paint = testsupport::solid(kRed);
        AtlasFrameLayout trimmed = quadrants("trimmed.png", false);
        std::vector<AtlasFrameLayout> layouts{plain, trimmed};
        if (format >= 2) layouts.push_back(quadrants("turned.png", true));
        if (format == 3) layouts[0].aliases = {"alias.png"};
        const std::string plist = "atlas" + std::to_string(format) + "/sheet.plist";
        ASSERT_TRUE(testsupport::writeAtlas(*folder, plist, "atlas" + std::to_string(format) + "/sheet.png",
                                            format, layouts));
        SpriteFrameCache* cache = SpriteFrameCache::getInstance();
        ASSERT_TRUE(cache->addSpriteFramesWithFile(plist));

        SpriteFrame* p = cache->getSpriteFrame(plist, "plain.png");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getRect().size, Size(8, 6));
        EXPECT_EQ(p->getOriginalSize(), Size(8, 6));
        EXPECT_FALSE(p->isRotated());

        // Looks the frame up by its name alone, without naming the atlas. That is unambiguous here
        // because the cache holds one atlas at a time.
        SpriteFrame* t = cache->getSpriteFrameByName("trimmed.png");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getRect().size, Size(18, 11));
        EXPECT_EQ(t->getOriginalSize(), Size(20, 12));
        // 2 columns cut on the left, 1 row at the bottom: the rest sits 1 right and half a row up.
        EXPECT_EQ(t->getOffset(), Vec2(1.0f, 0.5f));
        if (format >= 2) {
            SpriteFrame* r = cache->getSpriteFrame(plist, "turned.png");
            ASSERT_NE(r, nullptr);
            EXPECT_TRUE(r->isRotated());
            EXPECT_EQ(r->getRect().size, Size(18, 11)) << "a turned frame keeps its own size";
        }
        if (format == 3) {
            // Compares pointers: an alias is a second name for the same frame object, not a copy
            // with equal values.
            EXPECT_EQ(cache->getSpriteFrame(plist, "alias.png"), p);
        }
        EXPECT_EQ(cache->getSpriteFrame(plist, "absent.png"), nullptr);
        EXPECT_TRUE(cache->addSpriteFramesWithFile(plist)) << "a second load is a no-op";
        // The next format uses the same frame names, so the cache is emptied for its lookups to
        // reach its own frames and not these.
        SpriteFrameCache::destroyInstance();
    }
}

TEST_F(SpriteFrameTest, TurnedAndTrimmedFramesDrawAsTheOriginalImage) {
    ASSERT_TRUE(testsupport::writeAtlas(*folder, "q/q.plist", "q/q.png", 2,
                                        {quadrants("flat.png", false), quadrants("turned.png", true)}));
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("q/q.plist"));
    for (const char* name : {"flat.png", "turned.png"}) {
        SCOPED_TRACE(name);
        Sprite* sprite = Sprite::createWithSpriteFrameName(name);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getContentSize(), Size(20, 12)) << "as large as the original image";
        // At this zoom each image pixel becomes an 8 x 8 block, so a sample in its middle stays
        // clear of the edges. With the anchor at the lower left, the image covers 160 x 96 pixels
        // from (100, 100).
        const float zoom = 8.0f;
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(100, 100);
        sprite->setScale(zoom);
        drawNodes({sprite});
        // The centre of the original's pixel (x, y), counted from its top left, on screen.
        auto at = [&](float x, float y) {
            // Image rows count down and screen rows count up, hence 12 - y. Pixel (4, 2) is read
            // at x = 100 + 4.5 * 8 = 136 and y = 100 + 9.5 * 8 = 176.
            return testsupport::readPixel(static_cast<int>(100 + (x + 0.5f) * zoom),
                                          static_cast<int>(100 + (12 - y - 0.5f) * zoom));
        };
        EXPECT_TRUE(texturetest::colourNear(at(4, 2), kRed));
        EXPECT_TRUE(texturetest::colourNear(at(15, 2), kGreen));
        EXPECT_TRUE(texturetest::colourNear(at(4, 9), kBlue));
        EXPECT_TRUE(texturetest::colourNear(at(15, 9), kWhite));
        // Read at x = 108, the middle of the two trimmed columns, which span 100 to 116. Black is
        // the background showing through, which proves that the rest was not stretched over the
        // gap.
        EXPECT_TRUE(texturetest::colourNear(at(0.5f, 5), Color4B(0, 0, 0, 255))) << "the trimmed columns";
        EXPECT_TRUE(texturetest::colourNear(at(15, 11.5f), Color4B(0, 0, 0, 255))) << "the trimmed row";
        // Flipped, the trimmed columns are on the right.
        sprite->setFlippedX(true);
        drawNodes({sprite});
        // Column 15 now shows what was column 19 - 15 = 4, so the spot that was green before is
        // red.
        EXPECT_TRUE(texturetest::colourNear(at(15, 2), kRed));
        EXPECT_TRUE(texturetest::colourNear(at(19.5f, 5), Color4B(0, 0, 0, 255)));
    }
}

TEST_F(SpriteFrameTest, FramesOfOneAtlasBatchInOneDrawCall) {
    ASSERT_TRUE(testsupport::writeAtlas(*folder, "b/b.plist", "b/b.png", 3,
                                        {quadrants("one.png", false), quadrants("two.png", true)}));
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("b/b.plist"));
    Sprite* one = Sprite::createWithSpriteFrameName("one.png");
    Sprite* two = Sprite::createWithSpriteFrameName("two.png");
    ASSERT_TRUE(one && two);
    one->setPosition(50, 50);
    two->setPosition(150, 50);
    // The two frames differ in that one is stored turned, but they share one texture, which is
    // what lets them batch.
    EXPECT_EQ(drawNodes({one, two}), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Sprite::createWithSpriteFrameName("three.png"), nullptr);
    // This also ends the capture, so it comes before the check that may print a failure.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("three.png"), std::string::npos) << err;
}

TEST_F(SpriteFrameTest, AtlasesThatLieAreRefusedWithOneLine) {
    // A real 32 x 32 image stands beside the plists, so a case is not refused merely because its
    // image is absent, and the rectangles have a known size to overstep.
    ASSERT_TRUE(folder->writeSolidPng("lie/sheet.png", 32, 32, kRed));
    // Wraps one frame's entries in an otherwise complete plist. A metadata argument replaces the
    // default as a whole, so such a case names no image or format unless it does so itself. The
    // image name is relative to the plist's folder.
    auto atlas = [](const std::string& frame, const std::string& metadata =
                                                  "<key>format</key><integer>2</integer>"
                                                  "<key>textureFileName</key><string>sheet.png</string>") {
        return "<plist><dict><key>frames</key><dict><key>f.png</key><dict>" + frame +
               "</dict></dict><key>metadata</key><dict>" + metadata + "</dict></dict></plist>";
    };
    const std::string rect = "<key>frame</key><string>{{0,0},{8,8}}</string>";
    struct Case {
        const char* what;
        std::string text;
        const char* fault;
    };
    // The first frame reaches 20 + 16 = 36 in an image 32 wide. The turned one would fit as
    // written, since 20 + 8 = 28, but it lies in the image 8 wide and 16 high and so reaches down
    // to 36. From lie/, the path with two steps up leaves the resource folder.
    const std::vector<Case> cases = {
        {"frame outside the image", atlas("<key>frame</key><string>{{20,0},{16,8}}</string>"),
         "reaches outside"},
        {"turned frame outside the image",
         atlas("<key>frame</key><string>{{0,20},{16,8}}</string><key>rotated</key><true/>"),
         "reaches outside"},
        {"absurd size", atlas("<key>frame</key><string>{{0,0},{1e9,8}}</string>"), "not within"},
        {"negative size", atlas("<key>frame</key><string>{{0,0},{-4,8}}</string>"), "not within"},
        {"negative origin", atlas("<key>frame</key><string>{{-4,0},{4,8}}</string>"), "starts outside"},
        {"absurd original size", atlas(rect + "<key>sourceSize</key><string>{1e30,8}</string>"),
         "original size"},
        {"no rectangle", atlas("<key>offset</key><string>{0,0}</string>"), "has no \"frame\""},
        {"malformed rectangle", atlas("<key>frame</key><string>{{0,0},{8}}</string>"), "is not a rectangle"},
        {"not a number", atlas("<key>frame</key><string>{{0,0},{nan,8}}</string>"), "is not a rectangle"},
        {"rotation flag of the wrong type", atlas(rect + "<key>rotated</key><string>yes</string>"),
         "is not <true/> or <false/>"},
        {"format 0 without a width",
         atlas("<key>x</key><integer>0</integer><key>y</key><integer>0</integer>"
               "<key>height</key><integer>4</integer>",
               "<key>format</key><integer>0</integer>"),
         "has no \"width\""},
        {"unknown format", atlas(rect, "<key>format</key><integer>7</integer>"), "not one of the formats"},
        {"image climbing out", atlas(rect, "<key>textureFileName</key><string>../../sheet.png</string>"),
         "is refused"},
        {"absolute image", atlas(rect, "<key>textureFileName</key><string>/etc/passwd</string>"),
         "is refused"},
        {"missing image",
         atlas(rect,
               "<key>format</key><integer>2</integer><key>textureFileName</key>"
               "<string>gone.png</string>"),
         "is missing"},
        {"frames not a dictionary", "<plist><dict><key>frames</key><array/></dict></plist>",
         "not a dictionary"},
        {"no frames", "<plist><dict><key>metadata</key><dict/></dict></plist>", "no \"frames\""},
        {"not XML", "{\"frames\": {}}", "not XML"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a file name of its own, so neither the cache nor the message can mix it
        // up with an earlier one.
        const std::string plist = "lie/atlas" + std::to_string(index++) + ".plist";
        ASSERT_TRUE(folder->writeText(plist, c.text));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist));
        const std::string err = testing::internal::GetCapturedStderr();
        // One fault gives one line, and that line must name both the atlas and the reason, as the
        // next two checks ask.
        EXPECT_EQ(lineCount(err), 1) << err;
        EXPECT_NE(err.find(plist), std::string::npos) << err;
        EXPECT_NE(err.find(c.fault), std::string::npos) << err;
        EXPECT_FALSE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(plist));
        // A refused atlas leaves nothing behind: it is not marked as loaded, and no frame read
        // before the fault stays in the cache.
        EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameCount(), 0u);
    }
    // The same rectangle that fits is taken.
    ASSERT_TRUE(folder->writeText("lie/fine.plist", atlas(rect)));
    // Shows that the plist wrapper itself loads, so the refusals of the cases built with it come
    // from what each one changed.
    EXPECT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("lie/fine.plist"));
}

}  // namespace
