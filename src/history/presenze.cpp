#include "history/presenze.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "platform/database.h"

namespace vc {

namespace {

// Table order: a scan of TEMP, no sort.
constexpr const char* kTransitiPresenze =
    "select NUMEROBADGE, COGNOME, NOME, verso, dataora from temp where passaggio = true order by rowid";

unsigned char Minuscola(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Two texts as NOCASE compares them: up to the shorter one's length, and no further than a NUL
// byte of the first.
int ConfrontaTesti(const std::string& a, const std::string& b) {
    if (a == b) return 0;  // the usual case within a badge's run, and the quickest
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x == y) {
            if (x == 0) break;
            continue;
        }
        if (Minuscola(x) != Minuscola(y)) return Minuscola(x) - Minuscola(y);
    }
    return a.size() < b.size() ? -1 : a.size() > b.size();
}

int ConfrontaBinari(const std::string& a, const std::string& b) {
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : a.size() > b.size();
}

int Confronta(Specie sa, const std::string& a, Specie sb, const std::string& b) {
    if (sa != sb) return sa < sb ? -1 : 1;
    if (sa == Specie::Testo) return ConfrontaTesti(a, b);
    return sa == Specie::Binaria ? ConfrontaBinari(a, b) : 0;
}

bool Precede(const Persona& a, const Persona& b) {
    if (const int c = Confronta(a.specieCognome, a.cognome, b.specieCognome, b.cognome)) return c < 0;
    if (const int c = Confronta(a.specieNome, a.nome, b.specieNome, b.nome)) return c < 0;
    return Confronta(a.specieBadge, a.badge, b.specieBadge, b.badge) < 0;
}

Specie SpecieDi(Database::Row::Kind k) {
    if (k == Database::Row::Kind::Null) return Specie::Nulla;
    return k == Database::Row::Kind::Blob ? Specie::Binaria : Specie::Testo;
}

Verso DirezioneDi(std::string_view verso) {
    auto e = [verso](std::string_view minuscolo) {
        return std::equal(verso.begin(), verso.end(), minuscolo.begin(), minuscolo.end(), [](char c, char m) {
            return Minuscola(static_cast<unsigned char>(c)) == static_cast<unsigned char>(m);
        });
    };
    if (e("in")) return Verso::Ingresso;
    if (e("out")) return Verso::Uscita;
    if (e("inout")) return Verso::InOut;
    return Verso::Altro;
}

// A person's key among those met so far: each name's kind, length and bytes.
void Chiave(std::string& chiave, Specie specie, std::string_view testo) {
    const auto n = static_cast<std::uint32_t>(testo.size());
    chiave += static_cast<char>(specie);
    chiave.append(reinterpret_cast<const char*>(&n), sizeof n);
    chiave += testo;
}

// The run of one badge: its names come from the transit that began it.
class Gruppo {
public:
    Gruppo(const TransitiPresenza& transiti, const TransitoPresenza& primo,
           const std::function<void(const Presenza&)>& scrivi)
        : transiti_(transiti), indice_(primo.persona()), primo_(transiti.persona(primo)), scrivi_(scrivi) {}

    bool stessoBadge(const TransitoPresenza& t) const {
        return t.persona() == indice_ || transiti_.persona(t).badge == primo_.badge;
    }
    bool ingressoInAttesa() const { return inAttesa_; }
    void ingresso(double t) {
        ingresso_ = t;
        inAttesa_ = true;
    }
    // The pending entry closed by this exit, or the exit alone.
    void uscita(double t) {
        scrivi_({primo_, ingresso_, t, !inAttesa_, false});
        inAttesa_ = false;
    }
    // The pending entry without its exit.
    void chiudiIngresso() {
        if (inAttesa_) scrivi_({primo_, ingresso_, 0, false, true});
        inAttesa_ = false;
    }

private:
    const TransitiPresenza& transiti_;
    std::uint32_t indice_;
    const Persona& primo_;
    const std::function<void(const Presenza&)>& scrivi_;
    double ingresso_ = 0;
    bool inAttesa_ = false;
};

}  // namespace

// A row whose time is not a number has no time to pair and is left out (its history date could not
// be read).
TransitiPresenza::TransitiPresenza(Database& report) {
    using Kind = Database::Row::Kind;
    const auto righe = report.query("SELECT count(*) FROM temp")[0][0].second.toInt();
    // A transit numbers its person in 30 bits and its row in 32.
    if (righe >= std::int64_t{1} << 30)
        throw DbError("troppi transiti per il calcolo delle presenze: " + std::to_string(righe));
    // Room for every row at once: growing by steps would move them all several times.
    transiti_.reserve(static_cast<std::size_t>(righe));
    std::unordered_map<std::string, std::uint32_t> indici;
    std::string chiave, altroBadge, altroCognome, altroNome, altroVerso;
    std::uint32_t riga = 0;
    report.forEachRow(kTransitiPresenze, [&](const Database::Row& r) {
        const Kind ora = r.kind(4);
        if (ora != Kind::Real && ora != Kind::Integer) return;
        const Specie specie[] = {SpecieDi(r.kind(0)), SpecieDi(r.kind(1)), SpecieDi(r.kind(2))};
        const std::string_view badge = r.text(0, altroBadge), cognome = r.text(1, altroCognome),
                               nome = r.text(2, altroNome);
        chiave.clear();
        Chiave(chiave, specie[0], badge);
        Chiave(chiave, specie[1], cognome);
        Chiave(chiave, specie[2], nome);
        const auto [posto, nuova] = indici.try_emplace(chiave, static_cast<std::uint32_t>(persone_.size()));
        if (nuova)
            persone_.push_back({std::string(badge), std::string(cognome), std::string(nome), specie[0], specie[1],
                                specie[2]});
        transiti_.emplace_back(posto->second, DirezioneDi(r.text(3, altroVerso)), r.value(4).toDouble(), riga++);
    });
    Ordina();
}

// The persons are put in order first; those the database cannot tell apart share a rank, so their
// transits mix by time as its sort would mix them.
void TransitiPresenza::Ordina() {
    std::vector<std::uint32_t> ordine(persone_.size());
    std::iota(ordine.begin(), ordine.end(), 0u);
    std::sort(ordine.begin(), ordine.end(),
              [this](std::uint32_t a, std::uint32_t b) { return Precede(persone_[a], persone_[b]); });
    std::vector<std::uint32_t> rango(persone_.size());
    for (std::size_t k = 0, r = 0; k < ordine.size(); ++k) {
        if (k > 0 && Precede(persone_[ordine[k - 1]], persone_[ordine[k]])) ++r;
        rango[ordine[k]] = static_cast<std::uint32_t>(r);
    }
    std::sort(transiti_.begin(), transiti_.end(), [&rango](const TransitoPresenza& a, const TransitoPresenza& b) {
        const std::uint32_t ra = rango[a.persona()], rb = rango[b.persona()];
        if (ra != rb) return ra < rb;
        if (a.dataOra() != b.dataOra()) return a.dataOra() < b.dataOra();
        return a.riga() < b.riga();
    });
}

bool AccoppiaTransiti(const TransitiPresenza& transiti, const std::function<void(const Presenza&)>& scrivi) {
    const std::vector<TransitoPresenza>& t = transiti.transiti();
    bool passaggiInOut = false;
    std::size_t i = 0;
    while (i < t.size()) {
        Gruppo g(transiti, t[i], scrivi);
        // The first transit of a run: only an entry keeps the run going.
        switch (t[i].verso()) {
        case Verso::Ingresso: g.ingresso(t[i].dataOra()); break;
        case Verso::Uscita: g.uscita(t[i].dataOra()); break;
        case Verso::InOut: passaggiInOut = true; break;
        case Verso::Altro: break;
        }
        ++i;
        if (!g.ingressoInAttesa()) continue;
        while (i < t.size() && g.stessoBadge(t[i])) {
            const Verso verso = t[i].verso();
            const double dataOra = t[i].dataOra();
            // A second entry begins a new run; the pending one stands alone.
            if (verso == Verso::Ingresso && g.ingressoInAttesa()) break;
            ++i;
            if (verso == Verso::Ingresso) g.ingresso(dataOra);
            if (verso == Verso::InOut) passaggiInOut = true;
            if (verso != Verso::Uscita) continue;
            const bool accoppiata = g.ingressoInAttesa();
            g.uscita(dataOra);
            // An exit after a completed pair stands alone and ends the run.
            if (!accoppiata) break;
        }
        g.chiudiIngresso();
    }
    return passaggiInOut;
}

}  // namespace vc
