#include "core/main/corsa_imparziale.h"

#include "common/text.h"
#include "core/main/frm_wait.h"
#include "core/schedule/imparziale.h"

namespace vc {

bool EseguiImparziale(App& app, bool etichetta) {
    // The draws yield: a run begun meanwhile (the daily one coming due during the one asked for)
    // would clear and draw again under the first, which then marks its share on top.
    if (app.ImparzialeInCorso) return false;
    app.ImparzialeInCorso = true;
    struct Fine {
        bool& inCorso;
        ~Fine() { inCorso = false; }
    } fine{app.ImparzialeInCorso};
    Randomize(app);
    if (etichetta) MessaggioAttesa(app).setCaption("IMPARZIALE IN AZIONE");
    app.form("FrmWait").Show();
    // Whatever fails (a missing or unreadable database), the wait window must not stay on screen.
    auto chiudiAttesa = [&] {
        if (app.isLoaded("FrmWait")) app.form("FrmWait").Unload();
        if (etichetta) MessaggioAttesa(app).setCaption("ATTENDERE PREGO");
    };
    bool estratti = false;
    try {
        AzzeraImparziale(app);
        estratti = ContaQuanti(app);
        if (estratti) SceltaImparziale(app);
    } catch (...) {
        chiudiAttesa();
        throw;
    }
    chiudiAttesa();
    if (!estratti) app.MsgBox(ImparzialeImpossibile, mb::Critical, "Errore");
    return estratti;
}

void ImparzialeAdOrario(App& app) {
    if (!app.imp.FlagScattareAdOrario || !app.imp.FlagImparziale) return;
    if (Trim(app.imp.OrarioImparziale) != app.sys.clock.now().timeText()) return;
    EseguiImparziale(app, true);
}

}  // namespace vc
