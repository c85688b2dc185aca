/*
 * Shows a dialog application-modal over the window in use and runs the model's loop until the
 * dialog hides, so waits nest and timers keep running.
 */
#include "gui/modal_wait.h"

#include <QApplication>
#include <QDialog>
#include <QWindow>

#include "platform/events.h"

namespace vc::gui {

void overActiveWindow(QWidget& dialog) {
    QWidget* over = QApplication::activeModalWidget();
    if (!over) over = QApplication::activeWindow();
    if (!over || over == &dialog || !over->windowHandle()) return;
    dialog.winId();  // the dialog's own window, to hang it on the other
    dialog.windowHandle()->setTransientParent(over->windowHandle());
}

int waitFor(QDialog& dialog, EventLoop& loop) {
    if (!dialog.parentWidget()) overActiveWindow(dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // Any way the dialog hides ends the wait.
    loop.runUntil([&dialog] { return !dialog.isVisible(); });
    return dialog.result();
}

}  // namespace vc::gui
