#pragma once
// The station's start-up steps on its site database that need no window, run by the main window's
// start-up and again by its retry once the database opens.

#include <exception>
#include <optional>
#include <string>

namespace vc {

class App;

// A step of start-up that fails is skipped.
template <class F>
void passo(F&& f) {
    try {
        f();
    } catch (const std::exception&) {
    }
}

// What the last run decided and could not write goes first, and counts among those inside; then
// the reader table. A failing step of the first two is skipped. Returns why the reader table could
// not be read, if it could not.
std::optional<std::string> AvviaSulDatabase(App& app);

}  // namespace vc
