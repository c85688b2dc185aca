// The dialogs on the screen: the box the operator sees and the answer the model gets back.

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "gui/italian_words.h"
#include "gui/qt_dialogs.h"
#include "gui_support.h"
#include "support/fakes.h"

namespace vc {
namespace {

// Sorted so that the comparison with Scatola::pulsanti ignores the order in which the box lays out
// its buttons. Each text keeps its '&' mnemonic marker.
QStringList pulsanti(QMessageBox& box) {
    QStringList out;
    for (QAbstractButton* b : box.buttons()) out << b->text();
    out.sort();
    return out;
}

// Clicks the first push button whose text matches exactly, '&' included. If none matches, it
// records a non-fatal failure and clicks nothing.
void premi(QWidget& box, const QString& testo) {
    for (auto* b : box.findChildren<QPushButton*>())
        if (b->text() == testo) return b->click();
    ADD_FAILURE() << "no button " << testo.toStdString();
}

// One message box case: the style flags given to msgBox, the icon and sorted button texts the box
// must show, the button the operator presses, and the answer code msgBox must return.
struct Scatola {
    int stile;
    QMessageBox::Icon icona;
    QStringList pulsanti;  // sorted
    const char* premuto;
    int risposta;
};

TEST(QtDialogs, MessageBoxShowsTextIconTitleAndItalianButtons) {
    const Scatola casi[] = {
        {mb::OKOnly | mb::Critical, QMessageBox::Critical, {"OK"}, "OK", mb::OK},
        {mb::YesNo | mb::Question, QMessageBox::Question, {"&No", "&Sì"}, "&No", mb::No},
        {mb::OKCancel | mb::Exclamation, QMessageBox::Warning, {"&Annulla", "OK"}, "&Annulla", mb::Cancel},
        {mb::AbortRetryIgnore | mb::Information,
         QMessageBox::Information,
         {"&Ignora", "&Interrompi", "&Riprova"},
         "&Riprova",
         mb::Retry},
        {mb::YesNoCancel, QMessageBox::NoIcon, {"&Annulla", "&No", "&Sì"}, "&Sì", mb::Yes},
        {mb::RetryCancel, QMessageBox::NoIcon, {"&Annulla", "&Riprova"}, "&Annulla", mb::Cancel},
    };
    // The dialogs object is built once on this loop and shared by every case below.
    test::QtLoop q;
    gui::QtDialogs dialogs(q.loop);
    for (const auto& c : casi) {
        SCOPED_TRACE(c.premuto);
        QString testo, titolo;
        QMessageBox::Icon icona{};
        QStringList visti;
        // The callback reads what the open box shows before pressing the button, because the press
        // closes the box and lets msgBox return.
        test::allApertura<QMessageBox>([&](QMessageBox& box) {
            testo = box.text();
            titolo = box.windowTitle();
            icona = box.icon();
            visti = pulsanti(box);
            premi(box, c.premuto);
        });
        // The text goes in with "\r\n" and must come out on the box with "\n" alone, so msgBox
        // turns each CRLF into a plain line break.
        EXPECT_EQ(dialogs.msgBox("Prima riga\r\nseconda riga", c.stile, "Attenzione"), c.risposta);
        EXPECT_EQ(testo, "Prima riga\nseconda riga");
        EXPECT_EQ(titolo, "Attenzione");
        EXPECT_EQ(icona, c.icona);
        EXPECT_EQ(visti, c.pulsanti);
    }
}

// A button's letter answers the box, typed alone or with Alt, as on the old platform's boxes.
TEST(QtDialogs, MessageBoxesAreAnsweredByTheirButtonsLetters) {
    // Each case pairs a box style with a key and its modifiers. The table shows the letters: 'S'
    // answers Sì (Yes), 'N' No, 'A' Annulla (Cancel) and 'R' Riprova (Retry).
    const struct {
        int stile;
        Qt::Key tasto;
        Qt::KeyboardModifiers con;
        int risposta;
    } casi[] = {
        {mb::YesNo, Qt::Key_N, Qt::NoModifier, mb::No},
        {mb::YesNo, Qt::Key_S, Qt::NoModifier, mb::Yes},
        {mb::YesNo, Qt::Key_N, Qt::AltModifier, mb::No},
        {mb::YesNoCancel, Qt::Key_A, Qt::AltModifier, mb::Cancel},
        {mb::AbortRetryIgnore, Qt::Key_R, Qt::AltModifier, mb::Retry},
        {mb::OKCancel, Qt::Key_A, Qt::NoModifier, mb::Cancel},
        {mb::RetryCancel, Qt::Key_R, Qt::NoModifier, mb::Retry},
    };
    test::QtLoop q;
    gui::QtDialogs dialogs(q.loop);
    for (const auto& c : casi) {
        // The trace names the combination, for example "Alt+N", so a failing case can be told
        // apart.
        SCOPED_TRACE(QKeySequence(c.con | c.tasto).toString().toStdString());
        test::allApertura<QMessageBox>([&](QMessageBox& box) {
            QTest::keyClick(box.windowHandle(), c.tasto, c.con);
            // A watchdog tied to the box. If the key did not answer within 2 s, it fails the case
            // and closes the box so that msgBox returns instead of hanging. Because the box is the
            // context object, the watchdog is dropped once the box is destroyed.
            QTimer::singleShot(2000, &box, [&box] {
                ADD_FAILURE() << "the key left the box open";
                box.close();
            });
        });
        EXPECT_EQ(dialogs.msgBox("Vuoi resettare il lettore ?", c.stile | mb::Question, "Domanda"), c.risposta);
    }
}

// OK returns the text in the box, which the callback sets to "3". Annulla returns an empty string
// even though the same text was typed.
TEST(QtDialogs, InputBoxGivesTheTextOrNothingOnCancel) {
    const std::pair<const char*, std::string> casi[] = {{"OK", "3"}, {"Annulla", ""}};
    test::QtLoop q;
    gui::QtDialogs dialogs(q.loop);
    for (const auto& [premuto, risposta] : casi) {
        QString domanda, titolo, iniziale;
        // The structured binding is captured through its own init-capture.
        test::allApertura<QInputDialog>([&, premuto = premuto](QInputDialog& box) {
            domanda = box.labelText();
            titolo = box.windowTitle();
            iniziale = box.textValue();
            box.setTextValue("3");
            premi(box, premuto);
        });
        // The third argument is the value the box opens with, which is why the callback reads "1"
        // before replacing it.
        EXPECT_EQ(dialogs.inputBox("Inserire il numero del lettore da sbloccare", "Varcanto", "1"), risposta);
        EXPECT_EQ(domanda, "Inserire il numero del lettore da sbloccare");
        EXPECT_EQ(titolo, "Varcanto");
        EXPECT_EQ(iniziale, "1");
    }
}

// The buttons and dialogs Qt draws itself (the print dialog, the preview) are in Italian, as the
// program's own, once Qt's translations are installed.
TEST(QtDialogs, QtsOwnDialogsSpeakItalian) {
    // Skipped rather than failed when Qt's Italian catalogue file is absent, since every check
    // below depends on it.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_it.qm"))
        GTEST_SKIP() << "Qt's Italian translations are not installed (qt6-translations-l10n)";
    // The default locale must already be Italian when the test starts; this test does not set it.
    EXPECT_EQ(QLocale().language(), QLocale::Italian);
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "Annulla");
    EXPECT_EQ(buttons.button(QDialogButtonBox::Close)->text(), "Chiudi");
    QPrinter printer;
    QPrintDialog dialog(&printer);
    QStringList choices;
    // "Tutte le pagine" is an item of one of the print dialog's combo boxes, so every item of
    // every combo box is gathered. The English text must be absent as well as the Italian one
    // present.
    for (const QComboBox* c : dialog.findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i) choices << c->itemText(i);
    EXPECT_TRUE(choices.contains("Tutte le pagine")) << choices.join(", ").toStdString();
    EXPECT_FALSE(choices.contains("All Pages"));
}

// Asked before the program's translators, it notes each text that neither Qt's Italian catalogue
// nor the program's own words translate, and leaves the answer to them.
class ParoleMancanti final : public QTranslator {
public:
    // Loads qtbase for the default locale from Qt's translations folder. Installing itself last
    // makes Qt ask it before the translators installed earlier, because Qt queries the most
    // recently installed one first.
    ParoleMancanti() {
        if (!qt_.load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            ADD_FAILURE() << "Qt's Italian catalogue did not load";
        QCoreApplication::installTranslator(this);
    }
    // Removed on destruction, so the application keeps no pointer to a destroyed translator.
    ~ParoleMancanti() override { QCoreApplication::removeTranslator(this); }
    // Records "context: text" only when neither Qt's catalogue nor the program's words have a
    // translation. It ignores null and empty texts, and always returns a null string so that Qt
    // goes on to the translators that really answer.
    QString translate(const char* context, const char* text, const char* disambiguation, int n) const override {
        if (text && *text && qt_.translate(context, text, disambiguation, n).isNull() &&
            nostre_.translate(context, text, disambiguation, n).isNull())
            parole_ << QString("%1: %2").arg(context, text);
        return {};
    }
    // Answers false even though it holds no catalogue of its own, so it is not treated as an empty
    // translator.
    bool isEmpty() const override { return false; }
    // One a line, each once.
    std::string parole() const {
        // Works on a copy so the recorded list keeps every entry while the text returned lists
        // each one once.
        QStringList una = parole_;
        una.removeDuplicates();
        return una.join('\n').toStdString();
    }

private:
    QTranslator qt_;
    gui::ItalianWords nostre_;
    // Mutable because the const translate() override must still record what it meets.
    mutable QStringList parole_;
};

// Every word of the print dialog, its options and properties, and of the file dialog, in Italian.
TEST(QtDialogs, QtsOwnDialogsLackNoItalianWord) {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_it.qm"))
        GTEST_SKIP() << "Qt's Italian translations are not installed (qt6-translations-l10n)";
    // A folder and a PDF in the temporary folder give the file dialog both a folder and a file to
    // describe.
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("cartella"));
    std::ofstream(dir.file("storico.pdf")) << "%PDF";
    // Installed for the whole test, so every text the print, options, properties and file dialogs
    // ask Qt to translate passes through it.
    const ParoleMancanti mancanti;
    {
        QPrinter printer;
        QPrintDialog stampa(&printer);
        // Runs inside exec() below. It checks the "Pagine" option, opens the extra options, opens
        // the properties dialog and closes it, then rejects the print dialog.
        test::allApertura<QPrintDialog>([](QPrintDialog& d) {
            EXPECT_EQ(d.findChild<QRadioButton*>("pagesRadioButton")->text().toStdString(), "Pagine");
            premi(d, "&Opzioni >>");
            // Registered before the click because the click opens the properties dialog modally
            // and does not return until that dialog closes.
            test::allApertura<QDialog>([](QDialog& proprieta) { proprieta.reject(); });
            d.findChild<QPushButton*>("properties")->click();
            d.reject();
        });
        stampa.exec();
    }
    QFileDialog file(nullptr, "Salva PDF", QString::fromStdString(dir.path()));
    // Qt's own widgets are used instead of the platform's, so their texts go through the installed
    // translators.
    file.setOption(QFileDialog::DontUseNativeDialog);
    // The detail view adds the size, type and date columns, whose headings and contents also ask
    // for translations.
    file.setViewMode(QFileDialog::Detail);
    auto* modello = file.findChild<QFileSystemModel*>();
    ASSERT_NE(modello, nullptr);
    const QModelIndex cartella = modello->index(QString::fromStdString(dir.file("cartella")));
    // The model fills in the background, so the test waits up to 5 s for the folder's type to read
    // "Cartella". A timeout fails the check and prints what the model shows instead.
    EXPECT_TRUE(QTest::qWaitFor([&] { return modello->type(cartella) == "Cartella"; }, 5000))
        << modello->type(cartella).toStdString();
    // An empty string means no text of these dialogs went untranslated.
    EXPECT_EQ(mancanti.parole(), "");
}

// The file dialog's dates and sizes, which Qt writes in the system's language, in Italian.
TEST(QtDialogs, TheFileDialogsDatesAndSizesAreItalian) {
    test::TempDir dir;
    const std::string file = dir.file("storico.pdf");
    std::ofstream(file) << "%PDF";
    const QDateTime modificato(QDate(2026, 12, 10), QTime(17, 5));
    QFile f(QString::fromStdString(file));
    // Sets a known modification time so the date column has a fixed value to compare against.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(modificato, QFileDevice::FileModificationTime));
    f.close();
    QFileSystemModel modello;  // what the file dialog shows
    // Setting the root path starts reading the folder in the background. The index exists at once,
    // but its columns fill in later, hence the wait below.
    modello.setRootPath(QString::fromStdString(dir.path()));
    const QModelIndex i = modello.index(QString::fromStdString(file));
    auto colonna = [&](int c) { return modello.index(i.row(), c, i.parent()).data().toString(); };
    // Column 3 of the file system model is the modification date. It must reach the Italian
    // day/month/year form within 5 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return colonna(3) == "10/12/26 17:05"; }, 5000)) << colonna(3).toStdString();
    // Column 1 is the size. The file holds the four bytes "%PDF", shown as "4 byte".
    EXPECT_EQ(colonna(1).toStdString(), "4 byte");
}

TEST(QtDialogs, BeepsAreAtLeastATenthOfASecondApart) {
    // The fake clock moves only when advanced, so every beep in the loop happens at the same
    // instant.
    test::FakeClock clock;
    EventLoop loop(clock);
    int suoni = 0;
    gui::QtDialogs dialogs(loop, [&] { ++suoni; });
    // Five beeps at the same instant play one sound. Then 99 ms later there is still one, and at
    // 100 ms there are two. The gap is therefore measured from the last sound played: had it been
    // measured from the last call, the beep at 100 ms would be only 1 ms after the one at 99 ms
    // and stay silent.
    for (int i = 0; i < 5; ++i) dialogs.beep();
    EXPECT_EQ(suoni, 1);
    clock.advance(99);
    dialogs.beep();
    EXPECT_EQ(suoni, 1);
    clock.advance(1);
    dialogs.beep();
    EXPECT_EQ(suoni, 2);
}

TEST(QtDialogs, BusyPointerIsOneHourglassHoweverOftenItIsAskedFor) {
    test::FakeClock clock;
    EventLoop loop(clock);
    {
        gui::QtDialogs dialogs(loop);
        dialogs.setBusyPointer(true);
        // Asked for twice, yet one false below clears it. QApplication's override cursors stack,
        // so the pointer is set once however often it is asked for.
        dialogs.setBusyPointer(true);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        dialogs.setBusyPointer(false);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Left busy on purpose: destroying the dialogs object must restore the cursor.
        dialogs.setBusyPointer(true);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // not left behind
}

}  // namespace
}  // namespace vc
