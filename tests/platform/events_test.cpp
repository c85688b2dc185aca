#include "platform/events.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/database.h"
#include "platform/forms.h"
#include "support/fakes.h"

namespace vc {
namespace {

class NoYieldScopes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NoYield::checked) GTEST_SKIP() << "built without the yield checks";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    test::FakeClock clock;
    EventLoop loop{clock};
};

// Each way into a yield from a marked scope stops the program and names every scope it is in.
TEST_F(NoYieldScopes, AYieldInsideAMarkedScopeStopsWithItsReasons) {
    struct Caso {
        const char* nome;
        std::function<void(EventLoop&)> cede;
    } casi[] = {
        {"doEvents", [](EventLoop& l) { l.doEvents(); }},
        {"yieldUntil", [](EventLoop& l) { l.yieldUntil(0); }},
        {"runUntil", [](EventLoop& l) {
             int giri = 0;
             l.runUntil([&giri] { return ++giri > 1; });
         }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_DEATH(
            {
                const NoYield esterno("outer");
                const NoYield interno("inner");
                c.cede(loop);
            },
            "must not yield:\n  inner\n  outer");
    }
}

TEST_F(NoYieldScopes, OnlyTheOpenScopesCount) {
    int eseguite = 0;
    loop.post([&eseguite] { ++eseguite; });
    { const NoYield chiuso("closed"); }
    loop.doEvents();
    EXPECT_EQ(eseguite, 1);

    // A scope closed before the one inside it (a transaction committed) leaves that one open.
    std::optional<NoYield> primo(std::in_place, "first");
    const NoYield secondo("second");
    primo.reset();
    EXPECT_DEATH(loop.doEvents(), "must not yield:\n  second\n$");
}

TEST_F(NoYieldScopes, ATransactionMayNotYieldUntilItIsCommitted) {
    auto db = Database::memory();
    db->execute("CREATE TABLE t (n)");
    EXPECT_DEATH(
        {
            Transaction t(*db);
            loop.doEvents();
        },
        "a database transaction is open");
    Transaction t(*db);
    db->execute("INSERT INTO t VALUES (1)");
    t.commit();
    loop.doEvents();
}

// A window with a timer whose tick posts an action, as if the operator clicked just then, and waits:
// as an exchange does, or on a box until the action answers it.
class Orologio final : public Form {
public:
    Orologio(test::FormHostFake& h, bool input, bool box) : Form(h, "Orologio") {
        Timer1.TimerEvent = [this, &h, input, box] {
            Timer1.setEnabled(false);
            auto azione = [this] {
                dentro = !finito;
                risposto = true;
            };
            if (input)
                h.loop().postInput(azione);
            else
                h.loop().post(azione);
            if (box)
                h.loop().runUntil([this] { return risposto; });
            else
                for (int i = 0; i < 5; ++i) h.loop().doEvents();
            finito = true;
        };
        load();
        Timer1.setEnabled(true);
    }
    Timer Timer1{*this, "Timer1", 10};
    bool dentro = false, risposto = false, finito = false;
};

// The operator's input never runs inside a timer's handler, where a box it opened would hold the
// timer (the polling) up until answered; a box the handler itself opens takes it as its answer.
// A script's own actions run wherever they fall.
TEST(EventLoop, TheOperatorsInputWaitsForATimersHandlerUnlessTheHandlersBoxWaitsForIt) {
    struct Caso {
        const char* nome;
        bool input, box;
        bool dentro;  // ran inside the handler
    } casi[] = {
        {"a click while the tick waits for a reply runs after it", true, false, false},
        {"a script's action while the tick waits runs in it", false, false, true},
        {"a click while the tick's box waits answers it", true, true, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        test::FormHostFake h;
        h.loop_.setIdleLimit(50);
        Orologio f(h, c.input, c.box);
        for (int i = 0; i < 10 && !f.risposto; ++i) h.loop_.doEvents();
        EXPECT_TRUE(f.risposto);
        EXPECT_EQ(f.dentro, c.dentro);
        EXPECT_TRUE(h.loop_.takesInput());
    }
}

// A pump that found work (a report read a slice at a time between the window's events) may have
// more waiting: the loop goes round again at once instead of waiting for the pump's interval.
TEST(EventLoop, APumpThatFoundWorkRunsAgainWithoutAWait) {
    test::FakeClock clock;
    EventLoop loop(clock);
    std::vector<int> attese;
    clock.onWait = [&attese](int, int ms) { attese.push_back(ms); };
    int lavoro = 2;  // the pump's runs that find work
    bool trovato = false;
    loop.setExternalPump([&] { trovato = lavoro-- > 0; }, 10, [&trovato] { return trovato; });
    for (int i = 0; i < 4; ++i) loop.yieldUntil(clock.monotonicMs() + 100);
    EXPECT_EQ(attese, (std::vector<int>{10, 10}));
}

}  // namespace
}  // namespace vc
