/*
 * Tells PNG from TIFF by signature and reads the width and height out of the header without
 * touching pixel data. read compares the first bytes and hands the buffer to readPng or readTiff,
 * which rely on it to have matched a signature. PNG fields sit at fixed offsets, while TIFF ones
 * are found by following an offset to a directory, with those accesses bounds-checked through
 * TiffReader.
 */
#include "engine/textures/ImageHeader.h"

#include <cstring>

namespace cocos2d {
namespace ImageHeader {

namespace {

uint32_t big32(const unsigned char* p) {
    // Widened before shifting: a byte of 0x80 or more, promoted to int, would run into the sign
    // bit at 24.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// TIFF fields in the file's own byte order.
struct TiffReader {
    const unsigned char* bytes;
    size_t size;
    bool little;

    bool u16(size_t at, uint32_t* out) const {
        // Written as a subtraction because at + 2 could wrap round for an offset near the top of
        // the range.
        if (at > size || size - at < 2) return false;
        *out = little ? bytes[at] | bytes[at + 1] << 8 : bytes[at] << 8 | bytes[at + 1];
        return true;
    }
    bool u32(size_t at, uint32_t* out) const {
        if (at > size || size - at < 4) return false;
        const unsigned char* p = bytes + at;
        *out = little ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24
                      : big32(p);
        return true;
    }
};

bool readPng(const unsigned char* bytes, size_t size, Info* info, std::string* error) {
    // Signature (8), then the IHDR chunk: length (4), "IHDR", width (4), height (4), ...
    if (size < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0) {
        *error = "the PNG header is cut short or has no IHDR chunk first";
        return false;
    }
    info->format = Format::PNG;
    info->width = big32(bytes + 16);
    info->height = big32(bytes + 20);
    return true;
}

bool readTiff(const unsigned char* bytes, size_t size, Info* info, std::string* error) {
    const TiffReader tiff{bytes, size, bytes[0] == 'I'};
    uint32_t directory = 0, entries = 0;
    if (!tiff.u32(4, &directory) || !tiff.u16(directory, &entries)) {
        *error = "the TIFF header points past the end of the file";
        return false;
    }
    bool haveWidth = false, haveHeight = false;
    for (uint32_t i = 0; i < entries; ++i) {
        // The directory is a 2-byte count followed by 12-byte entries: with directory 8 they start
        // at 10, 22, 34.
        const size_t entry = static_cast<size_t>(directory) + 2 + static_cast<size_t>(i) * 12;
        uint32_t tag = 0, type = 0, value = 0;
        if (!tiff.u16(entry, &tag) || !tiff.u16(entry + 2, &type)) break;
        if (tag != 256 && tag != 257) continue;
        // SHORT (3) or LONG (4), held in the entry itself.
        if (type == 3) {
            // A SHORT fills the first two bytes of the four-byte value field. Big-endian 02 80 00
            // 00 gives 640 here, whereas read as a LONG it would be 41943040.
            if (!tiff.u16(entry + 8, &value)) break;
        } else if (type == 4) {
            if (!tiff.u32(entry + 8, &value)) break;
        } else {
            continue;
        }
        if (tag == 256) {
            info->width = value;
            haveWidth = true;
        } else {
            info->height = value;
            haveHeight = true;
        }
    }
    // Running off the end only stops the loop, so a truncated directory still passes if both
    // fields came first.
    if (!haveWidth || !haveHeight) {
        *error = "the TIFF directory is cut short or gives no width and height";
        return false;
    }
    info->format = Format::TIFF;
    return true;
}

}  // namespace

bool read(const unsigned char* bytes, size_t size, Info* info, std::string* error) {
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size >= 8 && std::memcmp(bytes, kPng, 8) == 0) return readPng(bytes, size, info, error);
    if (size >= 8 && (std::memcmp(bytes, "II*\0", 4) == 0 || std::memcmp(bytes, "MM\0*", 4) == 0))
        return readTiff(bytes, size, info, error);
    *error = "not a PNG or TIFF image";
    return false;
}

}  // namespace ImageHeader
}  // namespace cocos2d
