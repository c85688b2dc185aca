#pragma once
// The site database's schema version and the one ordered list of migrations that carries a site
// database of an earlier release to it.
//
// The version is SQLite's PRAGMA user_version: 0 for a database of a release before it (whatever
// of the migrations' work it got at start or on use), k once migration k has run. A new site
// (makeSiteFolder) is built at the latest version directly, from site/varcanto.sql and
// CompletaSchema(), so they and the migrations must build the same schema: a change of one is a
// change of the other.
//
// The report database needs no migrations: start-up replaces it with its template, built from
// site/repvarcanto.sql, at every start.

#include <string>

#include "platform/database.h"

namespace vc {

// The schema version this program builds and works on.
int VersioneSchema();

// What makeSiteFolder runs after site/varcanto.sql, in its transaction: the day index of
// "transiti", whose expression is the dialect's rewrite of CDATE(Data) (dateSerialSql, some 14 KB
// of SQL that no one should copy by hand into the script), then the version.
std::string CompletaSchema();

// The site database was made by a newer program: refused, and left as it is.
class SchemaPiuRecente : public DbError {
public:
    using DbError::DbError;
};

// Carries the site database 'percorso' forward to VersioneSchema(), every migration it lacks in
// one transaction: all of them or none. Opens its own connection, which leaves the journal mode
// as the file has it, and waits at most 'attesaMs' for another program's lock. Throws
// SchemaPiuRecente, touching nothing, for a database of a later version; DbError when the file
// cannot be opened or a migration fails (its cause says that the update failed, and why).
void AggiornaSchema(const std::string& percorso, int attesaMs = Database::DefaultBusyMs);

}  // namespace vc
