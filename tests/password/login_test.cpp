/*
 * Exercises the password file and the login dialog end to end: encoding and decoding of the stored
 * value, reading it back from "pswaccessi.txt", and the dialog's three-attempt check reached
 * through the main form's buttons. Each test builds its own test::Station, whose site folder holds
 * the file and whose message-box fake must be told each expected dialog before it appears. Input
 * for the modal dialog is posted to the station's loop before the click that opens it, so it runs
 * once the dialog is waiting.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/main/frm_main.h"
#include "password/frm_chk_passw.h"
#include "password/password_file.h"
#include "platform/profile.h"
#include "support/fakes.h"

namespace vc {
namespace {

// Writes the encoded password under the same section and key the login reads; dereferencing the
// optional assumes the text is encodable. A failed ASSERT here returns only from this helper, so
// the calling test carries on.
void salvaPassword(test::Station& s, const std::string& chiaro) {
    ASSERT_TRUE(profile::writeString(SezionePassword, ChiavePassword, *CodificaPassword(chiaro),
                                     s.site.file("pswaccessi.txt")));
}

TEST(PasswordFile, EncodingRaisesEachCharacterByItsPosition) {
    // Each character is raised by its 1-based position ('a'+1, 'b'+2, 'c'+3 gives "bdf"), and the
    // body sits between a fixed three-byte prefix and suffix; an empty password is just the two
    // frames.
    EXPECT_EQ(*CodificaPassword("abc"), "\xB0\xB0\xB0" "bdf" "\xA7\xA7\xA7");
    EXPECT_EQ(*CodificaPassword(""), "\xB0\xB0\xB0\xA7\xA7\xA7");
    EXPECT_FALSE(CodificaPassword("\xC3\xBF").has_value());  // "ÿ" + 1 is past the code page
    EXPECT_TRUE(CodificaPassword("\xE2\x82\xAC").has_value());  // "€" is in it
    EXPECT_FALSE(CodificaPassword("\xE4\xB8\xAD").has_value());  // not in the code page at all
}

TEST(PasswordFile, SixteenCharactersRoundTripThroughTheFile) {
    test::Station s;
    const std::string chiaro = "Àbc!dEf9 ghIJ€lm";  // 16 characters, one of them outside ASCII
    salvaPassword(s, chiaro);
    const std::string letto = LeggiPassword(s.site.file("pswaccessi.txt"));
    // Sixteen characters become sixteen bytes, one code-page byte each, plus the frames: 3 + 16 +
    // 3 = 22.
    EXPECT_EQ(letto.size(), 22u);
    EXPECT_EQ(DecodificaPassword(s.app(), letto), chiaro);
    EXPECT_EQ(DecodificaPassword(s.app(), "\xB0\xB0\xB0\xA7\xA7\xA7"), "");
}

TEST(PasswordFile, MalformedValuesEndTheProgram) {
    // Empty text, two-byte frames, wrong frames, a missing suffix and a body that decodes out of
    // range must each raise the critical message and ProgramEnd.
    const char* const valori[] = {"", "\xB0\xB0\xA7\xA7", "xxxabcxxx", "\xB0\xB0\xB0" "abc",
                                  "\xB0\xB0\xB0" "a\x01" "\xA7\xA7\xA7"};  // the last decodes below code 0
    for (const char* v : valori) {
        test::Station s;
        s.dialogs.expectMsg("Errore nel controllo password. Il programma sarà terminato.", mb::Critical, "Errore");
        EXPECT_THROW(DecodificaPassword(s.app(), v), ProgramEnd) << v;
    }
}

TEST(Login, MissingPasswordFileEndsTheProgramAtTheFirstLogin) {
    test::Station s;
    Form& m = s.start();
    // The file is removed after start, so the failing read is the one the first button click
    // makes.
    std::filesystem::remove(s.site.file("pswaccessi.txt"));
    s.dialogs.expectMsg("Errore nel controllo password. Il programma sarà terminato.", mb::Critical, "Errore");
    EXPECT_THROW(static_cast<FrmMain&>(m).Command2.click(), ProgramEnd);
}

// The operator types into the dialog while it runs modally.
void digita(test::Station& s, std::vector<std::string> tentativi) {
    // Attempts are posted in order, each ending in a carriage return that submits it; t is copied
    // into the lambda because the loop runs it after this function has returned.
    for (auto& t : tentativi)
        s.loop.post([&s, t] {
            auto& d = s.app().form<FrmChkPassw>();
            d.text1.type(t + "\r");
        });
}

TEST(Login, WrongPasswordThreeTimesRefuses) {
    test::Station s;
    salvaPassword(s, "abc");
    auto& m = static_cast<FrmMain&>(s.start());
    m.Show();
    s.dialogs.expectMsg("Password sbagliata. 2 tentativi rimasti.", mb::Critical, "Attenzione");
    s.dialogs.expectMsg("Password sbagliata. 1 tentativi rimasti.", mb::Critical, "Attenzione");
    s.dialogs.expectMsg("Password sbagliata.", mb::Critical, "Attenzione");
    // Wrong case, a prefix and an extension of the password all fail, so the match is exact; the
    // third failure's message carries no count.
    digita(s, {"ABC", "ab", "abcd"});
    m.Command1.click();
    EXPECT_FALSE(s.app().AccessoConsentito);
    EXPECT_FALSE(s.app().isLoaded("FrmCardsAbil"));
    EXPECT_TRUE(m.Visible());
}

TEST(Login, RightPasswordAtTheSecondTryGrants) {
    test::Station s;
    salvaPassword(s, "abc");
    auto& m = static_cast<FrmMain&>(s.start());
    m.Show();
    s.dialogs.expectMsg("Password sbagliata. 2 tentativi rimasti.", mb::Critical, "Attenzione");
    // Only one wrong-password message is expected: the second attempt succeeds and Command2 goes
    // on to show FrmProgSetup and hide the main form.
    digita(s, {"x", "abc"});
    m.Command2.click();
    EXPECT_TRUE(s.app().AccessoConsentito);
    EXPECT_TRUE(s.app().PasswordPresente);
    EXPECT_TRUE(s.app().form("FrmProgSetup").Visible());
    EXPECT_FALSE(m.Visible());
}

// "pswaccessi.txt" as the old platform's editors and tools leave it still holds its password.
TEST(Login, PasswordFilesAsTheOldPlatformLeavesThemGrantTheirPassword) {
    const std::string abc = "\xB0\xB0\xB0" "bdf" "\xA7\xA7\xA7";
    const struct {
        const char* nome;
        std::string testo;
    } casi[] = {
        {"CR LF", "[Varcanto]\r\nFile=" + abc + "\r\n"},
        {"CR alone", "[Varcanto]\rFile=" + abc + "\r"},
        {"CR CR LF", "[Varcanto]\r\r\nFile=" + abc + "\r\r\n"},
        {"UTF-16LE with its mark", test::utf16le("[Varcanto]\r\nFile=" + abc + "\r\n")},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF[Varcanto]\r\nFile=\xC2\xB0\xC2\xB0\xC2\xB0" "bdf" "\xC2\xA7\xC2\xA7\xC2\xA7\r\n"},
        {"a header without its ]", "[Varcanto\r\nFile=" + abc + "\r\n"},
        {"in single quotes", "[Varcanto]\r\nFile='" + abc + "'\r\n"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        test::Station s;
        // Binary mode writes each byte as given, so carriage returns and byte-order marks reach
        // the reader untouched.
        std::ofstream(s.site.file("pswaccessi.txt"), std::ios::binary | std::ios::trunc) << c.testo;
        auto& m = static_cast<FrmMain&>(s.start());
        m.Show();
        digita(s, {"abc"});
        m.Command2.click();
        EXPECT_TRUE(s.app().AccessoConsentito);
        EXPECT_EQ(s.app().PasswordCorrente, "abc");
    }
}

TEST(Login, ClosingTheDialogRefuses) {
    test::Station s;
    salvaPassword(s, "abc");
    auto& m = static_cast<FrmMain&>(s.start());
    m.Show();
    // Closing the dialog instead of typing counts as a refusal.
    s.loop.post([&s] { s.app().form<FrmChkPassw>().close(); });
    m.Command3.click();
    EXPECT_FALSE(s.app().AccessoConsentito);
    EXPECT_TRUE(m.Visible());
}

}  // namespace
}  // namespace vc
