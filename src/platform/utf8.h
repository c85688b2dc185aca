#pragma once
// The UTF-8 pieces shared by the converters at the file edge and the text cuts.

#include <string>

namespace vc::utf8 {

// Any code point up to U+10FFFF, a lone surrogate included (as its three bytes), so text read
// from a UTF-16 file goes back to it unchanged.
inline void append(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// A byte inside a character, never its first.
inline bool isContinuation(char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; }

}  // namespace vc::utf8
