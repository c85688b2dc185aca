#include "platform/profile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/cp1252.h"
#include "platform/safe_file.h"
#include "platform/utf16le.h"

namespace vc::profile {
namespace {

// How the file stores its characters. An editor's "Unicode" (UTF-16LE) and "UTF-8" save a mark
// first; a file without one is code page 1252.
enum class Encoding { Ansi, Utf8, Utf16Le };

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

// One line of the file with its own ending ("\r\n", "\n", "\r", "\r\r\n" or "" on a last line
// without one), so a rewrite gives back every untouched line byte for byte.
struct Line {
    std::string text;
    std::string eol;
};

// The file as lines: code page 1252 bytes in an Ansi file, UTF-8 in the others.
struct Text {
    Encoding encoding = Encoding::Ansi;
    std::vector<Line> lines;
    std::string eol = "\r\n";  // what a new line ends with: the file's first line end
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view t) {
    while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
    return t;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    a = trim(a);
    b = trim(b);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// Profiles are small: anything larger was not written by the program.
constexpr std::size_t ProfileLimit = 1024 * 1024;

// The file's text; nothing when it is missing or cannot be used.
std::optional<std::string> readFile(const std::string& file) {
    safe_file::ReadResult r = safe_file::read(file, ProfileLimit);
    if (r.status != safe_file::ReadResult::Status::Read) return std::nullopt;
    return std::move(r.content);
}

// Lines end at CR, LF or CR LF, as the old platform read them. A CR doubled before the LF (a file
// converted twice) is one ending, so a new line takes the same.
std::vector<Line> splitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back({std::string(content.substr(start)), ""});
            break;
        }
        std::size_t n = 1;
        if (content.compare(end, 3, "\r\r\n") == 0) n = 3;
        else if (content.compare(end, 2, "\r\n") == 0) n = 2;
        lines.push_back({std::string(content.substr(start, end - start)), std::string(content.substr(end, n))});
        start = end + n;
    }
    return lines;
}

Text decode(std::string_view bytes) {
    Text t;
    std::string body;
    if (bytes.starts_with(kUtf16LeMark)) {
        t.encoding = Encoding::Utf16Le;
        body = utf16le::toUtf8(bytes.substr(kUtf16LeMark.size()));
    } else if (bytes.starts_with(kUtf8Mark)) {
        t.encoding = Encoding::Utf8;
        body = bytes.substr(kUtf8Mark.size());
    } else {
        body = bytes;
    }
    t.lines = splitLines(body);
    const auto ended = std::find_if(t.lines.begin(), t.lines.end(), [](const Line& l) { return !l.eol.empty(); });
    if (ended != t.lines.end()) t.eol = ended->eol;
    return t;
}

std::string encode(const Text& t) {
    std::string body;
    for (const Line& l : t.lines) body += l.text + l.eol;
    switch (t.encoding) {
        case Encoding::Utf8:
            return std::string(kUtf8Mark) + body;
        case Encoding::Utf16Le:
            return std::string(kUtf16LeMark) + utf16le::fromUtf8(body);
        case Encoding::Ansi:
            break;
    }
    return body;
}

// Names and values cross this API as cp1252 bytes; a file with a mark holds them as UTF-8.
std::string inFile(const Text& t, std::string_view cp1252) {
    return t.encoding == Encoding::Ansi ? std::string(cp1252) : cp1252::toUtf8(cp1252);
}
std::string fromFile(const Text& t, std::string_view text) {
    return t.encoding == Encoding::Ansi ? std::string(text) : cp1252::fromUtf8(text);
}

// The name of a "[Section]" line. A header that lost its "]" still names its section.
std::optional<std::string_view> sectionOf(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const std::size_t close = line.find(']');
    return trim(line.substr(1, close == std::string_view::npos ? close : close - 1));
}

bool isComment(std::string_view line) {
    line = trim(line);
    return !line.empty() && line.front() == ';';
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

// The key and value of a "key=value" line.
std::optional<Entry> entryOf(std::string_view line) {
    if (isComment(line) || sectionOf(line)) return std::nullopt;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return Entry{trim(line.substr(0, eq)), trim(line.substr(eq + 1))};
}

// A value in double or single quotes reads without them.
std::string_view unquoted(std::string_view value) {
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    return quoted ? value.substr(1, value.size() - 2) : value;
}

std::optional<std::size_t> findSection(const std::vector<Line>& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionOf(lines[i].text);
        if (name && sameName(*name, section)) return i;
    }
    return std::nullopt;
}

// Where a section and one of its keys stand in the file.
struct Place {
    std::optional<std::size_t> section;  // its "[...]" line
    std::size_t end = 0;                 // one past its last line that is not blank
    std::optional<std::size_t> key;
};

// 'section' and 'key' as the file holds them (inFile).
Place locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Place place;
    place.section = findSection(lines, section);
    if (!place.section) return place;
    std::size_t i = *place.section;
    place.end = i + 1;
    for (++i; i < lines.size() && !sectionOf(lines[i].text); ++i) {
        if (trim(lines[i].text).empty()) continue;
        place.end = i + 1;
        const auto entry = entryOf(lines[i].text);
        if (!place.key && entry && sameName(entry->key, key)) place.key = i;
    }
    return place;
}

std::optional<std::string> lookup(const std::string& section, const std::string& key,
                                  const std::string& file) {
    const auto content = readFile(file);
    if (!content) return std::nullopt;
    const Text t = decode(*content);
    const Place place = locate(t.lines, inFile(t, section), inFile(t, key));
    if (!place.key) return std::nullopt;
    return fromFile(t, unquoted(entryOf(t.lines[*place.key].text)->value));
}

// Inserts a line before 'at', ending the line before it first when it was the file's last
// line without an ending.
void insertLine(Text& t, std::size_t at, std::string text) {
    if (at > 0 && t.lines[at - 1].eol.empty()) t.lines[at - 1].eol = t.eol;
    t.lines.insert(t.lines.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), t.eol});
}

bool fail(std::string* why, std::string cause) {
    if (why) *why = std::move(cause);
    return false;
}

}  // namespace

std::size_t getString(const std::string& section, const std::string& key, const std::string& def,
                      std::string& buffer, const std::string& file) {
    if (buffer.empty()) return 0;
    const std::string value = lookup(section, key, file).value_or(def);
    const std::size_t n = std::min(value.size(), buffer.size() - 1);
    std::copy_n(value.begin(), n, buffer.begin());
    buffer[n] = '\0';
    return n;
}

std::string read(const std::string& section, const std::string& key, const std::string& def,
                 std::size_t size, const std::string& file) {
    if (size == 0) return "";
    return lookup(section, key, file).value_or(def).substr(0, size - 1);
}

std::optional<std::string> problem(const std::string& file) {
    safe_file::ReadResult r = safe_file::read(file, ProfileLimit);
    if (r.status != safe_file::ReadResult::Status::Unusable) return std::nullopt;
    return std::move(r.why);
}

SectionState sectionState(const std::string& section, const std::string& file, std::string* why) {
    safe_file::ReadResult r = safe_file::read(file, ProfileLimit);
    switch (r.status) {
        case safe_file::ReadResult::Status::Missing:
            return SectionState::MissingFile;
        case safe_file::ReadResult::Status::Unusable:
            if (why) *why = std::move(r.why);
            return SectionState::Unusable;
        case safe_file::ReadResult::Status::Read:
            break;
    }
    const Text t = decode(r.content);
    if (findSection(t.lines, inFile(t, section))) return SectionState::Found;
    const bool blank = std::all_of(t.lines.begin(), t.lines.end(), [](const Line& l) { return trim(l.text).empty(); });
    return blank ? SectionState::Blank : SectionState::Absent;
}

bool writeString(const std::string& section, const std::string& key, const std::string& value,
                 const std::string& file, std::optional<unsigned> mode, std::string* why) {
    // An existing file that cannot be read must not be replaced by one holding only this key.
    safe_file::ReadResult old = safe_file::read(file, ProfileLimit);
    if (old.status == safe_file::ReadResult::Status::Unusable) return fail(why, old.why);
    if (old.status == safe_file::ReadResult::Status::Read && ::access(file.c_str(), W_OK) != 0)
        return fail(why, safe_file::cause(errno));
    Text t = decode(old.content);
    const Place place = locate(t.lines, inFile(t, section), inFile(t, key));
    const std::string assigned = "=" + inFile(t, value);
    if (place.key) {
        // The key keeps the spelling it has in the file.
        std::string& line = t.lines[*place.key].text;
        line = std::string(entryOf(line)->key) + assigned;
    } else if (place.section) {
        insertLine(t, place.end, inFile(t, key) + assigned);
    } else {
        insertLine(t, t.lines.size(), "[" + inFile(t, section) + "]");
        insertLine(t, t.lines.size(), inFile(t, key) + assigned);
    }
    return safe_file::replace(file, encode(t), mode, why);
}

}  // namespace vc::profile
