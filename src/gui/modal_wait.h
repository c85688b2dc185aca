#pragma once
// Every modal wait of the front end: a dialog shown application-modal while the station's event
// loop runs, until the dialog closes. Polling, timed outputs and the other timers go on
// underneath, as they do under the model's own modal windows, and a box asked for meanwhile
// stacks on top of the one waiting (a nested wait).
//
// Any handler may run during the wait, the unloading of the window the dialog came from
// included, so a dialog is never owned by a window of a form: it goes over the window the operator
// is in (overActiveWindow) without becoming its child.

class QDialog;
class QWidget;

namespace vc {
class EventLoop;
}

namespace vc::gui {

// Puts 'dialog' (a window with no parent) in front of the window the operator is working in.
void overActiveWindow(QWidget& dialog);

// Shows 'dialog' application-modal and runs 'loop' until it is closed; returns its result. A
// dialog with no parent goes over the active window. What a handler run meanwhile throws passes
// through, the dialog's owner unwinding it.
int waitFor(QDialog& dialog, EventLoop& loop);

}  // namespace vc::gui
