#include "core/log/transit_log.h"

#include <algorithm>
#include <optional>

#include "common/text.h"
#include "core/app.h"
#include "core/link/reader_link.h"
#include "core/log/transiti_sospesi.h"
#include "core/settings/utenti_presenti.h"
#include "platform/cp1252.h"

namespace vc {

namespace {

const char* const Cause[] = {
    "Carta irregolare",
    "Badge non presente in archivio",
    "Codice impianto non valido",
    "Fuori fascia",
    "",
    "Non abilitato sul lettore",
    "Blocco da imparziale",
    "Blocco per anti pass back",
    "Non abilitato all' online",
    "Bloco per numero massimo",
    "Blocco per input non valido",
};

// How long a decision's write waits for another connection's lock: the line must not stop for it.
constexpr int AttesaDellaLinea = 100;

// The station's site database; null when it cannot be opened.
std::shared_ptr<Database> DatabaseDelSito(App& app) {
    try {
        return app.DatabaseDelSito();
    } catch (const DbError&) {
        return nullptr;
    }
}

// The decided transit could not be stored at once: the operator must see it, and whether it waits
// in the journal or, the disk refusing that too, in memory only.
void TransitoNonRegistrato(App& app, const std::string& badge, const std::string& nota, const std::string& errore,
                           bool suDisco) {
    app.stato().RigaDiStato(std::string(suDisco ? "TRANSITO IN ATTESA" : "TRANSITO NON REGISTRATO") + ": carta " +
                                badge + " (" + nota + ") - " + errore + app.CrLf + app.sys.clock.now().generalText());
}

void MostraSospesi(App& app) { app.stato().AvvisoSospesi(sospesi::Avviso(app.Sospesi)); }

// Writes one decision at once when nothing waits before it for the same destination and the
// database takes it within 'attesaMs'; otherwise it joins what waits. Returns the fault that kept
// it waiting, if any.
std::optional<std::string> Registra(App& app, TransitoSospeso voce, int attesaMs) {
    TransitiSospesi& attesa = app.Sospesi;
    const std::string& cartella = app.sys.appPath;
    if (!attesa.letti) sospesi::Leggi(cartella, attesa);
    voce.quando = app.sys.clock.now().generalText();
    std::optional<std::string> errore;
    if (!sospesi::InAttesa(attesa, voce)) {
        const std::shared_ptr<Database> db = DatabaseDelSito(app);
        try {
            if (db) db->setBusyTimeout(attesaMs);
            if (!sospesi::Scrivi(cartella, voce, db.get(), false))
                errore = "impossibile scrivere " + app.file(voce.tipo == 'S' ? "Storico.txt" : "Varcanto.mdb");
        } catch (const DbError& e) {
            errore = "database " + app.file("Varcanto.mdb") + ": " + e.causa();
        }
        if (db) db->setBusyTimeout(Database::DefaultBusyMs);
        if (!errore) return std::nullopt;
        sospesi::Accoda(cartella, attesa, std::move(voce));
    } else {
        // What was decided before goes first: this one waits behind it, and all may go now.
        sospesi::Accoda(cartella, attesa, std::move(voce));
        sospesi::Registra(cartella, attesa, DatabaseDelSito(app).get(), 0);
    }
    MostraSospesi(app);
    return errore;
}

// A decided transit: written, or waiting (in the journal, or in memory while the disk refuses).
void Memorizza(App& app, TransitoSospeso voce, const std::string& nota) {
    const std::string badge = voce.badge;
    const std::optional<std::string> errore = Registra(app, std::move(voce), AttesaDellaLinea);
    if (!errore) return;
    // Kept in memory only: the operator is told why the journal did not take it either.
    const TransitiSospesi& attesa = app.Sospesi;
    const bool suDisco = attesa.voci.back().suDisco;
    TransitoNonRegistrato(app, badge, nota,
                          suDisco || attesa.nonScrivibile.empty() ? *errore : *errore + "; " + attesa.nonScrivibile,
                          suDisco);
}

TransitoSospeso Transito(App& app, const std::string& badge, const std::string& cognome, const std::string& nome,
                         const std::string& situatoPresso, bool passaggio, const std::string& stato,
                         const std::string& nota) {
    const DateTime ora = app.sys.clock.now();
    TransitoSospeso v;
    v.badge = badge;
    v.riga = {badge, cognome, nome, situatoPresso, ora.dateText(), ora.timeText(), passaggio ? "1" : "0", stato, nota};
    return v;
}

char Presenza(std::int16_t verso) { return verso == 1 ? '+' : verso == 0 ? '-' : ' '; }

// The count follows the decision: the person is inside (or out) from the moment it is taken.
void ContaPresenza(App& app, char presenza) {
    if (presenza == ' ') return;
    app.imp.UtentiPresenti += presenza == '+' ? 1 : -1;
    ScriviUtenti(app);
}

}  // namespace

const char* CausaRifiuto(std::int16_t codice) {
    return codice >= 0 && codice <= 10 ? Cause[codice] : "";
}

std::string RigaStorico(const std::string& badge, const std::string& cognome, const std::string& nome,
                        std::int16_t lettore, const std::string& situatoPresso, const std::string& data,
                        const std::string& ora, const std::string& stato) {
    // Columns count characters: align in the file's code page, one byte each. A line break typed
    // into a name would split the passage over two lines of the file.
    auto colonna = [](const std::string& t, std::size_t n) {
        std::string testo = cp1252::fromUtf8(t);
        std::replace_if(testo.begin(), testo.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        return cp1252::toUtf8(Right(std::string(n, ' ') + testo, n));
    };
    return badge + " " + colonna(nome, 14) + " " + colonna(cognome, 14) + "   " + Pad(lettore, 2) + " " +
           colonna(situatoPresso, 8) + " " + data + " " + ora + " Passaggio " + stato;
}

void ScriviTransito(App& app, const std::string& badge, const std::string& cognome, const std::string& nome,
                    std::int16_t lettore, const std::string& situatoPresso, const std::string& stato,
                    std::int16_t verso) {
    const char presenza = Presenza(verso);
    TransitoSospeso voce = Transito(app, badge, cognome, nome, situatoPresso, true, stato, "Passaggio");
    voce.presenza = presenza;
    ContaPresenza(app, presenza);
    if (!app.imp.FlagStoricoEsterno) return Memorizza(app, std::move(voce), "Passaggio");
    // The history file does not need the database: a database that cannot be opened must not
    // cost the line. The presence change still goes to the database, on its own.
    const auto& r = voce.riga;
    TransitoSospeso storico;
    storico.tipo = 'S';
    storico.badge = badge;
    storico.riga = {RigaStorico(badge, cognome, nome, lettore, situatoPresso, r[4], r[5], stato)};
    Memorizza(app, std::move(storico), "Passaggio");
    if (presenza == ' ') return;
    voce.tipo = 'P';
    voce.riga.clear();
    Memorizza(app, std::move(voce), "Passaggio");
}

void ScriviTransitoNegato(App& app, const std::string& prefisso, std::int16_t codice,
                          const std::string& situatoPresso, const std::string& stato, const std::string& badge,
                          const std::string& cognome, const std::string& nome) {
    app.stato().ColoraLampade(colour::Red);
    // The record comes first: the all-off exchange and the beep take up to three seconds, and a
    // refusal the reader has carried out must not be lost to a crash in them.
    const std::string nota = CausaRifiuto(codice);
    Memorizza(app, Transito(app, badge, cognome, nome, situatoPresso, false, stato, nota), nota);
    std::string tuttoSpento = prefisso + "K000000000";
    invia_comando(app, tuttoSpento);
    if (app.imp.FlagBeep) {
        const Deadline fine(app.sys.clock, 1000);
        while (!fine.expired()) {
            app.sys.loop.yieldUntil(fine.endMs());
            app.sys.dialogs.beep();
        }
    }
}

bool controllo_antipassback(App& app, const std::string& badge, std::int16_t verso) {
    const std::unique_ptr<Recordset> rs = openRecordset(app.DatabaseDelSito(), "presenti");
    if (verso == 2) return false;
    std::optional<bool> dentro = sospesi::Dentro(app.Sospesi, badge);
    if (!dentro) {
        // The first row in table order with this trimmed number, found through its index.
        rs->FindFirst("trim(NumeroBadge) = ?1", {Value(Trim(badge))});
        dentro = !rs->NoMatch();
    }
    return verso == 1 ? *dentro : !*dentro;
}

void AggiungiPresente(Database& db, const std::string& badge, char presenza) {
    const Value chi(Trim(badge));
    if (presenza == '+') db.executeWith("INSERT INTO presenti (NumeroBadge) VALUES (?1)", {chi});
    // The first row in table order with this trimmed number, as the anti-pass-back check finds it.
    if (presenza == '-')
        db.executeWith("DELETE FROM presenti WHERE rowid = (SELECT rowid FROM presenti WHERE trim(NumeroBadge) = ?1 "
                       "ORDER BY rowid LIMIT 1)",
                       {chi});
}

void AzzeraPresenti(App& app) {
    TransitoSospeso azzera;
    azzera.tipo = 'Z';
    Registra(app, std::move(azzera), Database::DefaultBusyMs);
}

void RiprovaSospesi(App& app, int attesaMs) {
    TransitiSospesi& attesa = app.Sospesi;
    if (attesa.letti && attesa.voci.empty()) return;
    if (!attesa.letti) sospesi::Leggi(app.sys.appPath, attesa);
    // With nothing to write the site database is not opened: it may be one start-up refused, which
    // an opening would change.
    sospesi::Registra(app.sys.appPath, attesa, attesa.voci.empty() ? nullptr : DatabaseDelSito(app).get(), attesaMs);
    MostraSospesi(app);
}

void RiallineaPresenti(App& app) {
    const auto righe = app.DatabaseDelSito()->query("SELECT count(*) FROM presenti");
    const long nellaTabella = sospesi::Presenti(app.Sospesi, static_cast<long>(righe.at(0).at(0).second.toInt()));
    if (nellaTabella == app.imp.UtentiPresenti) return;
    app.imp.UtentiPresenti = static_cast<std::int32_t>(nellaTabella);
    ScriviUtenti(app);
}

}  // namespace vc
