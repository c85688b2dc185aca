/*
 * Converts text between UTF-16LE bytes and UTF-8. toUtf8 reads two-byte units, joins a valid
 * high-then-low pair into one code point and passes every other unit through as it stands.
 * fromUtf8 decodes UTF-8 leniently and writes each code point below U+10000 as one unit, any other
 * as a surrogate pair.
 */
#include "platform/utf16le.h"

#include "platform/utf8.h"

namespace vc::utf16le {
namespace {

// The caller guarantees that i + 1 is in range.
char32_t unitAt(std::string_view bytes, std::size_t i) {
    return static_cast<unsigned char>(bytes[i]) | static_cast<char32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
}

bool isHigh(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void appendUnit(std::string& out, char32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
}

}  // namespace

std::string toUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t ch = unitAt(bytes, i);
        // i + 3 < size makes sure a second unit exists. Example: D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = U+1F600.
        if (isHigh(ch) && i + 3 < bytes.size() && isLow(unitAt(bytes, i + 2))) {
            ch = 0x10000 + ((ch - 0xD800) << 10) + (unitAt(bytes, i + 2) - 0xDC00);
            i += 2;
        }
        utf8::append(out, ch);
    }
    return out;
}

std::string fromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // Stray continuation bytes (below 0xC0) count as one byte and pass through as their own
        // value.
        const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
        char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
        std::size_t k = 1;
        for (; k < length && i + k < utf8.size() && utf8::isContinuation(utf8[i + k]); ++k)
            ch = (ch << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        // A sequence cut short is not one this file's text can hold: its lead byte stands alone.
        if (k < length || ch > 0x10FFFF) ch = lead, k = 1;
        i += k;
        if (ch < 0x10000) {
            appendUnit(out, ch);
        } else {
            // U+1F600: 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
            appendUnit(out, 0xD800 + ((ch - 0x10000) >> 10));
            appendUnit(out, 0xDC00 + ((ch - 0x10000) & 0x3FF));
        }
    }
    return out;
}

}  // namespace vc::utf16le
