#pragma once
// A whole run of the random check (core/schedule/imparziale.h) behind the wait window: at
// start-up, daily from the main window's minute timer, and on demand from the other-options
// window.

namespace vc {

class App;

// Seed, clear, count, draw (or the message when there is nothing to draw from); true when the
// cards were drawn. With 'etichetta' the wait window says "IMPARZIALE IN AZIONE" meanwhile. The
// wait window is gone when it returns or throws. While a run is drawing, another does nothing and
// returns false: the one under way draws afresh. The draws yield (platform/events.h).
bool EseguiImparziale(App& app, bool etichetta = false);
// The daily run, from the main window's minute timer, at the set time.
void ImparzialeAdOrario(App& app);

}  // namespace vc
