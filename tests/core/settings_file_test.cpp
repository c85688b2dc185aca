/*
 * Tests how settings files are read into an Impostazioni and how a site's file keeps its form when
 * the program writes into it. Most cases write exact bytes into a temporary "Accessi.ini" through
 * leggi or conChiave, read it with LeggiImpostazioni, and check the fields that come out. Together
 * the cases cover line ends, text encodings, quoting, section headers, repeated keys, the letter
 * case of flags, how numbers are parsed, the nine-character cut, the defaults and the time bands.
 * One test starts a whole station on a file rewritten as UTF-16 or with CR-only line ends and
 * compares the file afterwards byte for byte.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "core/log/transit_log.h"
#include "core/settings/settings_file.h"
#include "support/fakes.h"

namespace vc {
namespace {

// Reads an "Accessi.ini" holding exactly the given lines.
Impostazioni leggi(const std::string& righe) {
    test::TempDir dir;
    // Binary mode writes the line ends exactly as given, so the CR, LF and CR CR LF cases reach
    // the reader unchanged.
    std::ofstream(dir.file("Accessi.ini"), std::ios::binary) << righe;
    Impostazioni imp;
    // The third argument is true, so "Utenti" is read too; the "Utenti" test at the end shows that
    // false skips it.
    LeggiImpostazioni(dir.file("Accessi.ini"), imp, true);
    return imp;
}

// Builds a file with one key under the section and CR LF line ends.
Impostazioni conChiave(const std::string& chiave, const std::string& valore) {
    return leggi("[Impostazioni]\r\n" + chiave + "=" + valore + "\r\n");
}

// A site's "Accessi.ini" as the old platform's editors and tools leave it: each form reads as the
// settings it holds, none as the defaults.
TEST(SettingsFile, FilesAsTheOldPlatformLeavesThemReadAsTheyHold) {
    const std::vector<std::pair<std::string, std::string>> chiavi = {
        {"Seriale", "1"}, {"Polling", "10"},       {"QuattroCifre", "Si"},          {"StoricoEsterno", "No"},
        {"Beep", "No"},   {"FileTessaro", "TESS"}, {"OrarioIniziale1", "08:00"}, {"Utenti", "13"}};
    // Writes every pair of chiavi after the given header, each line ended by 'fine', with the
    // value wrapped in 'virgolette' and joined by 'uguale'. The blanks case passes an empty header
    // and " \t= " to test spacing around the equals sign.
    auto testo = [&](const std::string& intestazione, const std::string& fine, const std::string& virgolette = "",
                     const std::string& uguale = "=") {
        std::string t = intestazione + fine;
        for (const auto& [k, v] : chiavi) t += k + uguale + virgolette + v + virgolette + fine;
        return t;
    };
    const std::string crlf = testo("[Impostazioni]", "\r\n");
    const struct {
        const char* nome;
        std::string testo;
    } casi[] = {
        {"CR LF", crlf},
        {"LF", testo("[Impostazioni]", "\n")},
        {"CR alone", testo("[Impostazioni]", "\r")},
        {"CR CR LF", testo("[Impostazioni]", "\r\r\n")},
        {"no line end after the last line", crlf.substr(0, crlf.size() - 2)},
        {"UTF-16LE with its mark", test::utf16le(crlf)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + crlf},
        {"a header without its ]", testo("[Impostazioni", "\r\n")},
        {"values in double quotes", testo("[Impostazioni]", "\r\n", "\"")},
        {"values in single quotes", testo("[Impostazioni]", "\r\n", "'")},
        {"blanks, tabs, comments and another section",
         "; stazione\r\n[Altro]\r\nPolling=99\r\n\r\n  [ impostazioni ]\t\r\n" + testo("", "\r\n", "", " \t= ")},
        {"a key given twice: the first counts", crlf + "Polling=99\r\n"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const Impostazioni imp = leggi(c.testo);
        EXPECT_EQ(imp.PortaSeriale, 1);
        EXPECT_EQ(imp.TempoPolling, 10);
        EXPECT_TRUE(imp.FlagQuattroCifre);
        EXPECT_FALSE(imp.FlagStoricoEsterno);
        EXPECT_FALSE(imp.FlagBeep);
        EXPECT_EQ(imp.FileTessaro, "TESS");
        EXPECT_EQ(imp.OrarioInizio1, "08:00");
        EXPECT_EQ(imp.UtentiPresenti, 13);
    }
}

// A site whose settings were saved as an editor's "Unicode" or with CR line ends ran on the
// defaults, and the first count of people inside was appended in 8-bit text.
TEST(SettingsFile, ASiteRunsOnASettingsFileInAnotherFormAndKeepsItsForm) {
    auto soloCr = [](std::string t) {
        // Each "\r\n" loses the LF at i + 1 and keeps the CR, so "a\r\nb" becomes "a\rb".
        for (std::size_t i; (i = t.find("\r\n")) != std::string::npos;) t.erase(i + 1, 1);
        return t;
    };
    const std::function<std::string(const std::string&)> forme[] = {test::utf16le, soloCr};
    for (const auto& forma : forme) {
        test::Station s;
        const std::string file = s.site.file("Accessi.ini");
        std::string testo = test::readFile(file);
        const std::size_t utenti = testo.find("Utenti=0");
        ASSERT_NE(utenti, std::string::npos);
        // The file is rewritten in the new form before s.setting and start, so both the setting's
        // write and the start-up read meet that form.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << forma(testo);
        s.setting("Polling", "25");  // written in the file's own form
        s.start();
        EXPECT_EQ(s.app().imp.TempoPolling, 25);
        EXPECT_EQ(s.app().imp.PortaSeriale, 1);
        EXPECT_FALSE(s.app().imp.FlagStoricoEsterno);

        // An entry adds one person inside, so the count written to the file goes from 0 to 1.
        ScriviTransito(s.app(), "0012", "Rossi", "Mario", 1, "INGRESSO", "In", 1);
        // Both replacements keep the same length ("Utenti=0" and "Polling=10" are 8 and 10
        // characters), so the stored offset stays valid. Comparing the whole file then shows that
        // no other line changed and the form was kept.
        testo.replace(utenti, 8, "Utenti=1");
        testo.replace(testo.find("Polling=10"), 10, "Polling=25");
        EXPECT_EQ(test::readFile(file), forma(testo));
    }
}

TEST(SettingsFile, FlagsByLetterCase) {
    struct Caso {
        const char* chiave;
        const char* valore;
        bool atteso;
        // A pointer to member lets one table check different flags.
        bool Impostazioni::*flag;
    } casi[] = {
        {"Imparziale", "No", false, &Impostazioni::FlagImparziale},
        {"Imparziale", "NO", false, &Impostazioni::FlagImparziale},
        {"Imparziale", "no", true, &Impostazioni::FlagImparziale},
        {"Imparziale", "nO", true, &Impostazioni::FlagImparziale},
        {"Imparziale", "Si", true, &Impostazioni::FlagImparziale},
        {"Beep", "Nope", false, &Impostazioni::FlagBeep},
        {"QuattroCifre", "Si", true, &Impostazioni::FlagQuattroCifre},
        {"QuattroCifre", "SI", false, &Impostazioni::FlagQuattroCifre},
        {"QuattroCifre", "si", false, &Impostazioni::FlagQuattroCifre},
        {"SchedaK-880", "Sicuro", true, &Impostazioni::SchedaK880},
    };
    // "No" and "NO" clear Imparziale while "no" and "nO" leave it set, but only "Si" sets
    // QuattroCifre. "Nope" and "Sicuro" read like "No" and "Si", so only the first two letters
    // count.
    for (const auto& c : casi)
        EXPECT_EQ(conChiave(c.chiave, c.valore).*c.flag, c.atteso) << c.chiave << "=" << c.valore;
}

TEST(SettingsFile, NumbersAddressesAndPort) {
    // Parsing stops at the first non-digit and skips blanks (" 1 5" gives 15). Fractions round
    // half to even: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(conChiave("Polling", "2x").TempoPolling, 2);
    EXPECT_EQ(conChiave("Polling", " 1 5").TempoPolling, 15);
    EXPECT_EQ(conChiave("Polling", "2.5").TempoPolling, 2);
    EXPECT_EQ(conChiave("Polling", "3.5").TempoPolling, 4);
    // Addresses are hexadecimal with or without the H: 0x2F8 is 760 and 0x300 is 768.
    EXPECT_EQ(conChiave("Indirizzo485", "2F8H").IndirizzoScheda485, 760);
    EXPECT_EQ(conChiave("Indirizzo485", "300").IndirizzoScheda485, 768);
    EXPECT_EQ(conChiave("Seriale", "12").PortaSeriale, 1);
    // 32767 is the largest 16-bit signed value.
    EXPECT_EQ(conChiave("Ritardo", "99999").RitardoRisposta, 32767);  // beyond the type: clamped
}

TEST(SettingsFile, ValuesAreCutToNineCharacters) {
    EXPECT_EQ(conChiave("FileTessaro", "ABCDEFGHIJ").FileTessaro, "ABCDEFGHI");
    // The cut applies before parsing, so the tenth digit is lost from the number too.
    EXPECT_EQ(conChiave("Polling", "1234567890").TempoPolling, 123456789);
}

TEST(SettingsFile, FileWithoutTheSectionGivesTheDefaults) {
    // The keys sit under another section, so none of them count.
    const Impostazioni imp = leggi("[Altro]\r\nPolling=10\r\n");
    EXPECT_EQ(imp.TempoPolling, 0);
    EXPECT_EQ(imp.PortaSeriale, 0);
    EXPECT_EQ(imp.IndirizzoScheda485, 0);
    EXPECT_FALSE(imp.SchedaK880);
    EXPECT_FALSE(imp.FlagQuattroCifre);
    EXPECT_FALSE(imp.FlagMassimoIngressi);
    EXPECT_TRUE(imp.FlagImparziale);
    EXPECT_TRUE(imp.FlagStoricoEsterno);
    EXPECT_TRUE(imp.FlagScattareAdOrario);
    EXPECT_TRUE(imp.FlagTastieraOutput1);
    EXPECT_TRUE(imp.FlagTastieraOutput2);
    EXPECT_TRUE(imp.FlagBeep);
    EXPECT_EQ(imp.FileTessaro, "");
    // A missing time reads as a NUL and four blanks: neither a time nor "not set".
    EXPECT_EQ(imp.OrarioInizio1, std::string("\0    ", 5));
    EXPECT_TRUE(imp.FasciaAttiva1);
}

// "##:##" marks a time as unset, and one unset end of a band turns that band off.
TEST(SettingsFile, BandIsActiveOnlyWhenNeitherTimeIsUnset) {
    EXPECT_FALSE(leggi("[Impostazioni]\nOrarioIniziale1=##:##\nOrarioFinale1=08:00\n").FasciaAttiva1);
    EXPECT_FALSE(leggi("[Impostazioni]\nOrarioIniziale2=08:00\nOrarioFinale2=##:##\n").FasciaAttiva2);
    const Impostazioni imp = leggi("[Impostazioni]\nOrarioIniziale3=08:00\nOrarioFinale3=09:00\n");
    EXPECT_TRUE(imp.FasciaAttiva3);
    EXPECT_EQ(imp.OrarioInizio3, "08:00");
}

TEST(SettingsFile, UtentiIsReadOnlyWhenAsked) {
    test::TempDir dir;
    std::ofstream(dir.file("Accessi.ini")) << "[Impostazioni]\nUtenti=7\n";
    Impostazioni imp;
    // The same imp is read twice: with false, UtentiPresenti keeps its starting 0, and the true
    // call then fills it with 7.
    LeggiImpostazioni(dir.file("Accessi.ini"), imp, false);
    EXPECT_EQ(imp.UtentiPresenti, 0);
    LeggiImpostazioni(dir.file("Accessi.ini"), imp, true);
    EXPECT_EQ(imp.UtentiPresenti, 7);
}

}  // namespace
}  // namespace vc
