#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "common/site_folder.h"
#include "core/log/transit_log.h"
#include "core/log/transiti_sospesi.h"
#include "core/main/frm_main.h"
#include "platform/database.h"
#include "support/disk_full.h"
#include "support/fakes.h"
#include "support/fsync_spy.h"

namespace vc {
namespace {

std::string Leggi(const std::string& file) {
    std::ifstream f(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A site folder with its journal, driven as the station drives it and as a kill leaves it.
class Giornale : public ::testing::Test {
protected:
    Giornale() {
        makeSiteFolder(VARCANTO_SITE_TEMPLATE, site.path());
        db = Database::open(site.file("Varcanto.mdb"));
    }
    TransitoSospeso transito(const std::string& badge, char presenza, const std::string& cognome = "Rossi") {
        TransitoSospeso v;
        v.presenza = presenza;
        v.badge = badge;
        v.riga = {badge, cognome, "Mario", "INGRESSO", "10/12/2026", "09:00", "1", "In", "Passaggio"};
        return v;
    }
    TransitoSospeso storico(const std::string& badge) {
        TransitoSospeso v;
        v.tipo = 'S';
        v.badge = badge;
        v.riga = {badge + " riga"};
        return v;
    }
    // What a station started after the kill finds and writes.
    std::size_t riparti() {
        TransitiSospesi dopo;
        sospesi::Leggi(site.path(), dopo);
        return sospesi::Registra(site.path(), dopo, db.get(), 0);
    }
    std::vector<std::string> righe(const std::string& sql) {
        std::vector<std::string> out;
        for (auto& r : db->query(sql)) out.push_back(r[0].second.str());
        return out;
    }
    void annota(const std::string& riga) { std::ofstream(site.file(sospesi::Giornale), std::ios::app) << riga; }
    // A passage's record as the journal holds it, without its line end.
    static std::string record(const std::string& id, const std::string& badge, const std::string& cognome = "Rossi") {
        return "R\t" + id + "\t10/12/2026 09:00:00\t+\t" + badge + "\t" + badge + "\t" + cognome +
               "\tMario\tINGRESSO\t10/12/2026\t09:00\t1\tIn\tPassaggio";
    }
    static std::vector<std::string> badge(const TransitiSospesi& t) {
        std::vector<std::string> out;
        for (const TransitoSospeso& v : t.voci) out.push_back(v.badge);
        return out;
    }

    test::TempDir site;
    std::shared_ptr<Database> db;
    TransitiSospesi attesa;
};

// Each moment a kill can stop a replay at: the passage it was writing must end up written once.
TEST_F(Giornale, AReplayKilledHalfwayWritesEachPassageOnce) {
    for (auto v : {transito("0001", '+'), transito("0002", '+', "Dell'\tAcqua \\n"), transito("0003", '+'),
                   storico("0004"), storico("0005")})
        sospesi::Accoda(site.path(), attesa, v);
    for (TransitoSospeso& v : attesa.voci) ASSERT_TRUE(v.suDisco);
    // 0001 written and marked done; 0002 committed, killed before its mark; 0003 not reached.
    ASSERT_TRUE(sospesi::Scrivi(site.path(), attesa.voci[0], db.get(), true));
    annota("D\t" + attesa.voci[0].id + "\n");
    ASSERT_TRUE(sospesi::Scrivi(site.path(), attesa.voci[1], db.get(), true));
    // 0004's line announced and appended, killed before its mark; 0005's announced, killed before it.
    auto annunciata = [&](const TransitoSospeso& v) {
        annota("A\t" + v.id + "\t" + std::to_string(Leggi(site.file("Storico.txt")).size()) + "\n");
    };
    annunciata(attesa.voci[3]);
    ASSERT_TRUE(sospesi::Scrivi(site.path(), attesa.voci[3], db.get(), false));
    annunciata(attesa.voci[4]);
    // A record cut short by the kill: its decision never ended.
    annota("R\tmezzo\t10/12/2026 09:00:00\t+\t0009\t0009\tRo");

    EXPECT_EQ(riparti(), 0u);
    EXPECT_EQ(righe("SELECT NumeroBadge FROM transiti ORDER BY indice"),
              (std::vector<std::string>{"0001", "0002", "0003"}));
    EXPECT_EQ(righe("SELECT Cognome FROM transiti WHERE NumeroBadge = '0002'")[0], "Dell'\tAcqua \\n");
    EXPECT_EQ(righe("SELECT NumeroBadge FROM presenti ORDER BY rowid"),
              (std::vector<std::string>{"0001", "0002", "0003"}));
    EXPECT_EQ(Leggi(site.file("Storico.txt")), "\"0004 riga\"\r\n\"0005 riga\"\r\n");
    EXPECT_FALSE(std::filesystem::exists(site.file(sospesi::Giornale)));
    EXPECT_TRUE(righe("SELECT id FROM sospesi_registrati").empty());
}

// A history file that refuses its lines holds back its own, never the database's passages; and
// the journal is not written through a link planted under its name.
TEST_F(Giornale, EachDestinationKeepsItsOwnOrder) {
    std::filesystem::create_directory(site.file("Storico.txt"));
    for (auto v : {storico("0001"), transito("0002", '+'), storico("0003"), transito("0004", ' ')})
        sospesi::Accoda(site.path(), attesa, v);
    EXPECT_EQ(sospesi::Registra(site.path(), attesa, db.get(), 0), 2u);
    EXPECT_EQ(righe("SELECT NumeroBadge FROM transiti ORDER BY indice"), (std::vector<std::string>{"0002", "0004"}));
    EXPECT_EQ(sospesi::Avviso(attesa).rfind("TRANSITI NON REGISTRATI: 2 in attesa dal", 0), 0u);
    EXPECT_NE(sospesi::Avviso(attesa).find("ultima carta 0003"), std::string::npos);
    std::filesystem::remove(site.file("Storico.txt"));
    EXPECT_EQ(sospesi::Registra(site.path(), attesa, db.get(), 0), 0u);
    EXPECT_EQ(Leggi(site.file("Storico.txt")), "\"0001 riga\"\r\n\"0003 riga\"\r\n");
}

// The journal was read without following a link but appended through one an administrator or root
// made, into a file nobody replayed; another user's journal was replayed as it stood; a folder at
// its name kept every passage in memory only; and a journal of a later format was read as this one.
TEST_F(Giornale, WhatStandsAtItsNameIsSetAsideNeitherReadNorFollowed) {
    namespace fs = std::filesystem;
    const std::string piantato = record("piantato", "0011") + "\n";
    auto scrivi = [](const std::string& file, const std::string& testo) { std::ofstream(file, std::ios::binary) << testo; };
    struct Caso {
        const char* nome;
        std::function<bool(const std::string& giornale, const std::string& altrove)> pianta;  // false: skip
    } casi[] = {
        {"a link of the program's own user", [&](auto& g, auto& a) { return scrivi(a, piantato), fs::create_symlink(a, g), true; }},
        {"a link to nothing", [](auto& g, auto& a) { return fs::create_symlink(a, g), true; }},
        {"a journal of another user", [&](auto& g, auto&) {
             scrivi(g, piantato);
             return ::geteuid() == 0 && ::chown(g.c_str(), 4242, 4242) == 0;
         }},
        {"a folder", [&](auto& g, auto&) { return fs::create_directory(g), scrivi(g + "/dentro", piantato), true; }},
        {"a pipe", [](auto& g, auto&) { return ::mkfifo(g.c_str(), 0600) == 0; }},
        {"a journal of a later format", [&](auto& g, auto&) { return scrivi(g, "V\t2\n" + piantato), true; }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        test::TempDir cartella;
        makeSiteFolder(VARCANTO_SITE_TEMPLATE, cartella.path());
        const std::string giornale = cartella.file(sospesi::Giornale), altrove = cartella.file("altrove");
        const std::string accantonato = cartella.file("TransitiSospesi.accantonato.txt");
        if (!c.pianta(giornale, altrove)) continue;
        const fs::file_type tipo = fs::symlink_status(giornale).type();
        const std::string prima = fs::is_regular_file(fs::symlink_status(giornale)) ? Leggi(giornale) : "";

        TransitiSospesi letto;
        sospesi::Leggi(cartella.path(), letto);
        EXPECT_TRUE(letto.voci.empty());
        EXPECT_EQ(fs::symlink_status(accantonato).type(), tipo);
        EXPECT_EQ(tipo == fs::file_type::regular ? Leggi(accantonato) : "", prima);
        EXPECT_NE(sospesi::Avviso(letto).find("messo da parte come " + accantonato), std::string::npos)
            << sospesi::Avviso(letto);

        sospesi::Accoda(cartella.path(), letto, transito("0012", '+'));
        EXPECT_TRUE(letto.voci.back().suDisco);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(giornale)));
        EXPECT_NE(Leggi(giornale).find("\t0012\t"), std::string::npos);
        EXPECT_EQ(fs::exists(altrove) ? Leggi(altrove) : piantato, piantato);
        EXPECT_FALSE(fs::exists(fs::symlink_status(cartella.file("TransitiSospesi.accantonato.2.txt"))));
    }
}

// A link of the program's own user put at the journal's name once it had been read: only a read
// refused it, so the next passage was appended through it, into a file nobody replays.
TEST_F(Giornale, ALinkPutAtItsNameWhileRunningIsNeverWrittenThrough) {
    namespace fs = std::filesystem;
    sospesi::Leggi(site.path(), attesa);
    const std::string giornale = site.file(sospesi::Giornale), altrove = site.file("altrove");
    std::ofstream(altrove) << "";
    fs::create_symlink(altrove, giornale);
    sospesi::Accoda(site.path(), attesa, transito("0012", '+'));
    EXPECT_TRUE(attesa.voci.back().suDisco);
    EXPECT_EQ(Leggi(altrove), "");
    EXPECT_TRUE(fs::is_symlink(site.file("TransitiSospesi.accantonato.txt")));
    TransitiSospesi dopo;
    sospesi::Leggi(site.path(), dopo);
    EXPECT_EQ(badge(dopo), std::vector<std::string>{"0012"});
}

// The journal's removal was left in the page cache while the ids of its passages were deleted from
// the database for good: after a power cut the journal came back, and was written a second time.
TEST_F(Giornale, TheJournalsRemovalLastsBeforeTheIdsOfItsPassagesGo) {
    sospesi::Accoda(site.path(), attesa, transito("0001", '+'));
    const test::FsyncSpy spia;
    std::optional<bool> forzata;  // whether the folder had been forced when the ids went
    db->define("guarda", 0, [&](const std::vector<Value>&) {
        forzata = spia.wasSynced(site.path());
        return Value();
    });
    db->execute("CREATE TABLE IF NOT EXISTS sospesi_registrati (id TEXT PRIMARY KEY)");
    db->execute("CREATE TEMP TRIGGER guarda BEFORE DELETE ON sospesi_registrati BEGIN SELECT guarda(); END");
    ASSERT_EQ(sospesi::Registra(site.path(), attesa, db.get(), 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(site.file(sospesi::Giornale)));
    EXPECT_EQ(forzata, std::optional<bool>(true));
}

// The journal removed by hand while passages waited: the next record started a new one, and a
// kill then lost the earlier passages.
TEST_F(Giornale, AJournalRemovedByHandIsWrittenAgain) {
    sospesi::Accoda(site.path(), attesa, transito("0001", '+'));
    std::filesystem::remove(site.file(sospesi::Giornale));
    sospesi::Accoda(site.path(), attesa, transito("0002", '+'));
    TransitiSospesi dopo;
    sospesi::Leggi(site.path(), dopo);
    EXPECT_EQ(badge(dopo), (std::vector<std::string>{"0001", "0002"}));
}

// A last line without its end, as a crash or an editor leaves it: the next record appended ran
// into it, and both were lost at the next start.
TEST_F(Giornale, ATornLastLineThenANewRecordSurviveASecondCrash) {
    const std::string mezzo = "R\tmezzo\t10/12/2026 09:00:00\t+\t0009\t0009\tRo";
    struct Caso {
        const char* nome;
        std::string coda;
        std::vector<std::string> letti;
        std::string illeggibili;
    } casi[] = {
        {"a record cut short", mezzo, {"0001", "0002"}, mezzo + "\n"},
        {"a whole record without its end", record("coda", "0009"), {"0001", "0009", "0002"}, ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        std::filesystem::remove(site.file(sospesi::Giornale));
        std::filesystem::remove(site.file("TransitiSospesi.illeggibili.txt"));
        annota(record("intero", "0001") + "\n" + c.coda);
        {
            // Started again with no database: the new passage goes to the journal only.
            TransitiSospesi primo;
            sospesi::Leggi(site.path(), primo);
            sospesi::Accoda(site.path(), primo, transito("0002", '+'));
            ASSERT_TRUE(primo.voci.back().suDisco);
        }
        TransitiSospesi secondo;
        sospesi::Leggi(site.path(), secondo);
        EXPECT_EQ(badge(secondo), c.letti);
        EXPECT_EQ(Leggi(site.file("TransitiSospesi.illeggibili.txt")), c.illeggibili);
    }
}

// A byte-order mark took the first record, CR LF line ends left a CR in 'nota', a name in code
// page 1252 went into the database as bytes that are not UTF-8, and a line not understood was
// dropped and then deleted with the journal, without a word.
TEST_F(Giornale, EveryLineIsReadOrCopiedAsideAndTheOperatorIsTold) {
    const std::string spazi = "R  spazi  10/12/2026 09:00:00  +  0004", lunga(200000, 'x');
    annota("\xEF\xBB\xBF" + record("bom", "0001", "Rossi") + "\r\n" + record("cp", "0002", "M\xFCller") + "\r\n" + spazi +
           "\r\n" + lunga + "\n" + record("coda", "0003", "Bianchi"));
    sospesi::Leggi(site.path(), attesa);
    EXPECT_EQ(badge(attesa), (std::vector<std::string>{"0001", "0002", "0003"}));
    const std::string illeggibili = site.file("TransitiSospesi.illeggibili.txt");
    EXPECT_EQ(Leggi(illeggibili), spazi + "\r\n" + lunga + "\n");
    EXPECT_NE(sospesi::Avviso(attesa).find("2 righe illeggibili nel giornale " + site.file(sospesi::Giornale) +
                                           ": copiate in " + illeggibili),
              std::string::npos)
        << sospesi::Avviso(attesa);

    // Read again, the journal gives the same passages and nothing more to copy.
    TransitiSospesi ancora;
    sospesi::Leggi(site.path(), ancora);
    EXPECT_EQ(badge(ancora), badge(attesa));
    EXPECT_EQ(Leggi(illeggibili), spazi + "\r\n" + lunga + "\n");
    EXPECT_EQ(sospesi::Avviso(ancora).find("illeggibil"), std::string::npos);

    EXPECT_EQ(sospesi::Registra(site.path(), attesa, db.get(), 0), 0u);
    EXPECT_EQ(righe("SELECT Cognome || '/' || nota FROM transiti ORDER BY indice"),
              (std::vector<std::string>{"Rossi/Passaggio", "Müller/Passaggio", "Bianchi/Passaggio"}));
}

// A write the disk cut short left half a record for the next one to run into.
TEST_F(Giornale, AnAppendTheDiskCutsShortLeavesTheJournalAsItWas) {
    sospesi::Accoda(site.path(), attesa, transito("0001", '+'));
    const std::string prima = Leggi(site.file(sospesi::Giornale));
    {
        const test::DiskFull pieno(site.path(), 10);
        sospesi::Accoda(site.path(), attesa, transito("0002", '+'));
        EXPECT_FALSE(attesa.voci.back().suDisco);
        EXPECT_EQ(Leggi(site.file(sospesi::Giornale)), prima);
        EXPECT_NE(sospesi::Avviso(attesa).find("impossibile scrivere il giornale " + site.file(sospesi::Giornale) +
                                               ": il disco è pieno"),
                  std::string::npos)
            << sospesi::Avviso(attesa);
    }
    sospesi::Accoda(site.path(), attesa, transito("0003", '+'));
    TransitiSospesi dopo;
    sospesi::Leggi(site.path(), dopo);
    EXPECT_EQ(badge(dopo), (std::vector<std::string>{"0001", "0002", "0003"}));
    EXPECT_EQ(sospesi::Avviso(dopo).find("illeggibil"), std::string::npos);
}

// The reset emptied "presenti" at once; a passage decided before it and written after it then put
// the person back inside.
TEST(GiornaleReset, TheResetComesAfterThePassagesDecidedBeforeIt) {
    test::Station s;
    s.start();
    s.sql("CREATE TRIGGER guasto BEFORE INSERT ON transiti BEGIN SELECT RAISE(FAIL, 'disk I/O error'); END");
    ScriviTransito(s.app(), "0012", "Rossi", "Mario", 1, "INGRESSO", "In", 1);
    AzzeraPresenti(s.app());
    EXPECT_FALSE(sospesi::Dentro(s.app().Sospesi, "0012").value_or(true));
    s.sql("DROP TRIGGER guasto");
    RiprovaSospesi(s.app());
    EXPECT_TRUE(s.app().Sospesi.voci.empty());
    EXPECT_TRUE(Database::open(s.site.file("Varcanto.mdb"))->query("SELECT 1 FROM presenti").empty());
    EXPECT_EQ(Database::open(s.site.file("Varcanto.mdb"))->query("SELECT 1 FROM transiti").size(), 1u);
}

// The record of a passage the database refused was forced to the disk, but nothing checked it.
TEST(GiornaleStazione, APendingPassageIsOnTheDiskWhenItsDecisionReturns) {
    test::Station s;
    s.start();
    s.sql("CREATE TRIGGER guasto BEFORE INSERT ON transiti BEGIN SELECT RAISE(FAIL, 'disk I/O error'); END");
    const test::FsyncSpy spia;
    // At a through gate: no count of people inside is written to the settings file's folder.
    ScriviTransito(s.app(), "0012", "Rossi", "Mario", 3, "VARCO", "InOut", 2);
    EXPECT_TRUE(spia.wasSynced(s.site.file(sospesi::Giornale)));
    EXPECT_TRUE(spia.wasSynced(s.site.path()));  // the journal's new name
}

// A folder put at the journal's name made its removal throw out of the retry timer ("Errore
// imprevisto"); with the journal unusable, passages waited in memory only and the operator was
// told of the database alone.
TEST(GiornaleStazione, WhatTakesTheJournalsPlaceWhileRunningStopsNothing) {
    namespace fs = std::filesystem;
    test::Station s;
    s.start();
    FrmMain& m = s.app().form<FrmMain>();
    const std::string giornale = s.site.file(sospesi::Giornale);
    auto unSecondo = [&] {
        s.clock.advance(1000);
        s.loop.doEvents();
    };
    s.sql("CREATE TRIGGER guasto BEFORE INSERT ON transiti BEGIN SELECT RAISE(FAIL, 'disk I/O error'); END");
    ScriviTransito(s.app(), "0012", "Rossi", "Mario", 1, "INGRESSO", "In", 1);
    fs::rename(giornale, s.site.file("altrove"));
    fs::create_directory(giornale);
    std::ofstream(giornale + "/dentro") << "x";
    s.sql("DROP TRIGGER guasto");
    unSecondo();
    EXPECT_TRUE(s.app().Sospesi.voci.empty());
    EXPECT_TRUE(fs::is_directory(s.site.file("TransitiSospesi.accantonato.txt")));
    EXPECT_NE(m.Label9.Caption().find("è una cartella"), std::string::npos) << m.Label9.Caption();
    EXPECT_FALSE(fs::exists(giornale));

    {
        const test::DiskFull pieno(s.site.path());
        ScriviTransito(s.app(), "0013", "Rossi", "Maria", 1, "INGRESSO", "In", 1);
        const std::string perche = "impossibile scrivere il giornale " + giornale + ": il disco è pieno";
        EXPECT_NE(m.Label3.Caption().find("TRANSITO NON REGISTRATO: carta 0013"), std::string::npos);
        EXPECT_NE(m.Label3.Caption().find(perche), std::string::npos) << m.Label3.Caption();
        EXPECT_NE(m.Label9.Caption().find(perche), std::string::npos) << m.Label9.Caption();
        unSecondo();
        EXPECT_EQ(s.app().Sospesi.voci.size(), 1u);
    }
    unSecondo();
    EXPECT_TRUE(s.app().Sospesi.voci.empty());
    EXPECT_EQ(Database::open(s.site.file("Varcanto.mdb"))->query("SELECT 1 FROM transiti").size(), 2u);
    EXPECT_TRUE(s.dialogs.shown.empty());
}

}  // namespace
}  // namespace vc
