/*
 * Runs start-up on the site database in order: the first two steps drop any exception, and only a
 * DbError from CaricaLettori comes back, as its cause.
 */
#include "core/access/avvio.h"

#include "core/app.h"
#include "core/log/transit_log.h"
#include "core/readers/carica_lettori.h"

namespace vc {

std::optional<std::string> AvviaSulDatabase(App& app) {
    passo([&app] { RiprovaSospesi(app, Database::DefaultBusyMs); });
    passo([&app] { RiallineaPresenti(app); });
    try {
        CaricaLettori(app);
    } catch (const DbError& e) {
        return e.causa();
    }
    return std::nullopt;
}

}  // namespace vc
