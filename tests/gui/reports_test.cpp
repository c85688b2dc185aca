// Reports laid out on pages: what the PDF holds (read back with pdftotext), where it goes, what a
// failure to write it gives, and the users report from its window to the page.

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "gui/qt_reports.h"
#include "gui/report_pages.h"
#include "gui/report_preview.h"
#include "gui_support.h"
#include "platform/database.h"
#include "readers_admin/frm_funz_agg.h"
#include "support/report_files.h"

namespace vc {
namespace {

// The three surnames repeat every three rows; "Nicolò" checks that a non-ASCII letter survives
// into the PDF text. Row i gets "Nome i+1" and card 1000+i, so with 3 rows the third is Nicolò,
// "Nome 3", "1002", as the destination test looks for. The checks for "Numero carta" show that
// each column's second string is the heading the page prints.
ReportData prova(int righe = 3) {
    ReportData d;
    d.title = "Elenco di prova";
    d.columns = {{"Cognome", "Cognome", 20}, {"Nome", "Nome", 16}, {"Carta", "Numero carta", 12}};
    const char* cognomi[] = {"Rossi", "Bianchi", "Nicolò"};
    for (int i = 0; i < righe; ++i)
        d.rows.push_back({cognomi[i % 3], "Nome " + std::to_string(i + 1), std::to_string(1000 + i)});
    return d;
}

// Page 0 reads the whole document; the checks for "Nome 150" in a many-page report rely on this.
// Other pages count from 1.
QString testo(const std::string& pdf, int pagina = 0) { return test::pdfText(QString::fromStdString(pdf), pagina); }

// Destination codes as the cases name them: 2 a file, 0 the preview, 1 the printer.
// sulFileDiStampa says whether the output must land on printFile rather than on the renderer's own
// file.
struct Uscita {
    const char* nome;
    int destination;
    bool senzaFinestre;  // the renderer writes what would open a window to its own file
    bool sulFileDiStampa;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const Uscita& u, std::ostream* os) { *os << u.nome; }

class Uscite : public ::testing::TestWithParam<Uscita> {};

TEST_P(Uscite, TheReportIsLaidOutWhereItsDestinationSays) {
    const Uscita& u = GetParam();
    test::TempDir dir;
    ReportData d = prova();
    d.destination = u.destination;
    d.printFile = dir.file("stampa.pdf");
    test::QtLoop q;
    gui::QtReports reports(q.loop, u.senzaFinestre ? dir.file("anteprima.pdf") : "");
    reports.render(d);

    const std::string atteso = u.sulFileDiStampa ? d.printFile : dir.file("anteprima.pdf");
    ASSERT_TRUE(std::filesystem::exists(atteso));
    // Exactly one entry may appear in the folder: the expected file and nothing else. A preview or
    // printer run therefore never writes printFile as well.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "one file only";
    // Skipped only after the file checks, so existence is still tested where pdftotext is missing.
    if (!test::canReadPdf()) GTEST_SKIP() << "pdftotext is not installed";
    const QString t = testo(atteso);
    for (const char* parola : {"Elenco di prova", "Numero carta", "Cognome", "Bianchi", "Nicolò", "Nome 3", "1002",
                               "Pagina 1 di 1"})
        EXPECT_TRUE(t.contains(parola)) << parola << " not in:\n" << t.toStdString();
}

// The name generator turns each case's nome into the test's name suffix.
INSTANTIATE_TEST_SUITE_P(
    OgniDestinazione, Uscite,
    ::testing::Values(Uscita{"File", 2, false, true}, Uscita{"FileAncheSenzaFinestre", 2, true, true},
                      Uscita{"AnteprimaSenzaFinestre", 0, true, false},
                      Uscita{"StampanteSenzaFinestre", 1, true, false}),
    [](const ::testing::TestParamInfo<Uscita>& caso) { return std::string(caso.param.nome); });

// 150 rows take more than one page. Page 2 must repeat the title and the column headings and carry
// its own number; its total is left open because it depends on the layout. The whole text must
// still reach the last row.
TEST(QtReports, LongReportsRepeatTheHeadingsAndNumberEveryPage) {
    test::TempDir dir;
    ReportData d = prova(150);
    d.destination = 2;
    d.printFile = dir.file("lungo.pdf");
    test::QtLoop q;
    gui::QtReports(q.loop).render(d);
    if (!test::canReadPdf()) GTEST_SKIP() << "pdftotext is not installed";
    const QString seconda = testo(d.printFile, 2);
    EXPECT_TRUE(seconda.contains("Numero carta")) << seconda.toStdString();
    EXPECT_TRUE(seconda.contains("Pagina 2 di ")) << seconda.toStdString();
    EXPECT_TRUE(seconda.contains("Elenco di prova")) << "the title on every page";
    EXPECT_TRUE(testo(d.printFile).contains("Nome 150"));
}

TEST(QtReports, ThePreviewIsAModalWindowOfTheLaidOutPages) {
    ReportData d = prova(150);
    d.windowTitle = "Storico transiti";
    QString titolo;
    int pagine = 0;
    // Started before render(), it first fires inside the preview's modal loop, because render()
    // does not return while the preview is open.
    QTimer chiusura;  // closes the preview from inside its own loop, once it is up
    QObject::connect(&chiusura, &QTimer::timeout, [&] {
        auto* anteprima = dynamic_cast<gui::ReportPreview*>(QApplication::activeModalWidget());
        if (!anteprima) return;
        chiusura.stop();
        titolo = anteprima->windowTitle();
        pagine = anteprima->pages();
        anteprima->reject();
    });
    chiusura.start(0);
    test::QtLoop q;
    gui::QtReports(q.loop).render(d);
    EXPECT_EQ(titolo, "Storico transiti");
    EXPECT_GT(pagine, 1);
}

// Each case must end in a ReportError of kind OutputFailed with a non-empty message, rather than
// returning as if the report had been written.
TEST(QtReports, AFileThatCannotBeWrittenIsAnOutputFailure) {
    struct Caso {
        const char* nome;
        int destination;
        std::string printFile, senzaFinestre;
    };
    const Caso casi[] = {
        {"print file in a missing folder", 2, "/nessuna/cartella/stampa.pdf", ""},
        {"no print file", 2, "", ""},
        {"preview file in a missing folder", 0, "", "/nessuna/cartella/anteprima.pdf"},
    };
    test::QtLoop q;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ReportData d = prova();
        d.destination = c.destination;
        d.printFile = c.printFile;
        try {
            // A new renderer for each case, with that case's own file for what would open a
            // window.
            gui::QtReports(q.loop, c.senzaFinestre).render(d);
            ADD_FAILURE() << "no ReportError";
        } catch (const ReportError& e) {
            EXPECT_EQ(e.number, ReportError::OutputFailed);
            EXPECT_FALSE(std::string(e.what()).empty());
        }
    }
}

// Pages that only count their painting: the preview and the outputs, on a report of any length.
class PagineContate final : public gui::PageSource {
public:
    // A page source of any length that paints only a page label and reports each page it paints
    // (counting from 0) to onPaint. Tests can then count paints without laying out any rows.
    PagineContate(int n, std::function<void(int)> onPaint) : n_(n), onPaint_(std::move(onPaint)) {}
    int pages() const override { return n_; }
    void paint(QPainter& p, int page) const override {
        p.drawText(QPointF(100, 100), QString("pagina %1").arg(page + 1));
        onPaint_(page);
    }

private:
    int n_;
    std::function<void(int)> onPaint_;
};

// The factory ignores the paint device it gets, so the page count is n on the screen, a printer or
// a PDF alike. The layout is that of prova().
gui::Printable contate(int n, std::function<void(int)> onPaint) {
    return {"Storico del periodo 10/12/2026 - 10/12/2026", gui::reportPageLayout(prova()),
            [n, onPaint](const QPaintDevice&) { return std::make_unique<PagineContate>(n, onPaint); }};
}

QPushButton& pulsante(QWidget& w, const QString& testo) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == testo) return *b;
    // Throws instead of returning, since no reference exists to return; the test fails on the
    // exception.
    throw std::logic_error("no button " + testo.toStdString());
}

TEST(ReportPreview, ShowsAnyPageOfALongReportPaintingOnlyThatPage) {
    constexpr int n = 40000;
    // A multiset, so a page painted twice shows up as two entries.
    std::multiset<int> dipinte;
    test::FakeClock clock;
    EventLoop loop(clock);  // for the buttons' work; the painting is grab()'s alone
    gui::ReportPreview anteprima(contate(n, [&](int page) { dipinte.insert(page); }), "Storico", ".", loop);
    anteprima.show();
    // grab() paints the preview at once; after it, only page 0 may have been painted.
    anteprima.grab();
    auto* numero = anteprima.findChild<QLabel*>("pagina");
    EXPECT_EQ(numero->text(), "Pagina 1 di 40000");
    EXPECT_EQ(dipinte, std::multiset<int>{0}) << "page 1 only";
    EXPECT_FALSE(pulsante(anteprima, "Precedente").isEnabled());

    struct Passo {
        const char* pulsante;
        int pagina;
    };
    // The steps trace 0-based pages: Ultima 39999, Precedente 39998, Successiva 39999, Prima 0,
    // Successiva 1. Each label shows that page plus one, and only that page may be painted.
    for (const Passo& p : {Passo{"Ultima", n - 1}, Passo{"Precedente", n - 2}, Passo{"Successiva", n - 1},
                           Passo{"Prima", 0}, Passo{"Successiva", 1}}) {
        SCOPED_TRACE(p.pulsante);
        dipinte.clear();
        pulsante(anteprima, p.pulsante).click();
        loop.doEvents();  // "Ultima" works from the loop
        anteprima.grab();
        EXPECT_EQ(numero->text(), QString("Pagina %1 di 40000").arg(p.pagina + 1));
        EXPECT_EQ(dipinte, std::multiset<int>{p.pagina});
    }
    EXPECT_TRUE(pulsante(anteprima, "Successiva").isEnabled());
    // On the last page, Successiva and Ultima are disabled, just as Precedente is on the first.
    anteprima.showPage(n - 1);
    EXPECT_FALSE(pulsante(anteprima, "Successiva").isEnabled());
    EXPECT_FALSE(pulsante(anteprima, "Ultima").isEnabled());
}

TEST(ReportPreview, TheReportOnTheScreen) {
    ReportData d = prova(150);
    d.title = "Storico del periodo 10/12/2026 - 10/12/2026";
    test::QtLoop q;
    gui::ReportPreview anteprima(gui::printable(d), "Storico", ".", q.loop);
    anteprima.resize(1200, 900);
    anteprima.show();
    // A window of 1200 by 900 with a 150-row report, saved as an image for people to look at; the
    // only check is that there is more than one page.
    test::screenshot(anteprima, "Anteprima_report");
    EXPECT_GT(anteprima.pages(), 1);
}

// On the smallest screen the program is for, a landscape report's preview is on the screen with
// every one of its controls.
TEST(ReportPreview, FitsTheScreen) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Runs only on a 1024 by 768 screen; elsewhere the check would prove nothing about the
    // smallest screen.
    if (screen->size() != QSize(1024, 768)) GTEST_SKIP() << "not on gui_tests' offscreen screen of 1024 x 768";
    ReportData d = prova(150);
    // Widening the first column makes the layout landscape. The assertion keeps the test about a
    // landscape preview should the widths change.
    d.columns[0].width = 80;
    ASSERT_EQ(gui::reportPageLayout(d).orientation(), QPageLayout::Landscape);
    test::QtLoop q;
    gui::ReportPreview anteprima(gui::printable(d), "Storico", ".", q.loop);
    anteprima.show();
    QApplication::processEvents();
    const QRect schermo = screen->availableGeometry();
    auto testo = [](const QRect& r) {
        return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    // The whole window frame, title bar included, must lie inside the screen's available area.
    EXPECT_TRUE(schermo.contains(anteprima.frameGeometry())) << testo(anteprima.frameGeometry());
    const QList<QWidget*> comandi = anteprima.findChildren<QWidget*>();
    // A floor on the child widgets, so the loop below cannot pass by finding nothing.
    ASSERT_GE(comandi.size(), 9);
    for (QWidget* w : comandi) {
        if (!qobject_cast<QPushButton*>(w) && !qobject_cast<QComboBox*>(w)) continue;
        // Each button and combo box, mapped into the preview's coordinates, must lie wholly inside
        // the preview and not be cut off.
        const QRect dove(w->mapTo(&anteprima, QPoint(0, 0)), w->size());
        EXPECT_TRUE(anteprima.rect().contains(dove)) << w->metaObject()->className() << " " << testo(dove);
    }
}

// Printing and the PDF stop at the progress window's "Annulla", after the page under way.
TEST(ReportOutputs, StopAtAnnulla) {
    test::TempDir dir;
    test::QtLoop q;
    struct Caso {
        const char* nome;
        std::function<bool(const gui::Printable&)> scrivi;
    };
    const std::string pdf = dir.file("stampa.pdf");
    const Caso casi[] = {
        {"PDF", [&](const gui::Printable& r) { return gui::writePdf(r, pdf, q.loop); }},
        {"printer",
         [&](const gui::Printable& r) {
             QPrinter printer(QPrinter::HighResolution);
             printer.setOutputFileName(QString::fromStdString(pdf));
             return gui::print(r, printer, q.loop);
         }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        int dipinte = 0;
        QString etichetta;
        // Painting page index 2 (the third page) clicks Annulla on the open progress window. Three
        // pages are painted, the label then reads "Pagina 3 di 1000", the writer returns false and
        // leaves no file.
        const auto annulla = [&](int page) {
            ++dipinte;
            if (page != 2) return;
            // The progress window is looked for among the top-level windows while a page is
            // painted.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* progresso = qobject_cast<QProgressDialog*>(w)) {
                    etichetta = progresso->labelText();
                    pulsante(*progresso, "Annulla").click();
                }
        };
        EXPECT_FALSE(c.scrivi(contate(1000, annulla)));
        EXPECT_EQ(dipinte, 3);
        EXPECT_EQ(etichetta, "Pagina 3 di 1000");
        EXPECT_FALSE(std::filesystem::exists(pdf)) << "no half-written file";
    }
}

// The pages, copies and order chosen in the print dialog, printed to a file.
TEST(ReportOutputs, PrintThePagesCopiesAndOrderChosen) {
    // from and to count from 1, and 0 and 0 means every page. For example, pages 5 to 6, two
    // copies, collated, last page first paint 6, 5, 6, 5.
    struct Caso {
        const char* nome;
        int from, to, copies;
        bool collate, lastFirst;
        std::vector<int> pagine;  // painted, from 1, in order; none: nothing printed
    };
    const Caso casi[] = {
        {"every page", 0, 0, 1, true, false, {1, 2, 3, 4, 5, 6}},
        {"a range", 2, 4, 1, true, false, {2, 3, 4}},
        {"a range, last page first", 2, 4, 1, true, true, {4, 3, 2}},
        {"copies collated", 1, 2, 2, true, false, {1, 2, 1, 2}},
        {"copies not collated", 1, 2, 2, false, false, {1, 1, 2, 2}},
        {"copies collated, last page first", 5, 6, 2, true, true, {6, 5, 6, 5}},
        {"a range past the last page", 5, 9, 1, true, false, {5, 6}},
        {"a range after the last page", 7, 9, 1, true, false, {}},
    };
    test::TempDir dir;
    test::QtLoop q;
    const std::string pdf = dir.file("stampa.pdf");
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        std::vector<int> dipinte;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setFromTo(c.from, c.to);
        printer.setCopyCount(c.copies);
        printer.setCollateCopies(c.collate);
        printer.setPageOrder(c.lastFirst ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
        EXPECT_EQ(gui::print(contate(6, [&](int page) { dipinte.push_back(page + 1); }), printer, q.loop),
                  !c.pagine.empty());
        EXPECT_EQ(dipinte, c.pagine);
        ASSERT_EQ(std::filesystem::exists(pdf), !c.pagine.empty());
        if (c.pagine.empty() || !test::canReadPdf()) continue;
        // The PDF holds one page for each paint, so copies are written out as pages.
        EXPECT_EQ(test::pdfPages(QString::fromStdString(pdf)), static_cast<int>(c.pagine.size()));
        // Removed so the existence check of the next case sees only its own file.
        std::filesystem::remove(pdf);
    }
}

// "Pagine da 1 a 3" in the print dialog, printing to a file: three pages of the long report, each
// with its title and its place among all the pages.
TEST(ReportOutputs, ThePrintDialogsRangeToAFile) {
    test::TempDir dir;
    const QString pdf = QString::fromStdString(dir.file("stampa.pdf"));
    ReportData d = prova(600);
    // The callback fills the dialog as an operator would: the file name, the page-range option,
    // from 1 to 3, then accept.
    test::allApertura<QPrintDialog>([&](QPrintDialog& dialog) {
        dialog.findChild<QLineEdit*>("filename")->setText(pdf);
        dialog.findChild<QRadioButton*>("printRange")->setChecked(true);
        dialog.findChild<QSpinBox*>("from")->setValue(1);
        dialog.findChild<QSpinBox*>("to")->setValue(3);
        dialog.accept();
    });
    test::QtLoop q;
    ASSERT_TRUE(gui::printWithDialog(gui::printable(d), "Stampa", q.loop));
    if (!test::canReadPdf()) GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_EQ(test::pdfPages(pdf), 3);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(gui::reportPageLayout(d));
    // The total of the whole report, laid out on a printer of the same resolution and layout. Each
    // of the three pages printed must say "di" this total, not "di 3".
    const int tutte = gui::ReportPages(d, printer).pages();
    ASSERT_GT(tutte, 3);
    for (int pagina = 1; pagina <= 3; ++pagina) {
        const QString t = testo(pdf.toStdString(), pagina);
        EXPECT_TRUE(t.contains("Elenco di prova")) << t.toStdString();
        EXPECT_TRUE(t.contains(QString("Pagina %1 di %2").arg(pagina).arg(tutte))) << t.toStdString();
    }
}

TEST(ReportOutputs, APdfIsNamedAfterItsTitleAsAFolderCanHoldIt) {
    const struct {
        std::string titolo, file;
    } casi[] = {
        {"Storico del periodo 10/12/2026 - 10/12/2026", "Storico del periodo 10-12-2026 - 10-12-2026.pdf"},
        {"Storico Tempi presenza   ", "Storico Tempi presenza.pdf"},
        {"Archivio utenti", "Archivio utenti.pdf"},
        {"a\\b:c*d?e\"f<g>h|i\tj", "a-b-c-d-e-f-g-h-i-j.pdf"},
        {"../segreto", "-segreto.pdf"},
        {" . ", "Report.pdf"},
        {"", "Report.pdf"},
        {"Entrate di Nicolò", "Entrate di Nicolò.pdf"},
        {std::string(300, 'x'), std::string(251, 'x') + ".pdf"},
        {std::string(250, 'x') + "òò", std::string(250, 'x') + ".pdf"},  // never half a character
    };
    // Reserved characters and path separators become '-', trailing spaces go, and a title with
    // nothing usable gives "Report.pdf". The name before ".pdf" keeps at most 251 bytes: 300 x's
    // become 251. 250 x's plus two 'ò' (two bytes each in UTF-8, 254 in all) would be cut inside
    // the first 'ò', so both are dropped.
    for (const auto& c : casi) EXPECT_EQ(gui::pdfFileName(c.titolo), c.file) << c.titolo;
}

// "Salva PDF" offers the title as a file name in the folder given, writes there and says where.
TEST(ReportPreview, SavesThePdfWhereItSays) {
    test::TempDir dir;
    ReportData d = prova(40);
    d.title = "Storico del periodo 10/12/2026 - 10/12/2026";
    test::QtLoop q;
    gui::ReportPreview anteprima(gui::printable(d), "Storico", QString::fromStdString(dir.path()), q.loop);
    const std::string atteso = dir.file("Storico del periodo 10-12-2026 - 10-12-2026.pdf");
    // The offered path is the given folder joined with pdfFileName of the report's title.
    EXPECT_EQ(anteprima.offeredPdf().toStdString(), atteso);

    QString offerto, messaggio;
    QTimer risposte;  // answers the file dialog, then the message, from inside their loops
    QObject::connect(&risposte, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* file = qobject_cast<QFileDialog*>(w)) {
            offerto = file->selectedFiles().value(0);
            // Called through QDialog, where accept() is public; the call still reaches the file
            // dialog's own override.
            static_cast<QDialog*>(file)->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
            messaggio = box->text();
            box->accept();
            // Stopping after the message ends runUntil below; any timer stop before it would end
            // the wait early.
            risposte.stop();
        }
    });
    risposte.start(10);
    anteprima.show();
    pulsante(anteprima, "Salva PDF").click();
    q.loop.runUntil([&] { return !risposte.isActive(); });
    EXPECT_EQ(offerto.toStdString(), atteso);
    EXPECT_TRUE(std::filesystem::exists(atteso));
    EXPECT_EQ(messaggio.toStdString(), "Il report è stato salvato nel file\n" + atteso);
    if (!test::canReadPdf()) GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(testo(atteso).contains("Nome 40"));
}

// A file that is there already goes only once the operator says so; "No" brings the file dialog
// back for another name.
TEST(ReportPreview, AsksBeforeReplacingAFile) {
    const struct {
        const char* risposta;
        bool sostituito;
    } casi[] = {{"&Sì", true}, {"&No", false}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.risposta);
        test::TempDir dir;
        ReportData d = prova(3);
        test::QtLoop q;
        gui::ReportPreview anteprima(gui::printable(d), "Storico", QString::fromStdString(dir.path()), q.loop);
        const std::string file = anteprima.offeredPdf().toStdString();
        std::ofstream(file) << "vecchio";
        QString domanda;
        int dialoghi = 0, giri = 0;
        // The loop ran an action posted when the question came: by now, and before it was answered.
        bool girato = false, giratoPrima = false;
        bool accettando = false;  // the file dialog's accept is on its way
        QTimer risposte;
        QObject::connect(&risposte, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* scelta = qobject_cast<QFileDialog*>(w)) {
                // Keeps a second accept from being scheduled while the first is still pending.
                if (std::exchange(accettando, true)) return;
                if (++dialoghi > 1) return scelta->reject();
                // From a timer of its own, as the question may wait in the file dialog's accept.
                QTimer::singleShot(0, scelta, [scelta, &accettando] {
                    accettando = false;
                    static_cast<QDialog*>(scelta)->accept();
                });
            } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
                if (domanda.isEmpty()) {
                    domanda = box->text();
                    // Posted to the station's loop when the question first appears. The question
                    // is answered only once this has run, or after 100 rounds, and giratoPrima
                    // records which of the two happened.
                    q.loop.post([&girato] { girato = true; });
                } else if (domanda == box->text() && (girato || ++giri > 100)) {
                    giratoPrima = girato;
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == c.risposta) return b->click();
                    box->reject();
                } else if (domanda != box->text()) {
                    box->accept();  // where it went
                }
            }
        });
        risposte.start(0);
        anteprima.show();
        pulsante(anteprima, "Salva PDF").click();
        q.loop.doEvents();
        EXPECT_EQ(domanda.toStdString(), "Il file Elenco di prova.pdf esiste già.\nSostituirlo?");
        EXPECT_TRUE(giratoPrima) << "the station runs while the question waits";
        EXPECT_EQ(dialoghi, c.sostituito ? 1 : 2);
        const std::string dentro = test::readFile(file);
        // Only a replaced file starts with "%PDF"; otherwise it still holds "vecchio".
        EXPECT_EQ(dentro.rfind("%PDF", 0) == 0, c.sostituito) << dentro.substr(0, 10);
    }
}

// A report of many pages still in its database, handed to the renderer as the report control
// hands it: the preview opens on page 1 and reads the rest between the operator's clicks.
class ReportDaLeggere : public ::testing::Test {
protected:
    static constexpr int n = 50000;  // more slices than the rows keep read back

    ReportDaLeggere() {
        // Fills the table with n rows: row i holds "Cognome i", "Nome i" and card 1000+i.
        Database::create(dir.file("dati.mdb"))
            ->execute("CREATE TABLE Carte (Cognome TEXT, Nome TEXT, Carta TEXT); WITH RECURSIVE n(i) AS (SELECT 1 "
                      "UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n) + ") INSERT INTO Carte "
                      "SELECT 'Cognome ' || i, 'Nome ' || i, 1000 + i FROM n");
    }

    // The pages of the whole report, laid out as the preview and the PDF lay them out.
    int pagine() {
        ReportData tutto = prova(0);
        // Reads every row at once, the reference the paged preview must end up agreeing with.
        ReportQuery(dir.file("dati.mdb"), sql, tutto.columns).read(tutto.rows);
        // The PDF goes to a buffer that is thrown away; only the page count computed on it is
        // used.
        QBuffer nowhere;
        nowhere.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&nowhere);
        pdf.setPageLayout(gui::reportPageLayout(tutto));
        return gui::ReportPages(tutto, pdf).pages();
    }

    // Renders the report; 'operatore' gets the preview at each turn of its loop until it closes,
    // and any message is answered (from a timer of its own: a timer's slot is never entered again
    // from the loops it runs).
    void anteprima(const std::function<void(gui::ReportPreview&)>& operatore) {
        QTimer turni, risposte;
        // At each turn it hands a visible preview to the operator; the two timers run from inside
        // the loops that renderReading enters.
        QObject::connect(&turni, &QTimer::timeout, [&] {
            auto* preview = dynamic_cast<gui::ReportPreview*>(QApplication::activeModalWidget());
            if (preview && preview->isVisible()) operatore(*preview);
        });
        QObject::connect(&risposte, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
        });
        turni.start(0);
        risposte.start(0);
        // Does not return until the preview closes. A ReportError thrown by it leaves this method
        // as well.
        gui::QtReports(q.loop).renderReading(d, *rest);
    }

    // The report again, none of its rows read, the full slices of them in the temporary file.
    void daCapo() {
        d.rows = ReportRows(0);  // as on a large site: the rows in the file
        // A new query for each case, so reading starts again from the first row.
        rest = std::make_unique<ReportQuery>(dir.file("dati.mdb"), sql, d.columns);
    }

    // A button's work runs from the loop: 'premi' presses it and lets it run.
    void premi(gui::ReportPreview& a, const QString& testo) {
        pulsante(a, testo).click();
        q.loop.doEvents();
    }

    test::TempDir dir;
    test::QtLoop q;
    // Ordering by rowid keeps insertion order, so the last row read is "Nome 50000".
    const std::string sql = "SELECT Cognome, Nome, Carta FROM Carte ORDER BY rowid";
    ReportData d = prova(0);
    std::unique_ptr<ReportQuery> rest;
};

TEST_F(ReportDaLeggere, ThePreviewShowsItsFirstPageThenCountsThePagesAsItReads) {
    const int tutte = pagine();
    ASSERT_GT(tutte, 500);
    daCapo();
    QStringList etichette;
    std::size_t lette = 0;
    anteprima([&](gui::ReportPreview& a) {
        const QString etichetta = a.findChild<QLabel*>("pagina")->text();
        // On the first turn, page 1 is painted and the number of rows read so far is noted; that
        // number must stay below n.
        if (etichette.isEmpty()) {
            a.grab();
            lette = d.rows.size();
        }
        // Only label changes are kept, one entry for each new count.
        if (etichette.isEmpty() || etichetta != etichette.back()) etichette << etichetta;
        // The preview is closed only once reading has finished, so the last label is the final
        // one.
        if (!a.reading()) a.reject();
    });
    EXPECT_LT(lette, std::size_t{n}) << "page 1 was shown once all was read";
    ASSERT_GT(etichette.size(), 2) << etichette.join(" | ").toStdString();
    EXPECT_EQ(etichette.back(), QString("Pagina 1 di %1").arg(tutte));
    int prima = 0;
    for (const QString& e : etichette.mid(0, etichette.size() - 1)) {
        SCOPED_TRACE(e.toStdString());
        ASSERT_TRUE(e.startsWith("Pagina 1 di ") && e.endsWith("..."));
        // "Pagina 1 di " is 12 characters and "..." is 3, so the count is what lies between. For
        // example, "Pagina 1 di 37..." has 17 characters, and mid(12, 2) gives "37".
        const int finora = e.mid(12, e.size() - 15).toInt();
        EXPECT_GT(finora, prima);
        EXPECT_LT(finora, tutte);
        prima = finora;
    }
    EXPECT_EQ(d.rows.size(), std::size_t{n});
}

// What the operator does as soon as page 1 shows, while the rest is still being read.
TEST_F(ReportDaLeggere, WhileTheRestIsRead) {
    const int tutte = pagine();
    const std::string pdf = dir.file("storico.pdf");
    struct Caso {
        const char* nome;
        std::function<void(gui::ReportPreview&)> fa;
        std::function<void()> poi;
    };
    std::string errore;  // what the preview failed with
    const Caso casi[] = {
        {"rows that cannot be read back to paint a page close the preview with the cause",
         [&](gui::ReportPreview& a) {
             // After the jump to the last page, test::EmptyReportFiles must report at least one
             // file. Going back to page 1 then needs rows that cannot be read back, so the preview
             // must close and render throw.
             premi(a, "Ultima");
             EXPECT_GE(test::EmptyReportFiles(), 1);
             a.showPage(0);
             a.grab();
             QApplication::processEvents();
             if (a.isVisible()) {
                 ADD_FAILURE() << "the preview stayed open";
                 a.reject();
             }
         },
         [&] {
             EXPECT_EQ(errore.rfind("Impossibile leggere il file temporaneo del report", 0), 0u) << errore;
         }},
        {"Chiudi stops the reading",
         [](gui::ReportPreview& a) { pulsante(a, "Chiudi").click(); },
         [&] {
             const std::size_t lette = d.rows.size();
             EXPECT_LT(lette, std::size_t{n});
             EXPECT_FALSE(rest->done());
             // Ten more rounds of events must read no further rows once the preview is closed.
             for (int i = 0; i < 10; ++i) QApplication::processEvents();
             EXPECT_EQ(d.rows.size(), lette) << "nothing reads after closing";
         }},
        {"Ultima reads the rest and shows the last page",
         [&](gui::ReportPreview& a) {
             premi(a, "Ultima");
             EXPECT_EQ(a.findChild<QLabel*>("pagina")->text(), QString("Pagina %1 di %1").arg(tutte));
             EXPECT_FALSE(a.reading());
             EXPECT_FALSE(pulsante(a, "Ultima").isEnabled());
             a.reject();
         },
         [&] { EXPECT_EQ(d.rows.size(), std::size_t{n}); }},
        {"Salva PDF writes every page",
         [&](gui::ReportPreview& a) {
             EXPECT_TRUE(a.reading());
             // Saved while reading is still under way, yet the PDF must hold every page, from
             // "Pagina 1" to the last, and nothing after it.
             EXPECT_TRUE(a.savePdfTo(QString::fromStdString(pdf)));
             a.reject();
         },
         [&] {
             if (!test::canReadPdf()) GTEST_SKIP() << "pdftotext is not installed";
             const QString ultima = testo(pdf, tutte);
             EXPECT_TRUE(ultima.contains(QString("Pagina %1 di %1").arg(tutte))) << ultima.toStdString();
             EXPECT_TRUE(ultima.contains("Nome 50000")) << ultima.toStdString();
             EXPECT_TRUE(testo(pdf, 1).contains(QString("Pagina 1 di %1").arg(tutte)));
             EXPECT_EQ(testo(pdf, tutte + 1).trimmed(), "") << "no page after the last";
         }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        daCapo();
        bool fatto = false;
        errore.clear();
        try {
            anteprima([&](gui::ReportPreview& a) {
                // Each case acts once, on the first turn the preview is up; later turns do
                // nothing.
                if (!std::exchange(fatto, true)) c.fa(a);
            });
        } catch (const ReportError& e) {
            // Kept for the case's check; a case that expects no error then sees an empty string.
            errore = e.what();
        }
        c.poi();
    }
}

// The other-options window runs the users report on the site's own template and database.
class ReportUtenti : public ::testing::Test {
protected:
    void stampa(const std::string& pdf) {
        // The renderer writes what would open a window to the given PDF.
        gui::QtReports reports(s.loop, pdf);
        s.app().sys.reports = &reports;
        s.sql("INSERT INTO Carte (Cognome, Nome, NumeroCarta, AbilitaCarta, Flag_online) VALUES "
              "('Verdi', 'Anna', '0002', 0, 1), ('Bianchi', 'Luca', '0001', 1, 0)");
        s.start();
        auto& opzioni = s.app().form<FrmFunzAgg>();
        opzioni.Show();
        opzioni.Command1.click();
        // Detached because the renderer is local to this method and would otherwise be left
        // pointing at a destroyed object.
        s.app().sys.reports = nullptr;
    }
    test::Station s;
};

TEST_F(ReportUtenti, FromTheWindowToThePage) {
    std::filesystem::create_directories(VARCANTO_SCREENSHOTS);
    const std::string pdf = std::string(VARCANTO_SCREENSHOTS) + "/Report_Utenti.pdf";
    // Removed first, so the existence check below is about this run's file.
    std::filesystem::remove(pdf);
    stampa(pdf);
    // No dialog may be shown on the way from the window to the PDF.
    EXPECT_TRUE(s.dialogs.shown.empty());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    if (!test::canReadPdf()) GTEST_SKIP() << "pdftotext is not installed";
    const QString t = testo(pdf);
    for (const char* parola : {"Archivio utenti", "Fascia oraria", "Bianchi", "Verdi", "Luca", "0002"})
        EXPECT_TRUE(t.contains(parola)) << parola << " not in:\n" << t.toStdString();
    EXPECT_LT(t.indexOf("Bianchi"), t.indexOf("Verdi")) << "ordered by surname";
    // Two "Sì": Luca's card is enabled and Anna's is on line, as the insert sets them; the other
    // two flags are 0.
    EXPECT_EQ(t.count("Sì"), 2) << "Luca's card enabled, Anna's on line:\n" << t.toStdString();
    EXPECT_FALSE(t.contains(QRegularExpression("\\bSi\\b"))) << t.toStdString();
}

TEST_F(ReportUtenti, APageThatCannotBeWrittenIsThePrinterMessage) {
    // A folder that does not exist makes the page unwritable; the operator must get this one
    // critical message and nothing else.
    s.dialogs.expectMsg("Problemi con la stampante.", mb::Critical, "Errore");
    stampa("/nessuna/cartella/Utenti.pdf");
    EXPECT_TRUE(s.dialogs.allAnswered());
}

}  // namespace
}  // namespace vc
