#pragma once
// The text operations the windows are written with, safe at any length: Mid and Right never
// throw, positions count from 1. Left, Mid and Right work on bytes, for protocol data and cp1252
// text (one byte per character); LeftChars and RightChars count the characters of UTF-8 text.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace vc {

inline std::string Mid(std::string_view t, std::size_t pos, std::size_t n = std::string_view::npos) {
    if (pos < 1 || pos > t.size()) return "";
    return std::string(t.substr(pos - 1, n));
}

inline std::string Left(std::string_view t, std::size_t n) { return std::string(t.substr(0, n)); }

inline std::string Right(std::string_view t, std::size_t n) {
    return std::string(n >= t.size() ? t : t.substr(t.size() - n));
}

// Left and Right in characters, for what the operator types or sees and what a field stores: a
// character is never split.
inline std::string LeftChars(std::string_view t, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; i < t.size(); ++i)
        if (!utf8::isContinuation(t[i]) && k++ == n) break;
    return std::string(t.substr(0, i));
}

inline std::string RightChars(std::string_view t, std::size_t n) {
    std::size_t i = t.size();
    for (std::size_t k = 0; k < n && i > 0;)
        if (!utf8::isContinuation(t[--i])) ++k;
    return std::string(t.substr(i));
}

inline std::string Trim(std::string_view t) {
    const auto b = t.find_first_not_of(' ');
    if (b == std::string_view::npos) return "";
    return std::string(t.substr(b, t.find_last_not_of(' ') - b + 1));
}

// Plain decimal digits of a whole number (Trim(Str(n))).
inline std::string Num(std::int64_t n) { return std::to_string(n); }

// Right("000..." & n, width): n zero-padded on the left, cut to its last 'width' digits.
inline std::string Pad(std::int64_t n, std::size_t width) {
    return Right(std::string(width, '0') + std::to_string(n), width);
}

}  // namespace vc
