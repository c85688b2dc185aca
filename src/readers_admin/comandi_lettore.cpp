/*
 * Helpers the bulk reader operations share: one exchange with a reader, the verdict on its reply,
 * and the reader's caption.
 */
#include "readers_admin/comandi_lettore.h"

#include "common/text.h"
#include "core/app.h"
#include "core/link/reader_link.h"

namespace vc {

std::string InviaAlLettore(App& app, const DatiLettore& lettore, const std::string& comando) {
    // The loop is set on the shared link state before sending, so the command reaches this
    // reader's loop.
    app.Linea.LoopCorrente = lettore.NumeroLoop;
    std::string testo = PrefissoLettore(lettore) + comando;
    return invia_comando(app, testo);
}

bool RispostaAccettata(const std::string& risposta) {
    if (risposta.empty()) return false;
    const char stato = StatoRisposta(risposta);
    return stato != 'D' && stato != 'C';
}

std::string LettoreDi(const App& app, int i) {
    return "Lettore " + Num(i + 1) + " di " + Num(app.NumeroLettori) + " - situato presso " +
           Trim(app.Lettori[static_cast<std::size_t>(i)].SituatoPresso);
}

}  // namespace vc
