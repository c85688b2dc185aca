/*
 * Downloads the transits stored in the chosen readers into the table Storico, and afterwards
 * erases the readers' memory when the settings ask for it. "Ok" (Command1_Click) gets the reader
 * indexes from LettoriScelti. Scarica then runs three phases in order, each under the one Corsa:
 * Sonda, then Raccogli, then CancellaMemorie. Each phase returns Completata, Interrotta, or the
 * index of the reader that failed, and the caller turns that value into the messages. corsa_
 * points at the wait window only while a Corsa lives, and Command2_Click uses it to tell a stop
 * from a close.
 */
#include "readers_admin/frm_down_load.h"

#include "common/carte.h"
#include "common/text.h"
#include "common/val.h"
#include "core/link/reader_link.h"
#include "core/main/frm_wait.h"
#include "core/settings/frm_prog_setup.h"
#include "platform/layout.h"
#include "readers_admin/comandi_lettore.h"
#include "readers_admin/transito_scaricato.h"

namespace vc {

// The run's state for as long as it lasts, however it ends: the wait window is up, the choices
// and "Ok" are locked, "Annulla" (or the close) is left, to stop the run as the wait window's does.
class FrmDownLoad::Corsa {
public:
    // Every count is reset here, so the messages after a run speak of that run only.
    explicit Corsa(FrmDownLoad& f) : f_(f), attesa_(f.app_) {
        f_.corsa_ = &attesa_;
        f_.cancellati_ = 0;
        f_.scartati_.clear();
        f_.memorizzati_.clear();
        f_.nonCancellati_.clear();
        Blocca(false);
    }
    // This runs even when Scarica throws, so corsa_ is already null by the time the catch in
    // Command1_Click runs. A later "Annulla" then closes the window and never reaches a wait
    // window that is gone.
    ~Corsa() {
        f_.corsa_ = nullptr;
        Blocca(true);
    }
    Corsa(const Corsa&) = delete;
    Corsa& operator=(const Corsa&) = delete;

private:
    // Command2 is enabled in both calls, so the destructor also undoes the disabling done in
    // Command2_Click.
    void Blocca(bool abilitati) {
        f_.Frame1.setEnabled(abilitati);
        f_.Command1.setEnabled(abilitati);
        f_.Command2.setEnabled(true);
    }
    FrmDownLoad& f_;
    CorsaInterrompibile attesa_;
};

FrmDownLoad::FrmDownLoad(App& app) : Form(app, kName), app_(app) {
    Disponi();
    wire(*this, {
        {Option1.Click, &FrmDownLoad::Option1_Click},
        {Option2.Click, &FrmDownLoad::Option2_Click},
        {Command1.Click, &FrmDownLoad::Command1_Click},
        {Command2.Click, &FrmDownLoad::Command2_Click},
    });
}

void FrmDownLoad::Disponi() {
    setCaption("Varcanto - downLoad");
    geometry = {0, 0, 460, 300};
    layOut({
        {Frame1, "Opzioni", {10, 10, 440, 130}},
        {Option1, "Singolo lettore", {12, 24, 200, 22}},
        {Option2, "Tutti i lettori", {226, 24, 200, 22}},
        {Combo1, {12, 60, 414, 24}},
        {Label1, {10, 152, 440, 22}},
        {Label2, {10, 180, 440, 22}},
        {Command1, "Ok", {70, 226, 140, 40}, defaultButton},
        {Command2, "Annulla", {250, 226, 140, 40}, stopButton},
    });
    closeStopsRun = true;  // as "Annulla"
    Data1.setVisible(false);
    Data2.setVisible(false);
}

void FrmDownLoad::Form_Load() {
    // With "Tutti i lettori" as the default, the list starts disabled, and Option1_Click or
    // Option2_Click enables it.
    Option2.setValue(true);
    // Each item begins with "Lettore n", which LettoriScelti reads back to get the reader.
    for (int i = 0; i < app_.NumeroLettori; ++i)
        Combo1.AddItem("Lettore " + Num(i + 1) + " - situato presso : " +
                       app_.Lettori[static_cast<std::size_t>(i)].SituatoPresso);
    Combo1.setEnabled(false);
    Label1.setCaption("Numero lettori : " + Num(app_.NumeroLettori));
    Label2.setCaption(CancellaDopoScarico(app_) ? "Cancello la memoria dopo il download"
                                                : "Non cancello la memoria dopo il download");
}

void FrmDownLoad::Option1_Click() { Combo1.setEnabled(Option1.Value()); }
void FrmDownLoad::Option2_Click() { Combo1.setEnabled(!Option2.Value()); }

void FrmDownLoad::Command1_Click() {
    // Data1 is refreshed per reader in Raccogli and Data2 per card in Intestatario, so both need
    // their source set before any download starts.
    for (auto [data, tabella] : {std::pair{&Data1, "Storico"}, std::pair{&Data2, "Carte"}}) {
        data->DatabaseName = app_.file("Varcanto.mdb");
        data->RecordSource = tabella;
    }
    const auto lettori = LettoriScelti();
    // The reason has already been shown, and nothing is locked or reset yet.
    if (!lettori) return;
    int esito = Completata;
    try {
        esito = Scarica(*lettori);
    } catch (const DbError& e) {
        // As at a reader's failure: the rows stored so far stay, nothing is erased, and the
        // window stays until "Annulla".
        AvvisaScartati();
        app_.MsgBox(std::string("Errore del database: ") + e.what(), mb::Critical, "Errore");
        return;
    }
    // The records left out are named whichever way the run ended, before its own message.
    AvvisaScartati();
    if (esito == Interrotta) {
        AvvisaInterruzione(lettori->size());
        return Chiudi();
    }
    // Any value from 0 up is the index of the reader that failed. The rows stored so far stay, and
    // the window stays open so "Ok" can be tried again.
    if (esito >= 0) {
        app_.MsgBox("Errore di comunicazione.", mb::Exclamation, Situato(esito));
        return;
    }
    app_.MsgBox(TestoCompletata(*lettori), mb::Information, "Messaggio");
    Chiudi();
}

// The memory is erased only once every chosen reader has been emptied into the table.
int FrmDownLoad::Scarica(const std::vector<int>& lettori) {
    // The guard lives for all three phases, so the locking and corsa_ end together however Scarica
    // leaves.
    Corsa corsa(*this);
    int esito = Sonda(lettori);
    if (esito == Completata) esito = Raccogli(lettori);
    if (esito == Completata) esito = CancellaMemorie(lettori);
    return esito;
}

// During a run the stop is taken at the next exchange; the run then says so and closes.
void FrmDownLoad::Command2_Click() {
    // Command2 is disabled so that a second click waits for the stop; Blocca(true) enables it
    // again when the run ends.
    if (corsa_) {
        corsa_->ferma();
        Command2.setEnabled(false);
        return;
    }
    Chiudi();
}

// FrmFunzAgg disabled itself before showing this window, so closing must enable it and show it
// again.
void FrmDownLoad::Chiudi() {
    Unload();
    Form& opzioni = app_.form("FrmFunzAgg");
    opzioni.setEnabled(true);
    opzioni.Show();
}

std::optional<std::vector<int>> FrmDownLoad::LettoriScelti() {
    // With "Tutti i lettori" the value stays 0 and is never compared, because Option2 alone
    // decides below.
    double scelto = 0;
    if (Option1.Value()) {
        if (Combo1.Text().empty()) {
            app_.MsgBox("Scegliere il lettore.", mb::Exclamation, "Errore");
            return std::nullopt;
        }
        scelto = Val(Mid(Combo1.Text(), 9));  // the text after "Lettore "
        // For example, "Lettore 3" gives 3, and the loop below then keeps only index 2.
        if (scelto < 1 || scelto > app_.NumeroLettori) {
            app_.MsgBox("Il lettore impostato non esiste.", mb::Exclamation, "Errore");
            return std::nullopt;
        }
    }
    std::vector<int> lettori;
    // With no readers the vector is empty, and the run finds nothing to do.
    for (int i = 0; i < app_.NumeroLettori; ++i)
        if (Option2.Value() || (Option1.Value() && i == scelto - 1)) lettori.push_back(i);
    return lettori;
}

// Each reader is asked "Q" before anything is read, so a reader that does not answer stops the run
// before any row is stored or any memory is erased.
int FrmDownLoad::Sonda(const std::vector<int>& lettori) {
    for (int i : lettori) {
        // The stop is checked before each exchange, never in the middle of one.
        if (corsa_->fermata()) return Interrotta;
        corsa_->avanzamento(LettoreDi(app_, i));
        if (!RispostaAccettata(InviaAlLettore(app_, app_.Lettori[static_cast<std::size_t>(i)], "Q"))) return i;
    }
    return Completata;
}

// For each reader, "S" is sent again and again: 'Z' brings one record and 'F' ends that reader.
// Any other status returns the reader's index, and the rows already stored stay.
int FrmDownLoad::Raccogli(const std::vector<int>& lettori) {
    const bool quattroCifre = app_.imp.FlagQuattroCifre;
    for (int i : lettori) {
        Data1.Refresh();
        for (int ricevuti = 0;; ++ricevuti) {
            if (corsa_->fermata()) return Interrotta;
            corsa_->avanzamento(LettoreDi(app_, i) + "\nRecord scaricati: " + Num(ricevuti));
            app_.sys.clock.sleep(10);
            const std::string risposta = InviaAlLettore(app_, app_.Lettori[static_cast<std::size_t>(i)], "S");
            const char stato = StatoRisposta(risposta);
            if (stato == 'F') break;
            if (stato != 'Z') return i;
            // A record that cannot be read is counted in scartati_, and that count later keeps the
            // reader's memory from being erased.
            if (const auto transito = LeggiTransito(risposta, quattroCifre, app_.sys.clock.now()))
                Memorizza(i, *transito);
            else
                ++scartati_[i];
        }
    }
    return Completata;
}

int FrmDownLoad::CancellaMemorie(const std::vector<int>& lettori) {
    if (!CancellaDopoScarico(app_)) return Completata;
    for (int i : lettori) {
        if (corsa_->fermata()) return Interrotta;
        // The records left out are still in the reader's memory, and only there.
        if (scartati_.count(i)) {
            nonCancellati_.push_back(i);
            continue;
        }
        corsa_->avanzamento(LettoreDi(app_, i) + "\nCancellazione della memoria");
        if (!RispostaAccettata(InviaAlLettore(app_, app_.Lettori[static_cast<std::size_t>(i)], "E01"))) return i;
        // Counted only once the reader accepted "E01", for the "n su m" in AvvisaInterruzione.
        ++cancellati_;
    }
    return Completata;
}

void FrmDownLoad::Memorizza(int lettore, const TransitoScaricato& t) {
    Recordset& storico = *Data1.recordset();
    storico.AddNew();
    storico.setField("NumeroCarta", t.carta);
    const auto [cognome, nome] = Intestatario(t.carta);
    storico.setField("Cognome", cognome);
    storico.setField("Nome", nome);
    // Readers are numbered from 1 in the table, as in the messages.
    storico.setField("NumeroLettore", Num(lettore + 1));
    storico.setField("SituatoPresso", Trim(app_.Lettori[static_cast<std::size_t>(lettore)].SituatoPresso));
    storico.setField("Data", t.giorno + "/" + t.mese + "/" + Pad(t.anno, 4));
    storico.setField("Ora", t.ora + ":" + t.minuto);
    storico.Update();
    // Read by TestoCompletata, where a reader with no entry shows 0.
    ++memorizzati_[lettore];
}

std::pair<std::string, std::string> FrmDownLoad::Intestatario(const std::string& numeroCarta) {
    // The table is refreshed before each card is looked up. On an empty table FindFirst is never
    // called.
    Data2.Refresh();
    Recordset& carte = *Data2.recordset();
    if (carte.EOF_()) return {"", ""};
    carte.FindFirst("NumeroCarta = " + sqlQuote(numeroCarta));
    if (carte.NoMatch()) return {"", ""};
    return {carte.field("Cognome").str(), carte.field("Nome").str()};
}

// One line per reader that sent records that were not whole, with how many were left out.
void FrmDownLoad::AvvisaScartati() {
    if (scartati_.empty()) return;
    std::string testo = "Alcuni transiti ricevuti non erano validi e non sono stati memorizzati:";
    // The map is ordered by index, so the lines follow the reader order.
    for (auto [i, quanti] : scartati_)
        testo += app_.CrLf + Situato(i) + ": " + Num(quanti) + " record scartati";
    app_.MsgBox(testo, mb::Exclamation, "Attenzione");
}

std::string FrmDownLoad::Situato(int i) const {
    return "Lettore " + Num(i + 1) + " situato presso " + Trim(app_.Lettori[static_cast<std::size_t>(i)].SituatoPresso);
}

std::string FrmDownLoad::TestoCompletata(const std::vector<int>& lettori) const {
    std::string testo = "Operazione completata.";
    for (int i : lettori) {
        const auto n = memorizzati_.find(i);
        testo += app_.CrLf + Situato(i) + ": " + Num(n == memorizzati_.end() ? 0 : n->second) + " record memorizzati";
    }
    if (nonCancellati_.empty()) return testo;
    std::string elenco;
    // For example, readers with index 0 and 2 give "1, 3".
    for (int i : nonCancellati_) elenco += (elenco.empty() ? "" : ", ") + Num(i + 1);
    return testo + app_.CrLf + "La memoria dei lettori con record scartati non è stata cancellata (lettori " +
           elenco + ").";
}

void FrmDownLoad::AvvisaInterruzione(std::size_t scelti) {
    std::string testo = "Download interrotto. I transiti già scaricati sono stati memorizzati; ";
    // For example, a stop after erasing 2 of 5 chosen readers says "2 su 5".
    if (cancellati_ == 0)
        testo += "la memoria dei lettori non è stata cancellata.";
    else
        testo += "lettori con la memoria cancellata: " + Num(cancellati_) + " su " + Num(scelti) + ".";
    app_.MsgBox(testo, mb::Information, "Messaggio");
}

}  // namespace vc
