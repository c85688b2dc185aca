#include "core/main/frm_main.h"

#include <filesystem>

#include "common/site_schema.h"
#include "common/text.h"
#include "core/access/avvio.h"
#include "core/access/polling.h"
#include "core/link/reader_link.h"
#include "core/log/transit_log.h"
#include "core/main/corsa_imparziale.h"
#include "core/main/sblocco_tastiera.h"
#include "core/readers/carica_lettori.h"
#include "core/schedule/uscite_temporizzate.h"
#include "core/settings/settings_file.h"
#include "platform/layout.h"
#include "platform/safe_file.h"

namespace vc {

namespace {
constexpr int VersioneMaggiore = 1, VersioneMinore = 0;

std::string fotogramma(int i) { return "polling/" + std::to_string(i); }
std::string uscita(int i) { return "output/" + std::to_string(i); }
}  // namespace

FrmMain::FrmMain(App& app) : Form(app, kName), app_(app) {
    geometry = {0, 0, 640, 440};
    setCaption("Varcanto");
    layOut({
        {Label7, "Varcanto", {20, 8, 600, 44}},
        {Command1, "   Abilitazione  carte", {20, 70, 190, 44}},
        {Command2, "Impostazioni", {20, 124, 190, 44}},
        {Command3, " Configurazione  lettori", {20, 178, 190, 44}},
        {Command7, "Altre opzioni", {20, 232, 190, 44}},
        {Command5, "Uscita dal programma", {20, 376, 190, 44}},
        {Command8, {230, 376, 120, 44}},
        {Command4, "Polling", {230, 70, 134, 100}},
        {Label1, {368, 70, 22, 100}},
        {Command6, "Output automatico", {230, 186, 134, 100}},
        {Label2, {368, 186, 22, 100}},
        {Frame1, "On Line", {396, 62, 224, 130}},
        {Label3, {10, 24, 204, 96}},
        {Frame2, "AntiPass-Back", {396, 200, 224, 72}},
        {Label4, {10, 24, 204, 38}},
        {Shape1, {396, 284, 104, 32}},
        {Shape2, {516, 284, 104, 32}},
        {Label8, {230, 330, 390, 28}},
        {Label9, {20, 280, 360, 48}},
        {Label10, {230, 362, 390, 70}},
    });
    Label7.fontSize = 22;
    Label7.bold = true;
    Label7.alignment = 2;
    Command8.setVisible(false);  // a spare button that does nothing
    Label1.opaque = true;
    Label2.opaque = true;
    Label4.fontSize = 16;
    Label4.bold = true;
    Label4.alignment = 2;
    for (Label* avviso : {&Label9, &Label10}) {
        avviso->setForeColor(colour::Red);
        avviso->bold = true;
        avviso->setVisible(false);
    }

    for (int i = 0; i < Image1.size(); ++i) {
        Image1[i].Picture = fotogramma(i);
        Image1[i].setVisible(false);
    }
    for (int i = 0; i < Image2.size(); ++i) {
        Image2[i].Picture = uscita(i);
        Image2[i].setVisible(false);
    }
    Report1.setVisible(false);
    for (Timer* t : {&Timer1, &Timer2, &Timer3, &Timer4, &Timer5}) t->setEnabled(false);

    wire(*this, {
        {Command1.Click, &FrmMain::Command1_Click},
        {Command2.Click, &FrmMain::Command2_Click},
        {Command3.Click, &FrmMain::Command3_Click},
        {Command7.Click, &FrmMain::Command7_Click},
        {Command4.Click, &FrmMain::Command4_Click},
        {Command6.Click, &FrmMain::Command6_Click},
        {Command5.Click, &FrmMain::Command5_Click},
        {Timer1.TimerEvent, &FrmMain::Timer1_Timer},
        {Timer5.TimerEvent, &FrmMain::Timer5_Timer},
    });
    Command8.Click = [] {};
    Timer2.TimerEvent = [this] { UsciteTemporizzate(app_); };
    Timer3.TimerEvent = [this] { ImparzialeAdOrario(app_); };
    Timer4.TimerEvent = [this] { RiprovaSospesi(app_); };
}

// Start-up: from the serial port on, a step that fails is skipped and the next one runs. Without
// its database the station starts all the same, and comes up on it as soon as it opens (Timer5).
void FrmMain::Form_Load() {
    app_.CrLf = "\r\n";
    setCaption("Varcanto  - Versione " + Num(VersioneMaggiore) + "." + Num(VersioneMinore) + " - VT003");
    std::optional<std::string> guasto = DatabaseApribile(Database::DefaultBusyMs);
    // Without its database the station can neither load its readers nor log a transit.
    if (guasto) DatabaseNonDisponibile("aprire il database", *guasto);
    else TabelleNonLegate(LegaDatabase());
    app_.PercorsoDbReport = app_.file("RepVarcanto.mdb");
    app_.PercorsoDb = app_.file("Varcanto.mdb");
    LeggiImpostazioniAllAvvio();

    passo([this] { ApriPortaSeriale(); });
    app_.PollingAttivo = false;
    app_.OutputAutomatico = false;
    Label1.setBackColor(colour::Red);
    Label2.setBackColor(colour::Red);
    app_.FotogrammaPolling = 0;
    app_.LettoreCorrente = 1;
    Command4.setPicture(Image1[0].Picture);
    Command6.setPicture(Image2[0].Picture);
    Timer1.setEnabled(false);
    Timer2.setEnabled(false);
    Timer3.setEnabled(false);
    Timer2.setInterval(10000);
    Timer3.setInterval(60000);
    if (!guasto) {
        guasto = PassiSulDatabase();
        if (guasto) DatabaseNonDisponibile("leggere i lettori dal database", *guasto);
    }
    Label4.setCaption(Num(app_.imp.UtentiPresenti));
    Timer1.setInterval(IntervalloPolling(app_.imp.TempoPolling, app_.NumeroLettori));
    Timer3.setEnabled(true);
    Timer4.setEnabled(true);
    Timer5.setEnabled(guasto.has_value());
    passo([this] { CopiaDatabaseReport(); });
    AvvisaDatabase();
}

// Why the site database cannot be opened now, waiting at most 'attesaMs' for another program's lock.
// A database of an earlier release is carried forward first; one of a later release is left as it is.
std::optional<std::string> FrmMain::DatabaseApribile(int attesaMs) {
    databasePiuRecente_ = false;
    try {
        AggiornaSchema(app_.file("Varcanto.mdb"), attesaMs);
        Database::open(app_.file("Varcanto.mdb"), true, attesaMs);
        return std::nullopt;
    } catch (const SchemaPiuRecente& e) {
        databasePiuRecente_ = true;
        return e.causa();
    } catch (const DbError& e) {
        return e.causa();
    }
}

// Opens the station's connection and reads its tables; returns why one could not be read. The
// station runs without it, as it can.
std::optional<std::string> FrmMain::LegaDatabase() {
    std::optional<std::string> errore;
    try {
        const std::shared_ptr<Database> db = app_.DatabaseDelSito();
        for (const char* tabella : {"presenti", "transiti", "Carte"}) {
            try {
                openRecordset(db, tabella);
            } catch (const DbError& e) {
                if (!errore) errore = e.causa();
            }
        }
    } catch (const DbError& e) {
        errore = e.causa();
    }
    return errore;
}

void FrmMain::TabelleNonLegate(const std::optional<std::string>& errore) {
    if (errore)
        app_.MsgBox("Impossibile aprire il database " + app_.file("Varcanto.mdb") + ": " + *errore + ".", mb::Critical,
                    "Errore");
}

// The steps of start-up that work on the site database once it opens: what the last run decided
// and could not write goes first, and counts among those inside; then the reader table and the
// random check. Returns why the reader table could not be read, if it could not.
std::optional<std::string> FrmMain::PassiSulDatabase() {
    if (std::optional<std::string> guasto = AvviaSulDatabase(app_)) return guasto;
    if (app_.imp.FlagImparziale) passo([this] { EseguiImparziale(app_); });
    return std::nullopt;
}

// Said once, on the status line, which keeps it until the database opens, and in a box shown once
// start-up has ended (AvvisaDatabase): the station keeps trying beneath it, and polls as soon as it
// can if polling was switched on (--polling switches it on when start-up ends).
void FrmMain::DatabaseNonDisponibile(const std::string& cosa, const std::string& causa) {
    const std::string testo = "Impossibile " + cosa + " " + app_.file("Varcanto.mdb") + ": " + causa + ".";
    Label3.setCaption(testo);
    // A newer program's database will not become older: no promise of a retry.
    avvisoDatabase_ = testo + (databasePiuRecente_
                                   ? " Il programma lo lascia com'è: occorre la versione che lo ha creato."
                                   : " Il programma riprova ogni secondo e comincia a lavorare appena il database si apre.");
}

// Start-up yields (the settings file is read with a yield at every character): a box shown from
// inside it would hold the rest of start-up, the retry timer among it, until the operator answers.
void FrmMain::AvvisaDatabase() {
    if (avvisoDatabase_.empty()) return;
    app_.sys.loop.post([this, testo = std::move(avvisoDatabase_)] { app_.MsgBox(testo, mb::Critical, "Errore"); });
    avvisoDatabase_.clear();
}

// The database start-up could not use: the station comes up on it as soon as it opens, polling
// at once if the operator (or --polling) switched polling on meanwhile.
void FrmMain::Timer5_Timer() {
    // The readers window keeps its own rows while it is open, and loads the table when it closes.
    if (app_.isLoaded("FrmConfLettori") && app_.form("FrmConfLettori").Visible()) return;
    // No wait for another program's lock: the operator's clicks would wait with it.
    if (DatabaseApribile(0)) return;
    Timer5.setEnabled(false);  // the steps below yield: a tick meanwhile must not start them again
    // Loaded hidden while the database was missing, the readers window holds an empty table.
    if (app_.isLoaded("FrmConfLettori")) app_.form("FrmConfLettori").Unload();
    const std::optional<std::string> tabelle = LegaDatabase();
    if (PassiSulDatabase()) {
        Timer5.setEnabled(true);
        return;
    }
    Label4.setCaption(Num(app_.imp.UtentiPresenti));
    Label3.setCaption("Database " + app_.file("Varcanto.mdb") + " aperto: " + Num(app_.NumeroLettori) +
                      " lettori caricati." + app_.CrLf + app_.sys.clock.now().generalText());
    // Only now, once: a box at every try would bury the operator.
    TabelleNonLegate(tabelle);
}

// A settings file that cannot be read, or holds no section the station can read, gives every
// setting its default, as a missing one does; the operator is told which file and why before the
// defaults take effect, and nothing is written over that file until the settings are saved.
void FrmMain::LeggiImpostazioniAllAvvio() {
    const std::string file = app_.file("Accessi.ini");
    const std::optional<std::string> motivo = ImpostazioniIlleggibili(file, false);
    app_.ImpostazioniNonLette = motivo.has_value();
    if (motivo)
        app_.MsgBox("Impossibile leggere il file delle impostazioni " + file + ": " + *motivo +
                        ". Il programma parte con le impostazioni predefinite e non scrive il file finché "
                        "le impostazioni non vengono salvate.",
                    mb::Critical, "Attenzione");
    LeggiImpostazioni(file, app_.imp, true, [this] { app_.sys.loop.doEvents(); });
}

void FrmMain::ApriPortaSeriale() {
    SerialLine& linea = app_.sys.serial;
    if (linea.isOpen()) linea.close();
    try {
        linea.open(app_.imp.PortaSeriale);
    } catch (const std::exception&) {
        app_.MsgBox("Porta seriale " + Num(app_.imp.PortaSeriale) + " non funzionante.", mb::Critical,
                    "Attenzione");
    }
}

// The report database starts every run as a fresh copy of its template. A missing template
// leaves it as it was; one that cannot be read is reported and leaves it as it was too.
void FrmMain::CopiaDatabaseReport() {
    namespace fs = std::filesystem;
    const std::string modello = app_.PercorsoDbReport + ".schema";
    const safe_file::ReadResult copia = safe_file::read(modello);
    if (copia.status == safe_file::ReadResult::Status::Unusable)
        app_.MsgBox(safe_file::unreadable(modello, copia.why), mb::Critical, "Attenzione");
    if (copia.status != safe_file::ReadResult::Status::Read) return;
    // A journal left by the previous run belongs to the old file: it must not be replayed on the new one.
    // What cannot be removed (a folder) stays, and the report database's opening names it.
    std::error_code ignorato;
    for (const char* resto : {"-wal", "-shm", "-journal"}) fs::remove(app_.PercorsoDbReport + resto, ignorato);
    safe_file::replace(app_.PercorsoDbReport, copia.content);
}

void FrmMain::Timer1_Timer() {
    if (++app_.FotogrammaPolling > 12) app_.FotogrammaPolling = 0;
    Command4.setPicture(Image1[app_.FotogrammaPolling].Picture);
    if (!app_.PollingAttivo || app_.NumeroLettori == 0) return;
    // Another handler's exchange is waiting for its reply: this tick leaves the line to it.
    if (app_.Linea.ScambioInCorso()) return;
    if (app_.LettoreCorrente > app_.NumeroLettori) app_.LettoreCorrente = 1;
    polling_lettore(app_, app_.LettoreCorrente);
    if (++app_.LettoreCorrente > app_.NumeroLettori) app_.LettoreCorrente = 1;
}

// Settings and reader configuration are open only while polling and automatic outputs are both off.
void FrmMain::AbilitaConfigurazione() {
    const bool libero = !app_.PollingAttivo && !app_.OutputAutomatico;
    Command2.setEnabled(libero);
    Command3.setEnabled(libero);
}

void FrmMain::Command4_Click() {
    app_.PollingAttivo = !app_.PollingAttivo;
    Timer1.setEnabled(app_.PollingAttivo);
    Label1.setBackColor(app_.PollingAttivo ? colour::Green : colour::Red);
    AbilitaConfigurazione();
}

void FrmMain::Command6_Click() {
    app_.OutputAutomatico = !app_.OutputAutomatico;
    Label2.setBackColor(app_.OutputAutomatico ? colour::Green : colour::Red);
    Command6.setPicture(Image2[app_.OutputAutomatico ? 1 : 0].Picture);
    Timer2.setEnabled(app_.OutputAutomatico);
    AbilitaConfigurazione();
}

// The whole click, the loading of the window asked for included, is one action of the operator's:
// the main window takes no other one meanwhile (Form::takesInput), so no second administration
// window opens beside the first.
void FrmMain::ApriConPassword(const char* finestra) {
    app_.form("FrmChkPassw").ShowModal();
    if (!app_.AccessoConsentito) return;
    Hide();
    app_.form(finestra).Show();
}

void FrmMain::Command1_Click() { ApriConPassword("FrmCardsAbil"); }
void FrmMain::Command2_Click() { ApriConPassword("FrmProgSetup"); }
void FrmMain::Command3_Click() { ApriConPassword("FrmConfLettori"); }
void FrmMain::Command7_Click() { ApriConPassword("FrmFunzAgg"); }

void FrmMain::Command5_Click() { app_.End(); }

void FrmMain::Settaggio_output_lettore(std::int16_t scom) { vc::Settaggio_output_lettore(app_, scom); }

void FrmMain::Form_KeyDown(int keyCode, int) {
    if (keyCode == key::F1) SbloccoDaTastiera(app_);
}

void FrmMain::Form_KeyPress(int& keyAscii) {
    if (keyAscii == 'A' || keyAscii == 'a') SbloccoDaTastiera(app_);
}

void FrmMain::Form_QueryClose() { app_.End(); }

namespace {

class StatoSulPrincipale final : public StatoStazione {
public:
    explicit StatoSulPrincipale(App& app) : app_(app) {}
    void RigaDiStato(const std::string& testo) override { f().Label3.setCaption(testo); }
    void StringaRicevuta(const std::string& testo) override { f().Label8.setCaption(testo); }
    void ContaPresenti(std::int32_t quanti) override { f().Label4.setCaption(Num(quanti)); }
    void AvvisoSospesi(const std::string& testo) override { Avviso(f().Label9, testo); }
    void AvvisoUtenti(const std::string& testo) override { Avviso(f().Label10, testo); }
    void ColoraLampade(std::int32_t colore) override {
        FrmMain& m = f();
        m.Shape1.setFillColor(colore);
        m.Shape2.setFillColor(colore);
    }
    void IntervalloTimerPolling(int ms) override { f().Timer1.setInterval(ms); }
    void PremiPolling() override { f().Command4.Click(); }

private:
    FrmMain& f() { return app_.form<FrmMain>(); }
    static void Avviso(Label& avviso, const std::string& testo) {
        avviso.setCaption(testo);
        avviso.setVisible(!testo.empty());
    }
    App& app_;
};

}  // namespace

std::unique_ptr<StatoStazione> StatoSullaFinestra(App& app) { return std::make_unique<StatoSulPrincipale>(app); }

}  // namespace vc
