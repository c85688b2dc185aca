/*
 * Drives the reader configuration window through a scripted station. Rows are put in the Lettori
 * table before start-up, the window is opened, and its buttons and fields are worked as an
 * operator would. Each test then checks captions, enabled states, the stored rows and the reader
 * table handed to polling on close. Command3 switches between starting a new reader and cancelling
 * it, and Command4 between entering edit mode and saving. Command1 and Command2 step forward and
 * back through the rows, Command5 deletes and Command7 closes. Most tests use the fixture's
 * station; tests that need several starting tables build a fresh station for each.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/main/frm_main.h"
#include "readers_admin/frm_conf_lettori.h"
#include "readers_admin/frm_util_tessaro.h"
#include "riga_lettore.h"
#include "support/fakes.h"

namespace vc {
namespace {

// Icon flag expected on every warning box these tests script.
constexpr int Avviso = mb::Exclamation;

class ReadersWindow : public ::testing::Test {
protected:
    // The rows are written before start-up, which loads the window for the reader table.
    FrmConfLettori& apri() {
        s.start();
        auto& w = s.app().form<FrmConfLettori>();
        w.Show();
        return w;
    }
    // Inserts n rows with distinct loop/address pairs, 32 addresses per loop: row i goes to loop 1
    // + i/32, address i%32, so i = 33 lands on loop 2 address 1 and 64 rows fill loops 1 and 2.
    void righe(int n) {
        for (int i = 0; i < n; ++i) {
            test::RigaLettore r;
            r.loop = 1 + i / 32;
            r.indirizzo = i % 32;
            test::InserisciLettore(s, r);
        }
    }
    std::vector<std::vector<std::pair<std::string, Value>>> lettori() {
        // Reopens the database file and returns every row in insertion order, each as column/value
        // pairs in table order, so tests pick columns by position.
        return Database::open(s.site.file("Varcanto.mdb"))->query("SELECT * FROM Lettori ORDER BY rowid");
    }
    // A new reader whose fields all pass, on loop 2 address 7.
    void nuovoValido(FrmConfLettori& w) {
        w.Command3.click();
        w.Combo1.choose(0);
        w.Text3.type("CASA");
        w.Text4.type("12");
        w.Text5.type("5");
        // Entry 1 of the direction list is stored as "Out", as the next test's stored row shows.
        w.Combo2.choose(1);
        // Set directly rather than typed, since without the board setting this field is disabled,
        // as the first test shows.
        w.Text9.setText("2");
        w.Text10.type("7");
    }
    // Command4 reads "Salva dati" only while a new or edited reader is being entered; otherwise it
    // offers "Modifica dati lettore".
    bool inInserimento(FrmConfLettori& w) { return w.Command4.Caption() == "Salva dati"; }
    test::Station s;
};

TEST_F(ReadersWindow, EmptyTableOffersOnlyANewReaderWithItsDefaults) {
    auto& w = apri();
    EXPECT_EQ(w.Caption(), "Varcanto - gestione lettori");
    EXPECT_EQ(w.Label11.Caption(), "Nessun lettore presente");
    EXPECT_FALSE(w.Command4.Enabled());
    EXPECT_FALSE(w.Command5.Enabled());
    EXPECT_FALSE(w.Command6.Enabled());
    EXPECT_EQ(w.Text7[0].Text(), "");
    EXPECT_EQ(w.Check1.Value(), 0);
    EXPECT_FALSE(w.Frame1.Enabled());
    EXPECT_FALSE(w.Text9.Enabled());  // no multi-loop board

    // A new reader fills the defaults: card positions 0 to 3, code positions 4 to 9, the first box
    // checked and loop 1, while the listed buttons stay disabled for the whole entry.
    w.Command3.click();
    EXPECT_EQ(w.Label11.Caption(), "Nuovo...");
    EXPECT_EQ(w.Command3.Caption(), "Annulla");
    EXPECT_TRUE(w.Combo1.Visible());
    EXPECT_FALSE(w.Text2.Visible());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.Text7[i].Text(), std::to_string(i));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.Text8[i].Text(), std::to_string(i + 4));
    EXPECT_EQ(w.Check1.Value(), 1);
    EXPECT_EQ(w.Text9.Text(), "1");
    for (auto* c : {&w.Command1, &w.Command2, &w.Command5, &w.Command6, &w.Command7}) EXPECT_FALSE(c->Enabled());

    w.Command3.click();  // "Annulla" with no rows
    // With no row to go back to, cancelling returns to the empty state.
    EXPECT_EQ(w.Label11.Caption(), "Nessun lettore presente");
    EXPECT_EQ(w.Command3.Caption(), "Nuovo lettore");
    EXPECT_EQ(w.Text7[0].Text(), "");
    EXPECT_FALSE(w.Command4.Enabled());
}

TEST_F(ReadersWindow, WithTheBoardTheLoopIsTypedByTheOperator) {
    // The board setting enables the loop field, and a new reader then leaves it blank instead of
    // defaulting to 1.
    s.setting("SchedaK-880", "Si");
    auto& w = apri();
    EXPECT_TRUE(w.Text9.Enabled());
    w.Command3.click();
    EXPECT_EQ(w.Text9.Text(), "");
}

TEST_F(ReadersWindow, ANewReaderIsStoredAsTheLastRowAndReachesPollingOnClose) {
    righe(4);
    auto& w = apri();
    EXPECT_EQ(w.Label11.Caption(), "Record 1 su 4");
    nuovoValido(w);
    w.Check2.click();
    w.Check3.click();
    // Saving a new reader appends it and shows it as the last record, leaving edit mode; the
    // application code is zero-padded to six digits.
    w.Command4.click();

    EXPECT_EQ(w.Label11.Caption(), "Record 5 su 5");
    EXPECT_EQ(w.Command4.Caption(), "Modifica dati lettore");
    EXPECT_FALSE(w.Frame1.Enabled());
    EXPECT_EQ(w.Text4.Text(), "000012");
    const auto r = lettori();
    ASSERT_EQ(r.size(), 5u);
    // Expected columns in order: type, location padded to eight characters, code, opening time,
    // direction, card positions 0 to 3, code positions 4 to 9, loop, address, then three yes/no
    // columns all at 1.
    const char* attesi[] = {"KOVA KV-M1", "CASA    ", "000012", "5", "Out", "0", "1", "2", "3", "4",
                            "5",          "6",        "7",      "8", "9",   "2", "7", "1", "1", "1"};
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(r[4][i].second.str(), attesi[i]) << r[4][i].first;

    // The main window is hidden first so that its reappearance on close can be seen.
    s.app().form<FrmMain>().Hide();
    w.Command7.click();
    EXPECT_FALSE(s.app().isLoaded(FrmConfLettori::kName));
    EXPECT_TRUE(s.app().form<FrmMain>().Visible());
    // Closing reloads polling's reader array from the table: five readers, the new one at loop 2
    // address 7, with the "Out" direction held as code 0.
    ASSERT_EQ(s.app().NumeroLettori, 5);
    EXPECT_EQ(s.app().Lettori[4].NumeroLoop, 2);
    EXPECT_EQ(s.app().Lettori[4].NumeroIndirizzo, 7);
    EXPECT_EQ(s.app().Lettori[4].CodiceVerso, 0);
}

TEST_F(ReadersWindow, ValidationStopsAtTheFirstFaultInItsOrder) {
    righe(1);  // loop 1, address 0
    auto& w = apri();
    // Each case starts from the valid entry, spoils one or two fields and names the only message
    // expected. Cases that spoil two fields fix which check runs first: a non-numeric loop with an
    // empty address reports the loop, while loop 9 with address "x" reports the address, so both
    // numeric checks run before the loop range check.
    struct Caso {
        const char* nome;
        std::function<void(FrmConfLettori&)> cambia;
        const char* messaggio;
    } casi[] = {
        {"type in lower case", [](FrmConfLettori& f) { f.Combo1.setText("kova kv-p"); },
         "Errore nei dati. Controllare il 'tipo lettore'."},
        {"code not numeric", [](FrmConfLettori& f) { f.Text4.setText("12a"); },
         "Errore nei dati. Controllare il codice applicazione."},
        {"code of 7 digits", [](FrmConfLettori& f) { f.Text4.setText("1234567"); },
         "Errore nei dati. Controllare il codice applicazione."},
        {"negative code", [](FrmConfLettori& f) { f.Text4.setText("-12"); },
         "Errore nei dati. Controllare il codice applicazione."},
        {"fractional code", [](FrmConfLettori& f) { f.Text4.setText("1.5"); },
         "Errore nei dati. Controllare il codice applicazione."},
        {"no opening time", [](FrmConfLettori& f) { f.Text5.setText(""); },
         "Errore nei dati. Controllare il tempo di apertura."},
        {"opening time too long for the reader", [](FrmConfLettori& f) { f.Text5.setText("50"); },
         "Errore nei dati. Controllare il tempo di apertura."},
        {"direction in lower case", [](FrmConfLettori& f) { f.Combo2.setText("out"); },
         "Errore nei dati. Controllare il campo 'stato'"},
        {"card position missing", [](FrmConfLettori& f) { f.Text7[3].setText(""); },
         "Errore nei dati. Controllare le posizioni relative al numero carta."},
        {"card position -1", [](FrmConfLettori& f) { f.Text7[0].setText("-1"); },
         "Errore nei dati. Controllare le posizioni relative al numero carta."},
        {"code position 100", [](FrmConfLettori& f) { f.Text8[5].setText("100"); },
         "Errore nei dati. Controllare le posizioni relative al numero codice."},
        {"loop not numeric before address", [](FrmConfLettori& f) { f.Text9.setText("a"); f.Text10.setText(""); },
         "Errore nei dati. Controllare il numero del loop."},
        {"address not numeric before loop range", [](FrmConfLettori& f) { f.Text9.setText("9"); f.Text10.setText("x"); },
         "Errore nei dati. Controllare il numero dell'indirizzo."},
        {"loop 0", [](FrmConfLettori& f) { f.Text9.setText("0"); }, "Errore nei dati. Controllare il numero del loop."},
        {"loop 9", [](FrmConfLettori& f) { f.Text9.setText("9"); }, "Errore nei dati. Controllare il numero del loop."},
        {"address 32", [](FrmConfLettori& f) { f.Text10.setText("32"); },
         "Errore nei dati. Controllare il numero dell'indirizzo."},
        {"address taken", [](FrmConfLettori& f) { f.Text9.setText("1"); f.Text10.setText("0"); },
         "Indirizzo già assegnato."},
    };
    // After each refused save the window must still be in entry mode with the table unchanged, and
    // Annulla leaves it ready for the next case's new entry.
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        nuovoValido(w);
        c.cambia(w);
        s.dialogs.expectMsg(c.messaggio, Avviso, "Attenzione");
        w.Command4.click();
        EXPECT_TRUE(inInserimento(w));
        EXPECT_EQ(lettori().size(), 1u);
        w.Command3.click();  // "Annulla"
    }
}

TEST_F(ReadersWindow, BoundaryValuesPassAndTheCodeIsPaddedEvenWhenALaterFieldFails) {
    righe(1);
    auto& w = apri();
    nuovoValido(w);
    // Four digits are padded to six even though the empty direction then stops the save, so
    // padding happens before that check.
    w.Text4.setText("0012");
    w.Combo2.setText("");
    s.dialogs.expectMsg("Errore nei dati. Controllare il campo 'stato'", Avviso, "Attenzione");
    w.Command4.click();
    EXPECT_EQ(w.Text4.Text(), "000012");

    // Upper and lower limits that still pass: eight-character location, opening time 49 (50 fails
    // in the cases above), card position 99, code position 0, loop 8 and address 31; entry 2 of
    // the direction list is stored as "InOut".
    w.Combo2.choose(2);
    w.Text3.setText("ABCDEFGH");
    w.Text5.setText("49");
    w.Text7[0].setText("99");
    w.Text8[0].setText("0");
    w.Text9.setText("8");
    w.Text10.setText("31");
    w.Command4.click();
    EXPECT_FALSE(inInserimento(w));
    const auto r = lettori();
    ASSERT_EQ(r.size(), 2u);
    // Column 1 is the location, 4 the direction, 5 the first card position, 15 the loop and 16 the
    // address.
    EXPECT_EQ(r[1][1].second.str(), "ABCDEFGH");
    EXPECT_EQ(r[1][4].second.str(), "InOut");
    EXPECT_EQ(r[1][5].second.toInt(), 99);
    EXPECT_EQ(r[1][15].second.toInt(), 8);
    EXPECT_EQ(r[1][16].second.toInt(), 31);
}

// Each field shown, then saved unchanged, comes back to its own column: every value of a row is
// different, and each pair of yes/no fields differs in one of the rows.
TEST_F(ReadersWindow, ShowingThenSavingARowKeepsEveryField) {
    struct Caso {
        const char* tipo;
        const char* stato;
        int riscriviRam, testInput, fasce;
    } casi[] = {{"TREN TR-C", "Out", 1, 0, 1}, {"KOVA KV-P", "InOut", 0, 1, 1}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.tipo);
        test::Station st;
        test::RigaLettore r;
        r.tipo = c.tipo;
        r.situato = "Ingresso";
        r.codice = "004567";
        r.ritardo = 41;
        r.stato = c.stato;
        r.loop = 7;
        r.indirizzo = 23;
        r.riscriviRam = c.riscriviRam;
        r.testInput = c.testInput;
        r.fasce = c.fasce;
        test::InserisciLettore(st, r);
        // Positions 10 to 19 differ from the defaults and from each other, so a position written
        // to the wrong column changes the row.
        st.sql("UPDATE Lettori SET PosCarta1 = 10, PosCarta2 = 11, PosCarta3 = 12, PosCarta4 = 13, PosCodice1 = 14, "
               "PosCodice2 = 15, PosCodice3 = 16, PosCodice4 = 17, PosCodice5 = 18, PosCodice6 = 19");
        // Each field is rendered as name=value, so a value that lands in another column fails the
        // comparison.
        auto riga = [&st] {
            std::vector<std::string> out;
            const auto righe = Database::open(st.site.file("Varcanto.mdb"))->query("SELECT * FROM Lettori");
            for (const auto& [campo, v] : righe.at(0)) out.push_back(campo + "=" + v.str());
            return out;
        };
        const auto prima = riga();
        st.start();
        auto& w = st.app().form<FrmConfLettori>();
        w.Show();
        // The first click enters edit mode, the second saves the fields exactly as shown.
        w.Command4.click();
        w.Command4.click();
        EXPECT_EQ(w.Command4.Caption(), "Modifica dati lettore");
        EXPECT_EQ(riga(), prima);
    }
}

TEST_F(ReadersWindow, TheSixtyFifthReaderIsRefused) {
    // With 63 readers a new one is still accepted; 64 readers fill loops 1 and 2, and the new one
    // is refused, leaving the first record shown and Command3 unchanged.
    for (int n : {63, 64}) {
        SCOPED_TRACE(n);
        test::Station st;
        for (int i = 0; i < n; ++i) {
            test::RigaLettore r;
            r.loop = 1 + i / 32;
            r.indirizzo = i % 32;
            test::InserisciLettore(st, r);
        }
        st.start();
        auto& w = st.app().form<FrmConfLettori>();
        w.Show();
        if (n == 64) st.dialogs.expectMsg("Massimo 64 lettori.", Avviso, "Attenzione");
        w.Command3.click();
        EXPECT_EQ(w.Command3.Caption(), n == 64 ? "Nuovo lettore" : "Annulla");
        EXPECT_EQ(w.Label11.Caption(), n == 64 ? "Record 1 su 64" : "Nuovo...");
    }
}

TEST_F(ReadersWindow, EditSkipsItsOwnRowAndCancelReturnsToTheRowShown) {
    righe(3);
    auto& w = apri();
    w.Command1.click();
    w.Command1.click();
    w.Command1.click();  // already on the last row
    EXPECT_EQ(w.Label11.Caption(), "Record 3 su 3");
    w.Command2.click();
    EXPECT_EQ(w.Label11.Caption(), "Record 2 su 3");
    // Record 2 is row i = 1 of righe, hence address 1.
    EXPECT_EQ(w.Text10.Text(), "1");

    w.Command4.click();
    EXPECT_EQ(w.Label11.Caption(), "Modifica...");
    EXPECT_EQ(w.Combo1.Text(), "KOVA KV-M1");
    w.Text3.setText("NUOVO");
    w.Command4.click();  // same loop and address as before: its own row does not count
    EXPECT_EQ(w.Label11.Caption(), "Record 2 su 3");
    // The edited location is padded to eight characters both in the table and in the field shown.
    EXPECT_EQ(lettori()[1][1].second.str(), "NUOVO   ");
    EXPECT_EQ(w.Text3.Text(), "NUOVO   ");

    w.Command3.click();  // "Nuovo lettore", then "Annulla"
    w.Command3.click();
    EXPECT_EQ(w.Label11.Caption(), "Record 2 su 3");
    EXPECT_EQ(w.Text10.Text(), "1");
    // Cancelling a new entry turns the delete and close buttons back on after the entry turned
    // them off.
    EXPECT_TRUE(w.Command5.Enabled());
    EXPECT_TRUE(w.Command7.Enabled());
}

// The location went through the code page to be cut, so a character outside it was stored as "?".
TEST_F(ReadersWindow, TheLocationIsCutAndFilledByCharacters) {
    righe(1);
    auto& w = apri();
    w.Command4.click();
    // Ten characters, some of more than one byte: the save keeps the first eight characters, not
    // eight bytes.
    w.Text3.setText("Citt\xC3\xA0\xE2\x86\x92" "1234");  // "Città→1234"
    w.Command4.click();
    EXPECT_EQ(lettori()[0][1].second.str(), "Citt\xC3\xA0\xE2\x86\x92" "12");
    w.Command4.click();
    // The two bytes make one character, so seven spaces follow to reach eight characters.
    w.Text3.setText("\xC3\xA8");
    w.Command4.click();
    EXPECT_EQ(lettori()[0][1].second.str(), "\xC3\xA8       ");
}

TEST_F(ReadersWindow, DeleteAsksAndShowsTheFirstRowOrTheEmptyState) {
    righe(3);
    auto& w = apri();
    w.Command1.click();
    // Answering No leaves the table untouched.
    s.dialogs.expectMsg("Sei sicuro di voler eliminare il lettore ?", mb::Question | mb::YesNo, "Domanda", mb::No);
    w.Command5.click();
    EXPECT_EQ(lettori().size(), 3u);

    s.dialogs.expectMsg("Sei sicuro di voler eliminare il lettore ?", mb::Question | mb::YesNo, "Domanda", mb::Yes);
    w.Command5.click();
    ASSERT_EQ(lettori().size(), 2u);
    EXPECT_EQ(lettori()[1][16].second.toInt(), 2);  // the second row went
    // After a delete the window shows the first remaining row, whose address is 0.
    EXPECT_EQ(w.Label11.Caption(), "Record 1 su 2");
    EXPECT_EQ(w.Text10.Text(), "0");

    for (int i = 0; i < 2; ++i) {
        s.dialogs.expectMsg("Sei sicuro di voler eliminare il lettore ?", mb::Question | mb::YesNo, "Domanda", mb::Yes);
        w.Command5.click();
    }
    EXPECT_EQ(w.Label11.Caption(), "Nessun lettore presente");
    EXPECT_FALSE(w.Command4.Enabled());
    EXPECT_FALSE(w.Command5.Enabled());
    EXPECT_FALSE(w.Command6.Enabled());
    EXPECT_EQ(w.Text10.Text(), "");

    // Closing hands the smaller table to polling.
    ASSERT_EQ(s.app().NumeroLettori, 3);
    // NumeroLettori keeps the start-up count of 3 until the close hands over the empty table.
    w.close();
    EXPECT_EQ(s.app().NumeroLettori, 0);
    EXPECT_FALSE(s.app().isLoaded(FrmConfLettori::kName));
}

TEST_F(ReadersWindow, UtilitiesOnlyForTheArchiveReaderFamily) {
    // The first row has the default type; the second is of the family that gets the utilities
    // button, at address 9 to keep the pair distinct.
    righe(1);
    test::RigaLettore tessaro;
    tessaro.tipo = "KOVA KV-P";
    tessaro.indirizzo = 9;
    test::InserisciLettore(s, tessaro);
    auto& w = apri();
    EXPECT_FALSE(w.Command8.Visible());
    const int largo = w.Command6.geometry.width;
    w.Command1.click();
    EXPECT_TRUE(w.Command8.Visible());
    // Command6 narrows to make room for Command8 while Command8 is shown.
    EXPECT_LT(w.Command6.geometry.width, largo);

    // While the utilities window is open this window is disabled; the utilities window's Command3
    // closes it and enables this one again.
    w.Command8.click();
    EXPECT_FALSE(w.Enabled());
    auto& u = s.app().form<FrmUtilTessaro>();
    EXPECT_TRUE(u.Visible());
    u.Command3.click();
    EXPECT_TRUE(w.Enabled());
    EXPECT_FALSE(s.app().isLoaded(FrmUtilTessaro::kName));

    // Deleting it leaves the first reader shown, without the button.
    s.dialogs.expectMsg("Sei sicuro di voler eliminare il lettore ?", mb::Question | mb::YesNo, "Domanda", mb::Yes);
    w.Command5.click();
    EXPECT_FALSE(w.Command8.Visible());
    EXPECT_EQ(w.Command6.geometry.width, largo);
}

TEST_F(ReadersWindow, TheTitleBarCloseWaitsForTheEntryToEnd) {
    auto& w = apri();
    w.Command3.click();
    // Closing during an entry is refused; once Annulla ends the entry, the same close unloads the
    // window.
    w.close();
    EXPECT_TRUE(s.app().isLoaded(FrmConfLettori::kName));
    w.Command3.click();
    w.close();
    EXPECT_FALSE(s.app().isLoaded(FrmConfLettori::kName));
}

}  // namespace
}  // namespace vc
