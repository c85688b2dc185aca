/*
 * Maintains the on-line schedules of the Fasce table: the operator browses them one record at a
 * time and creates, edits or deletes them, and each change is copied into every Carte row that
 * carries the schedule's name. Data1 is bound to Fasce, and its current record is what the window
 * shows; Data2 is bound to Carte. NumeroFasce and the 1-based PosizioneFascia drive the counter
 * and the navigation buttons, while the captions of Command1 and Command2 tell browsing apart from
 * entry. Entering a mode saves PosizioneFascia in PosizioneFasciaSalvata, and cancel or save finds
 * the record again by walking there from the first.
 */
#include "cards/frm_fasce_online.h"

#include "common/carte.h"
#include "common/text.h"
#include "core/settings/controlli_orario.h"
#include "platform/layout.h"

namespace vc {

namespace {

// Indexed by day from Monday (0) to Sunday (6), as the Frame2 rows are laid out.
constexpr const char* NomiGiorni[7] = {"Lunedì", "Martedì", "Mercoledì", "Giovedì",
                                       "Venerdì", "Sabato", "Domenica"};

// One message per day, same indexing, given by controllo_dati_fascia when that day fails.
constexpr const char* ControllareGiorno[7] = {
    "Controllare il giorno LUNEDI'.",  "Controllare il giorno MARTEDI'.", "Controllare il giorno MERCOLEDI'.",
    "Controllare il giorno GIOVEDI'.", "Controllare il giorno VENERDI'.", "Controllare il giorno SABATO.",
    "Controllare il giorno DOMENICA."};

// The SET list that gives a card this copy of a schedule: the 7 day flags, then the 28 times.
std::string CopiaNellaCarta(const std::array<bool, 7>& giorni, const std::array<std::string, 28>& orari) {
    // The day flags always end in ", " because the times follow; only the last of the 28 times has
    // no trailing comma, so a caller can append further assignments after its own ", ".
    std::string set;
    for (std::size_t i = 0; i < giorni.size(); ++i)
        set += std::string(CampiGiorni[i]) + " = " + (giorni[i] ? "1, " : "0, ");
    for (std::size_t k = 0; k < orari.size(); ++k)
        set += std::string(CampiOrari[k]) + " = " + sqlQuote(orari[k]) + (k + 1 < orari.size() ? ", " : "");
    return set;
}

// The cards that carry a schedule: their name and the schedule's, blanks at both ends ignored,
// compared exactly. A Null name never matches.
std::string CarteDellaFascia(const std::string& nome) { return " WHERE TRIM(NomeFascia) = " + sqlQuote(Trim(nome)); }

}  // namespace

// Each Check1 handler captures its own day index, so a tick opens only that day's boxes.
FrmFasceOnline::FrmFasceOnline(App& app) : Form(app, kName), app_(app) {
    Disponi();
    for (int i = 0; i < 7; ++i) Check1[i].Click = [this, i] { Check1_Click(i); };
    wire(*this, {
        {Command1.Click, &FrmFasceOnline::Command1_Click},
        {Command2.Click, &FrmFasceOnline::Command2_Click},
        {Command3.Click, &FrmFasceOnline::Command3_Click},
        {Command4.Click, &FrmFasceOnline::Command4_Click},
        {Command5.Click, &FrmFasceOnline::Command5_Click},
        {Command6.Click, &FrmFasceOnline::Command6_Click},
        {Command7.Click, &FrmFasceOnline::Command7_Click},
        {Command8.Click, &FrmFasceOnline::Command8_Click},
    });
}

void FrmFasceOnline::Disponi() {
    setCaption("Varcanto - giorni e fasce orarie on line");
    geometry = {0, 0, 770, 560};
    layOut({
        {Frame3, "Nome", {10, 8, 600, 58}},
        {Text5, {12, 24, 576, 22}},
        {Frame1, {10, 72, 600, 476}},
        {Frame4, "DataBase", {622, 52, 138, 62}},
        {Label5, {8, 26, 122, 22}},
    });
    // Day rows are 66 apart: Monday at y=10, Sunday at 10+6*66=406.
    for (int i = 0; i < 7; ++i) {
        Frame2[i].setCaption(NomiGiorni[i]);
        Frame2[i].place(10, 10 + i * 66, 580, 60);
        Check1[i].setCaption("Abilita");
        Check1[i].place(12, 26, 80, 22);
        const std::array<Label*, 4> etichette{&Label1[i], &Label2[i], &Label3[i], &Label4[i]};
        const std::array<TextBox*, 4> orari = OrariGiorno(i);
        for (int k = 0; k < 4; ++k) {
            // Two bands side by side, each "da" box "a" box.
            const int x = 110 + (k / 2) * 230 + (k % 2) * 110;
            etichette[static_cast<std::size_t>(k)]->setCaption(k % 2 == 0 ? "da" : "a");
            etichette[static_cast<std::size_t>(k)]->place(x, 28, 26, 20);
            // Each time box accepts at most five characters.
            orari[static_cast<std::size_t>(k)]->MaxLength = 5;
            orari[static_cast<std::size_t>(k)]->place(x + 28, 26, 62, 22);
        }
    }
    const std::array<CommandButton*, 4> navigazione{&Command5, &Command6, &Command7, &Command8};
    const char* figure[4] = {"nav/first", "nav/previous", "nav/next", "nav/last"};
    for (int k = 0; k < 4; ++k) {
        navigazione[static_cast<std::size_t>(k)]->setPicture(figure[k]);
        // The four navigation buttons sit at x=622, 657, 692 and 727.
        navigazione[static_cast<std::size_t>(k)]->place(622 + k * 35, 14, 33, 30);
    }
    Label5.setForeColor(colour::Red);
    Label5.alignment = 2;
    const std::array<CommandButton*, 4> comandi{&Command1, &Command2, &Command3, &Command4};
    const char* didascalie[4] = {"Nuovo", "Modifica", "Elimina", "Esci"};
    for (int k = 0; k < 4; ++k) {
        comandi[static_cast<std::size_t>(k)]->setCaption(didascalie[k]);
        // Nuovo, Modifica, Elimina and Esci stack at y=130, 178, 226 and 274.
        comandi[static_cast<std::size_t>(k)]->place(622, 130 + k * 48, 138, 38);
    }
    Data1.setVisible(false);
    Data2.setVisible(false);
}

// The order is band 1 start, band 1 end, band 2 start, band 2 end; position k matches
// CampiOrari[i*4+k].
std::array<TextBox*, 4> FrmFasceOnline::OrariGiorno(int i) { return {&text1[i], &Text2[i], &Text3[i], &Text4[i]}; }

std::array<bool, 7> FrmFasceOnline::Giorni() {
    std::array<bool, 7> giorni{};
    for (int i = 0; i < 7; ++i) giorni[static_cast<std::size_t>(i)] = Check1[i].Value() != 0;
    return giorni;
}

// Flattened day by day: Tuesday (i=1) band 2 end (k=3) lands at 1*4+3=7.
std::array<std::string, 28> FrmFasceOnline::Orari() {
    std::array<std::string, 28> orari;
    for (int i = 0; i < 7; ++i)
        for (int k = 0; k < 4; ++k)
            orari[static_cast<std::size_t>(i * 4 + k)] = OrariGiorno(i)[static_cast<std::size_t>(k)]->Text();
    return orari;
}

// ---- load and display ----

void FrmFasceOnline::Form_Load() {
    const std::string db = app_.file("Varcanto.mdb");
    Data1.DatabaseName = db;
    Data1.RecordSource = "Fasce";
    Data2.DatabaseName = db;
    Data2.RecordSource = "Carte";
    Frame4.setCaption("Database");
    try {
        // Counted first, because ModoConsultazione enables Modifica and Elimina only when
        // NumeroFasce is not zero.
        NumeroFasce = ContaFasce();
        ModoConsultazione();
        // Counting leaves the recordset at its end; the refresh makes the first record current
        // again before it is shown.
        Data1.Refresh();
        PosizioneFascia = NumeroFasce != 0 ? 1 : 0;
        MostraPosizione();
    } catch (const DbError& e) {
        // The wait window may still be open if the count failed partway.
        ChiudiAttesa();
        ErroreDatabase(e);
        // Without the table nothing can be shown or saved: only "Esci" is left.
        NumeroFasce = 0;
        ModoConsultazione();
        MostraPosizione();
        Command1.setEnabled(false);
    }
}

// Walks Data1 from its first record to EOF and counts the steps, yielding to the event loop at
// each one. The recordset is left at EOF.
std::int16_t FrmFasceOnline::ContaFasce() {
    Data1.Refresh();
    MostraAttesa();
    std::int16_t n = 0;
    for (const HeldRecordset rs(Data1); !rs->EOF_(); ++n) {
        app_.sys.loop.doEvents();
        rs->MoveNext();
    }
    ChiudiAttesa();
    return n;
}

void FrmFasceOnline::MostraFascia(const Recordset& fascia) {
    Text5.setText(fascia.field("Nome").str());
    // Cleared first, then ticked: the tick rule opens exactly the boxes of the enabled days.
    for (int i = 0; i < 7; ++i) Check1[i].setValue(0);
    for (int i = 0; i < 7; ++i)
        if (fascia.field(CampiGiorni[static_cast<std::size_t>(i)]).toBool()) Check1[i].setValue(1);
    for (int i = 0; i < 7; ++i)
        for (int k = 0; k < 4; ++k) {
            const char* campo = CampiOrari[static_cast<std::size_t>(i * 4 + k)];
            OrariGiorno(i)[static_cast<std::size_t>(k)]->setText(fascia.field(campo).str());
        }
    // Both frames are disabled while browsing, so the record shown cannot be edited.
    Frame1.setEnabled(false);
    Frame3.setEnabled(false);
}

void FrmFasceOnline::PresentaFascia() { MostraFascia(*Data1.recordset()); }

// Reads as "3 / 7" for the third of seven schedules.
void FrmFasceOnline::AggiornaContatore() { Label5.setCaption(Num(PosizioneFascia) + " / " + Num(NumeroFasce)); }

// The current record and its counter, or an empty window when there are no schedules.
void FrmFasceOnline::MostraPosizione() {
    if (NumeroFasce != 0) {
        PresentaFascia();
        AggiornaContatore();
        return;
    }
    // With no schedules the position is 0, the fields are emptied and the counter reads "0".
    PosizioneFascia = 0;
    PulisciCampiFascia();
    Label5.setCaption("0");
}

void FrmFasceOnline::PulisciCampiFascia() {
    Text5.setText("");
    for (int i = 0; i < 7; ++i) {
        for (TextBox* t : OrariGiorno(i)) t->setText("");
        Check1[i].setValue(0);
    }
    Frame1.setEnabled(false);
    Frame3.setEnabled(false);
}

// The time boxes start disabled because no day is ticked; ticking a day opens its four boxes
// through Check1_Click.
void FrmFasceOnline::PreparaNuovaFascia() {
    Text5.setText("");
    for (int i = 0; i < 7; ++i) {
        Check1[i].setValue(0);
        for (TextBox* t : OrariGiorno(i)) {
            t->setText(OrarioNonImpostato);
            t->setEnabled(false);
        }
    }
    Frame1.setEnabled(true);
    Frame3.setEnabled(true);
}

// Refreshes to the first record, then steps forward PosizioneFasciaSalvata-1 times. A saved
// position of 4 takes three moves; a saved position of 1 or 0 takes none.
void FrmFasceOnline::RiposizionaFascia() {
    Data1.Refresh();
    MostraAttesa(100);
    const HeldRecordset rs(Data1);
    for (int n = 1; n < PosizioneFasciaSalvata; ++n) {
        app_.sys.loop.doEvents();
        rs->MoveNext();
    }
    ChiudiAttesa();
}

// Undoes the disabling done by PreparaNuovaFascia. Frame1 disabled still keeps the boxes out of
// reach while browsing.
void FrmFasceOnline::AbilitaOrari() {
    for (int i = 0; i < 7; ++i)
        for (TextBox* t : OrariGiorno(i)) t->setEnabled(true);
}

// ---- modes ----

void FrmFasceOnline::ModoModifica(const char* salva, const char* contatore) {
    Command1.setCaption("Annulla");
    Command2.setCaption(salva);
    Command2.setEnabled(true);
    for (CommandButton* c : {&Command3, &Command4, &Command5, &Command6, &Command7, &Command8}) c->setEnabled(false);
    Label5.setCaption(contatore);
    PosizioneFasciaSalvata = PosizioneFascia;
}

// Browsing: editing and deleting need a schedule to act on.
void FrmFasceOnline::ModoConsultazione() {
    Command1.setCaption("Nuovo");
    Command2.setCaption("Modifica");
    for (CommandButton* c : {&Command1, &Command4, &Command5, &Command6, &Command7, &Command8}) c->setEnabled(true);
    Command2.setEnabled(NumeroFasce != 0);
    Command3.setEnabled(NumeroFasce != 0);
}

// A day's four time boxes are enabled exactly when its box is ticked.
void FrmFasceOnline::Check1_Click(int i) {
    for (TextBox* t : OrariGiorno(i)) t->setEnabled(Check1[i].Value() != 0);
}

void FrmFasceOnline::Command1_Click() {
    if (Command1.Caption() == "Nuovo") {
        ModoModifica("Salva nuovo", "Nuovo");
        PreparaNuovaFascia();
        return;
    }
    // Cancel: nothing is written; the record shown before comes back from the table.
    ModoConsultazione();
    try {
        // Walks back to the position saved when the mode was entered. For a new schedule that is
        // the record shown before "Nuovo" was pressed.
        if (NumeroFasce != 0) RiposizionaFascia();
        MostraPosizione();
    } catch (const DbError& e) {
        ChiudiAttesa();
        ErroreDatabase(e);
    }
    // Without this, a cancelled "Nuovo" would leave the boxes of unticked days disabled.
    AbilitaOrari();
}

void FrmFasceOnline::Command2_Click() {
    if (Command2.Caption() == "Modifica") {
        ModoModifica("Salva modifica", "Modifica...");
        Frame1.setEnabled(true);
        Frame3.setEnabled(true);
        return;
    }
    // A failed check keeps the window in its entry mode with the data as typed.
    if (!controllo_dati_fascia()) return;
    MostraAttesa(100);
    Salva();
    ChiudiAttesa();
}

// Writes the schedule and copies it into its cards, then shows it where it now stands. The two
// writes are one transaction: a failure leaves nothing written and the entry as typed, in its
// mode, so the operator can save it again; no card is left with a copy of a schedule that the
// table does not hold.
void FrmFasceOnline::Salva() {
    // Read before saving, because the caption still tells new from changed at this point.
    const bool nuova = Command2.Caption() == "Salva nuovo";
    try {
        Database& db = Data1.database();
        Transaction t(db);
        SalvaFascia();
        AggiornaCarteFascia(db);
        t.commit();
    } catch (const DbError& e) {
        ChiudiAttesa();
        ErroreDatabase(e);
        return;
    }
    try {
        if (nuova) {
            // A new schedule is shown as the last record after the refresh, with the counter at n
            // / n.
            ++NumeroFasce;
            PosizioneFascia = NumeroFasce;
            Data1.Refresh();
            Data1.recordset()->MoveLast();
        } else {
            // An edited schedule is found again by walking from the first record to its saved
            // position.
            PosizioneFascia = PosizioneFasciaSalvata;
            RiposizionaFascia();
        }
        PresentaFascia();
    } catch (const DbError& e) {
        ChiudiAttesa();
        ErroreDatabase(e);
    }
    // Both outcomes return the window to browsing, even if showing the record failed.
    AggiornaContatore();
    ModoConsultazione();
    AbilitaOrari();
}

// The schedule and its removal from the cards go together, or neither does.
void FrmFasceOnline::Command3_Click() {
    const int risposta =
        app_.MsgBox("Sei sicuro di voler cancellare questa fascia oraria ?", mb::YesNo | mb::Question, "Domanda");
    // The name is read before the delete, so that the cards carrying it can be found in the same
    // transaction.
    const std::string nome = Text5.Text();
    if (risposta != mb::Yes) return;
    MostraAttesa(100);
    HeldRecordset fascia;
    // A value of -1 means the position was never read, so there is nothing to restore.
    long posizione = -1;
    try {
        Database& db = Data1.database();
        fascia = HeldRecordset(Data1);
        // Kept so that a rollback can make the same schedule current again.
        posizione = fascia->AbsolutePosition();
        Transaction t(db);
        fascia->Delete();
        TogliFasciaCarte(db, nome);
        t.commit();
    } catch (const DbError& e) {
        ChiudiAttesa();
        ErroreDatabase(e);
        // Rolled back: the schedule shown is there again, and current again.
        if (fascia && posizione >= 0) fascia->setAbsolutePosition(posizione);
        return;
    }
    try {
        // The delete is committed at this point, so the count drops even if the refresh fails.
        --NumeroFasce;
        Data1.Refresh();
    } catch (const DbError& e) {
        ChiudiAttesa();
        ErroreDatabase(e);
    }
    ModoConsultazione();
    PosizioneFascia = 1;  // the first record is current after the refresh
    MostraPosizione();
    ChiudiAttesa();
}

// Goes back to whichever window opened this one: FasceDaCarte selects the cards window, which is
// re-enabled, otherwise FrmFunzAgg.
void FrmFasceOnline::Command4_Click() {
    Unload();
    if (app_.FasceDaCarte) {
        Form& carte = app_.form("FrmCardsAbil");
        carte.setEnabled(true);
        carte.Show();
    } else {
        app_.form("FrmFunzAgg").Show();
    }
}

void FrmFasceOnline::Form_QueryClose() {
    // Command4 is enabled only while browsing, so closing the window runs "Esci" only in that
    // mode.
    if (Command4.effectivelyEnabled()) Command4_Click();
}

// ---- navigation ----

void FrmFasceOnline::Vai(bool possibile, void (Recordset::*mossa)(), std::int16_t posizione) {
    // Does nothing when there are no schedules or the move is not possible from the current
    // position.
    if (NumeroFasce <= 0 || !possibile) return;
    ((*Data1.recordset()).*mossa)();
    PresentaFascia();
    PosizioneFascia = posizione;
    AggiornaContatore();
}

void FrmFasceOnline::Command5_Click() { Vai(PosizioneFascia > 1, &Recordset::MoveFirst, 1); }
void FrmFasceOnline::Command6_Click() {
    // For example, at 3 of 7 this moves to the previous record and sets the position to 2.
    Vai(PosizioneFascia > 1, &Recordset::MovePrevious, static_cast<std::int16_t>(PosizioneFascia - 1));
}
void FrmFasceOnline::Command7_Click() {
    Vai(PosizioneFascia < NumeroFasce, &Recordset::MoveNext, static_cast<std::int16_t>(PosizioneFascia + 1));
}
// Jumps to the last record, so the position becomes NumeroFasce.
void FrmFasceOnline::Command8_Click() { Vai(PosizioneFascia < NumeroFasce, &Recordset::MoveLast, NumeroFasce); }

// ---- validation, save and propagation ----

bool FrmFasceOnline::controllo_dati_fascia() {
    auto avviso = [this](const char* testo) { app_.MsgBox(testo, mb::Exclamation, "Attenzione"); };
    if (Text5.Text().empty()) {
        avviso("Bisogna riempire il campo NOME.");
        return false;
    }
    // Every time of every day, ticked or not, before any band order.
    for (int i = 0; i < 7; ++i) {
        bool valido = true;
        // The check comes before "&& valido", so every box of the day is checked even after one
        // has failed.
        for (TextBox* t : OrariGiorno(i)) valido = controllo_orario(app_, t->Text()) && valido;
        if (!valido) {
            avviso(ControllareGiorno[i]);
            return false;
        }
    }
    for (int i = 0; i < 7; ++i) {
        // Both bands are checked, the second first; each is given as its start and end.
        bool valido = controllo_fascia(app_, Text3[i].Text(), Text4[i].Text());
        valido = controllo_fascia(app_, text1[i].Text(), Text2[i].Text()) && valido;
        if (!valido) {
            avviso(ControllareGiorno[i]);
            return false;
        }
    }
    return true;
}

void FrmFasceOnline::SalvaFascia() {
    Recordset& rs = *Data1.recordset();
    if (Command2.Caption() == "Salva nuovo") {
        rs.AddNew();
        // A new schedule starts with Quanti at 0.
        rs.setField("Quanti", Value(0));
    } else {
        rs.Edit();
    }
    try {
        rs.setField("Nome", Value(Text5.Text()));
        const std::array<bool, 7> giorni = Giorni();
        const std::array<std::string, 28> orari = Orari();
        for (std::size_t i = 0; i < giorni.size(); ++i) rs.setField(CampiGiorni[i], Value(giorni[i]));
        for (std::size_t k = 0; k < orari.size(); ++k) rs.setField(CampiOrari[k], Value(orari[k]));
        rs.Update();
    } catch (const DbError&) {
        // Drops the pending edit and rethrows, so that Salva's transaction rolls back and reports
        // the error.
        rs.CancelUpdate();
        throw;
    }
}

// One statement for all the cards of the schedule: the same end state as updating them one by
// one, and all of them or none. Written through the connection of the schedule's own write, so
// that both are one transaction.
void FrmFasceOnline::AggiornaCarteFascia(Database& db) {
    Data2.Refresh();
    // Produces UPDATE Carte SET <7 day flags>, <28 times> WHERE TRIM(NomeFascia) = <trimmed name>,
    // using the name as it is typed in Text5.
    db.execute("UPDATE Carte SET " + CopiaNellaCarta(Giorni(), Orari()) + CarteDellaFascia(Text5.Text()));
}

void FrmFasceOnline::TogliFasciaCarte(Database& db, const std::string& nome) {
    Data2.Refresh();
    std::array<std::string, 28> nonImpostati;
    nonImpostati.fill(OrarioNonImpostato);
    // Every day is cleared, every time is set to OrarioNonImpostato, and each card carrying the
    // deleted name loses its schedule flag and name.
    db.execute("UPDATE Carte SET " + CopiaNellaCarta({}, nonImpostati) + ", Flag_fasce = 0, NomeFascia = ''" +
               CarteDellaFascia(nome));
}

// ---- wait window ----

void FrmFasceOnline::MostraAttesa(int cedimenti) {
    app_.form("FrmWait").Show();
    // Shows the wait window, then lets the event loop run the given number of times.
    for (int n = 0; n < cedimenti; ++n) app_.sys.loop.doEvents();
}

void FrmFasceOnline::ChiudiAttesa() {
    // Does nothing when the wait window is already closed, so error paths can call it again.
    if (app_.isLoaded("FrmWait")) app_.form("FrmWait").Unload();
}

void FrmFasceOnline::ErroreDatabase(const DbError& e) {
    app_.MsgBox(std::string("Errore del database: ") + e.what(), mb::Critical, "Errore");
}

}  // namespace vc
