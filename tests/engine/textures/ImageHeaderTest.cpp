// Reading an image's format and claimed size from its header, before any decoder sees it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/textures/ImageHeader.h"

using namespace cocos2d;

namespace {

// Builds image headers byte by byte and checks that ImageHeader::read either reports the format
// and claimed size or refuses with a fitting message. The small helpers write integers in
// big-endian or little-endian order, the 32-bit ones from two 16-bit halves, and the tests join
// the pieces into tables of cases. No case holds any pixel data.
std::string be16(uint32_t v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}
// High half first: 640 is 0x280 and becomes the bytes 00 00 02 80.
std::string be32(uint32_t v) {
    return be16(v >> 16) + be16(v & 0xffff);
}
// Low byte first: 300 is 0x12C and becomes 2C 01. The casts keep just the low eight bits, so no
// mask is needed.
std::string le16(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
std::string le32(uint32_t v) {
    return le16(v & 0xffff) + le16(v >> 16);
}

const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

TEST(ImageHeader, ReadsTheClaimedSizeOfPngAndTiffInBothByteOrders) {
    struct Case {
        const char* what;
        std::string bytes;
        ImageHeader::Format format;
        uint32_t width, height;
    };
    // A TIFF entry is tag, type, count and a four-byte value field, with tag 256 for the width and
    // 257 for the height. A SHORT fills half of the value field, hence the le16(0) after it. The
    // second PNG ends right after its height, at 24 bytes, so a reader may not ask for more than
    // that.
    const Case cases[] = {
        {"PNG", kPngSignature + be32(13) + "IHDR" + be32(640) + be32(480) + std::string(5, '\0'),
         ImageHeader::Format::PNG, 640, 480},
        {"PNG claiming the most", kPngSignature + be32(13) + "IHDR" + be32(0xffffffff) + be32(1),
         ImageHeader::Format::PNG, 0xffffffff, 1},
        {"little-endian TIFF, SHORT sizes",
         std::string("II*\0", 4) + le32(8) + le16(2) + le16(256) + le16(3) + le32(1) + le16(300) + le16(0) +
             le16(257) + le16(3) + le32(1) + le16(200) + le16(0) + le32(0),
         ImageHeader::Format::TIFF, 300, 200},
        {"big-endian TIFF, LONG sizes, other tags first",
         std::string("MM\0*", 4) + be32(8) + be16(3) + be16(259) + be16(3) + be32(1) + be16(1) + be16(0) +
             be16(257) + be16(4) + be32(1) + be32(70000) + be16(256) + be16(4) + be32(1) + be32(5) + be32(0),
         ImageHeader::Format::TIFF, 5, 70000},
    };
    for (const Case& c : cases) {
        ImageHeader::Info info;
        std::string error;
        ASSERT_TRUE(ImageHeader::read(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(),
                                      &info, &error))
            << c.what << ": " << error;
        EXPECT_EQ(info.format, c.format) << c.what;
        EXPECT_EQ(info.width, c.width) << c.what;
        EXPECT_EQ(info.height, c.height) << c.what;
    }
}

TEST(ImageHeader, RefusesHeadersThatAreCutShortMalformedOrOfAnotherFormat) {
    // The length 4 is given because the literal holds a zero byte, at which a plain conversion to
    // std::string would stop. The whole is 26 bytes: 8 of header, 2 of count, 12 of entry and 4
    // for the next directory's offset.
    const std::string tiffWidthOnly = std::string("II*\0", 4) + le32(8) + le16(1) + le16(256) + le16(3) +
                                      le32(1) + le16(300) + le16(0) + le32(0);
    struct Case {
        const char* what;
        std::string bytes;
        const char* mentions;
    };
    // Cutting the TIFF to 14 bytes leaves its count of 1 but only the tag and type of that entry.
    // The PNG with a "tEXt" chunk is long enough to hold a size, so it must fail on the chunk's
    // name and not on its length.
    const Case cases[] = {
        {"nothing", "", "not a PNG or TIFF"},
        {"text", "hello, this is no image", "not a PNG or TIFF"},
        {"a bitmap", std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0", 14), "not a PNG or TIFF"},
        {"PNG signature alone", kPngSignature, "cut short"},
        {"PNG cut inside IHDR", kPngSignature + be32(13) + "IHDR" + be32(640), "cut short"},
        {"PNG with another chunk first", kPngSignature + be32(13) + "tEXt" + be32(1) + be32(1), "no IHDR"},
        {"TIFF directory past the end", std::string("II*\0", 4) + le32(0xfffffff0), "past the end"},
        {"TIFF directory count past the end", std::string("MM\0*", 4) + be32(8) + "\x01", "past the end"},
        {"TIFF entries cut short", tiffWidthOnly.substr(0, 14), "no width and height"},
        {"TIFF with no height", tiffWidthOnly, "no width and height"},
        {"TIFF claiming more entries than it has", std::string("II*\0", 4) + le32(8) + le16(0xffff),
         "no width and height"},
    };
    for (const Case& c : cases) {
        ImageHeader::Info info;
        std::string error;
        EXPECT_FALSE(ImageHeader::read(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(),
                                       &info, &error))
            << c.what;
        // Looks for a part of the message, so the wording around it may change as long as the
        // reason stays recognisable.
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": error \"" << error << "\"";
    }
}

}  // namespace
