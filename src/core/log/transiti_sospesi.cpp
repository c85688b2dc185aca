#include "core/log/transiti_sospesi.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/text.h"
#include "core/app.h"
#include "core/log/transit_log.h"
#include "platform/cp1252.h"
#include "platform/database.h"
#include "platform/safe_file.h"

namespace vc {

namespace {

bool VaNelloStorico(const TransitoSospeso& v) { return v.tipo == 'S'; }

std::string Percorso(const std::string& cartella, const std::string& nome) { return cartella + "/" + nome; }

// ---- the journal's lines ----------------------------------------------------------------

std::string Protetto(const std::string& campo) {
    std::string out;
    for (char c : campo) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    return out;
}

std::vector<std::string> Campi(const std::string& riga) {
    std::vector<std::string> campi(1);
    for (std::size_t i = 0; i < riga.size(); ++i) {
        const char c = riga[i];
        if (c == '\t') {
            campi.emplace_back();
        } else if (c == '\\' && i + 1 < riga.size()) {
            const char e = riga[++i];
            campi.back() += e == 't' ? '\t' : e == 'r' ? '\r' : e == 'n' ? '\n' : e;
        } else {
            campi.back() += c;
        }
    }
    return campi;
}

std::string Riga(const std::vector<std::string>& campi) {
    std::string out;
    for (const std::string& c : campi) out += (out.empty() ? "" : "\t") + Protetto(c);
    return out + "\n";
}

std::string Record(const TransitoSospeso& v) {
    std::vector<std::string> campi{std::string(1, v.tipo), v.id, v.quando};
    if (v.tipo != 'Z') {
        campi.push_back(v.presenza == ' ' ? "" : std::string(1, v.presenza));
        campi.push_back(v.badge);
    }
    campi.insert(campi.end(), v.riga.begin(), v.riga.end());
    return Riga(campi);
}

std::optional<TransitoSospeso> Voce(const std::vector<std::string>& c) {
    if (c[0].size() != 1 || c.size() < 3 || c[1].empty()) return std::nullopt;
    TransitoSospeso v;
    v.tipo = c[0][0];
    v.id = c[1];
    v.quando = c[2];
    v.suDisco = true;
    const std::size_t attesi = v.tipo == 'R' ? 14 : v.tipo == 'P' ? 5 : v.tipo == 'S' ? 6 : v.tipo == 'Z' ? 3 : 0;
    if (attesi == 0 || c.size() != attesi) return std::nullopt;
    std::size_t resto = 3;
    if (v.tipo != 'Z') {
        if (c[3] != "" && c[3] != "+" && c[3] != "-") return std::nullopt;
        v.presenza = c[3].empty() ? ' ' : c[3][0];
        v.badge = c[4];
        resto = 5;
    }
    v.riga.assign(c.begin() + static_cast<long>(resto), c.end());
    return v;
}

std::string PercorsoGiornale(const std::string& cartella) { return Percorso(cartella, sospesi::Giornale); }

// The format of the records, stated on the journal's first line.
constexpr int Versione = 1;
// The notices of the run kept for the main window: the latest few.
constexpr std::size_t MaxAvvisi = 3;

void Avvisa(TransitiSospesi& attesa, std::string testo) {
    attesa.avvisi.push_back(std::move(testo));
    if (attesa.avvisi.size() > MaxAvvisi) attesa.avvisi.erase(attesa.avvisi.begin());
}

// What stands at the journal's name is not the program's journal: it goes aside under a name that
// says so, never deleted, and the name is free for a new one.
bool Accantona(const std::string& cartella, TransitiSospesi& attesa, const std::string& perche) {
    const std::string giornale = PercorsoGiornale(cartella);
    std::string errore;
    if (std::optional<std::string> dove = safe_file::setAside(giornale, "accantonato", &errore)) {
        Avvisa(attesa, "Giornale " + giornale + " non usato (" + perche + "): messo da parte come " + *dove + ".");
        return true;
    }
    attesa.nonScrivibile = "impossibile scrivere il giornale " + giornale + ": " + perche +
                           ", e non si può metterlo da parte (" + errore + ")";
    return false;
}

// Appends lines to the journal; a new one starts with its version.
bool Annota(const std::string& cartella, TransitiSospesi& attesa, const std::string& righe) {
    const std::string giornale = PercorsoGiornale(cartella);
    struct stat st {};
    const bool nuovo = ::lstat(giornale.c_str(), &st) != 0 || st.st_size == 0;
    if (nuovo) attesa.rigaAperta = false;
    if (righe.empty() && !attesa.rigaAperta) return true;
    const std::string testo = (nuovo ? Riga({"V", std::to_string(Versione)}) : attesa.rigaAperta ? "\n" : "") + righe;
    std::string errore;
    if (!safe_file::appendOwn(giornale, testo, &errore)) {
        attesa.nonScrivibile = "impossibile scrivere il giornale " + giornale + ": " + errore;
        return false;
    }
    attesa.nonScrivibile.clear();
    attesa.rigaAperta = false;
    return true;
}

// The lines that tell where a passage stands: its record, and the history file's size noted for it.
std::string Righe(const TransitoSospeso& v) {
    return Record(v) + (v.storicoDa ? Riga({"A", v.id, std::to_string(*v.storicoDa)}) : "");
}

// ---- reading the journal back --------------------------------------------------------------

constexpr const char* Illeggibili = "TransitiSospesi.illeggibili.txt";
// No record comes near this; a longer line is not one, and is copied aside a piece at a time.
constexpr std::size_t RigaMassima = 64 * 1024;
// Lines not understood are copied aside in blocks of about this size.
constexpr std::size_t BloccoIlleggibili = 1024 * 1024;

bool Cifre(const std::string& t) {
    return !t.empty() && t.size() < 19 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One read of the journal, line by line.
class Lettura {
public:
    Lettura(const std::string& cartella, TransitiSospesi& attesa)
        : cartella_(cartella), attesa_(attesa), primo_(attesa.voci.size()), fatto_(primo_, false) {
        for (std::size_t i = 0; i < primo_; ++i) posizione_.emplace(attesa.voci[i].id, i);
    }

    // Takes the next piece of a line; false once the rest is not to be read.
    bool pezzo(const safe_file::Piece& p) {
        const bool prima = std::exchange(prima_, false);
        // A line this long is no record: it goes aside as it stands, a piece at a time.
        const bool capita = !p.more && !inPezzi_ && capisci(p.text, prima);
        inPezzi_ = p.more;
        if (nuovaVersione_) return false;
        if (!capita) {
            illeggibile(p.text, !p.more);
            tagliata_ = tagliata_ || (!p.more && !p.ended);
        } else if (!p.ended) {
            // A line the crash left without its end: read, and its end written before anything else.
            attesa_.rigaAperta = true;
        }
        return true;
    }

    // Once every line has been read: what is done goes, and what was not understood is copied
    // aside and leaves the journal.
    void fine() {
        std::vector<TransitoSospeso>& voci = attesa_.voci;
        std::size_t resta = 0;
        for (std::size_t i = 0; i < voci.size(); ++i) {
            if (fatto_[i]) continue;
            if (resta != i) voci[resta] = std::move(voci[i]);
            ++resta;
        }
        voci.resize(resta);
        if (tagliata_) attesa_.rigaAperta = true;
        if (illeggibili_ == 0) return;
        const std::string giornale = PercorsoGiornale(cartella_), copia = Percorso(cartella_, Illeggibili);
        copia_ = copia_ && safe_file::appendOwn(copia, blocco_, &errore_);
        const std::string quante = std::to_string(illeggibili_) + (illeggibili_ == 1 ? " riga illeggibile" : " righe illeggibili");
        if (!copia_) {
            Avvisa(attesa_, quante + " nel giornale " + giornale + ", impossibile copiarle in " + copia + ": " + errore_ + ".");
            return;
        }
        Avvisa(attesa_, quante + " nel giornale " + giornale + ": copiate in " + copia + ".");
        std::string resto = Riga({"V", std::to_string(Versione)});
        for (const TransitoSospeso& v : attesa_.voci) resto += Righe(v);
        // Rewritten without them, so that the next start does not copy them again.
        if (safe_file::replaceOwn(giornale, resto)) attesa_.rigaAperta = false;
    }

    // The journal was not the program's to read after all: nothing of it is taken.
    void annulla() { attesa_.voci.resize(primo_); }

    const std::optional<std::string>& nuovaVersione() const { return nuovaVersione_; }

private:
    bool capisci(std::string_view riga, bool prima) {
        if (prima && riga.substr(0, 3) == "\xEF\xBB\xBF") riga.remove_prefix(3);
        if (!riga.empty() && riga.back() == '\r') riga.remove_suffix(1);
        if (riga.empty()) return true;
        std::vector<std::string> c = Campi(std::string(riga));
        for (std::string& campo : c)
            if (!cp1252::isUtf8(campo)) campo = cp1252::toUtf8(campo);
        if (prima && c[0] == "V" && c.size() == 2 && Cifre(c[1])) {
            if (std::stoll(c[1]) > Versione) nuovaVersione_ = c[1];
            return true;
        }
        if (c[0] == "D" && c.size() == 2 && !c[1].empty()) {
            if (auto it = posizione_.find(c[1]); it != posizione_.end()) fatto_[it->second] = true;
            return true;
        }
        if (c[0] == "A" && c.size() == 3 && Cifre(c[2])) {
            if (auto it = posizione_.find(c[1]); it != posizione_.end())
                attesa_.voci[it->second].storicoDa = std::stoll(c[2]);
            return true;
        }
        std::optional<TransitoSospeso> v = Voce(c);
        if (!v) return false;
        // The same record twice is one passage.
        if (posizione_.emplace(v->id, attesa_.voci.size()).second) {
            attesa_.voci.push_back(std::move(*v));
            fatto_.push_back(false);
        }
        return true;
    }

    void illeggibile(std::string_view testo, bool fineRiga) {
        blocco_.append(testo);
        if (fineRiga) {
            blocco_ += '\n';
            ++illeggibili_;
        }
        if (blocco_.size() < BloccoIlleggibili) return;
        copia_ = copia_ && safe_file::appendOwn(Percorso(cartella_, Illeggibili), blocco_, &errore_);
        blocco_.clear();
    }

    const std::string& cartella_;
    TransitiSospesi& attesa_;
    const std::size_t primo_;                               // the first passage this read adds
    std::vector<bool> fatto_;                               // a D record says it is written
    std::unordered_map<std::string, std::size_t> posizione_;  // id -> index in attesa_.voci
    bool prima_ = true, inPezzi_ = false, tagliata_ = false;
    std::optional<std::string> nuovaVersione_;
    std::string blocco_;  // lines not understood, not yet copied aside
    std::size_t illeggibili_ = 0;
    bool copia_ = true;   // every block so far was copied
    std::string errore_;
};

// ---- writing a passage where it belongs --------------------------------------------------

// The passage's rows, inside the caller's transaction. A journal's passage also leaves its id, so
// that a replay after a kill finds it written and does not write it again.
void ScriviRighe(Database& db, const TransitoSospeso& v, bool conId) {
    if (conId) {
        if (!db.query("SELECT 1 FROM sospesi_registrati WHERE id = " + sqlQuote(v.id)).empty()) return;
        db.executeWith("INSERT INTO sospesi_registrati (id) VALUES (?1)", {Value(v.id)});
    }
    if (v.tipo == 'R') {
        const auto& r = v.riga;
        db.executeWith("INSERT INTO transiti (NumeroBadge, Cognome, Nome, PosizioneLettore, Data, Ora, Passaggio, "
                       "verso, nota) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                       {Value(r[0]), Value(r[1]), Value(r[2]), Value(r[3]), Value(r[4]), Value(r[5]),
                        Value(r[6] == "1"), Value(r[7]), Value(r[8])});
    }
    if (v.tipo == 'Z') db.execute("DELETE FROM presenti");
    AggiungiPresente(db, v.badge, v.presenza);
}

// Database passages that wait, in order, in one transaction: one write to the disk for all of
// them. Returns whether they went.
bool ScriviNelDatabase(Database* db, const std::vector<TransitoSospeso*>& voci) {
    if (!db || voci.empty()) return false;
    try {
        Transaction t(*db);
        for (const TransitoSospeso* v : voci) ScriviRighe(*db, *v, true);
        t.commit();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

std::string RigaDelloStorico(const TransitoSospeso& v) { return '"' + cp1252::fromUtf8(v.riga.at(0)) + "\"\r\n"; }

// The history file's size; 0 for anything but a regular file, which takes no line.
std::int64_t Dimensione(const std::string& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
}

// The history lines of passages that wait, in order, each once: the file's size noted in the
// journal before one append of them all tells, after a kill, which went in. Returns how many of
// them, from the first, are in.
std::size_t ScriviNelloStorico(const std::string& cartella, TransitiSospesi& attesa,
                               const std::vector<TransitoSospeso*>& voci) {
    const std::string storico = Percorso(cartella, "Storico.txt");
    std::int64_t fine = Dimensione(storico);
    std::size_t dentro = 0;
    while (dentro < voci.size() && voci[dentro]->storicoDa && fine > *voci[dentro]->storicoDa) ++dentro;
    std::string righe, note;
    std::vector<std::int64_t> da;
    for (std::size_t i = dentro; i < voci.size(); ++i) {
        da.push_back(fine + static_cast<std::int64_t>(righe.size()));
        righe += RigaDelloStorico(*voci[i]);
        if (voci[i]->suDisco) note += Riga({"A", voci[i]->id, std::to_string(da.back())});
    }
    if (righe.empty() || (!note.empty() && !Annota(cartella, attesa, note))) return dentro;
    for (std::size_t i = dentro; i < voci.size(); ++i) voci[i]->storicoDa = da[i - dentro];
    return safe_file::append(storico, righe) ? voci.size() : dentro;
}

// Puts on the disk, in order, the passages only memory holds. What stands at the journal's name
// and is not the program's journal is set aside first.
void SalvaSuDisco(const std::string& cartella, TransitiSospesi& attesa) {
    const std::string giornale = PercorsoGiornale(cartella);
    const std::optional<std::string> estraneo = safe_file::notOwn(giornale);
    if (estraneo && !Accantona(cartella, attesa, *estraneo)) return;
    // Set aside, or removed by hand: every passage it held goes again, into a new journal.
    struct stat st {};
    if (::lstat(giornale.c_str(), &st) != 0 && errno == ENOENT)
        for (TransitoSospeso& v : attesa.voci) v.suDisco = false;
    std::string righe;
    for (const TransitoSospeso& v : attesa.voci)
        if (!v.suDisco) righe += Righe(v);
    if (righe.empty() || !Annota(cartella, attesa, righe)) return;
    for (TransitoSospeso& v : attesa.voci) v.suDisco = true;
}

// Nothing waits: the journal goes, for good, then the ids it needed.
void Rimuovi(const std::string& cartella, TransitiSospesi& attesa, Database* db) {
    attesa.nonScrivibile.clear();
    if (safe_file::removeOwn(PercorsoGiornale(cartella)) && db) db->tryExecute("DELETE FROM sospesi_registrati");
}

}  // namespace

namespace sospesi {

void Leggi(const std::string& cartella, TransitiSospesi& attesa) {
    attesa.letti = true;
    Lettura lettura(cartella, attesa);
    const safe_file::ReadResult letto =
        safe_file::readLinesOwn(PercorsoGiornale(cartella), RigaMassima, [&](const safe_file::Piece& p) { return lettura.pezzo(p); });
    if (letto.status == safe_file::ReadResult::Status::Unusable) {
        lettura.annulla();
        Accantona(cartella, attesa, letto.why);
    } else if (const auto& versione = lettura.nuovaVersione()) {
        Accantona(cartella, attesa, "è di un formato più recente, versione " + *versione);
    } else {
        lettura.fine();
    }
    if (attesa.rigaAperta) Annota(cartella, attesa, "");
}

std::size_t Registra(const std::string& cartella, TransitiSospesi& attesa, Database* db, int attesaMs,
                     std::size_t quanti) {
    if (!attesa.letti) Leggi(cartella, attesa);
    SalvaSuDisco(cartella, attesa);
    // Each destination in its own order: the history file refusing a line holds back its later
    // lines only.
    std::vector<TransitoSospeso*> nelDatabase, nelloStorico;
    for (TransitoSospeso& v : attesa.voci) {
        auto& lista = VaNelloStorico(v) ? nelloStorico : nelDatabase;
        if (lista.size() < quanti) lista.push_back(&v);
    }
    if (db) db->setBusyTimeout(attesaMs);
    if (!ScriviNelDatabase(db, nelDatabase)) nelDatabase.clear();
    if (db) db->setBusyTimeout(Database::DefaultBusyMs);
    nelloStorico.resize(ScriviNelloStorico(cartella, attesa, nelloStorico));
    std::unordered_set<const TransitoSospeso*> scritti(nelDatabase.begin(), nelDatabase.end());
    scritti.insert(nelloStorico.begin(), nelloStorico.end());
    std::string fatti;
    for (const TransitoSospeso& v : attesa.voci)
        if (v.suDisco && scritti.count(&v)) fatti += Riga({"D", v.id});
    if (!fatti.empty()) Annota(cartella, attesa, fatti);
    std::erase_if(attesa.voci, [&](const TransitoSospeso& v) { return scritti.count(&v) > 0; });
    if (attesa.voci.empty()) Rimuovi(cartella, attesa, db);
    return attesa.voci.size();
}

bool Scrivi(const std::string& cartella, const TransitoSospeso& v, Database* db, bool conId) {
    if (v.tipo == 'S') return safe_file::append(Percorso(cartella, "Storico.txt"), RigaDelloStorico(v));
    if (!db) return false;
    Transaction t(*db);
    ScriviRighe(*db, v, conId);
    t.commit();
    return true;
}
bool InAttesa(const TransitiSospesi& attesa, const TransitoSospeso& v) {
    return std::any_of(attesa.voci.begin(), attesa.voci.end(),
                       [&](const TransitoSospeso& w) { return VaNelloStorico(w) == VaNelloStorico(v); });
}

void Accoda(const std::string& cartella, TransitiSospesi& attesa, TransitoSospeso v) {
    if (attesa.seme.empty()) {
        std::random_device caso;
        attesa.seme = std::to_string(caso()) + std::to_string(caso());
    }
    v.id = attesa.seme + "-" + std::to_string(++attesa.progressivo);
    v.suDisco = false;
    attesa.voci.push_back(std::move(v));
    SalvaSuDisco(cartella, attesa);
}

std::optional<bool> Dentro(const TransitiSospesi& attesa, const std::string& badge) {
    for (auto it = attesa.voci.rbegin(); it != attesa.voci.rend(); ++it) {
        if (it->tipo == 'Z') return false;
        if (it->presenza != ' ' && Trim(it->badge) == Trim(badge)) return it->presenza == '+';
    }
    return std::nullopt;
}

long Presenti(const TransitiSospesi& attesa, long nellaTabella) {
    long n = nellaTabella;
    for (const TransitoSospeso& v : attesa.voci) {
        if (v.tipo == 'Z') n = 0;
        n += v.presenza == '+' ? 1 : v.presenza == '-' ? -1 : 0;
    }
    return n;
}

std::string Avviso(const TransitiSospesi& attesa) {
    std::string testo;
    if (!attesa.voci.empty()) {
        testo = "TRANSITI NON REGISTRATI: " + std::to_string(attesa.voci.size()) + " in attesa dal " +
                attesa.voci.front().quando;
        for (auto it = attesa.voci.rbegin(); it != attesa.voci.rend(); ++it) {
            if (Trim(it->badge).empty()) continue;
            testo += " - ultima carta " + it->badge;
            break;
        }
        const auto soloInMemoria = std::count_if(attesa.voci.begin(), attesa.voci.end(),
                                                 [](const TransitoSospeso& v) { return !v.suDisco; });
        if (soloInMemoria > 0) testo += " - " + std::to_string(soloInMemoria) + " non ancora salvati su disco";
        if (!attesa.nonScrivibile.empty()) testo += " - " + attesa.nonScrivibile;
    }
    for (const std::string& avviso : attesa.avvisi) testo += (testo.empty() ? "" : "\r\n") + avviso;
    return testo;
}

}  // namespace sospesi

}  // namespace vc
