#include "common/site_schema.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/site_folder.h"
#include "core/log/transiti_sospesi.h"
#include "core/main/frm_main.h"
#include "support/fakes.h"

namespace vc {
namespace {

namespace fs = std::filesystem;

// A site database built from a schema script as it stands, with no version, in the journal mode
// given; 'dopo' runs after the script, through the dialect, as the program ran its own statements.
void Costruisci(const std::string& file, const std::string& script, const char* journal,
                const std::vector<std::string>& dopo = {}) {
    for (const char* resto : {"", "-wal", "-shm", "-journal"}) fs::remove(file + resto);
    auto db = Database::create(file, false);
    db->executeVerbatim(std::string("PRAGMA journal_mode = ") + journal + ";\nBEGIN;\n" + script + "\nCOMMIT;");
    for (const std::string& sql : dopo) db->execute(sql);
}

std::string PrimaVersione() { return test::readFile(VARCANTO_FIRST_RELEASE_SCHEMA); }

// Every object of the schema, as sqlite_master holds it.
std::set<std::string> Schema(Database& db) {
    std::set<std::string> oggetti;
    for (const auto& r : db.query("SELECT type, name, tbl_name, sql FROM sqlite_master"))
        oggetti.insert(r[0].second.str() + " " + r[1].second.str() + " on " + r[2].second.str() + ": " +
                       r[3].second.str());
    return oggetti;
}

// Every row of every table, in table order, each value with its kind.
std::map<std::string, std::vector<std::string>> Righe(Database& db) {
    std::map<std::string, std::vector<std::string>> tabelle;
    for (const auto& t : db.query("SELECT name FROM sqlite_master WHERE type = 'table'")) {
        const std::string nome = t[0].second.str();
        auto& righe = tabelle[nome];
        for (const auto& r : db.query("SELECT * FROM \"" + nome + "\" ORDER BY rowid")) {
            std::string riga;
            for (const auto& [campo, valore] : r)
                riga += campo + "=" + (valore.isNull() ? "Null" : valore.isText() ? "'" + valore.str() + "'" : valore.str()) + " ";
            righe.push_back(riga);
        }
    }
    return tabelle;
}

std::int64_t Versione(Database& db) { return db.query("PRAGMA user_version")[0][0].second.toInt(); }

// Rows in every table a site of the first release has, and a transit deleted after the last one
// was written, so the counter of "indice" is ahead of the rows.
const char* const RigheDelSito[] = {
    "INSERT INTO Carte (Cognome, Nome, NumeroCarta, Stringa, AbilitaCarta, Flag_online, Lettore, NomeFascia, "
    "Lunedi, Lun_1_da, Lun_1_a) VALUES ('Rossi', 'Mario', '0012', NULL, 1, 1, '1', 'Turno', 1, '08:00', '12:00')",
    "INSERT INTO Carte (Cognome, Nome, NumeroCarta, Stringa, SceltaFascia) VALUES ('Dell''Acqua', 'Anna', '0013', "
    "'00130001', 2)",
    "INSERT INTO Fasce (Nome, Quanti, Lunedi, Lun_1_da, Lun_1_a) VALUES ('Turno ', 1, 1, '08:00', '12:00')",
    "INSERT INTO Lettori (TipoLettore, SituatoPresso, CodiceImpianto, Ritardo, Stato, PosCarta1, NumeroLoop, "
    "NumeroIndirizzo) VALUES ('KOVA KV-M1', 'INGRESSO', '000123', 3, 'In', 0, 1, 1)",
    "INSERT INTO transiti (NumeroBadge, Cognome, Nome, PosizioneLettore, Data, Ora, Passaggio, verso, nota) "
    "VALUES ('0012', 'Rossi', 'Mario', 'INGRESSO', '10/12/2026', '08:05', 1, 'In', 'Passaggio')",
    "INSERT INTO transiti (NumeroBadge, PosizioneLettore, Data, Ora, verso, nota) "
    "VALUES ('', 'INGRESSO', '10/12/2026', '08:06', 'In', 'Badge non presente in archivio')",
    "INSERT INTO transiti (NumeroBadge, Data) VALUES ('0013', '10/12/2026')",
    "DELETE FROM transiti WHERE NumeroBadge = '0013'",
    "INSERT INTO presenti (NumeroBadge) VALUES ('0012')",
    "INSERT INTO Storico (NumeroCarta, Cognome, Nome, NumeroLettore, SituatoPresso, Data, Ora) "
    "VALUES ('0013', 'Dell''Acqua', 'Anna', '1', 'INGRESSO', '09/12/2026', '17:30')",
};

// A site database of every earlier release, none of them versioned: the station starts on it
// with no message, carries it to the schema a new site gets, and keeps every row.
TEST(SiteSchema, EveryEarlierReleaseIsCarriedForwardKeepingItsRows) {
    struct Caso {
        const char* nome;
        std::vector<std::string> fattoDopo;  // what the release made at start or on use
    } casi[] = {
        {"the first release", {}},
        {"a later release, the history shown and a journal replayed",
         {"CREATE INDEX presenti_trim_NumeroBadge ON presenti (trim(NumeroBadge))",
          "CREATE INDEX IF NOT EXISTS transiti_Giorno ON transiti (" + dateSerialSql("Data") + ", Ora COLLATE NOCASE)",
          "CREATE TABLE IF NOT EXISTS sospesi_registrati (id TEXT PRIMARY KEY)"}},
    };
    test::TempDir nuovo;
    makeSiteFolder(VARCANTO_SITE_TEMPLATE, nuovo.path());
    const auto nuovoSito = Database::open(nuovo.file("Varcanto.mdb"));
    ASSERT_EQ(Versione(*nuovoSito), VersioneSchema());

    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        test::Station s;
        const std::string file = s.site.file("Varcanto.mdb");
        std::vector<std::string> dopo(std::begin(RigheDelSito), std::end(RigheDelSito));
        dopo.insert(dopo.end(), c.fattoDopo.begin(), c.fattoDopo.end());
        Costruisci(file, PrimaVersione(), "wal", dopo);
        auto prima = Righe(*Database::open(file));
        prima.try_emplace("sospesi_registrati");  // empty, whether the release made it or not

        s.start();
        s.loop.doEvents();

        const auto db = Database::open(file);
        EXPECT_EQ(Versione(*db), VersioneSchema());
        EXPECT_EQ(Schema(*db), Schema(*nuovoSito));
        EXPECT_EQ(Righe(*db), prima);
        EXPECT_EQ(s.app().NumeroLettori, 1);
        EXPECT_EQ(s.app().imp.UtentiPresenti, 1);
    }
}

// A database the station must not use: it says which file and why, once, starts without it, and
// leaves the file as it was, byte for byte and in its journal mode, however long it keeps trying,
// even with a passage of the last run waiting to be written into it.
TEST(SiteSchema, ADatabaseThatCannotBeCarriedForwardIsRefusedAndLeftAsItWas) {
    struct Caso {
        const char* nome;
        std::string dopoLoScript;
        std::string causa, seguito;
    } casi[] = {
        {"made by a newer program", "PRAGMA user_version = " + std::to_string(VersioneSchema() + 1) + ";",
         "è stato creato da una versione più recente del programma (schema " + std::to_string(VersioneSchema() + 1) +
             "; questa versione arriva allo schema " + std::to_string(VersioneSchema()) + ")",
         " Il programma lo lascia com'è: occorre la versione che lo ha creato."},
        // The last migration fails, after the others ran in the same transaction.
        {"a migration fails", "CREATE INDEX sospesi_registrati ON Storico (Data);",
         "l'aggiornamento allo schema " + std::to_string(VersioneSchema()) +
             " non è riuscito (errore imprevisto (there is already an index named sospesi_registrati))",
         " Il programma riprova ogni secondo e comincia a lavorare appena il database si apre."},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        test::Station s;
        const std::string file = s.site.file("Varcanto.mdb");
        Costruisci(file, PrimaVersione() + c.dopoLoScript, "delete",
                   std::vector<std::string>(std::begin(RigheDelSito), std::end(RigheDelSito)));
        TransitiSospesi ultimaCorsa;
        TransitoSospeso azzera;
        azzera.tipo = 'Z';
        sospesi::Accoda(s.site.path(), ultimaCorsa, azzera);
        const std::string prima = test::readFile(file);
        const std::string testo = "Impossibile aprire il database " + file + ": " + c.causa + ".";
        s.dialogs.expectMsg(testo + c.seguito, mb::Critical, "Errore");

        auto& m = static_cast<FrmMain&>(s.start());
        const std::int64_t t0 = s.clock.monotonicMs();
        while (s.clock.monotonicMs() - t0 < 3000) s.loop.doEvents();

        EXPECT_EQ(m.Label3.Caption(), testo);
        EXPECT_TRUE(m.Timer5.running());
        EXPECT_EQ(s.app().NumeroLettori, 0);
        EXPECT_TRUE(test::readFile(file) == prima) << "the database was changed";
        EXPECT_FALSE(fs::exists(file + "-wal"));
        EXPECT_EQ(Database::open(file, false)->query("PRAGMA journal_mode")[0][0].second.str(), "delete");
    }
}

}  // namespace
}  // namespace vc
