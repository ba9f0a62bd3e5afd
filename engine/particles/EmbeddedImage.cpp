/*
 * Turns base64 text into the bytes of an image file in two steps: the text is decoded into a
 * compressed buffer, which zlib then inflates chunk by chunk. Each step clears its output first
 * and reports failure by returning false, with a reason if the caller passed an error string. The
 * combined call runs the second step only when the first succeeds.
 */
#include "engine/particles/EmbeddedImage.h"

#include <zlib.h>

#include <cstdint>

namespace cocos2d {
namespace EmbeddedImage {

namespace {

int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

bool decodeBase64(const std::string& text, std::vector<unsigned char>* out, std::string* error) {
    out->clear();
    out->reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;    // sextets in the current group
    int padding = 0;  // '=' seen; only more '=' and whitespace may follow
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that a byte above 127 is reported as 128 to 255 and not as a negative
        // number.
        const auto c = static_cast<unsigned char>(text[i]);
        if (isSpace(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = base64Value(c);
        if (value < 0 || padding > 0) {
            if (error)
                *error = value < 0 ? "bad base64: character " + std::to_string(static_cast<int>(c)) +
                                         " at offset " + std::to_string(i)
                                   : "bad base64: data after the '=' padding";
            return false;
        }
        // Each sextet enters at the low end, so four of them fill 24 bits, first character
        // highest; the casts below keep the low 8 bits of each shift.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        if (++count == 4) {
            out->push_back(static_cast<unsigned char>(bits >> 16));
            out->push_back(static_cast<unsigned char>(bits >> 8));
            out->push_back(static_cast<unsigned char>(bits));
            bits = 0;
            count = 0;
        }
    }
    // A last group of two or three sextets carries one or two bytes; one sextet alone is no byte.
    if (count == 1 || (count == 0 && padding > 0) || padding > 2 ||
        (count > 0 && padding > 0 && count + padding != 4)) {
        // Padding may be left out, but if present it must complete the group: "TQ" and "TQ=="
        // pass, "TQ=" (2 + 1) does not.
        if (error) *error = "bad base64: truncated at the end";
        return false;
    }
    if (count == 2) {
        // Two sextets hold 12 bits, the last 4 unused: "TQ" is 19 and 16, so bits is 1232 and 1232
        // >> 4 gives 77, 'M'.
        out->push_back(static_cast<unsigned char>(bits >> 4));
    } else if (count == 3) {
        out->push_back(static_cast<unsigned char>(bits >> 10));
        out->push_back(static_cast<unsigned char>(bits >> 2));
    }
    return true;
}

bool inflate(const std::vector<unsigned char>& compressed, std::vector<unsigned char>* out,
             std::string* error) {
    out->clear();
    // Empties the output on each failure, so the caller never sees a partly inflated image.
    auto fail = [error, out](const std::string& why) {
        out->clear();
        if (error) *error = why;
        return false;
    };
    if (compressed.empty()) return fail("bad gzip: the embedded data is empty");

    z_stream stream{};
    // 15 window bits plus 32: take a gzip or a zlib header, whichever the stream has.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) return fail("bad gzip: zlib cannot start");
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());

    unsigned char chunk[16384];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        // The leading :: picks zlib's function over this namespace's own of the same name.
        status = ::inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            const std::string why =
                stream.msg ? stream.msg : (status == Z_BUF_ERROR ? "truncated" : "corrupt");
            inflateEnd(&stream);
            return fail("bad gzip: " + why);
        }
        const size_t produced = sizeof chunk - stream.avail_out;
        // Tested before the chunk is appended, so the output never grows past the limit; exactly
        // the limit is accepted.
        if (out->size() + produced > kMaxInflatedBytes) {
            inflateEnd(&stream);
            return fail("bad gzip: inflates to more than " + std::to_string(kMaxInflatedBytes) + " bytes");
        }
        out->insert(out->end(), chunk, chunk + produced);
        // No input left and no progress: the stream ends early.
        if (status == Z_OK && stream.avail_in == 0 && produced == 0) {
            inflateEnd(&stream);
            return fail("bad gzip: truncated");
        }
    }
    inflateEnd(&stream);
    return true;
}

bool unpack(const std::string& base64, std::vector<unsigned char>* image, std::string* error) {
    std::vector<unsigned char> compressed;
    // When the base64 is bad, the image is left as it was.
    return decodeBase64(base64, &compressed, error) && inflate(compressed, image, error);
}

}  // namespace EmbeddedImage
}  // namespace cocos2d
