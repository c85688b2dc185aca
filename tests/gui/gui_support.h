#pragma once
// The station fixture on screen (QT_QPA_PLATFORM=offscreen): the front end renders its windows,
// and the operator's mouse and keys are sent to them through Qt as the window system would.

#include <QApplication>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

#include "gui/form_window.h"
#include "gui/front_end.h"
#include "support/fakes.h"

namespace vc::test {

// The real front end's message boxes, input boxes and reports, for a station on the screen.
Station::Screen realScreen(EventLoop& loop);

class OnScreen {
public:
    // The station's boxes and reports are the scripted ones unless 'boxes' makes others
    // (realScreen).
    explicit OnScreen(const std::function<Station::Screen(EventLoop&)>& boxes = nullptr) : station(boxes) {}
    Station station;
    gui::FrontEnd screen{station.app()};

    App& app() { return station.app(); }
    // A few rounds of the model's loop, with Qt's events in each.
    void settle(int rounds = 5);
    // Starts the program and brings up its main window.
    void start();
    // Loads and shows a window (modeless), then lets it come up.
    gui::FormWindow& show(const std::string& form);
    gui::FormWindow& window(const std::string& form);
    // A control's widget, found as a test would find it: by its object name in the window.
    template <class W>
    W& widget(const std::string& form, const std::string& name) {
        W* w = window(form).findChild<W*>(QString::fromStdString(name));
        if (!w) throw std::logic_error("no widget " + name + " on " + form);
        return *w;
    }
    // Keys on a window, as typed ("\b" is Backspace and "\r" Enter), then a settle.
    void type(const std::string& form, const QString& keys);
    // The same keys without the settle, for a window whose own modal loop runs the model.
    void keys(const std::string& form, const QString& keys);
    // Runs 'f' from Qt's event processing once the form's window is on the screen: the way to act
    // on a modal window, from inside the loop that waits for it.
    void whenShown(const std::string& form, std::function<void()> f);
    void press(const std::string& form, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);
};

// Runs 'f' on the modal dialog of type Box as soon as it is up, from inside the loop
// that waits for it.
template <class Box>
void allApertura(std::function<void(Box&)> f) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, f = std::move(f)] {
        auto* box = qobject_cast<Box*>(QApplication::activeModalWidget());
        if (!box) return;
        poll->stop();
        poll->deleteLater();
        f(*box);
    });
    poll->start(0);
}

// The station's loop for the dialogs and reports tested without a station: on the real clock,
// each round running Qt's events as the front end's rounds do. A wait that nothing ends fails
// after some seconds.
class QtLoop {
public:
    QtLoop();
    SystemClock clock;
    EventLoop loop{clock};
};

// Writes a picture of the widget under the build's screenshot folder; returns its path.
std::string screenshot(QWidget& w, const std::string& name);

// Whether pdftotext is installed: tests that read a PDF back skip without it.
bool canReadPdf();
// The text of a PDF as pdftotext reads it: every page, or only page 'page' (from 1).
QString pdfText(const QString& pdf, int page = 0);
// The number of pages of a PDF as pdfinfo reads it (installed with pdftotext); 0 when unreadable.
int pdfPages(const QString& pdf);

}  // namespace vc::test
