// journal_bench PROGRAM...: each PROGRAM (for instance this build's varcanto and one of the previous
// version) starts polling three simulated readers on a site whose pending journal holds N decided
// passages. It prints, per N (5,000, 20,000, 50,000 and 100,000):
//   start      the time from the start to the first poll, and to the journal written and removed;
//   replay     with another process holding the site database's lock from before the start until
//              2 s after the first poll, the longest time between two polls while the journal is
//              written once the lock is gone, and how long writing it took.
// The programs run in turns, side by side on the same machine.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/log/transiti_sospesi.h"
#include "platform/database.h"
#include "reader_sim/reader_sim.h"
#include "support/station_process.h"

namespace vc {
namespace {

namespace fs = std::filesystem;
using sim::PtyServer;

constexpr std::int64_t Limite = 300000;  // a run that takes longer is given up

// A journal of 'n' decided passages, as the version before the format line wrote it (both read it):
// entrances and through-gate passages at the readers of the site.
void ScriviGiornale(const std::string& sito, int n) {
    std::ofstream g(sito + "/" + sospesi::Giornale, std::ios::binary);
    for (int i = 1; i <= n; ++i) {
        const std::string badge = test::NumeroCarta(i % 9999 + 1);
        const bool entra = i % 2 == 0;
        g << "R\tbanco-" << i << "\t10/12/2026 09:00:00\t" << (entra ? "+" : "") << '\t' << badge << '\t' << badge
          << "\tProva\tCarta\t" << (entra ? "INGRESSO\t" : "VARCO   \t") << "10/12/2026\t09:00\t1\t"
          << (entra ? "In" : "InOut") << "\tPassaggio\n";
    }
}

// Another process that holds the site database's lock until it is let go.
class Blocco {
public:
    explicit Blocco(const std::string& sito) {
        int pronto[2];
        if (::pipe(pronto) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            auto db = Database::open(sito + "/Varcanto.mdb");
            db->execute("BEGIN IMMEDIATE");
            (void)!::write(pronto[1], "x", 1);
            for (;;) ::pause();
        }
        char c;
        (void)!::read(pronto[0], &c, 1);
        ::close(pronto[0]);
        ::close(pronto[1]);
    }
    ~Blocco() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Blocco(const Blocco&) = delete;
    Blocco& operator=(const Blocco&) = delete;

private:
    pid_t pid_ = -1;
};

struct Esito {
    std::optional<std::int64_t> primoPoll, scritto, libero;  // ms from the start
    std::int64_t buco = 0;  // the longest time between two polls once the lock was gone, ms
    long transiti = 0;
};

class Prova {
public:
    Prova(std::string programma, std::string sito, int n) : programma_(std::move(programma)), sito_(std::move(sito)) {
        fs::remove_all(sito_);
        test::PreparaSito(sito_, 10, {{"Beep", "No"}});
        test::AggiungiLettori(sim_);
        ScriviGiornale(sito_, n);
    }

    Esito Esegui(bool bloccato) {
        std::unique_ptr<Blocco> blocco;
        if (bloccato) blocco = std::make_unique<Blocco>(sito_);
        Esito e;
        test::StationProcess stazione(programma_, sito_, pty_.slavePath());
        const std::int64_t t0 = PtyServer::nowMs();
        std::optional<std::int64_t> ultimoPoll;
        const std::string giornale = sito_ + "/" + sospesi::Giornale;
        std::int64_t guardato = 0;
        while (PtyServer::nowMs() - t0 < Limite) {
            pty_.step(1);
            const std::int64_t t = PtyServer::nowMs() - t0;
            if (Poll()) {
                if (!e.primoPoll) e.primoPoll = t;
                if (e.libero && ultimoPoll) e.buco = std::max(e.buco, t - *ultimoPoll);
                if (ultimoPoll && t - *ultimoPoll > 500)
                    std::printf("  a poll gap of %lld ms, %lld ms after the start\n",
                                static_cast<long long>(t - *ultimoPoll), static_cast<long long>(t));
                ultimoPoll = t;
            }
            if (blocco && e.primoPoll && t >= *e.primoPoll + 2000) {
                blocco.reset();
                e.libero = t;
            }
            if (!blocco && !e.libero) e.libero = 0;
            // Written and removed (looked at every 10 ms); the run ends at the next poll, which
            // closes the gap the last write held.
            if (e.scritto && ultimoPoll > e.scritto) break;
            if (!e.scritto && t - guardato >= 10) {
                guardato = t;
                if (e.primoPoll && !fs::exists(giornale)) e.scritto = t;
            }
        }
        stazione.kill();
        e.transiti = static_cast<long>(Database::open(sito_ + "/Varcanto.mdb")->query("SELECT 1 FROM transiti").size());
        return e;
    }

private:
    // Whether a reader was polled since the last look.
    bool Poll() {
        bool poll = false;
        for (std::size_t l = 0; l < 3; ++l) {
            const auto& comandi = sim_.reader(1, test::LettoriProva[l].indirizzo).commands;
            for (; visti_[l] < comandi.size(); ++visti_[l]) poll |= comandi[visti_[l]].size() > 8 && comandi[visti_[l]][8] == 'D';
        }
        return poll;
    }

    std::string programma_, sito_;
    sim::Simulator sim_;
    PtyServer pty_{sim_};
    std::size_t visti_[3] = {};
};

std::string Secondi(const std::optional<std::int64_t>& ms) {
    if (!ms) return "   never";
    char t[32];
    std::snprintf(t, sizeof t, "%7.2f s", static_cast<double>(*ms) / 1000);
    return t;
}

}  // namespace
}  // namespace vc

int main(int argc, char** argv) {
    using namespace vc;
    if (argc < 2) {
        std::fprintf(stderr, "usage: journal_bench PROGRAM...\n");
        return 2;
    }
    const std::vector<std::string> programmi(argv + 1, argv + argc);
    const std::string sito = fs::temp_directory_path() / ("journal_bench." + std::to_string(::getpid()));
    for (int n : {5000, 20000, 50000, 100000}) {
        for (const std::string& p : programmi) {
            const Esito e = Prova(p, sito, n).Esegui(false);
            std::printf("start   N=%6d  %-40s first poll %s  journal written %s  (%ld in transiti)\n", n, p.c_str(),
                        Secondi(e.primoPoll).c_str(), Secondi(e.scritto).c_str(), e.transiti);
            std::fflush(stdout);
        }
    }
    for (int n : {5000, 20000, 50000, 100000}) {
        for (const std::string& p : programmi) {
            const Esito e = Prova(p, sito, n).Esegui(true);
            const std::optional<std::int64_t> scrittura =
                e.scritto && e.libero ? std::optional<std::int64_t>(*e.scritto - *e.libero) : std::nullopt;
            std::printf("replay  N=%6d  %-40s longest poll gap %s once the lock was gone, journal written in %s  "
                        "(%ld in transiti)\n",
                        n, p.c_str(), Secondi(e.buco).c_str(), Secondi(scrittura).c_str(), e.transiti);
            std::fflush(stdout);
        }
    }
    fs::remove_all(sito);
}
