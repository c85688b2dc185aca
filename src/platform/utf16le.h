#pragma once
// UTF-16 little-endian, the form an editor's "Unicode" gives a file on the old platform.
// Inside the program text is UTF-8; these convert at the file edge.

#include <string>
#include <string_view>

namespace vc::utf16le {

// Each code unit pair becomes its character; a lone surrogate becomes its three UTF-8 bytes, so
// fromUtf8 gives it back; an odd last byte is dropped.
std::string toUtf8(std::string_view bytes);
// The inverse of toUtf8 for what it gives (a character past U+FFFF as its surrogate pair).
std::string fromUtf8(std::string_view utf8);

}  // namespace vc::utf16le
