#include "core/settings/utenti_presenti.h"

#include "common/text.h"
#include "core/app.h"
#include "core/settings/chiavi_impostazioni.h"
#include "core/settings/settings_file.h"

namespace vc {

void ScriviUtenti(App& app) {
    const std::string file = app.file("Accessi.ini");
    // A key written into a file the station could not read would land beside settings it never
    // understood: the operator's save of the settings comes first.
    std::string motivo = "il file non è stato letto all'avvio; sarà scritto dopo il salvataggio delle impostazioni";
    const bool scritto = !app.ImpostazioniNonLette && ScriviImpostazione(file, ChiaveDi(&Impostazioni::UtentiPresenti).nome,
                                                                         Num(app.imp.UtentiPresenti), &motivo);
    app.UtentiNonScritti = !scritto;
    app.stato().AvvisoUtenti(
        scritto ? "" : "PRESENTI (" + Num(app.imp.UtentiPresenti) + ") NON SCRITTI in " + file + ": " + motivo);
}

bool UtentiDaScrivere(App& app) { return app.UtentiNonScritti; }

}  // namespace vc
