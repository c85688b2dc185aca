#pragma once
// The Qt front end of an App: a window for every form the App loads, and Qt's own event
// processing run by the model's event loop at the start of every doEvents(). The model's loop is
// the program's only loop; Qt runs inside it, and the model's handlers, posted there by the
// windows, never run inside Qt's event dispatch. The front end's dialogs wait in it too
// (gui/modal_wait.h), never in a loop of Qt's.

#include <QPointer>

#include <string>
#include <vector>

class QApplication;

namespace vc {
class App;
}

namespace vc::gui {

class FormWindow;

class FrontEnd {
public:
    explicit FrontEnd(App& app);
    // Lets go of the App's forms: destroy the front end before the App.
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // The window of a loaded form, or nullptr.
    FormWindow* window(const std::string& formName) const;
    // Shows and hides the windows as their forms now are, then lets Qt process its events.
    void pump();

private:
    App& app_;
    std::vector<QPointer<FormWindow>> windows_;
    bool qtBusy_ = false;  // Qt found work at the last pump
};

// Before the QApplication is made: the system's locale, which Qt reads from the environment once
// and formats the file dialog's dates and sizes with, becomes Italian for those, whatever the
// desktop's language.
void prepareLocale();

// The look shared by the program and its tests: one style, one font, whatever the desktop, and
// Qt's own dialogs in Italian.
void prepareApplication(QApplication& app);

}  // namespace vc::gui
