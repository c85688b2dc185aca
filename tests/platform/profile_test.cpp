/*
 * Tests the profile functions read, getString, writeString and sectionState on INI-style files
 * written byte for byte into a temporary folder. The fixture writes raw content to Accessi.ini,
 * reads it back, and wraps read so that a miss shows as "-". Reads are checked for name matching,
 * value trimming and quotes, buffer limits, defaults, encodings and line ends. Writes are checked
 * for keeping every untouched byte, placing new keys and sections, keeping the file's encoding and
 * mode, syncing to disk, refusing a planted link, and failing on folders or read-only files.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/fakes.h"
#include "support/fsync_spy.h"

namespace vc::profile {
namespace {

namespace fs = std::filesystem;

class Profile : public ::testing::Test {
protected:
    // Binary mode keeps the CR and LF bytes exactly as given, so each test controls the file's
    // line ends and encoding.
    std::string file(const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string content() const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The default "-" tells a missing key apart from an empty value. With a size of 100, a value
    // of up to 99 characters comes back whole.
    std::string get(const std::string& section, const std::string& key, const std::string& def = "-") const {
        return read(section, key, def, 100, path);
    }

    // dir is declared before path, so the folder exists when path is initialized from it.
    test::TempDir dir;
    std::string path = dir.file("Accessi.ini");
};

TEST_F(Profile, NamesCompareWithoutCaseOrBlanksAround) {
    // The same file mixes CR LF and LF line ends. POLLING in [ Altra ] does not leak into
    // [Impostazioni], which holds its own Polling.
    file("[Impostazioni]\r\n  Polling = 500 \r\nPorta=2\n[ Altra ]\nPOLLING=9\r\n");
    EXPECT_EQ(get("IMPOSTAZIONI", "polling"), "500");
    EXPECT_EQ(get(" impostazioni ", "PORTA "), "2");
    EXPECT_EQ(get("altra", "Polling"), "9");
}

TEST_F(Profile, ValueIsTrimmedAndUnquoted) {
    // Only a matched pair of quotes is stripped, so A keeps its inner blanks and B keeps its lone
    // quote. C loses its tabs and blanks, and E splits at the first '='. A line starting with ';'
    // is a comment, so the key ";F" is not found.
    file("[S]\r\nA=\"  due  parole \"\r\nB=\"aperta\r\nC=\t x y \t\r\nD=\r\nE=a=b\r\n;F=commento\r\n");
    EXPECT_EQ(get("S", "A"), "  due  parole ");
    EXPECT_EQ(get("S", "B"), "\"aperta");
    EXPECT_EQ(get("S", "C"), "x y");
    EXPECT_EQ(get("S", "D"), "");
    EXPECT_EQ(get("S", "E"), "a=b");
    EXPECT_EQ(get("S", ";F"), "-");
}

// A buffer of 10 takes 9 characters and a NUL at index 9, and the call returns 9. For "ab" the NUL
// lands at index 2 and the bytes after it stay spaces. read with a size of 5 gives 4 characters.
TEST_F(Profile, BufferGetsAtMostSizeLessOneCharactersAndKeepsItsTail) {
    file("[S]\r\nLunga=0123456789ABC\r\nCorta=ab\r\n");
    std::string buffer(10, ' ');
    EXPECT_EQ(getString("S", "Lunga", "", buffer, path), 9u);
    EXPECT_EQ(buffer, std::string("012345678\0", 10));

    buffer.assign(10, ' ');
    EXPECT_EQ(getString("S", "Corta", "", buffer, path), 2u);
    EXPECT_EQ(buffer, std::string("ab\0       ", 10));

    EXPECT_EQ(read("S", "Lunga", "", 5, path), "0123");
}

TEST_F(Profile, MissingFileSectionOrKeyGivesTheDefault) {
    const std::string missing = dir.file("nessuno.ini");
    file("[S]\r\nK=v\r\n[T]\r\n");
    struct Case {
        const char* section;
        const char* key;
        std::string file;
    };
    // The cases are a missing file, a missing section, a section with no keys, and a missing key.
    // Each one copies "def" and a NUL into the buffer and returns 3.
    const Case cases[] = {{"S", "K", missing}, {"X", "K", path}, {"T", "K", path}, {"S", "J", path}};
    for (const auto& c : cases) {
        std::string buffer(8, ' ');
        EXPECT_EQ(getString(c.section, c.key, "def", buffer, c.file), 3u) << c.section << c.key << c.file;
        EXPECT_EQ(buffer, std::string("def\0    ", 8)) << c.section << c.key << c.file;
    }
}

// The match ignores case, so "polling = 500" is rewritten as "polling=750" with the file's
// spelling, no blanks and its LF ending. Every other line stays as it was, including the Polling
// in [Altro].
TEST_F(Profile, ReplacingAValueKeepsEveryOtherLineByteForByte) {
    const std::string before = "; impostazioni della stazione\r\n[Impostazioni]\r\nIndirizzo=2F8\r\n"
                               "polling = 500\n  ; tempo in ms\r\nRitardo=3\r\n\r\n[Altro]\nPolling=1\r\n";
    file(before);
    ASSERT_TRUE(writeString("impostazioni", "Polling", "750", path));
    EXPECT_EQ(content(), "; impostazioni della stazione\r\n[Impostazioni]\r\nIndirizzo=2F8\r\n"
                         "polling=750\n  ; tempo in ms\r\nRitardo=3\r\n\r\n[Altro]\nPolling=1\r\n");
    EXPECT_EQ(get("Altro", "Polling"), "1");
}

TEST_F(Profile, ANewKeyGoesAtTheEndOfItsSection) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // The new line goes after the section's last key and before the blank lines. A last line with
    // no ending gets one before the key. An empty section gets the key right after its header, and
    // the key line takes the file's line end.
    const Case cases[] = {
        {"before the blank lines", "[S]\r\nA=1\r\n\r\n\r\n[T]\r\nB=2\r\n",
         "[S]\r\nA=1\r\nK=v\r\n\r\n\r\n[T]\r\nB=2\r\n"},
        {"after a last line without ending", "[S]\nA=1", "[S]\nA=1\nK=v\n"},
        {"right after an empty section", "[S]\n[T]\n", "[S]\nK=v\n[T]\n"},
    };
    for (const auto& c : cases) {
        file(c.before);
        ASSERT_TRUE(writeString("S", "K", "v", path)) << c.name;
        EXPECT_EQ(content(), c.after) << c.name;
    }
}

// A file saved by an editor's "Unicode", with 'extra' appended as UTF-16LE bytes already.
std::string utf16(const std::string& latin1, const std::string& extra = "") { return test::utf16le(latin1) + extra; }

TEST_F(Profile, ReadsTheFormsTheOldPlatformRead) {
    struct Case {
        const char* name;
        std::string content;
        const char* key;
        std::string value;
    };
    // UTF-16LE and UTF-8 with its mark are read into single-byte text, and a character outside the
    // code page reads as "?". A lone CR and CR CR LF both end a line, and a header without its ]
    // still opens the section. Single quotes are stripped like double quotes, but quotes that do
    // not match are kept.
    const Case cases[] = {
        {"UTF-16LE, a character of the code page", utf16("[S]\r\nK=caff", std::string("\xE8\0\r\0\n\0", 6)), "K",
         "caff\xE8"},
        {"UTF-16LE, a character the code page lacks", utf16("[S]\r\nK=", std::string("\x92\x21", 2)), "K", "?"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[S]\r\nK=caff\xC3\xA8\r\n", "K", "caff\xE8"},
        {"CR alone", "[S]\rA=1\rK=2\r", "K", "2"},
        {"CR CR LF", "[S]\r\r\nK=TESS\r\r\nA=1\r\r\n", "K", "TESS"},
        {"a header without its ]", "[S\r\nK=v\r\n", "K", "v"},
        {"single quotes", "[S]\r\nK= '08:00' \r\n", "K", "08:00"},
        {"quotes that do not match", "[S]\r\nK='08:00\"\r\n", "K", "'08:00\""},
    };
    for (const auto& c : cases) {
        file(c.content);
        EXPECT_EQ(get("S", c.key), c.value) << c.name;
    }
}

// Each write read back byte for byte: the file keeps its encoding, its line ends and the
// spelling of a key already there.
TEST_F(Profile, AWriteKeepsTheFilesOwnForm) {
    // "-> " then a character past U+FFFF (a surrogate pair) and a lone surrogate, in UTF-16LE.
    const std::string altro = std::string("\x92\x21 \0\x3D\xD8\x00\xDE\x00\xD8\r\0\n\0", 14);
    struct Case {
        const char* name;
        std::string before;
        const char* key;
        const char* value;
        std::string after;
    };
    // The UTF-16LE tail after the ';' line, which holds a surrogate pair and a lone surrogate,
    // survives unchanged. For a key spelled in another case, the file's spelling is kept, but the
    // old leading blanks and quotes go with the old value.
    const Case cases[] = {
        {"UTF-16LE, a value replaced", utf16("[S]\r\nutenti=3\r\n;", altro), "Utenti", "13",
         utf16("[S]\r\nutenti=13\r\n;", altro)},
        {"UTF-16LE, a key added", utf16("[S]\r\nA=1\r\n"), "Utenti", "13", utf16("[S]\r\nA=1\r\nUtenti=13\r\n")},
        {"UTF-16LE, a value outside ASCII", utf16("[S]\r\n"), "K", "\xB0", utf16("[S]\r\nK=\xB0\r\n")},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[S]\r\nK=1\r\n", "K", "\xB0", "\xEF\xBB\xBF[S]\r\nK=\xC2\xB0\r\n"},
        {"CR alone", "[S]\rA=1\rK=2\r", "K", "3", "[S]\rA=1\rK=3\r"},
        {"CR alone, a key added", "[S]\rA=1", "K", "v", "[S]\rA=1\rK=v\r"},
        {"CR CR LF, a key added", "[S]\r\r\nA=1\r\r\n", "K", "v", "[S]\r\r\nA=1\r\r\nK=v\r\r\n"},
        {"a header without its ]", "[S\r\nA=1\r\n", "K", "v", "[S\r\nA=1\r\nK=v\r\n"},
        {"a key in another case", "[S]\r\n  fileTESSARO = 'X'\r\n", "FileTessaro", "Y", "[S]\r\nfileTESSARO=Y\r\n"},
    };
    for (const auto& c : cases) {
        file(c.before);
        ASSERT_TRUE(writeString("S", c.key, c.value, path)) << c.name;
        EXPECT_EQ(content(), c.after) << c.name;
    }
}

// Found ignores case and encoding. Absent means the file has content but not this section, even
// when keys appear before any header. Blank covers an empty file or one of whitespace only.
TEST_F(Profile, SectionStateTellsWhatTheFileHolds) {
    struct Case {
        const char* name;
        std::string content;
        SectionState state;
    } cases[] = {
        {"the section", "; nota\r\n[impostazioni]\r\n", SectionState::Found},
        {"the section in UTF-16LE", utf16("[Impostazioni]\r\n"), SectionState::Found},
        {"another section", "[Altro]\r\nPolling=10\r\n", SectionState::Absent},
        {"keys without a section", "Polling=10\r\n", SectionState::Absent},
        {"blanks and line ends", " \r\n\t\n", SectionState::Blank},
        {"nothing", "", SectionState::Blank},
    };
    for (const auto& c : cases) {
        file(c.content);
        EXPECT_EQ(sectionState("Impostazioni", path), c.state) << c.name;
    }
    EXPECT_EQ(sectionState("Impostazioni", dir.file("nessuno.ini")), SectionState::MissingFile);
    std::string why;
    // A folder given as the file is Unusable, and the reason is written to why.
    EXPECT_EQ(sectionState("Impostazioni", dir.path(), &why), SectionState::Unusable);
    EXPECT_FALSE(why.empty());
}

// A missing file is created with the section header and CR LF line ends. A second section is added
// at the end of the file. A last line without an ending gets CR LF before the new header.
TEST_F(Profile, WriteCreatesTheFileAndTheSection) {
    ASSERT_TRUE(writeString("Password", "Psw", "x y", path));
    EXPECT_EQ(content(), "[Password]\r\nPsw=x y\r\n");
    ASSERT_TRUE(writeString("Impostazioni", "Porta", "1", path));
    EXPECT_EQ(content(), "[Password]\r\nPsw=x y\r\n[Impostazioni]\r\nPorta=1\r\n");

    file("; solo un commento");
    ASSERT_TRUE(writeString("S", "K", "v", path));
    EXPECT_EQ(content(), "; solo un commento\r\n[S]\r\nK=v\r\n");
}

TEST_F(Profile, WriteKeepsTheFileModeAndLeavesNoTemporaryFile) {
    file("[S]\r\nK=1\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(writeString("S", "K", "2", path));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
    // The folder holds only the profile afterward, so no temporary file remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The temporary file was once named after the process: a link planted under that name in a
// writable site folder was followed and the file it named overwritten.
TEST_F(Profile, ARewriteFollowsNoPlantedLinkAndIsOnTheDiskWhenItReturns) {
    const std::string vittima = dir.file("vittima");
    std::ofstream(vittima, std::ios::binary) << "intatto";
    file("[S]\r\nK=1\r\n");
    // The link sits at the name the temporary file once had. After the write, vittima is
    // unchanged, path is a regular file, and it has the 0600 mode passed to writeString.
    fs::create_symlink(vittima, path + "." + std::to_string(::getpid()) + ".tmp");
    const test::FsyncSpy spia;
    ASSERT_TRUE(writeString("S", "K", "2", path, 0600));
    EXPECT_EQ(content(), "[S]\r\nK=2\r\n");
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));
    std::ifstream v(vittima, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(v), {}), "intatto");
    // The new text, then the folder entry that names it.
    ASSERT_EQ(spia.synced().size(), 2u);
    // The first synced path sits in the profile's own folder, and the folder itself is synced as
    // well.
    EXPECT_EQ(fs::path(spia.synced()[0]).parent_path(), fs::canonical(dir.path()));
    EXPECT_TRUE(spia.wasSynced(dir.path()));
}

// Writing fails when the parent folder is missing or the path is a folder, and the folder is left
// in place.
TEST_F(Profile, WriteFailsWhereTheFileCannotBeWritten) {
    EXPECT_FALSE(writeString("S", "K", "v", dir.file("manca/Accessi.ini")));
    fs::create_directory(dir.file("cartella"));
    EXPECT_FALSE(writeString("S", "K", "v", dir.file("cartella")));
    EXPECT_TRUE(fs::is_directory(dir.file("cartella")));
}

TEST_F(Profile, AReadOnlyFileIsNotReplaced) {
    // The test is skipped under root, which ignores mode bits. Otherwise a 0444 file makes
    // writeString return false and keeps its content.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes any file";
    file("[S]\r\nK=1\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_FALSE(writeString("S", "K", "2", path));
    EXPECT_EQ(content(), "[S]\r\nK=1\r\n");
}

}  // namespace
}  // namespace vc::profile
