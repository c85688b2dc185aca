/*
 * Drives the history window through a test station seeded with eight transits. It checks the SQL
 * the window builds for each mix of badge, period, direction, passage and line filters, the rows
 * it copies into the report database's TEMP table, and its captions and counts. It also checks how
 * the window refuses empty choices and bad dates. The deletion tests check what leaves transiti,
 * what is shown afterwards, and that a locked report database leaves both tables as they were.
 * Table-driven tests reopen the window with riapri after each case, so every case starts from the
 * window's defaults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "history/frm_view_storia.h"
#include "history/transiti_prova.h"

namespace vc {
namespace {

using test::Transito;

// Expected queries are compared byte for byte, so the odd spacing in these fragments is part of
// what is checked: no space before verso here, and the doubled spaces in some conditions.
const std::string kBase =
    "SELECT Cognome, Nome, NumeroBadge, Data, Ora, PosizioneLettore,verso, nota, passaggio FROM transiti ";
// Ties on date and time fall back to indice: transits a and g, both at 10/12/2026 08:00, come out
// as a then g, the order they were written.
const std::string kOrdine = " ORDER BY cdbl(cdate(Data)) ASC, Ora ASC, indice";
// Both bounds are the same day, so the default view covers one day only. The leading space lets
// this follow " WHERE" directly, and it gives a double space after " AND ".
const std::string kOggi = " (cdbl(CDATE(Data)) >= 46366) AND ( cdbl(CDATE(Data)) <= 46366)";  // 10/12/2026

// The first name of each transit is its tag, so a list of rows reads as a word.
const std::vector<Transito> kStoria = {
    {"0007", "Rossi", "a", "10/12/2026", "08:00", 1, "In"},
    {"0007", "Rossi", "b", "10/12/2026", "12:00", 1, "Out", "Passaggio", "USCITA  "},
    {"0012", "Bianchi", "c", "10/12/2026", "08:30", 0, "InOut", "Fuori fascia"},
    {"0012", "Bianchi", "d", "09/12/2026", "07:00", 1, "InOut", "OffLine"},
    {"0007", "Rossi", "e", "01/11/2026", "09:00", 1, "In"},
    {"2345", "Verdi", "f", "10/12/2026", "07:30", 1, "Out", "Passaggio", "USCITA  "},
    {"0007", "Rossi", "g", "10/12/2026", "08:00", 1, "Out"},
    {"0012", "Bianchi", "h", "08/12/2026", "18:00", 1, "InOut"},
};

class HistoryWindow : public ::testing::Test {
protected:
    HistoryWindow() {
        // Each test starts a fresh station and writes kStoria into its transit log before any
        // window opens.
        s.start();
        test::Scrivi(s, kStoria);
    }
    // Showing the window already fills TEMP with the default view, so a test can read results
    // right after this returns.
    FrmViewStoria& apri() {
        auto& w = s.app().form<FrmViewStoria>();
        w.Show();
        return w;
    }
    // Unloading first means the window comes back with its default choices, so a case cannot
    // inherit the previous case's boxes or badge.
    FrmViewStoria& riapri(FrmViewStoria& w) {
        w.Unload();
        return apri();
    }
    // The tags of the rows in TEMP, in their order.
    std::string temp() {
        std::string tags;
        // Ordered by rowid, the tags follow the order in which the window wrote the rows, which is
        // the order its query produced.
        for (const auto& r : test::Report(s, "SELECT Nome FROM TEMP ORDER BY rowid")) tags += r[0].second.str();
        return tags;
    }
    std::string transiti() {
        std::string tags;
        // Reads the site's transit log directly, sorted by tag, so the result lists what is left
        // whatever the window's filters are.
        auto db = Database::open(s.site.file("Varcanto.mdb"));
        for (const auto& r : db->query("SELECT Nome FROM transiti ORDER BY Nome")) tags += r[0].second.str();
        return tags;
    }
    // Queues a message the next action must raise; style 0 offers only the OK button.
    void avviso(const std::string& testo) { s.dialogs.expectMsg(testo, 0, "Varcanto"); }
    // Queues a yes/no question together with the answer the scripted dialog will give.
    void domanda(const std::string& testo, int risposta) { s.dialogs.expectMsg(testo, mb::YesNo, "Varcanto", risposta); }
    test::Station s;
};

TEST_F(HistoryWindow, OpensOnTodaysOnLineHistory) {
    auto& w = apri();
    // The default view is today's on-line transits, with passages and refusals in both directions.
    EXPECT_EQ(w.Data1.RecordSource, kBase + " WHERE" + kOggi + " AND nota <> 'OffLine'" + kOrdine);
    EXPECT_EQ(temp(), "fagcb");  // by time, then in the order written
    EXPECT_EQ(w.Caption(), "Storico del periodo 10/12/2026 - 10/12/2026");
    // Five of the eight transits are today's and on-line: d is off-line, and e and h fall on other
    // days.
    EXPECT_EQ(w.Label3.Caption(), "Records trovati : 5");
    EXPECT_EQ(w.TxtDataIniziale.Text(), "10/12/2026");
    // The period frame, the period button and the badge box are all hidden in the default view.
    EXPECT_FALSE(w.FrameSelezioneDate.Visible());
    EXPECT_FALSE(w.CmdCambiaPeriodo.Visible());
    EXPECT_FALSE(w.TxtNumeroBadge.Visible());
    EXPECT_TRUE(w.CmdCalcolaTempiPresenze.Visible());
    EXPECT_TRUE(w.DBGrid1.Visible());
    EXPECT_TRUE(w.Enabled());
    EXPECT_FALSE(s.dialogs.busy);

    // Each row is a list of column/value pairs in TEMP's column order.
    const auto righe = test::Report(s, "SELECT * FROM TEMP ORDER BY rowid");
    // f comes first as today's earliest row, at 07:30. Its causale keeps its trailing spaces. Its
    // dataora is the day's serial plus the time as a fraction of a day: 07:30 is 450 minutes, and
    // 450 / 1440 = 0.3125.
    const std::vector<std::pair<std::string, Value>> verdi = {
        {"Cognome", "Verdi"}, {"Nome", "f"},       {"Ora", "07:30"}, {"NumeroBadge", "2345"},
        {"Data", "10/12/2026"}, {"causale", "USCITA  "}, {"nota", "Passaggio"}, {"verso", "Out"},
        {"dataora", 46366 + 450 / 1440.0}, {"passaggio", 1}};
    EXPECT_EQ(righe.at(0), verdi);
    EXPECT_EQ(righe.at(3)[9].second, Value(0));  // the refusal
}

TEST_F(HistoryWindow, FiltersBecomeOneQuery) {
    struct Caso {
        const char* nome;
        // Each case acts on a freshly opened window; it also receives the dialogs so it can queue
        // the messages its clicks raise.
        std::function<void(FrmViewStoria&, test::ScriptedDialogs&)> scegli;
        std::string condizioni;  // between the base and the order
        const char* righe;
        const char* titolo;
    } casi[] = {
        {"one badge, zero-padded",
         [](FrmViewStoria& w, test::ScriptedDialogs&) {
             // Choosing a single badge lets the badge box be typed into, and the carriage return
             // submits it. The number is padded to four digits, so 7 becomes 0007, which matches
             // a, g and b.
             w.OptSelSocio[1].click();
             w.TxtNumeroBadge.type("7\r");
         },
         " WHERE (numerobadge = '0007') AND " + kOggi + " AND nota <> 'OffLine'", "agb",
         "Storico del periodo 10/12/2026 - 10/12/2026 Badge 0007"},
        {"a long badge keeps its last four digits",
         [](FrmViewStoria& w, test::ScriptedDialogs&) {
             w.OptSelSocio[1].click();
             // 12345 keeps its last four digits, 2345, which only Verdi's transit f carries.
             w.TxtNumeroBadge.type("12345\r");
         },
         " WHERE (numerobadge = '2345') AND " + kOggi + " AND nota <> 'OffLine'", "f",
         "Storico del periodo 10/12/2026 - 10/12/2026 Badge 2345"},
        {"a badge cut by characters, not bytes",
         [](FrmViewStoria& w, test::ScriptedDialogs&) {
             w.OptSelSocio[1].click();
             // The é takes two bytes but counts as one character, so the four-character cut keeps
             // é123 whole rather than splitting the byte pair.
             w.TxtNumeroBadge.type("\xC3\xA9" "123\r");
         },
         " WHERE (numerobadge = '\xC3\xA9" "123') AND " + kOggi + " AND nota <> 'OffLine'", "",
         "Storico del periodo 10/12/2026 - 10/12/2026 Badge \xC3\xA9" "123"},
        {"a quote in the badge is only text",
         [](FrmViewStoria& w, test::ScriptedDialogs&) {
             w.OptSelSocio[1].click();
             // The last four characters, '='1, go into the query with each quote doubled, so they
             // only match a badge spelled exactly that way.
             w.TxtNumeroBadge.type("1'='1\r");
         },
         " WHERE (numerobadge = '''=''1') AND " + kOggi + " AND nota <> 'OffLine'", "",
         "Storico del periodo 10/12/2026 - 10/12/2026 Badge '='1"},
        {"whole log, every kind, entries only",
         [](FrmViewStoria& w, test::ScriptedDialogs& d) {
             w.ChkUscite.click();
             // With refusals still ticked, ticking off-line raises the warning, but the query is
             // built anyway. Only the direction filter remains: a, c, d, e and h are entries or
             // two-way transits, and sorted by date they give ehdac.
             w.OptInteraParziale[2].click();
             d.expectMsg("Attenzione ! Nell'offline non sono registrati i rifiuti", 0, "Varcanto");
             w.ChkOffLine.click();
         },
         " WHERE (verso = 'In' or verso  = 'InOut')", "ehdac", "Storico totale"},
        {"a period, exits only",
         [](FrmViewStoria& w, test::ScriptedDialogs&) {
             w.OptInteraParziale[1].click();
             // A period from 09/12 makes the lower bound 46365, one day before 46366. With entries
             // unticked, only Out and InOut rows remain: f, g, c and b by time, since d is
             // off-line.
             w.TxtDataIniziale.setText("09/12/2026");
             w.ChkIngressi.click();
         },
         " WHERE (cdbl(CDATE(Data)) >= 46365) AND ( cdbl(CDATE(Data)) <= 46366) AND nota <> 'OffLine' AND "
         "(verso = 'Out' or verso  = 'InOut')",
         "fgcb", "Storico del periodo 09/12/2026 - 10/12/2026"},
        {"off-line passages",
         [](FrmViewStoria& w, test::ScriptedDialogs&) {
             w.ChkRifiuti.click();
             w.ChkOffLine.click();
             // Unticking refusals and on-line and ticking off-line leaves only d, the sole
             // off-line transit in the whole log.
             w.ChkOnLine.click();
             w.OptInteraParziale[2].click();
         },
         " WHERE nota = 'OffLine'", "d", "Storico totale"},
        {"on-line passages",
         [](FrmViewStoria& w, test::ScriptedDialogs&) { w.ChkRifiuti.click(); },
         " WHERE" + kOggi + " AND  (nota <> 'OffLine') and  (Passaggio = true)", "fagb",
         "Storico del periodo 10/12/2026 - 10/12/2026"},
        {"refusals",
         [](FrmViewStoria& w, test::ScriptedDialogs&) { w.ChkPassaggi.click(); },
         " WHERE" + kOggi + " AND   (nota <> 'OffLine') and  (Passaggio = false)", "c",
         "Storico del periodo 10/12/2026 - 10/12/2026"},
        {"every passage, on and off line",
         [](FrmViewStoria& w, test::ScriptedDialogs&) {
             // Passages on and off line over the whole log: every transit with passaggio set,
             // which leaves out only the refusal c.
             w.ChkRifiuti.click();
             w.ChkOffLine.click();
             w.OptInteraParziale[2].click();
         },
         " WHERE    (Passaggio = true)", "ehdfagb", "Storico totale"},
    };
    // Kept as a pointer because each case ends by reopening, which hands back the window the next
    // case must use.
    FrmViewStoria* w = &apri();
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        c.scegli(*w, s.dialogs);
        // The base and the order are fixed, so only the conditions differ from case to case.
        EXPECT_EQ(w->Data1.RecordSource, kBase + c.condizioni + kOrdine);
        EXPECT_EQ(temp(), c.righe);
        EXPECT_EQ(w->Caption(), c.titolo);
        // Each tag is one letter, so the expected count is the length of the tag string.
        EXPECT_EQ(w->Label3.Caption(), "Records trovati : " + std::to_string(std::string(c.righe).size()));
        // Every message a case queued must have been raised during that case.
        EXPECT_TRUE(s.dialogs.allAnswered());
        w = &riapri(*w);
    }
}

// Each case leaves a pair of boxes with nothing ticked, or asks for off-line refusals. The second
// case needs no first step, because off-line starts unticked, so unticking on-line leaves neither.
TEST_F(HistoryWindow, ChoicesThatSelectNothingAreRefused) {
    struct Caso {
        std::function<void(FrmViewStoria&)> prima;
        // The box whose click completes the refused choice, held as a member pointer so one loop
        // can click any of them.
        CheckBox FrmViewStoria::*ultima;
        const char* messaggio;
    } casi[] = {
        {[](FrmViewStoria& w) { w.ChkPassaggi.click(); }, &FrmViewStoria::ChkRifiuti,
         "Occorre almeno una selezione tra Passaggi e Rifiuti"},
        {[](FrmViewStoria&) {}, &FrmViewStoria::ChkOnLine, "Occorre almeno una selezione tra online e offline"},
        {[](FrmViewStoria& w) { w.ChkPassaggi.click(); }, &FrmViewStoria::ChkOffLine,
         "Combinazione selezioni non valida. Nell' offline non sono registrati i rifiuti"},
        {[](FrmViewStoria& w) { w.ChkIngressi.click(); }, &FrmViewStoria::ChkUscite,
         "Occorre almeno una selezione tra Ingressi ed Uscite"},
    };
    FrmViewStoria* w = &apri();
    for (const auto& c : casi) {
        SCOPED_TRACE(c.messaggio);
        c.prima(*w);
        // TEMP is read before the refused click, to show afterwards that it was not touched.
        const std::string prima = temp();
        avviso(c.messaggio);
        ((*w).*c.ultima).click();
        EXPECT_TRUE(s.dialogs.allAnswered());
        EXPECT_EQ(w->Data1.recordset()->RecordCount(), 0);  // the grid is left empty
        EXPECT_EQ(temp(), prima);
        // The caption is left at the refresh's in-progress text, not a period title.
        EXPECT_EQ(w->Caption(), "Aggiornamento in corso");
        // The window stays enabled and the busy pointer off even though the refresh stopped early.
        EXPECT_TRUE(w->Enabled());
        EXPECT_FALSE(s.dialogs.busy);
        w = &riapri(*w);
    }
}

TEST_F(HistoryWindow, PeriodDatesAreChecked) {
    struct Caso {
        // messaggio is null for dates that are accepted; titolo is only checked for those.
        const char *inizio, *fine, *messaggio, *titolo;
    } casi[] = {
        {"", "10/12/2026", "Data iniziale non valida", nullptr},
        {"01/13/2010", "10/12/2026", "Data iniziale non valida", nullptr},
        {"10122026", "10/12/2026", "Data iniziale non valida", nullptr},
        {"31/02/2026", "10/12/2026", "Data iniziale non valida", nullptr},
        {"10/12/2026", "", "Data finale non valida", nullptr},
        {"10/12/2026", "1/0/2026", "Data finale non valida", nullptr},
        {"11/12/2026", "10/12/2026", "La data finale non può essere antecedente alla finale", nullptr},
        {"1/5", "10/12/26", nullptr, "Storico del periodo 01/05/2026 - 10/12/2026"},
        {" 9/12/2026 ", "09/12/2026", nullptr, "Storico del periodo 09/12/2026 - 09/12/2026"},
    };
    FrmViewStoria* w = &apri();
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.inizio) + " - " + c.fine);
        // Choosing a period clears the view until the dates are presented: the caption becomes ten
        // spaces, the count zero, and the grid is hidden.
        w->OptInteraParziale[1].click();
        EXPECT_EQ(w->Caption(), std::string(10, ' '));
        EXPECT_EQ(w->Label3.Caption(), "Records trovati : 0");
        EXPECT_FALSE(w->DBGrid1.Visible());
        // The accepted cases show normalization: 1/5 becomes 01/05/2026, 10/12/26 is widened to
        // 10/12/2026, and " 9/12/2026 " loses its spaces and gains a leading zero.
        w->TxtDataIniziale.setText(c.inizio);
        w->TxtDataFinale.setText(c.fine);
        if (c.messaggio) avviso(c.messaggio);
        w->CmdPresenta.click();
        EXPECT_TRUE(s.dialogs.allAnswered());
        // After a refusal the date frame stays open so the dates can be corrected; once the view
        // is shown, it closes.
        EXPECT_EQ(w->FrameSelezioneDate.Visible(), c.messaggio != nullptr);
        if (c.titolo) {
            EXPECT_EQ(w->Caption(), c.titolo);
        }
        w = &riapri(*w);
    }
}

TEST_F(HistoryWindow, TodaysDeletionTakesEveryBadgeAndKind) {
    auto& w = apri();
    w.OptSelSocio[1].click();
    w.TxtNumeroBadge.type("7\r");
    // The badge and the unticked refusals narrow the view but not the deletion.
    w.ChkRifiuti.click();
    domanda("Cancellare storico da 10/12/2026 a 10/12/2026 ?", mb::Yes);
    w.CmdDelStorico.click();
    // Every transit of 10/12/2026 is gone whatever its badge or kind (a, b, c, f and g); d, e and
    // h fall on other days.
    EXPECT_EQ(transiti(), "deh");
    // What is left is shown whole, with the badge and boxes chosen.
    EXPECT_TRUE(w.OptInteraParziale[2].Value());
    // Of the rows left, only e belongs to badge 0007.
    EXPECT_EQ(temp(), "e");
    EXPECT_EQ(w.Caption(), "Storico totale Badge 0007");
    EXPECT_TRUE(w.Enabled());
    EXPECT_FALSE(s.dialogs.busy);
}

TEST_F(HistoryWindow, DeletionCanBeRefused) {
    auto& w = apri();
    domanda("Cancellare storico da 10/12/2026 a 10/12/2026 ?", mb::No);
    // Answering No raises a second message, and neither table changes.
    avviso("Cancellazione annullata ");
    w.CmdDelStorico.click();
    EXPECT_EQ(transiti(), "abcdefgh");
    EXPECT_EQ(temp(), "fagcb");
}

TEST_F(HistoryWindow, PeriodDeletionChecksTheDatesFirst) {
    auto& w = apri();
    w.OptInteraParziale[1].click();
    w.TxtDataIniziale.setText("");
    avviso("Data iniziale non valida");
    // An empty start date stops the deletion before the question is asked; the caption shows that
    // the deletion had begun.
    w.CmdDelStorico.click();
    EXPECT_EQ(w.Caption(), "Cancellazione in corso");
    EXPECT_EQ(transiti(), "abcdefgh");

    w.TxtDataIniziale.setText("9/12/2026");
    // The one-digit day is accepted and shown padded in the question. The period 09/12–10/12 takes
    // every transit except e and h.
    domanda("Cancellare storico da 09/12/2026 a 10/12/2026 ?", mb::Yes);
    w.CmdDelStorico.click();
    EXPECT_EQ(transiti(), "eh");
    EXPECT_FALSE(w.FrameSelezioneDate.Visible());
    EXPECT_EQ(temp(), "eh");
}

TEST_F(HistoryWindow, WholeLogDeletionEmptiesItAndShowsIt) {
    auto& w = apri();
    w.OptInteraParziale[2].click();
    // The whole log shows seven rows, every transit except the off-line d, since on-line only is
    // still ticked.
    ASSERT_EQ(w.Label3.Caption(), "Records trovati : 7");
    domanda("Cancellare complertamente storico ?", mb::Yes);
    w.CmdDelStorico.click();
    EXPECT_EQ(transiti(), "");
    EXPECT_EQ(temp(), "");
    EXPECT_EQ(w.Label3.Caption(), "Records trovati : 0");
    EXPECT_EQ(w.Caption(), "Storico totale");
}

// The report database busy elsewhere: the deletion is not done at all, so TEMP never holds
// transits that are gone, and the message says so.
TEST_F(HistoryWindow, DeletionWithTheReportDatabaseBusyDeletesNothing) {
    auto& w = apri();
    auto altro = Database::open(s.app().PercorsoDbReport);
    // BEGIN IMMEDIATE on a second connection takes the report database's write lock and holds it
    // until the ROLLBACK, so the window cannot rewrite TEMP.
    altro->execute("BEGIN IMMEDIATE");
    domanda("Cancellare storico da 10/12/2026 a 10/12/2026 ?", mb::Yes);
    s.dialogs.expectMsgStartingWith(
        "Cancellazione non eseguita: nessun transito è stato cancellato e i dati da stampare sono quelli di prima (",
        mb::Critical, "Errore");
    w.CmdDelStorico.click();
    EXPECT_TRUE(s.dialogs.allAnswered());
    // The lock is released before reading, so the checks see the committed state.
    altro->execute("ROLLBACK");
    EXPECT_EQ(transiti(), "abcdefgh");
    EXPECT_EQ(temp(), "fagcb");
    EXPECT_TRUE(w.Enabled());
    EXPECT_FALSE(s.dialogs.busy);
}

TEST_F(HistoryWindow, PrintHandsTheShownRowsToTheReport) {
    auto& w = apri();
    w.CmdStampa.click();
    // One click renders exactly one report.
    ASSERT_EQ(s.reports.rendered.size(), 1u);
    const ReportData& r = s.reports.rendered[0];
    // The title reaches the report as a formula assignment, with the title in double quotes.
    EXPECT_EQ(w.Report1.Formulas[0], "Titolo = \"Storico del periodo 10/12/2026 - 10/12/2026\"");
    EXPECT_EQ(r.title, "Storico del periodo 10/12/2026 - 10/12/2026");
    EXPECT_EQ(r.windowTitle, r.title);
    EXPECT_EQ(r.destination, 0);
    ASSERT_EQ(r.rows.size(), 5u);
    // Report rows carry date, time, badge, surname, name, causale, direction and note, in that
    // order; f comes first, as in TEMP.
    const std::vector<std::string> verdi = {"10/12/2026", "07:30", "2345", "Verdi", "f", "USCITA  ", "Out", "Passaggio"};
    EXPECT_EQ(r.rows[0], verdi);
}

TEST_F(HistoryWindow, ReportErrorsAreTold) {
    auto& w = apri();
    // Without its definition file the report cannot be rendered.
    std::filesystem::remove(s.site.file("giornata1new.rpt"));
    s.dialogs.expectMsgStartingWith("Errore nella produzione del report 1 ", mb::Exclamation, "Attenzione");
    w.CmdStampa.click();
    EXPECT_TRUE(s.dialogs.allAnswered());
    EXPECT_TRUE(s.reports.rendered.empty());
}

TEST_F(HistoryWindow, DatabaseFailureLeavesTheWindowUsable) {
    auto& w = apri();
    // With TEMP dropped, the next refresh fails at the database.
    Database::open(s.app().PercorsoDbReport)->execute("DROP TABLE TEMP");
    s.dialogs.expectMsgStartingWith("Errore nell'accesso all'archivio: ", mb::Critical, "Errore");
    w.CmdPresenta.click();
    EXPECT_TRUE(s.dialogs.allAnswered());
    EXPECT_TRUE(w.Enabled());
    EXPECT_FALSE(s.dialogs.busy);
    // After the failure, the exit button still unloads the window.
    w.CmdEsci.click();
    EXPECT_FALSE(s.app().isLoaded(FrmViewStoria::kName));
}

}  // namespace
}  // namespace vc
