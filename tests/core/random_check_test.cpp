/*
 * Tests the random-check draw, which marks cards in Carte with Imparziale and stores each
 * schedule's count of cards in Fasce.Quanti. The fixture starts a station, inserts cards numbered
 * upward from 1000, and reads results back through a fresh connection to Varcanto.mdb. A draw runs
 * directly through EseguiImparziale, after the settings window is loaded and NumeroImparziale is
 * set, or as the daily run through the main window's Timer3. allaPrimaAttesa injects work at a
 * yield inside a draw, to ask for a second run or close the settings window midway.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include "core/main/corsa_imparziale.h"
#include "core/main/frm_main.h"
#include "core/schedule/imparziale.h"
#include "core/settings/frm_prog_setup.h"
#include "support/fakes.h"

namespace vc {
namespace {

class RandomCheck : public ::testing::Test {
protected:
    RandomCheck() { s.start(); }
    // 'extra' fills Flag_online then AbilitaCarta; the default makes each card on-line and
    // enabled.
    void carte(int n, const std::string& fascia, const std::string& extra = "1, 1") {
        for (int i = 0; i < n; ++i)
            s.sql("INSERT INTO Carte (NumeroCarta, NomeFascia, Flag_online, AbilitaCarta) VALUES ('" +
                  std::to_string(numero_++) + "', '" + fascia + "', " + extra + ")");
    }
    // 'dove' is an SQL condition ANDed to the mark test; the default "1" counts every marked card.
    long marcate(const std::string& dove = "1") {
        return Database::open(s.site.file("Varcanto.mdb"))
            ->query("SELECT count(*) FROM Carte WHERE Imparziale <> 0 AND " + dove)[0][0].second.toInt();
    }
    long quanti(const std::string& nome) {
        return Database::open(s.site.file("Varcanto.mdb"))
            ->query("SELECT Quanti FROM Fasce WHERE Nome = '" + nome + "'")[0][0].second.toInt();
    }
    // The settings window is loaded before the draw; the tests show NumeroImparziale acting as the
    // number of cards drawn per schedule.
    void esegui(int persone) {
        s.app().form<FrmProgSetup>();
        s.app().imp.NumeroImparziale = static_cast<std::int16_t>(persone);
        EseguiImparziale(s.app());
    }
    // Does 'azione' at the first yield at which 'quando' holds.
    void allaPrimaAttesa(std::function<bool()> quando, std::function<void()> azione) {
        // Each yield runs the posted check; while 'quando' is false it posts itself again, so
        // 'azione' runs once, at the first yield where it holds.
        s.loop.post([this, quando, azione] {
            if (!quando()) return allaPrimaAttesa(quando, azione);
            azione();
        });
    }
    test::Station s;
    int numero_ = 1000;
};

TEST_F(RandomCheck, SharesAreDrawnPerSchedule) {
    s.sql("INSERT INTO Fasce (Nome) VALUES ('Mattina'), (' Sera ')");
    carte(3, "Mattina");
    carte(4, "  Sera");
    // Schedule names match after trimming: the four "  Sera" cards count for " Sera ", and only
    // on-line, enabled cards are counted or drawn.
    carte(2, "Sera", "0, 1");  // not on-line
    carte(2, "Sera", "1, 0");  // disabled
    s.sql("UPDATE Carte SET Imparziale = 1 WHERE Flag_online = 0");  // an old mark is cleared
    // Three per schedule: all three Mattina cards and three of the four Sera cards get marked.
    esegui(3);
    EXPECT_EQ(quanti("Mattina"), 3);
    EXPECT_EQ(quanti(" Sera "), 4);
    EXPECT_EQ(marcate("TRIM(NomeFascia) = 'Mattina'"), 3);
    EXPECT_EQ(marcate("TRIM(NomeFascia) = 'Sera'"), 3);
    EXPECT_EQ(marcate("(Flag_online = 0 OR AbilitaCarta = 0)"), 0);
    // Zero persons clears every mark.
    esegui(0);
    EXPECT_EQ(marcate(), 0);
}

TEST_F(RandomCheck, SchedulesSharingANameDoNotDrawForEver) {
    s.sql("INSERT INTO Fasce (Nome) VALUES ('Turno'), ('Turno ')");
    carte(3, "Turno");
    esegui(2);
    // Both schedules trim to 'Turno' and share three cards: two draws each can mark at most those
    // three, and the run must still end.
    EXPECT_EQ(marcate(), 3);
}

// The daily run coming due while one asked for draws: it cleared the marks and drew again under
// the first, which then marked its own share on top.
TEST_F(RandomCheck, ARunAskedForWhileAnotherDrawsDoesNothing) {
    s.sql("INSERT INTO Fasce (Nome) VALUES ('Turno')");
    carte(20, "Turno");
    std::optional<bool> seconda;
    allaPrimaAttesa([&] { return s.app().ImparzialeInCorso; }, [&] { seconda = EseguiImparziale(s.app()); });
    esegui(2);
    // The second request returns false and draws nothing, so only the first run's two marks
    // remain.
    EXPECT_EQ(seconda, std::optional<bool>(false));
    EXPECT_EQ(marcate(), 2);
}

// The settings window, whose data controls the draws read, closed by the operator while the daily
// run draws.
TEST_F(RandomCheck, TheSettingsWindowClosedDuringTheDrawsStopsNothing) {
    s.sql("INSERT INTO Fasce (Nome) VALUES ('Turno')");
    carte(20, "Turno");
    Form& impostazioni = s.app().form<FrmProgSetup>();
    impostazioni.Show();
    allaPrimaAttesa([&] { return quanti("Turno") == 20; }, [&] { impostazioni.close(); });
    esegui(2);
    EXPECT_FALSE(s.app().isLoaded("FrmProgSetup"));
    EXPECT_EQ(marcate(), 2);
}

TEST_F(RandomCheck, EmptyTablesGiveTheMessage) {
    carte(2, "Turno");
    s.sql("UPDATE Carte SET Imparziale = 1");
    // With no schedules the draw shows this message, clears the old marks and leaves the wait
    // window unloaded.
    s.dialogs.expectMsg(ImparzialeImpossibile, mb::Critical, "Errore");
    esegui(1);
    EXPECT_EQ(marcate(), 0);
    EXPECT_FALSE(s.app().isLoaded("FrmWait"));
}

TEST_F(RandomCheck, DailyRunAtTheSetTime) {
    s.sql("INSERT INTO Fasce (Nome) VALUES ('Turno')");
    carte(1, "Turno");
    Impostazioni& imp = s.app().imp;
    s.app().form<FrmProgSetup>();
    imp.FlagImparziale = true;
    imp.NumeroImparziale = 1;
    imp.OrarioImparziale = "09:30";
    imp.FlagScattareAdOrario = false;
    s.clock.set({2026, 12, 10, 9, 30, 0});
    // With FlagScattareAdOrario off, even the set time triggers nothing; at 09:31 the minute does
    // not match.
    ImparzialeAdOrario(s.app());
    EXPECT_EQ(marcate(), 0);
    imp.FlagScattareAdOrario = true;
    s.clock.set({2026, 12, 10, 9, 31, 0});
    ImparzialeAdOrario(s.app());
    EXPECT_EQ(marcate(), 0);
    s.clock.set({2026, 12, 10, 9, 30, 0});
    // At the set minute Timer3 starts the run; afterwards the wait window is hidden and its
    // caption is back to the default.
    s.app().form<FrmMain>().Timer3.fire();
    EXPECT_EQ(marcate(), 1);
    EXPECT_FALSE(s.app().form("FrmWait").Visible());
    EXPECT_EQ(test::control<Label>(s.app(), "FrmWait", "Label1").Caption(), "ATTENDERE PREGO");
}

TEST_F(RandomCheck, DailyRunOnAnUnreadableDatabaseLeavesNoWaitWindow) {
    Impostazioni& imp = s.app().imp;
    imp.FlagImparziale = imp.FlagScattareAdOrario = true;
    imp.OrarioImparziale = "09:30";
    std::ofstream(s.site.file("Varcanto.mdb"), std::ios::trunc) << "not a database";
    s.clock.set({2026, 12, 10, 9, 30, 0});
    s.dialogs.expectMsgStartingWith("Errore imprevisto: ", mb::Critical, "Errore");
    FrmMain& m = s.app().form<FrmMain>();
    // Re-arming the timer with a 1 ms interval and advancing the clock 10 ms makes it fire inside
    // doEvents.
    m.Timer3.setEnabled(false);
    m.Timer3.setInterval(1);
    m.Timer3.setEnabled(true);
    s.clock.advance(10);
    s.loop.doEvents();
    EXPECT_TRUE(s.dialogs.allAnswered());
    EXPECT_FALSE(s.app().isLoaded("FrmWait") && s.app().form("FrmWait").Visible());
    EXPECT_EQ(test::control<Label>(s.app(), "FrmWait", "Label1").Caption(), "ATTENDERE PREGO");
}

}  // namespace
}  // namespace vc
