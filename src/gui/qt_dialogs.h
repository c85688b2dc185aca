#pragma once
// The message box, input box, beep and busy pointer on the screen, with Italian buttons.
// A box is modal and runs the station's loop until answered (gui/modal_wait.h): the station goes
// on meanwhile, while the handler that asked waits for its answer.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/dialogs.h"
#include "platform/events.h"

namespace vc::gui {

class QtDialogs final : public Dialogs {
public:
    // 'loop' runs while a box waits, and its clock paces the beeps; 'sound' makes one
    // (QApplication::beep unless a test counts them).
    explicit QtDialogs(EventLoop& loop, std::function<void()> sound = nullptr);
    ~QtDialogs() override;

    int msgBox(const std::string& text, int style, const std::string& title) override;
    std::string inputBox(const std::string& prompt, const std::string& title, const std::string& initial) override;
    // At most one sound every 100 ms: the windows may beep in a tight loop.
    void beep() override;
    void setBusyPointer(bool busy) override;

private:
    EventLoop& loop_;
    std::function<void()> sound_;
    std::optional<std::int64_t> lastBeep_;
    bool busy_ = false;
};

}  // namespace vc::gui
