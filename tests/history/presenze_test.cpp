/*
 * Checks the attendance computation reached from the history window. The whole log is presented,
 * then the times button pairs each badge's entries with its next exit and writes one presenze row
 * per pair or unpaired transit, which a report shows. The fixture opens the window on the whole
 * log once. calcola replaces the transit log before each computation, and presenze reads the rows
 * back as short strings while checking that a missing side agrees across its columns. The last two
 * tests pin a large random log's output by a digest and compare the order the pairing reads with
 * the database's own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>

#include "history/frm_view_storia.h"
#include "history/presenze.h"
#include "history/transiti_prova.h"

namespace vc {
namespace {

using test::Transito;

// A missing side shows seventeen equals signs, as wide as a date-time text such as
// 10/12/26-08:00:00 (8 + 1 + 8 characters).
const std::string kMancante(17, '=');

class Attendance : public ::testing::Test {
protected:
    Attendance() {
        s.start();
        w = &s.app().form<FrmViewStoria>();
        w->Show();
        // Whole log, so transits of any day reach the computation.
        w->OptInteraParziale[2].click();
    }
    // The whole log of 'transiti' through the history, then the attendance computation.
    void calcola(const std::vector<Transito>& transiti) {
        // Clearing first lets each case in a loop work on its own transits only.
        s.sql("DELETE FROM transiti");
        test::Scrivi(s, transiti);
        // Presenting refills the view, and the computation then reads it.
        w->CmdPresenta.click();
        w->CmdCalcolaTempiPresenze.click();
    }
    // Each row as "entry exit hours:minutes", with the checks every row must pass.
    std::vector<std::string> presenze() {
        std::vector<std::string> out;
        for (const auto& r : test::Report(s, "SELECT cognome, numerobadge, mancaingresso, mancauscita, dataingresso, "
                                             "sdataingresso, dataUscita, sdataUscita, numeroore, numerominuti "
                                             "FROM presenze ORDER BY rowid")) {
            // Indexes follow the SELECT: 2 and 3 are the missing flags, 4 and 6 the dates, 5 and 7
            // their texts, 8 and 9 hours and minutes.
            const bool senzaIngresso = r[2].second.toBool(), senzaUscita = r[3].second.toBool();
            EXPECT_EQ(senzaIngresso, r[5].second.str() == kMancante);
            EXPECT_EQ(senzaIngresso, r[4].second.isNull());
            EXPECT_EQ(senzaUscita, r[7].second.str() == kMancante);
            EXPECT_EQ(senzaUscita, r[6].second.isNull());
            // Hours are filled in only for a complete pair.
            EXPECT_EQ(senzaIngresso || senzaUscita, r[8].second.isNull());
            // Minutes are shown unpadded, so 08:59 to 10:01, 62 minutes, reads 1:2.
            out.push_back(r[1].second.str() + " " + r[5].second.str() + " " + r[7].second.str() + " " +
                          r[8].second.str() + ":" + r[9].second.str());
        }
        return out;
    }
    test::Station s;
    FrmViewStoria* w = nullptr;
};

Transito T(const char* badge, const char* data, const char* ora, const char* verso, int passaggio = 1) {
    // The surname follows the badge's fourth digit: 0007 is Rossi and every other badge Verdi, so
    // Rossi's rows sort before Verdi's.
    return {badge, badge[3] == '7' ? "Rossi" : "Verdi", "", data, ora, passaggio, verso};
}
constexpr const char* kOggi = "10/12/2026";

// An entry followed by another entry, by another badge's exit or by nothing gets no exit, and an
// exit with no entry before it stands alone; neither gets hours.
TEST_F(Attendance, EntriesPairWithTheNextExit) {
    // Worked pairs: 08:00–12:30 gives 4:30 and 13:30–17:05 gives 3:35. Across midnight, 22:00 on
    // 09/12 to 06:15 on 10/12 is 8:15. A refused exit at 09:00 is skipped, so 08:00 pairs with
    // 10:00 for 2:0.
    struct Caso {
        const char* nome;
        std::vector<Transito> transiti;
        std::vector<std::string> presenze;
    } casi[] = {
        {"two pairs in a day",
         {T("0007", kOggi, "08:00", "In"), T("0007", kOggi, "12:30", "Out"), T("0007", kOggi, "13:30", "In"),
          T("0007", kOggi, "17:05", "Out")},
         {"0007 10/12/26-08:00:00 10/12/26-12:30:00 4:30", "0007 10/12/26-13:30:00 10/12/26-17:05:00 3:35"}},
        {"minutes across an hour", {T("0007", kOggi, "08:59", "In"), T("0007", kOggi, "10:01", "Out")},
         {"0007 10/12/26-08:59:00 10/12/26-10:01:00 1:2"}},
        {"two entries in a row",
         {T("0007", kOggi, "08:00", "In"), T("0007", kOggi, "09:00", "In"), T("0007", kOggi, "12:00", "Out")},
         {"0007 10/12/26-08:00:00 " + kMancante + " :", "0007 10/12/26-09:00:00 10/12/26-12:00:00 3:0"}},
        {"a lone exit as the last row",
         {T("0007", kOggi, "08:00", "In"), T("0007", kOggi, "09:00", "Out"), T("0012", kOggi, "10:00", "Out")},
         {"0007 10/12/26-08:00:00 10/12/26-09:00:00 1:0", "0012 " + kMancante + " 10/12/26-10:00:00 :"}},
        {"an exit before an entry", {T("0007", kOggi, "08:00", "Out"), T("0007", kOggi, "09:00", "In")},
         {"0007 " + kMancante + " 10/12/26-08:00:00 :", "0007 10/12/26-09:00:00 " + kMancante + " :"}},
        {"an exit after a pair",
         {T("0007", kOggi, "08:00", "In"), T("0007", kOggi, "09:00", "Out"), T("0007", kOggi, "10:00", "Out")},
         {"0007 10/12/26-08:00:00 10/12/26-09:00:00 1:0", "0007 " + kMancante + " 10/12/26-10:00:00 :"}},
        {"across midnight", {T("0007", "09/12/2026", "22:00", "In"), T("0007", kOggi, "06:15", "Out")},
         {"0007 09/12/26-22:00:00 10/12/26-06:15:00 8:15"}},
        {"another badge closes an entry", {T("0007", kOggi, "08:00", "In"), T("0012", kOggi, "09:00", "Out")},
         {"0007 10/12/26-08:00:00 " + kMancante + " :", "0012 " + kMancante + " 10/12/26-09:00:00 :"}},
        {"refusals take no part",
         {T("0007", kOggi, "08:00", "In"), T("0007", kOggi, "09:00", "Out", 0), T("0007", kOggi, "10:00", "Out")},
         {"0007 10/12/26-08:00:00 10/12/26-10:00:00 2:0"}},
        {"no transits", {}, {}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        calcola(c.transiti);
        EXPECT_EQ(presenze(), c.presenze);
        // Even with no transits a report is rendered, then with no rows.
        ASSERT_FALSE(s.reports.rendered.empty());
        // The report holds one row per presenze row.
        EXPECT_EQ(s.reports.rendered.back().rows.size(), c.presenze.size());
    }
}

TEST_F(Attendance, TwoWayPassagesAreLeftOutWithAWarning) {
    // Queued before the computation, since the InOut transits raise it.
    s.dialogs.expectMsg(
        "Riscontrati passaggi da tornelli Inout. Sono stati considerati come non avvenuti. I dati di presenza "
        "potranno risultare non corretti",
        0, "Varcanto");
    calcola({T("0007", kOggi, "08:00", "In"), T("0007", kOggi, "09:00", "InOut"), T("0007", kOggi, "12:00", "Out"),
             T("0007", kOggi, "13:00", "InOut")});
    EXPECT_TRUE(s.dialogs.allAnswered());
    // Both InOut transits are dropped, so the 08:00 entry pairs with the 12:00 exit for 4:0.
    EXPECT_EQ(presenze(), std::vector<std::string>{"0007 10/12/26-08:00:00 10/12/26-12:00:00 4:0"});
}

// A card passed on to someone else keeps one run: only the badge separates runs.
TEST_F(Attendance, NamesComeFromTheTransitThatBeganTheRun) {
    // Same badge under different surnames and names: one run, one row of one hour, named after the
    // entry.
    calcola({{"0007", "Rossi", "Anna", kOggi, "08:00", 1, "In"}, {"0007", "Russo", "Ugo", kOggi, "09:00", 1, "Out"}});
    const auto righe = test::Report(s, "SELECT cognome, nome, numeroore FROM presenze");
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(righe[0][0].second.str() + " " + righe[0][1].second.str(), "Rossi Anna");
    EXPECT_EQ(righe[0][2].second, Value(1));
}

// Surnames sort without regard to letter case, so a surname retyped in other capitals stays in
// its badge's run and a lower-case particle sorts where it reads.
TEST_F(Attendance, SurnamesSortWithoutRegardToLetterCase) {
    // Ignoring case, the order is de Luca, Esposito, Ricci, Rossi, so ROSSI at 08:00 and Rossi at
    // 12:00 sit together and pair for 4:0. A byte-wise order would put ROSSI before Ricci and
    // Rossi after it, splitting the run, and de Luca last.
    calcola({{"0012", "Esposito", "", kOggi, "08:00", 1, "In"}, {"0007", "ROSSI", "", kOggi, "08:00", 1, "In"},
             {"0007", "Rossi", "", kOggi, "12:00", 1, "Out"}, {"0031", "de Luca", "", kOggi, "09:00", 1, "In"},
             {"0044", "Ricci", "", kOggi, "10:00", 1, "Out"}});
    EXPECT_EQ(presenze(), (std::vector<std::string>{"0031 10/12/26-09:00:00 " + kMancante + " :",
                                                    "0012 10/12/26-08:00:00 " + kMancante + " :",
                                                    "0044 " + kMancante + " 10/12/26-10:00:00 :",
                                                    "0007 10/12/26-08:00:00 10/12/26-12:00:00 4:0"}));
}

TEST_F(Attendance, ReportIsTitledAfterTheHistory) {
    calcola({T("0007", kOggi, "08:00", "In"), T("0007", kOggi, "12:30", "Out")});
    ASSERT_FALSE(s.reports.rendered.empty());
    const ReportData& r = s.reports.rendered.back();
    // The attendance title is the history's plus " Tempi presenza" with three trailing spaces; the
    // window title keeps the history's alone.
    EXPECT_EQ(w->Report1.Formulas[0], "Titolo = \"Storico totale Tempi presenza   \"");
    EXPECT_EQ(r.title, "Storico totale Tempi presenza   ");
    EXPECT_EQ(r.windowTitle, "Storico totale");
    // Hours and minutes are separate report fields.
    const std::vector<std::string> riga = {"Rossi", "", "0007", "10/12/26-08:00:00", "10/12/26-12:30:00", "4", "30"};
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0], riga);
}

// A log of every kind of sequence (surnames in two letter cases, lower-case directions, transits
// of a badge within the same minute, refusals, two-way passages) writes to presenze the rows the
// pairing has always written: their digest was taken from its first form.
TEST_F(Attendance, AMixedLogWritesTheRowsItAlwaysWrote) {
    // A fixed seed makes the log the same on every run.
    std::minstd_rand caso(15);
    const char* versi[] = {"In", "Out", "In", "Out", "InOut", "in", "OUT"};
    std::vector<Transito> log;
    // 37 badges, times on the quarter hour, days 8 to 10 December. Badges divisible by 5 take
    // Rossi or ROSSI at random. About one transit in thirteen is a refusal, and the directions
    // include InOut and other letter cases.
    for (int i = 0; i < 800; ++i) {
        const auto badge = static_cast<int>(caso() % 37);
        char b[8], ora[8];
        std::snprintf(b, sizeof b, "%04d", badge);
        std::snprintf(ora, sizeof ora, "%02d:%02d", static_cast<int>(caso() % 24), static_cast<int>(caso() % 4) * 15);
        log.push_back({b, badge % 5 == 0 ? (caso() % 2 ? "Rossi" : "ROSSI") : "Verdi" + std::to_string(badge % 7),
                       "n" + std::to_string(badge % 3), std::to_string(8 + static_cast<int>(caso() % 3)) + "/12/2026",
                       ora, caso() % 13 != 0, versi[caso() % 7]});
    }
    // The log holds InOut transits, so their warning has to be answered.
    s.dialogs.expectMsgStartingWith("Riscontrati passaggi da tornelli Inout", 0, "Varcanto");
    calcola(log);
    // The FNV-1a 64-bit offset basis; each byte is XORed in, then the result is multiplied by the
    // FNV prime.
    std::uint64_t digest = 1469598103934665603ull;  // FNV-1a over every value of every row
    const auto righe = test::Report(s, "SELECT * FROM presenze ORDER BY rowid");
    // Each value is hashed as name=value| so a value moved to another column also changes the
    // digest.
    for (const auto& riga : righe)
        for (const auto& [nome, valore] : riga)
            for (char c : nome + "=" + valore.str() + "|") digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // Both the row count and the digest are pinned: a change in pairing, order or formatting shows
    // in one of them.
    EXPECT_EQ(righe.size(), 486u);
    EXPECT_EQ(digest, 14560000409230474047ull);
}

// The transits reach the pairing sorted exactly as the database sorts them: names that differ only
// in letter case, letters against the signs between 'Z' and 'a', non-ASCII letters, a NUL byte,
// missing names, binary data, and many transits equal in every key, which keep their table order.
TEST(AttendanceOrder, TransitsComeInTheDatabasesOwnOrder) {
    // An in-memory table shaped like TEMP, holding only the columns the ordering and pairing read.
    auto db = Database::memory();
    db->execute("CREATE TABLE TEMP (Cognome TEXT, Nome TEXT, NumeroBadge TEXT, verso TEXT, dataora REAL, "
                "passaggio INTEGER)");
    // Names include empty text, NULL, blobs, text holding a NUL through char(0), letter-case
    // variants, and signs that sort between the upper and lower case letters.
    const char* nomi[] = {"'Rossi'", "'ROSSI'", "'rossi'", "'Ross'", "'Rossi '", "''", "NULL", "'_rossi'",
                          "'[x'", "'\xc3\x80'", "'\xc3\xa0'", "'a' || char(0) || 'b'", "'a' || char(0) || 'c'",
                          "'a'", "X'61'", "X'42'"};
    const char* badge[] = {"'0007'", "'0012'", "'0007 '", "NULL", "X'30'"};
    // Some times are NULL; like refusals, those rows are left out of both the expected order and
    // the order read.
    const char* ore[] = {"46000.25", "46000.5", "46001", "NULL"};
    std::minstd_rand caso(7);
    auto uno = [&caso](const auto& tra) { return tra[caso() % std::size(tra)]; };
    // verso holds v plus the insertion index, which identifies each row; on average one row in
    // five is a refusal.
    for (int i = 0; i < 3000; ++i)
        db->execute(std::string("INSERT INTO TEMP VALUES (") + uno(nomi) + ", " + uno(nomi) + ", " + uno(badge) +
                    ", 'v" + std::to_string(i) + "', " + uno(ore) + ", " + (caso() % 5 ? "1" : "0") + ")");
    std::vector<std::string> atteso;
    // The expected order is the database's own: NOCASE on the three text keys, then the time.
    db->forEachRow("SELECT verso FROM TEMP WHERE passaggio = 1 AND dataora IS NOT NULL ORDER BY Cognome COLLATE "
                   "NOCASE, Nome COLLATE NOCASE, NumeroBadge COLLATE NOCASE, dataora",
                   [&atteso](const Database::Row& r) { atteso.push_back(r.value(0).str()); });
    // Indexed by position among the kept rows, which is what riga returns.
    std::vector<std::string> inTabella;  // each transit read, in table order
    db->forEachRow("SELECT verso FROM TEMP WHERE passaggio = 1 AND dataora IS NOT NULL ORDER BY rowid",
                   [&inTabella](const Database::Row& r) { inTabella.push_back(r.value(0).str()); });
    std::vector<std::string> letto;
    // TransitiPresenza reads the transits from the database; each one's riga finds its verso in
    // table order.
    const TransitiPresenza ordinati(*db);
    for (const TransitoPresenza& t : ordinati.transiti()) letto.push_back(inTabella.at(t.riga()));
    // On average 3000 × 4/5 × 3/4 = 1800 rows pass both filters; more than 1000 keeps the
    // comparison meaningful.
    ASSERT_GT(atteso.size(), 1000u);
    EXPECT_EQ(letto, atteso);
}

}  // namespace
}  // namespace vc
