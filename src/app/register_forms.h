#pragma once

namespace vc {
class App;
// Tells the registry how to make every window of the program, and wires the station to the
// windows that show its status and hold the settings it reads live.
void registerForms(App& app);
}  // namespace vc
