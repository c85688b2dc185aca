/*
 * Turns the model's message-box style codes into Qt message boxes, and prompts into an input box,
 * with Italian captions; each is waited for on the model's loop through waitFor. Beeps are
 * rate-limited and the busy pointer is set at most once.
 */
#include "gui/qt_dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

#include "gui/modal_wait.h"
#include "gui/qt_text.h"

namespace vc::gui {

namespace {

// A Qt button and the model's answer code returned when it is clicked.
struct Choice {
    QMessageBox::StandardButton button;
    int answer;
};

// The first choice becomes the default button and the last the answer for a box closed without a
// button: YesNoCancel defaults to Yes and gives Cancel when closed; unknown button bits give OK
// alone.
std::vector<Choice> choices(int style) {
    using B = QMessageBox;
    switch (mb::buttons(style)) {
        case mb::OKCancel: return {{B::Ok, mb::OK}, {B::Cancel, mb::Cancel}};
        case mb::AbortRetryIgnore: return {{B::Abort, mb::Abort}, {B::Retry, mb::Retry}, {B::Ignore, mb::Ignore}};
        case mb::YesNoCancel: return {{B::Yes, mb::Yes}, {B::No, mb::No}, {B::Cancel, mb::Cancel}};
        case mb::YesNo: return {{B::Yes, mb::Yes}, {B::No, mb::No}};
        case mb::RetryCancel: return {{B::Retry, mb::Retry}, {B::Cancel, mb::Cancel}};
        default: return {{B::Ok, mb::OK}};
    }
}

// Each with its Alt letter, which also answers the box alone (as "n" does "No").
QString caption(QMessageBox::StandardButton b) {
    switch (b) {
        case QMessageBox::Cancel: return "&Annulla";
        case QMessageBox::Abort: return "&Interrompi";
        case QMessageBox::Retry: return "&Riprova";
        case QMessageBox::Ignore: return "&Ignora";
        case QMessageBox::Yes: return "&Sì";
        case QMessageBox::No: return "&No";
        default: return "OK";
    }
}

// Unknown icon bits show no icon.
QMessageBox::Icon iconOf(int style) {
    switch (mb::icon(style)) {
        case mb::Critical: return QMessageBox::Critical;
        case mb::Question: return QMessageBox::Question;
        case mb::Exclamation: return QMessageBox::Warning;
        case mb::Information: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

// The model writes line breaks as CR LF.
QString lines(const std::string& text) { return qs(text).replace("\r\n", "\n"); }

}  // namespace

QtDialogs::QtDialogs(EventLoop& loop, std::function<void()> sound)
    : loop_(loop), sound_(sound ? std::move(sound) : std::function<void()>(QApplication::beep)) {}

QtDialogs::~QtDialogs() { setBusyPointer(false); }

int QtDialogs::msgBox(const std::string& text, int style, const std::string& title) {
    QMessageBox box(iconOf(style), qs(title), lines(text), QMessageBox::NoButton);
    // Plain text, so a message holding '<' is shown as written, not read as markup.
    box.setTextFormat(Qt::PlainText);
    const std::vector<Choice> offered = choices(style);
    // The Italian captions replace Qt's own, whatever translator is installed.
    for (const Choice& c : offered) box.addButton(c.button)->setText(caption(c.button));
    box.setDefaultButton(offered.front().button);
    waitFor(box, loop_);
    // A box closed without clicking matches no button here and falls through to the last choice.
    for (const Choice& c : offered)
        if (box.clickedButton() == box.button(c.button)) return c.answer;
    return offered.back().answer;  // closed without a button: the least committal answer
}

std::string QtDialogs::inputBox(const std::string& prompt, const std::string& title, const std::string& initial) {
    QInputDialog box;
    box.setWindowTitle(qs(title));
    box.setLabelText(lines(prompt));
    box.setTextValue(qs(initial));
    box.setOkButtonText("OK");
    box.setCancelButtonText("Annulla");
    // Cancel and closing both give an empty string, the same as accepting an empty text.
    return waitFor(box, loop_) == QDialog::Accepted ? utf8(box.textValue()) : std::string();
}

void QtDialogs::beep() {
    const std::int64_t now = loop_.clock().monotonicMs();
    // A beep within 100 ms of the last one sounded is dropped, and only a sounded beep moves the
    // mark: sounds at 0 ms, dropped at 60, sounds at 130. The first beep always sounds.
    if (lastBeep_ && now - *lastBeep_ < 100) return;
    lastBeep_ = now;
    sound_();
}

void QtDialogs::setBusyPointer(bool busy) {
    // Qt stacks override cursors, one restore per set; the flag keeps repeated calls from
    // stacking, and the destructor's call restores a pointer left busy.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace vc::gui
