// The browser build's stand-ins for std::from_chars and std::to_chars on floats (the C library's strtod,
// strtof and snprintf held to what the C++ functions do), checked here against the C++ library's own.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "engine/platform/FloatChars.h"

namespace {

using cocos2d::FloatChars::cFromChars;
using cocos2d::FloatChars::cToChars;

// Checks cFromChars and cToChars by running the C++ library's from_chars and to_chars on the same
// input and comparing results, so hardly any expected value is written out. Reading goes through a
// table of texts, once as double and once as float, comparing error code, characters read and
// value. Writing compares the texts of chosen floats and of 200,000 random bit patterns. The names
// returned here make a differing error code readable in a failure message.
const char* errcName(std::errc ec) {
    if (ec == std::errc()) return "ok";
    if (ec == std::errc::invalid_argument) return "invalid_argument";
    if (ec == std::errc::result_out_of_range) return "result_out_of_range";
    return "other";
}

// Texts as the game's readers meet them (property lists, atlas rectangles, pad scripts' frame times)
// and the edges of the grammar.
const char* const kTexts[] = {
    "1.5",
    "-3",
    "0",
    "-0",
    "1e-2",
    "2E+3",
    ".5",
    "5.",
    "0.1",
    "1/60",
    "1,5",
    "{1.5,2}",
    "1.5e3x",
    "inf",
    "-inf",
    "INF",
    "infinity",
    "-Infinity",
    "infin",
    "nan",
    "NaN",
    "nan(123)",
    "-nan",
    "+1",
    " 1",
    "\t1",
    "",
    "-",
    ".",
    "e5",
    "1e",
    "1e+",
    "abc",
    "0x10",
    "-0x1p3",
    "0X",
    "00012",
    "1e400",
    "-1e400",
    "1e-400",
    "3.4028236e38",
    "3.4028234e38",
    "1e-46",
    "1.17549435e-38",
    "123456789012345678901234567890",
    "0.000000000000000000000000000000000000000000001",
};

template <typename Float>
void expectSameReading(const char* text) {
    const char* first = text;
    const char* last = text + std::strlen(text);
    // Both start at 7 because std::from_chars leaves the value alone when it fails. For "abc" or
    // "1e400" the comparison below therefore checks that ours is left alone too.
    Float ours = Float(7), theirs = Float(7);
    const auto a = cFromChars(first, last, ours);
    const auto b = std::from_chars(first, last, theirs, std::chars_format::general);
    const char* type = sizeof(Float) == 4 ? "float" : "double";
    EXPECT_STREQ(errcName(a.ec), errcName(b.ec)) << type << " '" << text << "'";
    // Shows where reading stopped: "1/60" and "1e+" both end after one character, "1.5e3x" after
    // five.
    EXPECT_EQ(a.ptr - first, b.ptr - first) << type << " '" << text << "': characters read";
    // NaN is unequal even to itself, so it needs its own check; its sign is not compared.
    if (std::isnan(theirs)) {
        EXPECT_TRUE(std::isnan(ours)) << type << " '" << text << "': read " << ours << ", expected NaN";
    } else {
        EXPECT_EQ(ours, theirs) << type << " '" << text << "': read " << ours << ", expected " << theirs;
        // Zero and minus zero compare equal, so only this line tells "-0" from "0".
        EXPECT_EQ(std::signbit(ours), std::signbit(theirs)) << type << " '" << text << "': the sign";
    }
}

std::string cText(float value) {
    char buffer[64];
    const auto result = cToChars(buffer, buffer + sizeof buffer, value);
    // The writer adds no closing NUL, so the string is cut at `ptr`. "<error>" matches no number's
    // text, which makes a failed write show up as a difference.
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("<error>");
}

std::string stdText(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

TEST(FloatCharsTest, ReadsEveryTextAsFromCharsDoesForDoubles) {
    for (const char* text : kTexts)
        expectSameReading<double>(text);
}

TEST(FloatCharsTest, ReadsEveryTextAsFromCharsDoesForFloats) {
    // Not a repeat of the doubles: "3.4028236e38" and "1e-46" are ordinary doubles but out of
    // range for a float.
    for (const char* text : kTexts)
        expectSameReading<float>(text);
}

TEST(FloatCharsTest, WritesTheSameShortestTextAsToCharsForChosenFloats) {
    // Includes both zeros, both infinities, the largest float, the smallest normal one and, at
    // 1e-45, the smallest above zero.
    const float values[] = {0.0f,          -0.0f,           1.0f,     -1.0f,    0.1f,
                            1.0f / 60.0f,  0.016666668f,    100.0f,   1e7f,     1.5e7f,
                            123456789.0f,  1e-5f,           0.0001f,  0.001f,   1e21f,
                            3.4028235e38f, 1.17549435e-38f, 1e-45f,   2.5f,     1e10f,
                            12345.678f,    -7.25e-3f,       INFINITY, -INFINITY};
    for (float value : values)
        EXPECT_EQ(cText(value), stdText(value)) << "the float with bits " << std::hex << [&] {
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            return bits;
        }();
}

TEST(FloatCharsTest, WritesTheSameShortestTextAsToCharsForRandomFloats) {
    // A fixed seed gives the same floats on each run, so a failure can be repeated.
    std::mt19937 random(25);
    int differing = 0;
    std::string first;
    for (int i = 0; i < 200000; ++i) {
        // All 32 bits are random, so tiny, huge and infinite values turn up as well; about one
        // pattern in 256 is a NaN and is skipped.
        uint32_t bits = static_cast<uint32_t>(random());
        float value;
        std::memcpy(&value, &bits, 4);
        if (std::isnan(value)) continue;
        const std::string ours = cText(value), theirs = stdText(value);
        // The texts must be compared first: the count then rises only on a difference, and only
        // the first one, when it is still 0, is kept for the message.
        if (ours != theirs && differing++ == 0)
            first = "bits " + std::to_string(bits) + ": '" + ours + "' for '" + theirs + "'";
    }
    EXPECT_EQ(differing, 0) << "first: " << first;
}

TEST(FloatCharsTest, RefusesABufferTooSmallForTheText) {
    char buffer[4];
    const auto result = cToChars(buffer, buffer + sizeof buffer, 0.123f);
    EXPECT_TRUE(result.ec == std::errc::value_too_large)
        << "0.123 needs 5 characters, the buffer has 4; got " << errcName(result.ec);
    // On value_too_large std::to_chars returns the end of the buffer, and ours must do the same.
    EXPECT_EQ(result.ptr, buffer + sizeof buffer);
}

}  // namespace
