#include "common/site_schema.h"

#include <vector>

namespace vc {
namespace {

// The history's period criterion and order read each transit's day as the dialect's rewrite of
// CDATE(Data) writes it. The index serves them only while the two expressions are the same: a
// change of dateSerialSql needs a migration that builds the index again.
std::string IndiceGiorni() {
    return "CREATE INDEX IF NOT EXISTS transiti_Giorno ON transiti (" + dateSerialSql("Data") + ", Ora COLLATE NOCASE)";
}

// Migration k takes a database of version k - 1 to version k. Only ever appended to: a site may
// already have run any of them. The first three were made, before there was a version, at start
// or on use; a database of those releases may have any of them already, so they make only what
// is missing.
std::vector<std::string> Migrazioni() {
    return {
        // 1: anti-pass-back looks a person up by the trimmed number (a row may hold blanks).
        "CREATE INDEX IF NOT EXISTS presenti_trim_NumeroBadge ON presenti (trim(NumeroBadge))",
        // 2: the history's period criterion and order read each transit's day.
        IndiceGiorni(),
        // 3: the ids of the pending journal's passages a replay has written, so that a replay
        // killed halfway writes nothing twice.
        "CREATE TABLE IF NOT EXISTS sospesi_registrati (id TEXT PRIMARY KEY)",
    };
}

// The database's version; throws when a newer program made it.
int Versione(Database& db, const std::string& percorso, int ultima) {
    const int versione = static_cast<int>(db.query("PRAGMA user_version").at(0).at(0).second.toInt());
    if (versione > ultima)
        throw SchemaPiuRecente("site database " + percorso + " is of schema version " + std::to_string(versione),
                               "è stato creato da una versione più recente del programma (schema " +
                                   std::to_string(versione) + "; questa versione arriva allo schema " +
                                   std::to_string(ultima) + ")");
    return versione;
}

}  // namespace

int VersioneSchema() { return static_cast<int>(Migrazioni().size()); }

std::string CompletaSchema() { return IndiceGiorni() + ";\nPRAGMA user_version = " + std::to_string(VersioneSchema()) + ";"; }

void AggiornaSchema(const std::string& percorso, int attesaMs) {
    const std::vector<std::string> migrazioni = Migrazioni();
    const int ultima = static_cast<int>(migrazioni.size());
    // Not opened durable: that would turn the journal to WAL, and a newer program's database
    // must stay as it is.
    const std::shared_ptr<Database> db = Database::open(percorso, false, attesaMs);
    db->setBusyTimeout(attesaMs);
    if (Versione(*db, percorso, ultima) == ultima) return;
    try {
        Transaction t(*db);
        // Read again under the write lock: another station on the site may have done it meanwhile.
        for (int k = Versione(*db, percorso, ultima); k < ultima; ++k) db->executeVerbatim(migrazioni[k]);
        db->executeVerbatim("PRAGMA user_version = " + std::to_string(ultima));
        t.commit();
    } catch (const SchemaPiuRecente&) {
        throw;
    } catch (const DbError& e) {
        throw DbError(e.what(), "l'aggiornamento allo schema " + std::to_string(ultima) + " non è riuscito (" +
                                    e.causa() + ")");
    }
}

}  // namespace vc
