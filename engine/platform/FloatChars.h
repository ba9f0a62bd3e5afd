#pragma once

// Locale-independent reading and writing of floating-point numbers, as std::from_chars and
// std::to_chars do it. The browser build's C++ library (emscripten's libc++) has those for whole numbers
// only; there the C library's strtod, strtof and snprintf do the work (FloatChars::c*), which are exact
// and read and write the same forms in the C locale, the only one a page has. Those stand-ins are
// compiled everywhere, so the Linux suite checks them against the C++ library's own functions.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace cocos2d {

namespace FloatChars {

/// std::from_chars(first, last, value, std::chars_format::general) for float and double, from the C
/// library: an optional '-', then decimal digits with an optional point and exponent, or "inf",
/// "infinity", "nan"; no leading '+' or space, no hexadecimal. `value` changes only when a number in
/// range was read.
template <typename Float>
std::from_chars_result cFromChars(const char* first, const char* last, Float& value) {
    static_assert(std::is_same_v<Float, float> || std::is_same_v<Float, double>, "float or double");
    const char* p = first;
    if (p < last && *p == '-') ++p;
    const bool starts = p < last && ((*p >= '0' && *p <= '9') || *p == '.' || *p == 'i' || *p == 'I' ||
                                     *p == 'n' || *p == 'N');
    if (!starts) return {first, std::errc::invalid_argument};
    std::string text(first, last);
    // strtod would read "0x..." as hexadecimal: from_chars stops after the 0.
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        text.resize(static_cast<size_t>(p - first + 1));
    errno = 0;
    char* end = nullptr;
    const Float read = std::is_same_v<Float, float> ? static_cast<Float>(std::strtof(text.c_str(), &end))
                                                    : static_cast<Float>(std::strtod(text.c_str(), &end));
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE && (read == 0 || std::isinf(read))) return {stop, std::errc::result_out_of_range};
    value = read;
    return {stop, std::errc()};
}

/// std::to_chars(first, last, value) from the C library: the shortest text that reads back to the same
/// float, in fixed or exponent form, whichever is shorter (fixed on a tie); not NUL-terminated.
inline std::to_chars_result cToChars(char* first, char* last, float value) {
    std::string text;
    if (std::isnan(value) || std::isinf(value)) {
        text = std::string(std::signbit(value) ? "-" : "") + (std::isnan(value) ? "nan" : "inf");
    } else {
        // The fewest significant digits that read back to the same float (9 always do).
        char sci[40];
        for (int precision = 0; precision < 9; ++precision) {
            std::snprintf(sci, sizeof sci, "%.*e", precision, static_cast<double>(value));
            if (std::strtof(sci, nullptr) == value) break;
        }
        const char* e = std::strchr(sci, 'e');
        const bool negative = sci[0] == '-';
        std::string digits;
        for (const char* c = sci + (negative ? 1 : 0); c < e; ++c)
            if (*c != '.') digits.push_back(*c);
        const int exponent = std::atoi(e + 1);
        const int count = static_cast<int>(digits.size());
        std::string fixed;
        if (exponent + 1 >= count) {
            // A whole number: to_chars writes its exact digits, not the shortest ones padded with zeros.
            char whole[48];
            std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
            fixed = whole;
        } else if (exponent >= 0) {
            fixed = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
                    digits.substr(static_cast<size_t>(exponent + 1));
        } else {
            fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        }
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+',
                      exponent < 0 ? -exponent : exponent);
        const std::string scientific = digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + exp;
        text = (negative ? "-" : "") + (fixed.size() <= scientific.size() ? fixed : scientific);
    }
    if (static_cast<size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

}  // namespace FloatChars

/// std::from_chars(first, last, value, std::chars_format::general) on every system (float or double).
template <typename Float>
std::from_chars_result fromChars(const char* first, const char* last, Float& value) {
#ifdef __EMSCRIPTEN__
    return FloatChars::cFromChars(first, last, value);
#else
    return std::from_chars(first, last, value, std::chars_format::general);
#endif
}

/// std::to_chars(first, last, value) on every system: the shortest text that reads back to `value`.
inline std::to_chars_result toChars(char* first, char* last, float value) {
#ifdef __EMSCRIPTEN__
    return FloatChars::cToChars(first, last, value);
#else
    return std::to_chars(first, last, value);
#endif
}

}  // namespace cocos2d
