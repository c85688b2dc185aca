/*
 * A window that browses, adds, edits and deletes rows of the "Lettori" table through Data1, one
 * reader at a time. The 1-based position, the row count, the saved position and the new-row flag
 * live in App. The recordset cursor is kept in step with that position by hand: after a Refresh
 * the cursor is walked forward again with VaiAlLettore. Entry mode hides the read-only type and
 * state boxes behind combos and unlocks the frames. Salva copies the combos back, validates,
 * writes and returns to browsing. Leaving the window reloads the reader table.
 */
#include "readers_admin/frm_conf_lettori.h"

#include <array>

#include "common/text.h"
#include "common/val.h"
#include "core/readers/carica_lettori.h"
#include "core/settings/frm_prog_setup.h"
#include "platform/cp1252.h"
#include "platform/layout.h"
#include "platform/record_fields.h"
#include "readers_admin/frm_util_tessaro.h"
#include "readers_admin/programma_lettore.h"

namespace vc {

namespace {

// The reader type whose rows also show the "Utilities" button.
constexpr const char* TipoArchivio = "KOVA KV-P";
// The only type and state texts validation accepts, matched exactly; the combos list the same
// strings.
constexpr std::array<const char*, 3> Tipi = {"KOVA KV-M1", TipoArchivio, "TREN TR-C"};
constexpr std::array<const char*, 3> Stati = {"In", "Out", "InOut"};
// Field names paired by index with the boxes Text7[0..3] and Text8[0..5].
constexpr std::array<const char*, 4> CampiCarta = {"PosCarta1", "PosCarta2", "PosCarta3", "PosCarta4"};
constexpr std::array<const char*, 6> CampiCodice = {"PosCodice1", "PosCodice2", "PosCodice3",
                                                    "PosCodice4", "PosCodice5", "PosCodice6"};
// The limit message in Command3_Click states this 64 in its text.
constexpr std::int16_t MassimoLettori = 64;
// "Programma" narrows to make room for "Utilities" beside it: half as wide, no narrower than its
// caption at the program's font with the button's margins.
constexpr int ProgrammaStretto = 100, ProgrammaLargo = 2 * ProgrammaStretto + 5;

// These captions also act as mode flags: Command3 and Command4 compare their caption with them to
// tell browsing from entry.
const char* const NuovoLettoreCaption = "Nuovo lettore";
const char* const ModificaCaption = "Modifica dati lettore";

template <std::size_t N>
bool unoDi(const std::string& t, const std::array<const char*, N>& ammessi) {
    for (const char* a : ammessi)
        if (t == a) return true;
    return false;
}

std::int16_t intero(const TextBox& t) { return CInt(Val(t.Text())); }
// A number typed in a box is stored as the whole number it reads as.
Value Intero(const std::string& testo) { return CInt(Val(testo)); }

// Every box numeric, then every value in 0..99: all are read before the verdict.
template <int N>
bool posizioniValide(const ControlArray<TextBox, N>& caselle) {
    bool numeriche = true;
    for (int i = 0; i < N; ++i) numeriche = IsNumeric(caselle[i].Text()) && numeriche;
    if (!numeriche) return false;
    for (int i = 0; i < N; ++i)
        if (Val(caselle[i].Text()) < 0 || Val(caselle[i].Text()) > 99) return false;
    return true;
}

// A plant code of at most 6 characters that reads as a whole number of at most 6 digits: a sign
// or a fraction would not come out as the 6 digits the readers expect.
bool CodiceValido(const std::string& testo) {
    if (!IsNumeric(testo) || cp1252::fromUtf8(testo).size() > 6) return false;
    const double codice = Val(testo);
    // "12.5" fails the whole-number test. "123" passes and is then padded to 6 characters by the
    // validator.
    return codice >= 0 && codice <= 999999 && codice == static_cast<double>(static_cast<std::int64_t>(codice));
}

// The location is stored as exactly 8 characters, cut or filled with blanks.
std::string Situato(const std::string& testo) { return LeftChars(testo + std::string(8, ' '), 8); }

}  // namespace

// The controls are laid out before the click handlers are wired.
FrmConfLettori::FrmConfLettori(App& app) : Form(app, kName), app_(app) {
    Disponi();
    wire(*this, {
        {Command1.Click, &FrmConfLettori::Command1_Click},
        {Command2.Click, &FrmConfLettori::Command2_Click},
        {Command3.Click, &FrmConfLettori::Command3_Click},
        {Command4.Click, &FrmConfLettori::Command4_Click},
        {Command5.Click, &FrmConfLettori::Command5_Click},
        {Command6.Click, &FrmConfLettori::Command6_Click},
        {Command7.Click, &FrmConfLettori::Command7_Click},
        {Command8.Click, &FrmConfLettori::Command8_Click},
    });
}

void FrmConfLettori::Disponi() {
    setCaption("Varcanto - gestione lettori");
    geometry = {0, 0, 650, 450};
    // With "Utilities" shown, "Programma" (x 10..110) and "Utilities" (x 115..215) together span
    // the 205 pixels "Programma" fills alone. Text2/Combo1 and Text6/Combo2 share a place, and
    // only one of each pair is visible at a time.
    layOut({
        {Frame1, "Dati", {10, 10, 310, 180}},
        {Label1, "Tipo lettore :", {12, 26, 120, 20}},
        {Text2, {136, 24, 160, 22}},
        {Combo1, {136, 24, 160, 22}},
        {Label2, "Situato presso :", {12, 58, 120, 20}},
        {Text3, {136, 56, 100, 22}, 8},
        {Label3, "Codice applic. :", {12, 90, 120, 20}},
        {Text4, {136, 88, 80, 22}, 6},
        {Label4, "Tempo apertura :", {12, 122, 120, 20}},
        {Text5, {136, 120, 40, 22}, 2},
        {Label5, "Stato lettore :", {12, 152, 120, 20}},
        {Text6, {136, 150, 80, 22}},
        {Combo2, {136, 150, 80, 22}},

        {Frame2, "Posizione dei dati", {10, 200, 310, 90}},
        {Label6, "Carta :", {12, 26, 60, 20}},
        {Label7, "Codice :", {12, 58, 60, 20}},

        {Frame3, "Indirizzo", {330, 10, 310, 84}},
        {Label8, "Numero del loop :", {12, 26, 230, 20}},
        {Text9, {250, 24, 40, 22}, 2},
        {Label9, "Indirizzo all'interno del loop :", {12, 54, 230, 20}},
        {Text10, {250, 52, 40, 22}, 2},

        {Frame6, "Configurazione", {330, 100, 310, 90}},
        {Check1, "Riscrivi Ram", {12, 22, 200, 20}},
        {Check2, "Test Input", {12, 42, 200, 20}},
        {Check3, "Fasce orarie", {12, 62, 200, 20}},

        {Frame4, "Gestione Database", {330, 200, 310, 180}},
        {Command1, "Up", {12, 24, 138, 30}},
        {Command2, "Down", {160, 24, 138, 30}},
        {Command3, NuovoLettoreCaption, {12, 62, 286, 30}},
        {Command4, ModificaCaption, {12, 98, 286, 30}},
        {Command5, "Elimina lettore", {12, 134, 138, 30}},
        {Label11, {160, 140, 138, 20}},

        {Command6, "Programma", {10, 300, ProgrammaLargo, 36}},
        {Command8, "Utilities", {10 + ProgrammaStretto + 5, 300, ProgrammaStretto, 36}},
        {Command7, "Ritorna alla pagina principale", {10, 392, 630, 40}},
    });
    for (const char* t : Tipi) Combo1.AddItem(t);
    for (const char* s : Stati) Combo2.AddItem(s);
    // The card-position boxes sit at x = 76, 112, 148, 184; the code-position boxes at 76 through
    // 256, in 36-pixel steps.
    for (int i = 0; i < 4; ++i) {
        Text7[i].MaxLength = 2;
        Text7[i].place(76 + i * 36, 24, 32, 22);
    }
    for (int i = 0; i < 6; ++i) {
        Text8[i].MaxLength = 2;
        Text8[i].place(76 + i * 36, 56, 32, 22);
    }
    Label11.alignment = 2;
    // Data1 is never shown; it only supplies the recordset.
    Data1.setVisible(false);
}

bool FrmConfLettori::SchedaK880() { return ModoScheda(app_); }

void FrmConfLettori::Form_Load() {
    // Data1 is bound to the "Lettori" table of Varcanto.mdb in the program's folder.
    Data1.DatabaseName = app_.file("Varcanto.mdb");
    Data1.RecordSource = "Lettori";
    // Without the table the window opens empty; the reader table's loader reports the fault.
    const bool letta = Data1.tryRefresh();
    // The window opens in browse mode: frames locked, text boxes shown in place of the combos.
    BloccaCampiLettore();
    Combo1.setVisible(false);
    Combo2.setVisible(false);
    Text2.setVisible(true);
    Text6.setVisible(true);
    // The loop number can be typed only when ModoScheda holds; otherwise new rows get loop 1.
    Text9.setEnabled(SchedaK880());
    MostraUtilities(false);
    // A failed read and an empty table both end in the empty view, with edit, delete and program
    // disabled.
    if (!letta || Data1.recordset()->EOF_()) {
        TabellaVuota();
        return;
    }
    // ContaLettori leaves the cursor on the first row, which matches position 1.
    app_.TotaleLettori = ContaLettori();
    app_.PosizioneRecordLettore = 1;
    Contatore();
    PresentaLettore();
}

void FrmConfLettori::Form_QueryClose() {
    // Closing counts as the return button only while the window and that button are enabled. Entry
    // mode disables the button, so the window is not left with unsaved input that way.
    if (Enabled() && Command7.Enabled()) Command7_Click();
}

void FrmConfLettori::BloccaCampiLettore() {
    for (Frame* f : {&Frame1, &Frame2, &Frame3, &Frame6}) f->setEnabled(false);
}

void FrmConfLettori::SbloccaCampiLettore() {
    for (Frame* f : {&Frame1, &Frame2, &Frame3, &Frame6}) f->setEnabled(true);
}

std::int16_t FrmConfLettori::ContaLettori() {
    Data1.Refresh();
    std::int16_t n = 0;
    // The walk leaves the cursor at EOF; the second Refresh brings it back to the first row.
    for (Recordset& rs = *Data1.recordset(); !rs.EOF_(); rs.MoveNext()) ++n;
    Data1.Refresh();
    return n;
}

// Rows are reached as the window counts them: from the first, one by one.
void FrmConfLettori::VaiAlLettore(std::int16_t posizione) {
    // Example: position 3 is a Refresh then two MoveNext calls; 0 or 1 stays on the first row.
    Data1.Refresh();
    Recordset& rs = *Data1.recordset();
    for (int i = 1; i < posizione; ++i) rs.MoveNext();
}

// Every field of "Lettori" the window shows, in the order it shows and saves them.
std::vector<FieldControl> FrmConfLettori::CampiLettore() {
    // On save, the location goes through Situato and the numeric boxes through Intero; type, code,
    // state and the check boxes go as they stand.
    std::vector<FieldControl> campi = {
        {"TipoLettore", Text2}, {"SituatoPresso", Text3, Situato}, {"CodiceImpianto", Text4},
        {"Ritardo", Text5, Intero}, {"Stato", Text6},
    };
    for (int i = 0; i < 4; ++i) campi.push_back({CampiCarta[static_cast<std::size_t>(i)], Text7[i], Intero});
    for (int i = 0; i < 6; ++i) campi.push_back({CampiCodice[static_cast<std::size_t>(i)], Text8[i], Intero});
    campi.insert(campi.end(), {{"NumeroLoop", Text9, Intero},
                               {"NumeroIndirizzo", Text10, Intero},
                               {"RiscriviRam", Check1},
                               {"TestInput", Check2},
                               {"FasceOrarie", Check3}});
    return campi;
}

void FrmConfLettori::PresentaLettore() {
    showRecord(*Data1.recordset(), CampiLettore());
    // Rows whose type is not the archive type hide "Utilities" and widen "Programma".
    MostraUtilities(Text2.Text() == TipoArchivio);
}

void FrmConfLettori::MostraUtilities(bool si) {
    Command6.geometry.width = si ? ProgrammaStretto : ProgrammaLargo;
    notify(&Command6);
    Command8.setVisible(si);
}

void FrmConfLettori::PulisciCampiLettore(int modo) {
    for (TextBox* t : {&Text2, &Text3, &Text4, &Text5, &Text6, &Text9, &Text10}) t->setText("");
    for (int i = 0; i < 4; ++i) Text7[i].setText("");
    for (int i = 0; i < 6; ++i) Text8[i].setText("");
    for (CheckBox* c : {&Check1, &Check2, &Check3}) c->setValue(0);
    // Mode 1 prepares a new row: card positions 0..3, code positions 4..9, "Riscrivi Ram" checked,
    // and loop 1 when the loop box is locked. Any other mode only clears.
    if (modo != 1) return;
    for (int i = 0; i < 4; ++i) Text7[i].setText(Num(i));
    for (int i = 0; i < 6; ++i) Text8[i].setText(Num(i + 4));
    Check1.setValue(1);
    if (!SchedaK880()) Text9.setText("1");
}

void FrmConfLettori::Contatore() {
    Label11.setCaption("Record " + Num(app_.PosizioneRecordLettore) + " su " + Num(app_.TotaleLettori));
}

// An empty table shows empty fields and leaves nothing to edit, delete or program.
void FrmConfLettori::TabellaVuota() {
    Label11.setCaption("Nessun lettore presente");
    for (CommandButton* c : {&Command4, &Command5, &Command6}) c->setEnabled(false);
    // Position 0 marks that there is no current row.
    app_.TotaleLettori = 0;
    app_.PosizioneRecordLettore = 0;
    PulisciCampiLettore(0);
    MostraUtilities(false);
}

// A new row or an edit: only "Annulla" and "Salva dati" stay usable.
void FrmConfLettori::ModoInserimento(const char* contatore) {
    Command3.setCaption("Annulla");
    Command4.setCaption("Salva dati");
    // Command4 is enabled even after the empty view disabled it, so the first row can be saved.
    // Command3 stays enabled as "Annulla".
    Command4.setEnabled(true);
    for (CommandButton* c : {&Command1, &Command2, &Command5, &Command6, &Command7, &Command8}) c->setEnabled(false);
    Label11.setCaption(contatore);
    Text2.setVisible(false);
    Text6.setVisible(false);
    Combo1.setVisible(true);
    Combo2.setVisible(true);
    SbloccaCampiLettore();
}

void FrmConfLettori::ModoConsultazione() {
    // Delete, program and utilities are not enabled again here; each caller does that for its own
    // case.
    for (CommandButton* c : {&Command1, &Command2, &Command7}) c->setEnabled(true);
    Command3.setCaption(NuovoLettoreCaption);
    Command4.setCaption(ModificaCaption);
    Text2.setVisible(true);
    Text6.setVisible(true);
    Combo1.setVisible(false);
    Combo2.setVisible(false);
    BloccaCampiLettore();
    app_.NuovoLettore = false;
}

void FrmConfLettori::Command1_Click() {
    // "Up" moves to the next row. At the last row it does nothing, so cursor and counter never
    // part.
    if (app_.PosizioneRecordLettore >= app_.TotaleLettori) return;
    Data1.recordset()->MoveNext();
    PresentaLettore();
    ++app_.PosizioneRecordLettore;
    Contatore();
}

void FrmConfLettori::Command2_Click() {
    // "Down" moves to the previous row; at the first row it does nothing.
    if (app_.PosizioneRecordLettore <= 1) return;
    Data1.recordset()->MovePrevious();
    PresentaLettore();
    --app_.PosizioneRecordLettore;
    Contatore();
}

void FrmConfLettori::Command3_Click() {
    if (Command3.Caption() == NuovoLettoreCaption) {
        // The limit is checked only when a new row is started.
        if (app_.TotaleLettori >= MassimoLettori) {
            app_.MsgBox("Massimo 64 lettori.", mb::Exclamation, "Attenzione");
            return;
        }
        ModoInserimento("Nuovo...");
        Combo1.setText("");
        Combo2.setText("");
        PulisciCampiLettore(1);
        app_.NuovoLettore = true;
        // The current position is kept so "Annulla" can return to it.
        app_.PosizioneSalvata = app_.PosizioneRecordLettore;
        return;
    }
    ModoConsultazione();
    if (app_.TotaleLettori == 0) return TabellaVuota();
    app_.PosizioneRecordLettore = app_.PosizioneSalvata;
    // The cursor is walked again because a failed save's address check may have moved it.
    VaiAlLettore(app_.PosizioneRecordLettore);
    for (CommandButton* c : {&Command5, &Command6, &Command8}) c->setEnabled(true);
    Contatore();
    PresentaLettore();
}

void FrmConfLettori::Command4_Click() {
    // In entry mode the caption reads "Salva dati", so the click saves.
    if (Command4.Caption() != ModificaCaption) return Salva();
    ModoInserimento("Modifica...");
    app_.NuovoLettore = false;
    app_.PosizioneSalvata = app_.PosizioneRecordLettore;
    // The combos start from the values of the row shown.
    Combo1.setText(Text2.Text());
    Combo2.setText(Text6.Text());
}

void FrmConfLettori::Salva() {
    // The combos are copied back first because validation and the field list read Text2 and Text6.
    Text2.setText(Combo1.Text());
    Text6.setText(Combo2.Text());
    try {
        // A failed check leaves the window in entry mode with the input as typed.
        if (!controllo_dati_lettore()) return;
        ScriviLettore();
    } catch (const DbError& e) {
        // Nothing was written: the window stays in entry mode with what was typed.
        app_.MsgBox(std::string("Impossibile salvare il lettore: ") + e.what(), mb::Critical, "Errore");
        return;
    }
    if (app_.NuovoLettore) ++app_.TotaleLettori;
    // A new row is the last in the table's order.
    app_.PosizioneRecordLettore = app_.NuovoLettore ? app_.TotaleLettori : app_.PosizioneSalvata;
    app_.PosizioneSalvata = app_.PosizioneRecordLettore;
    VaiAlLettore(app_.PosizioneRecordLettore);
    Contatore();
    PresentaLettore();
    ModoConsultazione();
    // Command4 is enabled again here; its caption was restored by ModoConsultazione.
    for (CommandButton* c : {&Command3, &Command4, &Command5, &Command6, &Command8}) c->setEnabled(true);
}

void FrmConfLettori::ScriviLettore() {
    Recordset& rs = *Data1.recordset();
    // The new-row flag chooses between adding a row and editing the current one.
    if (app_.NuovoLettore)
        rs.AddNew();
    else
        rs.Edit();
    try {
        saveRecord(rs, CampiLettore());
        rs.Update();
    } catch (const DbError&) {
        // The pending add or edit is cancelled before the error goes on, so the recordset does not
        // stay in edit mode; Salva reports the error.
        if (rs.editing()) rs.CancelUpdate();
        throw;
    }
    Data1.Refresh();
}

void FrmConfLettori::Command5_Click() {
    if (!Data1.bound() || Data1.recordset()->EOF_()) {
        app_.MsgBox("Non ci sono lettori nel database.", mb::Information, "Messaggio");
        return;
    }
    // The row deleted is the one under the cursor, which is the one shown.
    if (app_.MsgBox("Sei sicuro di voler eliminare il lettore ?", mb::Question | mb::YesNo, "Domanda") != mb::Yes)
        return;
    try {
        Data1.recordset()->Delete();
        Data1.Refresh();
    } catch (const DbError& e) {
        app_.MsgBox(std::string("Impossibile eliminare il lettore: ") + e.what(), mb::Critical, "Errore");
        return;
    }
    // After the Refresh the cursor is on the first row, so the position is reset to 1. Emptying
    // the table leads to the empty view instead.
    --app_.TotaleLettori;
    if (Data1.recordset()->EOF_()) return TabellaVuota();
    Command6.setEnabled(true);
    app_.PosizioneRecordLettore = 1;
    Contatore();
    PresentaLettore();
}

void FrmConfLettori::Command6_Click() {
    if (!Data1.bound() || Data1.recordset()->EOF_()) {
        app_.MsgBox("Non ci sono lettori nel database.", mb::Information, "Messaggio");
        return;
    }
    // The window stays marked busy for the whole programming run.
    FormBusy occupata(*this);
    programma_lettore(app_);
}

// The utilities window enables this one again when it closes.
void FrmConfLettori::Command8_Click() {
    // While the window is disabled, Form_QueryClose does not take the return path.
    setEnabled(false);
    app_.form<FrmUtilTessaro>().Show();
}

// The reader table is reloaded from the rows this window saved.
void FrmConfLettori::Command7_Click() {
    try {
        CaricaLettori(app_);
    } catch (const DbError& e) {
        // A load error is shown, but the window still closes and the main window comes back.
        app_.MsgBox(std::string("Impossibile leggere i lettori: ") + e.what(), mb::Critical, "Errore");
    }
    Unload();
    app_.form("FrmMain").Show();
}

bool FrmConfLettori::controllo_dati_lettore() {
    // Checks run in order, and the first failure shows its message and returns false.
    auto errore = [this](const char* testo) {
        app_.MsgBox(testo, mb::Exclamation, "Attenzione");
        return false;
    };
    if (!unoDi(Text2.Text(), Tipi)) return errore("Errore nei dati. Controllare il 'tipo lettore'.");
    if (!CodiceValido(Text4.Text())) return errore("Errore nei dati. Controllare il codice applicazione.");
    // The code box is rewritten as padded before the later checks, so it stays padded even when
    // one of them fails.
    Text4.setText(Pad(static_cast<std::int64_t>(Val(Text4.Text())), 6));
    // The reader takes twice the opening time in 2 digits.
    if (!IsNumeric(Text5.Text()) || intero(Text5) < 0 || intero(Text5) > 49)
        return errore("Errore nei dati. Controllare il tempo di apertura.");
    if (!unoDi(Text6.Text(), Stati)) return errore("Errore nei dati. Controllare il campo 'stato'");
    if (!posizioniValide(Text7)) return errore("Errore nei dati. Controllare le posizioni relative al numero carta.");
    if (!posizioniValide(Text8))
        return errore("Errore nei dati. Controllare le posizioni relative al numero codice.");
    // Both loop and address must be numbers before either range is checked.
    if (!IsNumeric(Text9.Text())) return errore("Errore nei dati. Controllare il numero del loop.");
    if (!IsNumeric(Text10.Text())) return errore("Errore nei dati. Controllare il numero dell'indirizzo.");
    // Loops run from 1 to 8, addresses from 0 to 31.
    if (Val(Text9.Text()) < 1 || Val(Text9.Text()) > 8)
        return errore("Errore nei dati. Controllare il numero del loop.");
    if (Val(Text10.Text()) < 0 || Val(Text10.Text()) > 31)
        return errore("Errore nei dati. Controllare il numero dell'indirizzo.");
    // This check comes last because it walks the recordset.
    if (!IndirizzoLibero(intero(Text9), intero(Text10))) return errore("Indirizzo già assegnato.");
    return true;
}

// No other row on the same loop and address. The row being edited is not another row.
bool FrmConfLettori::IndirizzoLibero(std::int16_t loop, std::int16_t indirizzo) {
    Data1.Refresh();
    Recordset& rs = *Data1.recordset();
    bool libero = true;
    // At most TotaleLettori rows are read, from the first. When editing, the row at the edited
    // position is skipped; every row counts for a new one.
    for (std::int16_t pos = 1; pos <= app_.TotaleLettori && !rs.EOF_(); ++pos, rs.MoveNext()) {
        const bool altro = app_.NuovoLettore || pos != app_.PosizioneRecordLettore;
        if (altro && CInt(rs.field("NumeroLoop").toDouble()) == loop &&
            CInt(rs.field("NumeroIndirizzo").toDouble()) == indirizzo) {
            libero = false;
            break;
        }
    }
    // Only an edit needs its row back under the cursor. After a new row's check, "Annulla" walks
    // the cursor again itself.
    if (!app_.NuovoLettore) VaiAlLettore(app_.PosizioneRecordLettore);
    return libero;
}

}  // namespace vc
