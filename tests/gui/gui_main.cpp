// The front-end tests need one QApplication; without a screen they run offscreen, on a screen of
// 1024 x 768.
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "gui/front_end.h"
#include "gui/qt_dialogs.h"
#include "gui/qt_reports.h"
#include "gui_support.h"

namespace vc::test {

// Each station built with this gets the Qt message boxes and report windows, both bound to the
// given loop, in place of the scripted ones OnScreen uses when no maker is passed.
Station::Screen realScreen(EventLoop& loop) {
    return {std::make_unique<gui::QtDialogs>(loop), std::make_unique<gui::QtReports>(loop)};
}

QtLoop::QtLoop() {
    // The pump runs Qt's pending events in every round of the model's loop, so a Qt window the
    // model opens gets painted and receives input while the model waits on it.
    loop.setExternalPump([] { QCoreApplication::processEvents(); });
    // This bounds a wait that nothing ends, so a test whose dialog never closes fails instead of
    // hanging.
    loop.setIdleLimit(10000);
}

void OnScreen::settle(int rounds) {
    // Each round is one pass of the station's loop; five rounds by default give a change time to
    // travel from Qt to the model and back to the widgets.
    for (int i = 0; i < rounds; ++i) station.loop.doEvents();
}

void OnScreen::start() {
    // start() returns the main form, which is shown; the settle lets its window be built before a
    // test looks for it.
    station.start().Show();
    settle();
}

gui::FormWindow& OnScreen::show(const std::string& form) {
    app().form(form).Show();
    settle();
    // The window is looked up only after the settle, because the front end creates it once the
    // model's Show has been processed.
    return window(form);
}

gui::FormWindow& OnScreen::window(const std::string& form) {
    gui::FormWindow* w = screen.window(form);
    // Throwing here makes a test fail with the form's name rather than dereference a null window.
    if (!w) throw std::logic_error("no window for " + form);
    return *w;
}

void OnScreen::type(const std::string& form, const QString& typed) {
    keys(form, typed);
    settle();
}

void OnScreen::keys(const std::string& form, const QString& typed) {
    for (QChar ch : typed) {
        // Each character becomes one key click: Backspace, Return, ASCII as its own key, and
        // anything else as text alone with Key_unknown.
        if (ch == '\b')
            QTest::keyClick(window(form).windowHandle(), Qt::Key_Backspace);
        else if (ch == '\r')
            QTest::keyClick(window(form).windowHandle(), Qt::Key_Return);
        else if (ch.unicode() < 0x80)
            QTest::keyClick(window(form).windowHandle(), static_cast<char>(ch.unicode()));
        else  // no key of its own: the text alone, as a composed character comes
            QTest::sendKeyEvent(QTest::Click, window(form).windowHandle(), Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
    }
}

void OnScreen::whenShown(const std::string& form, std::function<void()> f) {
    auto* poll = new QTimer;
    // The lambda captures the timer so it can stop and free itself once the form is up.
    QObject::connect(poll, &QTimer::timeout, [this, form, f = std::move(f), poll] {
        gui::FormWindow* w = screen.window(form);
        // An interval of 0 means the check runs on every pass of Qt's event processing, including
        // a modal window's own loop, until the window exists and is visible.
        if (!w || !w->isVisible()) return;
        // Stopping before f runs matters: if f opens a loop of its own, the timer would otherwise
        // fire again inside it and call f twice.
        poll->stop();
        poll->deleteLater();
        f();
    });
    poll->start(0);
}

void OnScreen::press(const std::string& form, Qt::Key key, Qt::KeyboardModifiers mods) {
    QTest::keyClick(window(form).windowHandle(), key, mods);
    settle();
}

std::string screenshot(QWidget& w, const std::string& name) {
    // The folder is made first so the save does not fail on a fresh build tree.
    std::filesystem::create_directories(VARCANTO_SCREENSHOTS);
    const std::string path = std::string(VARCANTO_SCREENSHOTS) + "/" + name + ".png";
    // grab() renders the widget even offscreen; a failed save throws rather than return a path to
    // nothing.
    if (!w.grab().save(QString::fromStdString(path))) throw std::runtime_error("cannot write " + path);
    return path;
}

bool canReadPdf() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }

QString pdfText(const QString& pdf, int page) {
    QStringList args;
    // "-f" and "-l" with the same number limit the output to that one page; 0 or less leaves them
    // out and gives every page.
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    QProcess pdftotext;
    // The final "-" makes pdftotext write to standard output, which is read below.
    pdftotext.start("pdftotext", args << pdf << "-");
    // Waits up to 20 seconds, then reads whatever output is there.
    pdftotext.waitForFinished(20000);
    // Ligatures ("ﬁ") back to their letters.
    return QString::fromUtf8(pdftotext.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

int pdfPages(const QString& pdf) {
    QProcess pdfinfo;
    pdfinfo.start("pdfinfo", {pdf});
    pdfinfo.waitForFinished(20000);
    // pdfinfo prints a line such as "Pages:          3"; mid(6) drops "Pages:", and
    // trimmed().toInt() gives 3.
    for (const QString& line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return 0;
}

}  // namespace vc::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Offscreen, the screen is the smallest the program is for.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Only an unset or plain "offscreen" platform is replaced; another platform the caller chose
    // is kept. This must happen before QApplication is built, since Qt picks its platform then.
    if (!platform || std::string(platform) == "offscreen")
        setenv("QT_QPA_PLATFORM", "offscreen:configfile=" VARCANTO_TEST_SCREEN, 1);
    vc::gui::prepareLocale();
    QApplication qt(argc, argv);
    vc::gui::prepareApplication(qt);
    return RUN_ALL_TESTS();
}
