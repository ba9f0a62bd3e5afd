#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cocos2d {

/// What an encoded image file says about itself in its header, read without decoding it, so that an
/// image claiming absurd dimensions is refused before any decoder allocates pixels for it.
///
/// Scope: PNG (the IHDR chunk) and baseline TIFF in either byte order (ImageWidth and ImageLength of
/// the first directory). Nothing else is recognised; the decoders check the rest of the file.
namespace ImageHeader {

enum class Format { PNG, TIFF };

struct Info {
    Format format = Format::PNG;
    /// Pixels as the header states them (not checked against the data behind them).
    uint32_t width = 0;
    uint32_t height = 0;
};

/// Reads the format and dimensions from the first bytes of `bytes`. False, with a short reason in
/// `error`, when the bytes are neither PNG nor TIFF or the header is cut short or malformed.
bool read(const unsigned char* bytes, size_t size, Info* info, std::string* error);

}  // namespace ImageHeader

}  // namespace cocos2d
