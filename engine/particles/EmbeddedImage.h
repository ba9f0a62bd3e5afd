#pragma once

#include <string>
#include <vector>

namespace cocos2d {

/// Unpacking of an image embedded in a particle file: base64 text of a gzip (or zlib) stream that
/// holds an encoded image file (PNG, TIFF...).
///
/// Scope: the two decoding steps; the image itself is decoded by the TextureCache. Whitespace in the
/// base64 text is skipped; anything else outside the base64 alphabet is a fault. The inflated size is
/// bounded (kMaxInflatedBytes) so that a hostile stream cannot fill memory.
namespace EmbeddedImage {

/// Inflated images larger than this are refused.
constexpr size_t kMaxInflatedBytes = 32u * 1024u * 1024u;

/// Decodes standard base64 (with or without '=' padding). False, with a reason in `error`, on a
/// character outside the alphabet or a truncated group.
bool decodeBase64(const std::string& text, std::vector<unsigned char>* out, std::string* error);

/// Inflates a gzip or zlib stream. False, with a reason in `error`, when the stream is not one, is
/// corrupt or truncated, or inflates beyond kMaxInflatedBytes.
bool inflate(const std::vector<unsigned char>& compressed, std::vector<unsigned char>* out,
             std::string* error);

/// Both steps: base64 text to the bytes of the image file.
bool unpack(const std::string& base64, std::vector<unsigned char>* image, std::string* error);

}  // namespace EmbeddedImage

}  // namespace cocos2d
