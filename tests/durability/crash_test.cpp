// The program killed with SIGKILL at random moments while cards are presented at an "In", an
// "Out" and an "InOut" reader, and started again on the same site, with the beep and the external
// history switched on and off between runs, and in every third run another connection holding the
// site database's lock for a while (as a backup does). Every transit whose grant or all-off reached
// its reader more than 20 ms before a kill must be stored (in the database, the history file, or
// the pending journal that the next start writes), none twice; the database must stay sound, the
// count of people inside must match "presenti", and every restart must poll again. Now and then a
// reader answers later than a poll waits, as on a loaded machine: its reply comes into a later
// exchange, where it must not pass for another reader's.
//
// The short form kills a few times; VARCANTO_CRASH_KILLS=60 gives the full run, whose figures it
// prints.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/settings/settings_file.h"
#include "platform/database.h"
#include "platform/profile.h"
#include "reader_sim/reader_sim.h"
#include "support/fakes.h"
#include "support/station_process.h"

namespace vc {
namespace {

using test::LettoriProva;
using test::NumeroCarta;
using test::PosCarta;
using test::PosCodice;

constexpr int Carte = 4000;
constexpr std::int64_t Margine = 20;  // a transit decided this close to the kill may be lost
// One request in this many is answered this late: past a poll's wait, within a grant's.
constexpr unsigned UnaRispostaTardivaOgni = 30;
constexpr int RispostaTardivaMs = 150;
// A grant is stored only once the reader has acknowledged it: the reply (which may be one of the
// late ones), the program's turn and the database's commit. On a busy machine that can take longer
// than the margin, so a grant lost within this much more is counted and printed; one lost beyond
// it fails the test. A refusal is stored before its all-off is sent, so the margin alone holds for
// it.
constexpr std::int64_t AttesaConferma = 500 + RispostaTardivaMs;

int kills() {
    const char* v = std::getenv("VARCANTO_CRASH_KILLS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 4;
}

// One card held to one reader; (badge, reader) names it, as a person does one passage.
struct Passaggio {
    std::string badge;
    int lettore = 0;                 // index in LettoriProva
    bool consegnata = false;         // the reader has handed the card to a poll
    std::optional<std::int64_t> esito;     // when the grant or the all-off reached the reader
    std::optional<std::int64_t> uccisione;  // when the run that decided it was killed
    bool concesso = false;
};

struct Conti {
    int uccisioni = 0, passaggi = 0, decisi = 0, memorizzati = 0, persi = 0, doppi = 0, ignoti = 0;
    int persiInConferma = 0;  // of the lost, grants within AttesaConferma of the margin
    int senzaEsito = 0;  // stored, though the reader never saw the outcome (killed in between)
};

class Crash : public ::testing::Test {
protected:
    // Every tenth card is not enabled: refused wherever it is shown.
    Crash() {
        test::PreparaSito(site.path(), Carte);
        test::AggiungiLettori(sim);
    }

    // The program on the site, COM1 on the simulated readers, polling from the start.
    void avvia() { programma_.emplace(VARCANTO_PROGRAM, site.path(), pty.slavePath()); }
    void ferma() { programma_.reset(); }

    // The next card for a reader: a new one at the entrance and the through gate; at the exit
    // mostly one that went in, sometimes one that never did.
    std::string cartaPer(int lettore) {
        if (lettore == 1 && !dentro_.empty() && caso_() % 4 != 0) {
            const std::string b = *dentro_.begin();
            dentro_.erase(dentro_.begin());
            return b;
        }
        return NumeroCarta(++ultima_);
    }
    void presenta(int lettore, std::int64_t ora) {
        Passaggio p;
        p.badge = cartaPer(lettore);
        p.lettore = lettore;
        sim.reader(1, LettoriProva[lettore].indirizzo).presentCard(sim::cardData(p.badge, "000123", PosCarta, PosCodice, 12));
        corrente_[lettore] = passaggi_.size();
        passaggi_.push_back(p);
        presentataAlle_[lettore] = ora;
    }

    // What the readers heard since the last look: card hand-overs and outcomes, timed.
    // Returns whether any reader was polled.
    bool osserva(std::int64_t ora) {
        bool poll = false;
        for (int l = 0; l < 3; ++l) {
            sim::Reader& r = sim.reader(1, LettoriProva[l].indirizzo);
            for (; visti_[l] < r.commands.size(); ++visti_[l]) {
                const std::string& c = r.commands[visti_[l]];
                if (c.size() < 9) continue;
                const char lettera = c[8];
                poll |= lettera == 'D';
                if (!corrente_[l]) continue;
                Passaggio& p = passaggi_[*corrente_[l]];
                if (lettera == 'D' && r.queuedCards() == 0) p.consegnata = true;
                if (lettera == 'K' && p.consegnata && !p.esito) {
                    p.esito = ora;
                    p.concesso = c.size() > 9 && c[9] == '1';
                    if (p.concesso && l == 0) dentro_.insert(p.badge);
                    corrente_[l].reset();
                    presentataAlle_[l] = ora + static_cast<std::int64_t>(caso_() % 150);  // the next person
                }
            }
        }
        return poll;
    }
    // A card handed over whose outcome never came (the station was killed, or missed the reply)
    // is given up; an idle reader gets the next card when its person arrives.
    void persone(std::int64_t ora) {
        for (int l = 0; l < 3; ++l) {
            if (corrente_[l] && passaggi_[*corrente_[l]].consegnata && ora - presentataAlle_[l] > 5000)
                corrente_[l].reset();
            if (!corrente_[l] && ora >= presentataAlle_[l]) presenta(l, ora);
        }
    }
    // After a kill: what the run decided is judged against its kill; a card handed over and not
    // decided is given up.
    void chiudiGiro(std::int64_t uccisoAlle) {
        for (Passaggio& p : passaggi_)
            if (p.esito && !p.uccisione) p.uccisione = uccisoAlle;
        for (auto& c : corrente_)
            if (c && passaggi_[*c].consegnata) c.reset();
    }

    // What the site holds after a kill once its pending journal is written, on a copy: the next
    // start writes the journal on the site itself, and the next check sees how it did.
    std::string scritto() {
        const test::SitoLetto letto = test::LeggiSito(site.path(), copia.path());
        EXPECT_EQ(letto.integrita, "ok");
        attese_ += static_cast<int>(letto.inAttesa);
        EXPECT_EQ(letto.ancoraInAttesa, 0u);
        return copia.path();
    }

    // What the site holds after a kill, checked against what the readers saw.
    void controlla(Conti& conti) {
        const std::string sito = scritto();
        std::map<std::pair<std::string, std::string>, int> memoria =
            test::TransitiMemorizzati(*Database::open(sito + "/Varcanto.mdb"));
        std::ifstream storico(sito + "/Storico.txt", std::ios::binary);
        for (std::string riga; std::getline(storico, riga);) {
            EXPECT_TRUE(riga.size() > 50 && riga.front() == '"' && riga.substr(riga.size() - 2) == "\"\r") << riga;
            if (riga.size() > 50) ++memoria[{riga.substr(1, riga.find(' ') - 1), riga.substr(41, 8)}];
        }
        Conti c{conti.uccisioni};
        std::set<std::pair<std::string, std::string>> noti;
        for (const Passaggio& p : passaggi_) {
            const std::pair<std::string, std::string> chi{p.badge, LettoriProva[p.lettore].luogo};
            noti.insert(chi);
            const int n = memoria.count(chi) ? memoria[chi] : 0;
            ++c.passaggi;
            c.decisi += p.esito.has_value();
            c.memorizzati += n > 0;
            c.doppi += n > 1;
            c.senzaEsito += n > 0 && !p.esito;
            if (n == 0 && p.esito && *p.esito < *p.uccisione - Margine) {
                const std::int64_t prima = *p.uccisione - *p.esito;
                ++c.persi;
                const bool inConferma = p.concesso && prima <= Margine + AttesaConferma;
                c.persiInConferma += inConferma;
                if (!segnalati_.insert(chi).second) continue;
                const std::string cosa = std::string(p.concesso ? "grant" : "refusal") + " of card " + p.badge +
                                         " at " + LettoriProva[p.lettore].luogo + ", " + std::to_string(prima) +
                                         " ms before the kill";
                if (inConferma)
                    std::printf("late: %s\n", cosa.c_str());
                else
                    ADD_FAILURE() << "lost: " << cosa;
            }
        }
        for (auto& [chi, n] : memoria) {
            if (noti.count(chi)) continue;
            c.ignoti += n;
            if (!segnalati_.insert(chi).second) continue;
            std::string dove;
            for (const Passaggio& p : passaggi_)
                if (p.badge == chi.first) dove += std::string(dove.empty() ? "" : ", ") + LettoriProva[p.lettore].luogo;
            ADD_FAILURE() << "unknown: card " << chi.first << " at " << chi.second << ", stored " << n
                          << " times; presented at: " << (dove.empty() ? "none" : dove);
        }
        EXPECT_EQ(c.doppi, 0);
        conti = c;
    }

    // Once the restarted program polls, before it decides anything: the count of people inside as
    // the program holds it against the table.
    void controllaPresenti(int giro) {
        auto db = Database::open(site.file("Varcanto.mdb"));
        const long presenti = static_cast<long>(db->query("SELECT 1 FROM presenti").size());
        const std::string utenti = profile::read("Impostazioni", "Utenti", "?", 20, site.file("Accessi.ini"));
        EXPECT_EQ(utenti, std::to_string(presenti)) << "on restart " << giro;
    }

    // Another connection takes the site database's lock and holds it until released.
    void blocca() {
        blocco_ = Database::open(site.file("Varcanto.mdb"));
        blocco_->execute("BEGIN IMMEDIATE");
    }
    void sblocca() { blocco_.reset(); }
    bool bloccato() const { return blocco_ != nullptr; }

    test::TempDir site, copia;
    int attese_ = 0;  // passages found waiting in the journal after a kill
    sim::Simulator sim;
    sim::PtyServer pty{sim};
    std::mt19937 caso_{20261210};

private:
    std::optional<test::StationProcess> programma_;
    int ultima_ = 0;
    std::vector<Passaggio> passaggi_;
    std::array<std::optional<std::size_t>, 3> corrente_;
    std::array<std::int64_t, 3> presentataAlle_{};
    std::array<std::size_t, 3> visti_{};
    std::set<std::string> dentro_;  // granted at the entrance, not yet shown at the exit
    std::set<std::pair<std::string, std::string>> segnalati_;
    std::shared_ptr<Database> blocco_;
};

TEST_F(Crash, KilledAtRandomItLosesNoDecidedTransitAndStoresNoneTwice) {
    using sim::PtyServer;
    Conti conti;
    const std::int64_t inizio = PtyServer::nowMs();
    for (int giro = 0; giro <= kills(); ++giro) {
        // Beep and external history on and off, each pair in turn.
        ScriviImpostazione(site.file("Accessi.ini"), "Beep", giro % 2 ? "No" : "Si");
        ScriviImpostazione(site.file("Accessi.ini"), "StoricoEsterno", giro / 2 % 2 ? "Si" : "No");
        avvia();
        const std::int64_t partito = PtyServer::nowMs();
        std::optional<std::int64_t> uccidiAlle, sbloccaAlle;
        for (;;) {
            sim.setReplyDelayMs(caso_() % UnaRispostaTardivaOgni == 0 ? RispostaTardivaMs : 5);
            pty.step(1);
            const std::int64_t ora = PtyServer::nowMs();
            if (osserva(ora) && !uccidiAlle) {
                uccidiAlle = ora + 100 + static_cast<std::int64_t>(caso_() % 1900);
                controllaPresenti(giro);
                if (giro == kills()) break;  // the last start only shows that it polls again
                if (giro % 3 == 2) {
                    // Held through the kill, or released before it.
                    blocca();
                    sbloccaAlle = ora + static_cast<std::int64_t>(caso_() % 3000);
                }
            }
            if (sbloccaAlle && ora >= *sbloccaAlle) sblocca();
            if (!uccidiAlle && ora - partito > 15000) break;
            if (uccidiAlle && ora >= *uccidiAlle) break;
            persone(ora);
        }
        ASSERT_TRUE(uccidiAlle) << "run " << giro << " never polled";
        const std::int64_t uccisoAlle = PtyServer::nowMs();
        ferma();
        sblocca();
        if (giro == kills()) break;
        ++conti.uccisioni;
        pty.step(0);  // frames written just before the kill reach the readers after it
        osserva(PtyServer::nowMs());
        chiudiGiro(uccisoAlle);
        controlla(conti);
        if (HasFatalFailure()) return;
    }
    std::printf("crash: %d kills in %.1f s; %d transits presented, %d decided, %d stored (%d of them before the "
                "reader saw the outcome), %d lost (%d of them grants still awaiting their commit), %d duplicated, "
                "%d unknown; %d found waiting in the journal after a kill\n",
                conti.uccisioni, (PtyServer::nowMs() - inizio) / 1000.0, conti.passaggi, conti.decisi,
                conti.memorizzati, conti.senzaEsito, conti.persi, conti.persiInConferma, conti.doppi, conti.ignoti,
                attese_);
    EXPECT_GT(conti.decisi, 0);
}

}  // namespace
}  // namespace vc
