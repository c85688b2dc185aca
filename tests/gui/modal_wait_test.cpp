// The station goes on while the operator's screen waits: with the real front end, message and
// input boxes, the report preview and its print dialog run the station's loop until they close.

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "core/main/frm_main.h"
#include "gui/report_preview.h"
#include "gui_support.h"
#include "readers_admin/lettori_in_linea.h"

namespace vc {
namespace {

constexpr std::int64_t Aperta = 30'000;  // how long each wait stays open, in station time

void premi(QWidget& finestra, const QString& testo) {
    for (auto* b : finestra.findChildren<QPushButton*>())
        if (b->text() == testo) return b->click();
    ADD_FAILURE() << "no button " << testo.toStdString();
}

// Two readers answering the polls of a station on the screen, with the screen's own boxes and
// reports.
class SulloSchermo : public ::testing::Test {
protected:
    SulloSchermo() {
        s.setting("Imparziale", "No");
        s.sql("INSERT INTO Carte (Cognome, Nome, NumeroCarta, AbilitaCarta) VALUES ('Rossi', 'Anna', '0001', 1)");
        // The waits below last longer than a wait nobody answers may.
        s.loop.setIdleLimit(20 * Aperta / s.clock.quantum);
        linea.emplace(s, 2);
        o.app().form<FrmMain>().Show();
        o.show("FrmFunzAgg");
    }

    void clic(const std::string& finestra, const std::string& pulsante) {
        QTest::mouseClick(&o.widget<QToolButton>(finestra, pulsante), Qt::LeftButton);
    }

    // The polls sent in [da, a) of the station's clock.
    long polls(std::int64_t da, std::int64_t a) const {
        long n = 0;
        for (std::size_t i = 0; i < linea->comandi.size(); ++i)
            if (linea->comandi[i].substr(8) == "D" && linea->istanti[i] >= da && linea->istanti[i] < a) ++n;
        return n;
    }

    // Runs the station for 'ms' of its time.
    void passa(std::int64_t ms) {
        for (const std::int64_t fine = s.clock.monotonicMs() + ms; s.clock.monotonicMs() < fine;) s.loop.doEvents();
    }

    // Does 'apri', then keeps the dialog 'attesa' finds among the modal windows open for 30 s of
    // station time (it may act on them to bring it up), closes it and what is left open; returns
    // the polls sent while it was open. A dialog that stops the station's loop is closed after as
    // many of Qt's rounds as 30 s would take, so the count fails rather than the test hanging.
    long pollsMentreAttende(const std::function<void()>& apri, const std::function<QDialog*(QWidget*)>& attesa) {
        std::int64_t aperta = -1, chiusa = -1;
        long giri = 0;
        QTimer turni;
        QObject::connect(&turni, &QTimer::timeout, [&] {
            QWidget* modale = QApplication::activeModalWidget();
            if (chiusa >= 0) {
                if (auto* d = qobject_cast<QDialog*>(modale)) d->reject();
                return;
            }
            QDialog* d = attesa(modale);
            if (!d) return;
            if (aperta < 0) aperta = s.clock.monotonicMs();
            if (s.clock.monotonicMs() - aperta < Aperta && ++giri < 2 * Aperta / s.clock.quantum) return;
            chiusa = s.clock.monotonicMs();
            d->reject();
        });
        turni.start(0);
        apri();
        for (long round = 0; chiusa < 0 || QApplication::activeModalWidget(); ++round) {
            if (round > 20 * Aperta / s.clock.quantum) {
                ADD_FAILURE() << "the wait never came up, or never closed";
                return -1;
            }
            s.loop.doEvents();
        }
        return polls(aperta, chiusa);
    }

    test::OnScreen o{test::realScreen};
    test::Station& s = o.station;
    std::optional<test::LettoriInLinea> linea;
};

template <class D>
QDialog* se(QWidget* w) {
    return dynamic_cast<D*>(w);
}

TEST_F(SulloSchermo, PollingKeepsItsRateWhileAWaitIsOpen) {
    bool stampa = false;  // the preview's "Stampa" pressed
    struct Attesa {
        const char* nome;
        std::function<void()> apri;
        std::function<QDialog*(QWidget*)> attesa;
    };
    const Attesa attese[] = {
        {"message box", [&] { clic("FrmFunzAgg", "Command10"); }, se<QMessageBox>},
        {"input box (F1)", [&] { QTest::keyClick(o.window("FrmMain").windowHandle(), Qt::Key_F1); },
         se<QInputDialog>},
        {"report preview", [&] { clic("FrmFunzAgg", "Command1"); }, se<gui::ReportPreview>},
        {"print dialog", [&] { clic("FrmFunzAgg", "Command1"); },
         [&](QWidget* w) -> QDialog* {
             // From a timer of its own: the print dialog may wait in the press.
             if (auto* anteprima = dynamic_cast<gui::ReportPreview*>(w); anteprima && !std::exchange(stampa, true))
                 QTimer::singleShot(0, anteprima, [anteprima] { premi(*anteprima, "Stampa"); });
             return qobject_cast<QPrintDialog*>(w);
         }},
    };
    clic("FrmMain", "Command4");
    passa(1000);
    ASSERT_TRUE(o.app().PollingAttivo);
    const std::int64_t inizio = s.clock.monotonicMs();
    passa(Aperta);
    const long senza = polls(inizio, s.clock.monotonicMs());
    ASSERT_GT(senza, 300);
    std::printf("polls in 30 s of station time: %ld with no box open", senza);
    for (const Attesa& a : attese) {
        SCOPED_TRACE(a.nome);
        const long con = pollsMentreAttende(a.apri, a.attesa);
        std::printf(", %ld with the %s open", con, a.nome);
        EXPECT_GE(con * 100, senza * 95) << con << " polls against " << senza;
        passa(1000);
    }
    std::printf("\n");
    EXPECT_TRUE(stampa);
    EXPECT_TRUE(o.app().PollingAttivo);
}

// While a box waits, the handlers the station runs may unload the window it came from, ask for a
// box of their own or end the program. The box waits in each case with turni: 'turno' gets the
// message box on top at every round of Qt's events until it returns true; when the station does
// not run under the box, the box is answered after some rounds so that the test fails instead of
// hanging.
class MentreAttende : public SulloSchermo {
protected:
    static constexpr long Giri = 500;

    void turni(const std::function<bool(QMessageBox&)>& turno) {
        timer.disconnect();
        QObject::connect(&timer, &QTimer::timeout, [this, turno] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (turno(*box)) return timer.stop();
            if (++giri > Giri) {
                senzaStazione = true;
                premi(*box, "OK");
            }
        });
        timer.start(0);
    }

    QTimer timer;
    long giri = 0;
    bool senzaStazione = false;  // a box was answered because the station never ran under it
};

TEST_F(MentreAttende, TheWindowUnderTheBoxIsUnloaded) {
    QPointer<gui::FormWindow> finestra = &o.window("FrmFunzAgg");
    bool sopra = false, scaricata = false;
    turni([&](QMessageBox& box) {
        if (!std::exchange(scaricata, true)) {
            sopra = box.windowHandle()->transientParent() == finestra->windowHandle();
            s.loop.post([this] { o.app().form("FrmFunzAgg").Unload(); });  // as a timer's handler might
            return false;
        }
        if (finestra) return false;
        premi(box, "OK");
        return true;
    });
    clic("FrmFunzAgg", "Command10");
    o.settle();
    EXPECT_TRUE(sopra) << "the box goes over the window it came from";
    EXPECT_FALSE(senzaStazione);
    EXPECT_TRUE(finestra.isNull()) << "the window went while the box waited, and the box with its answer stayed";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MentreAttende, ABoxAskedForMeanwhileGoesOnTopAndIsAnsweredFirst) {
    std::vector<std::string> risposte;
    QWindow* prima = nullptr;
    bool sopra = false;
    turni([&](QMessageBox& box) {
        if (!prima) {
            prima = box.windowHandle();
            s.loop.post([&] {
                o.app().MsgBox("Seconda", mb::OKOnly, "");
                risposte.push_back("seconda");
            });
            return false;
        }
        if (box.text() == "Seconda") {
            sopra = box.windowHandle()->transientParent() == prima;
            premi(box, "OK");
            return false;
        }
        if (risposte.empty()) return false;  // the second box is on its way
        premi(box, "OK");
        return true;
    });
    s.loop.postInput([&] {
        o.app().MsgBox("Prima", mb::OKOnly, "");
        risposte.push_back("prima");
    });
    o.settle();
    EXPECT_EQ(risposte, (std::vector<std::string>{"seconda", "prima"}));
    EXPECT_TRUE(sopra);
    EXPECT_FALSE(senzaStazione);
}

TEST_F(MentreAttende, TheProgramEndsFromUnderABox) {
    bool finita = false;
    turni([&](QMessageBox&) {
        if (!std::exchange(finita, true)) s.loop.post([this] { o.app().End(0); });
        return false;
    });
    clic("FrmFunzAgg", "Command10");
    EXPECT_THROW(o.settle(), ProgramEnd);
    EXPECT_FALSE(senzaStazione) << "the program ended while the box waited";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<QMessageBox*>(w)) << "a box left behind";
}

}  // namespace
}  // namespace vc
