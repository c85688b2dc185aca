// Every window of the program, rendered on its own: a screenshot for a person to look at, every
// control's widget where the form puts it, the captions really drawn (read back from a PDF), and
// the focus as Tab moves it.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cards/frm_cards_abil.h"
#include "core/settings/frm_prog_setup.h"
#include "gui_support.h"
#include "history/transiti_prova.h"
#include "password/password_file.h"
#include "platform/profile.h"

namespace vc {
namespace {

void conPassword(test::OnScreen& s) {
    const auto valore = CodificaPassword("segreta");
    ASSERT_TRUE(valore);
    ASSERT_TRUE(profile::writeString(SezionePassword, ChiavePassword, *valore, s.station.site.file("pswaccessi.txt")));
}

// The first of the archive type, whose row shows "Utilities" beside a narrower "Programma".
void conLettori(test::OnScreen& s) {
    for (int i = 1; i <= 3; ++i)
        s.station.sql(
            "INSERT INTO Lettori (TipoLettore, SituatoPresso, CodiceImpianto, Stato, NumeroLoop, "
            "NumeroIndirizzo) VALUES ('" + std::string(i == 1 ? "KOVA KV-P" : "KOVA KV-M1") +
            "', 'INGRESSO', '000123', 'In', 1, " + std::to_string(i) + ")");
}

void conCarte(test::OnScreen& s) {
    s.station.sql(
        "INSERT INTO Carte (Cognome, Nome, Indirizzo, NumeroCarta, AbilitaCarta, Flag_online) VALUES "
        "('Bianchi', 'Luca', 'Via Roma 1', '0001', 1, 0), ('Verdi', 'Anna', 'Via Po 2', '0002', 0, 1)");
}

void conFascia(test::OnScreen& s) {
    s.station.sql(
        "INSERT INTO Fasce (Nome, Lunedi, Lun_1_da, Lun_1_a, Lun_2_da, Lun_2_a) "
        "VALUES ('Mattino', 1, '08:00', '12:30', '14:00', '18:00')");
}

// The stand-alone band boxes, which the settings window enables only with this setting on.
void conFasceStandAlone(test::OnScreen& s) { s.station.setting("FasceOrarie", "Si"); }

// Today's transits, in the history window's grid.
void conTransiti(test::OnScreen& s) {
    test::Scrivi(s.station,
                 {{"0007", "Rossi", "Anna", "10/12/2026", "08:00"}, {"0012", "Verdi", "Ugo", "10/12/2026", "08:05"}});
}

// The window that changes a password, as it comes up once one is set.
void passwordPresente(test::OnScreen& s) { s.app().PasswordPresente = true; }

struct Finestra {
    const char* form;
    std::function<void(test::OnScreen&)> prepara;  // before start-up
    std::vector<QString> testi;                    // words the window must show
};

void PrintTo(const Finestra& f, std::ostream* os) { *os << f.form; }

class Finestre : public ::testing::TestWithParam<Finestra> {};

// Paints the widget on a PDF page of its size under the screenshot folder; returns its path.
QString stampaPdf(QWidget& w, const std::string& nome) {
    const QString pdf = QString::fromStdString(std::string(VARCANTO_SCREENSHOTS) + "/" + nome + ".pdf");
    {
        QPdfWriter writer(pdf);
        writer.setResolution(72);  // one widget pixel to one point
        writer.setPageSize(QPageSize(QSizeF(w.width(), w.height()), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        w.render(&painter);
    }
    return pdf;
}

// Room the window system's title bar takes beside the title: its icon, its buttons, its margins.
constexpr int AccantoAlTitolo = 120;

// The captions of a window that its controls or its title bar cut, at the program's font: a
// button, check or option box narrower or lower than its caption needs, a label whose words
// wrapped do not fit in it, a frame narrower than its title, a title wider than the window leaves
// it.
std::vector<std::string> didascalieTagliate(QWidget& finestra) {
    std::vector<std::string> tagliate;
    auto taglia = [&](const QWidget& w, const QString& testo, QSize serve) {
        tagliate.push_back(w.objectName().toStdString() + " \"" + testo.toStdString() + "\" needs " +
                           std::to_string(serve.width()) + "x" + std::to_string(serve.height()) + ", has " +
                           std::to_string(w.width()) + "x" + std::to_string(w.height()));
    };
    QFont grassetto = QApplication::font();
    grassetto.setBold(true);
    const int titolo = QFontMetrics(grassetto).horizontalAdvance(finestra.windowTitle()) + AccantoAlTitolo;
    if (titolo > finestra.width()) taglia(finestra, finestra.windowTitle(), QSize(titolo, 0));
    for (QWidget* w : finestra.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&finestra)) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
            const QSize serve = b->sizeHint();
            if (serve.width() > b->width() || serve.height() > b->height()) taglia(*b, b->text(), serve);
        } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
            const int largo = l->contentsRect().width();
            int parola = 0;
            for (const QString& p : l->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
                parola = std::max(parola, l->fontMetrics().horizontalAdvance(p));
            const int alto = l->heightForWidth(l->width());
            if (parola > largo || alto > l->height()) taglia(*l, l->text(), QSize(parola, alto));
        } else if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().isEmpty()) {
            const QSize serve = g->minimumSizeHint();
            if (serve.width() > g->width()) taglia(*g, g->title(), serve);
        }
    }
    return tagliate;
}

TEST_P(Finestre, RendersEveryControlWhereTheFormPutsIt) {
    const Finestra& f = GetParam();
    test::OnScreen s;
    if (f.prepara) f.prepara(s);
    s.start();
    gui::FormWindow& w = f.form == std::string("FrmMain") ? s.window(f.form) : s.show(f.form);
    const Form& form = s.app().form(f.form);

    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle().toStdString(), form.Caption());
    EXPECT_EQ(w.size(), QSize(form.geometry.width, form.geometry.height));
    EXPECT_TRUE(w.screen()->availableGeometry().contains(w.frameGeometry())) << "whole on the screen";
    for (const Control* c : form.controls()) {
        QWidget* cw = w.widgetOf(*c);
        if (!cw) continue;
        const Geometry& g = c->geometry;
        EXPECT_EQ(cw->geometry(), QRect(g.left, g.top, g.width, g.height)) << c->name() << " " << c->index();
        EXPECT_EQ(cw->isVisibleTo(&w), c->effectivelyVisible()) << c->name() << " " << c->index();
    }
    EXPECT_EQ(didascalieTagliate(w), std::vector<std::string>{}) << "captions cut";
    const std::string png = test::screenshot(w, f.form);
    EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());

    const QString stampa = stampaPdf(w, f.form);
    if (!test::canReadPdf()) GTEST_SKIP() << "pdftotext is not installed";
    const QString testo = test::pdfText(stampa);
    for (const QString& parola : f.testi)
        EXPECT_TRUE(testo.contains(parola)) << parola.toStdString() << " not in:\n" << testo.toStdString();
}

// The widgets Tab may stop at: those that take the focus, shown and enabled, and not part of another.
void fermate(QWidget& w, std::vector<QWidget*>& out) {
    for (QWidget* c : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (c->isWindow() || c->isHidden() || !c->isEnabled()) continue;
        if ((c->focusPolicy() & Qt::TabFocus) && !c->focusProxy())
            out.push_back(c);
        else
            fermate(*c, out);
    }
}

// A control's name, or its container's for a part of it (a data control's arrows).
std::string nome(const QWidget* w) {
    if (!w) return "(none)";
    return w->objectName().isEmpty() ? nome(w->parentWidget()) + "/" + w->metaObject()->className()
                                     : w->objectName().toStdString();
}

std::string elenco(const std::vector<QWidget*>& widgets) {
    std::string out;
    for (const QWidget* w : widgets) out += nome(w) + " ";
    return out;
}

// Whether 'dopo' may follow 'prima' as a reader goes: not when it ends above it, nor when it starts
// level with it (within half the lower one's height) and further left. Each is taken as the child
// of their nearest common container that holds it, so a frame's controls are read where the frame
// stands.
bool vieneDopo(QWidget* prima, QWidget* dopo) {
    QWidget* comune = prima->parentWidget();
    while (!comune->isAncestorOf(dopo)) comune = comune->parentWidget();
    auto figlio = [comune](QWidget* w) {
        while (w->parentWidget() != comune) w = w->parentWidget();
        return w->geometry();
    };
    const QRect a = figlio(prima), b = figlio(dopo);
    if (b.bottom() < a.top()) return false;
    const bool stessaRiga = std::abs(a.top() - b.top()) < std::min(a.height(), b.height()) / 2;
    return !(stessaRiga && b.left() < a.left());
}

// Tab goes from the control with the focus through every control once, in reading order, and back
// to it; Shift+Tab goes the same way backwards. Only the step from the last control back to the
// first goes against the reading, and with 'dalPrimo' the focus starts on the first.
void TabInOrdineDiLettura(test::OnScreen& s, gui::FormWindow& w, const std::string& form, bool dalPrimo) {
    std::vector<QWidget*> tutte;
    fermate(w, tutte);
    if (tutte.empty()) {  // the wait window, without a run
        EXPECT_EQ(w.focusWidget(), nullptr);
        return;
    }
    QWidget* primo = w.focusWidget();
    ASSERT_NE(primo, nullptr) << "no control has the focus";
    std::vector<QWidget*> avanti{primo}, indietro{primo};
    for (std::size_t k = 0; k < tutte.size(); ++k) {
        s.press(form, Qt::Key_Tab);
        avanti.push_back(w.focusWidget());
    }
    for (std::size_t k = 0; k < tutte.size(); ++k) {
        s.press(form, Qt::Key_Backtab);
        indietro.push_back(w.focusWidget());
    }
    EXPECT_EQ(avanti.back(), primo) << "Tab: " << elenco(avanti);
    EXPECT_TRUE(std::equal(avanti.rbegin(), avanti.rend(), indietro.begin())) << "Shift+Tab: " << elenco(indietro);
    std::vector<QWidget*> visitate(avanti.begin(), avanti.end() - 1);
    std::sort(visitate.begin(), visitate.end());
    std::sort(tutte.begin(), tutte.end());
    EXPECT_EQ(visitate, tutte) << "Tab: " << elenco(avanti) << "\nshould visit: " << elenco(tutte);
    std::vector<std::string> controcorrente;
    for (std::size_t k = 0; k + 1 < avanti.size(); ++k)
        if (!vieneDopo(avanti[k], avanti[k + 1]))
            controcorrente.push_back(nome(avanti[k + 1]) + " after " + nome(avanti[k]));
    const std::string ritorno = nome(avanti.front()) + " after " + nome(avanti[avanti.size() - 2]);
    if (dalPrimo && controcorrente.size() == 1) {
        EXPECT_EQ(controcorrente[0], ritorno) << "Tab: " << elenco(avanti);
    }
    EXPECT_LE(controcorrente.size(), 1u) << "Tab: " << elenco(avanti);
}

TEST_P(Finestre, TabMovesTheFocusInReadingOrder) {
    const Finestra& f = GetParam();
    test::OnScreen s;
    if (f.prepara) f.prepara(s);
    s.start();
    gui::FormWindow& w = f.form == std::string("FrmMain") ? s.window(f.form) : s.show(f.form);
    TabInOrdineDiLettura(s, w, f.form, true);
}

// The record windows while a record is edited, with their fields open.
TEST(Fuoco, ARecordBeingEditedIsTabbedInReadingOrder) {
    struct Caso {
        const char* form;
        std::function<void(test::OnScreen&)> prepara;
        const char* pulsante;  // the edit button
    } casi[] = {
        {"FrmCardsAbil", conCarte, "Command4"},
        {"FrmConfLettori", conLettori, "Command4"},
        {"FrmFasceOnline", conFascia, "Command2"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.form);
        test::OnScreen s;
        c.prepara(s);
        s.start();
        gui::FormWindow& w = s.show(c.form);
        test::control<CommandButton>(s.app(), c.form, c.pulsante).click();
        s.settle();
        TabInOrdineDiLettura(s, w, c.form, false);
    }
}

// The stand-alone bands are typed as they read: each band's start, Tab, its end, Tab, the next band.
TEST(Fuoco, TheBandsAreTypedStartThenEnd) {
    test::OnScreen s;
    s.station.setting("FasceOrarie", "Si");
    s.start();
    gui::FormWindow& w = s.show("FrmProgSetup");
    w.findChild<QWidget*>("Text5(0)")->setFocus();
    s.type("FrmProgSetup", "08:00");
    s.press("FrmProgSetup", Qt::Key_Tab);
    s.type("FrmProgSetup", "12:30");
    s.press("FrmProgSetup", Qt::Key_Tab);
    s.type("FrmProgSetup", "14:00");
    auto& setup = s.app().form<FrmProgSetup>();
    EXPECT_EQ(setup.Text5[0].Text(), "08:00");
    EXPECT_EQ(setup.Text6[0].Text(), "12:30");
    EXPECT_EQ(setup.Text5[1].Text(), "14:00");
    std::vector<std::string> ordine;
    for (int k = 0; k < 5; ++k) {
        ordine.push_back(nome(w.focusWidget()));
        s.press("FrmProgSetup", Qt::Key_Tab);
    }
    EXPECT_EQ(ordine, (std::vector<std::string>{"Text5(1)", "Text6(1)", "Text5(2)", "Text6(2)", "Check5"}));
}

// Once the field is chosen, what the operator types goes to the box, and Enter searches.
TEST(Fuoco, TheCardSearchTakesTheTextOnceTheFieldIsChosen) {
    test::OnScreen s;
    conCarte(s);
    s.start();
    auto& carte = s.app().form<FrmCardsAbil>();
    s.show("FrmCardsAbil");
    carte.Command10.click();
    s.settle();
    emit s.widget<QComboBox>("FrmCardSearch", "Combo1").activated(1);
    s.settle();
    s.type("FrmCardSearch", "Verdi\r");
    EXPECT_FALSE(s.app().isLoaded("FrmCardSearch"));
    EXPECT_EQ(carte.Label6.Caption(), "2 / 2");
    EXPECT_EQ(carte.Text4.Text(), "0002");
}

INSTANTIATE_TEST_SUITE_P(
    OgniFinestra, Finestre,
    ::testing::Values(
        Finestra{"FrmMain",
                 nullptr,
                 {"Impostazioni", "Uscita dal programma", "Polling", "Output automatico", "AntiPass-Back", "On Line"}},
        Finestra{"FrmProgSetup",
                 conFasceStandAlone,
                 {"Settaggio", "Porta seriale", "Sblocco da tastiera", "Fascia 3", "Ritorna alla pagina principale"}},
        Finestra{"FrmChkPassw", conPassword, {"Inserisci la password", "Ok"}},
        Finestra{"FrmWait", nullptr, {"ATTENDERE", "PREGO"}},
        Finestra{"FrmConfLettori",
                 conLettori,
                 {"Posizione dei dati", "Gestione Database", "Programma", "Utilities",
                  "Ritorna alla pagina principale"}},
        Finestra{"FrmCardsAbil",
                 conCarte,
                 {"Dati", "Configurazione", "Carta abilitata", "Non contr.", "Porta 1", "Bianchi"}},
        Finestra{"FrmPassAbil", conLettori, {"Lettori", "INGRESSO", "Ok"}},
        Finestra{"FrmCardSearch", nullptr, {"Seleziona il campo", "Ok", "Annulla"}},
        Finestra{"FrmDefFasce", nullptr, {"Fascia 1", "Fascia 3", "Da", "Ok"}},
        Finestra{"FrmFasceOnline", conFascia, {"Nome", "Abilita", "Database", "Nuovo", "Esci", "Mattino", "12:30"}},
        Finestra{"FrmUtilTessaro",
                 nullptr,
                 {"Creazione file di archivio carte", "Programmazione carte per Tessaro",
                  "Ritorna alla pagina Gestione Lettori"}},
        Finestra{"FrmFunzAgg",
                 nullptr,
                 {"Stampa archivio utenti", "Scelta utenti per l'imparziale", "Elimina storico da tutti i lettori",
                  "Fasce orarie On Line", "Ritorna alla pagina principale"}},
        Finestra{"FrmDownLoad", conLettori, {"Opzioni", "Singolo lettore", "Tutti i lettori", "Numero lettori : 3"}},
        Finestra{"FrmViewStoria",
                 conTransiti,
                 {"Periodo", "Solo Storia Odierna", "Badge Singolo", "Records trovati", "Cancella storico"}},
        Finestra{"FrmGestPassw",
                 passwordPresente,
                 {"Inserisci la vecchia password", "Inserisci la nuova password", "Cambia password"}}),
    [](const ::testing::TestParamInfo<Finestra>& caso) { return std::string(caso.param.form); });

}  // namespace
}  // namespace vc
