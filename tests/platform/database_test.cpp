/*
 * Tests the SQLite-backed Database with its Recordset, Transaction, Cursor, DataControl and
 * HeldRecordset. The Cards fixture gives each test a fresh in-memory Carte table to check
 * navigation (BOF, EOF, positions), finds with quoted or bound criteria, edits, deletes and which
 * SQL sources are writable. File-based tests, each in its own folder, check the durable journal
 * settings, snapshot reads, the refusal of pipes, links, folders and foreign files at a database
 * and its side files, and the Italian cause each DbError carries. The DataControl tests show that
 * Refresh replaces the control's recordset while any recordset already handed out keeps its own
 * state.
 */
#include "platform/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "support/disk_full.h"
#include "support/fakes.h"
#include "support/fifo_watch.h"

namespace vc {
namespace {

namespace fs = std::filesystem;

// A file path in a fresh folder, removed with the fixture.
class TempFolder {
public:
    // The process id and a per-process counter keep folders apart between concurrent test
    // processes and between instances within one process.
    TempFolder() : dir_(fs::temp_directory_path() / ("vc-db-" + std::to_string(::getpid()) + "-" + std::to_string(next_++))) {
        fs::create_directories(dir_);
    }
    // remove_all also takes any journal or WAL files left beside the database.
    ~TempFolder() { fs::remove_all(dir_); }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

private:
    static inline int next_ = 0;
    fs::path dir_;
};

class Cards : public ::testing::Test {
protected:
    // Attivo is NOT NULL with default 0 and Note defaults to 'nessuna'; the AddNew and
    // failed-write tests rely on both.
    Cards() : db(Database::memory()) {
        db->execute(
            "CREATE TABLE Carte (NumeroCarta TEXT, Cognome TEXT, Attivo INTEGER NOT NULL DEFAULT 0,"
            " Note TEXT DEFAULT 'nessuna')");
    }
    // Text goes through sqlQuote, so quotes and NULs inside it are stored as given; active becomes
    // the literal 1 or 0.
    void add(const std::string& number, const std::string& surname, bool active = false) {
        db->execute("INSERT INTO Carte (NumeroCarta, Cognome, Attivo) VALUES (" + sqlQuote(number) + ", " +
                    sqlQuote(surname) + ", " + (active ? "1" : "0") + ")");
    }
    // Three cards whose rowids have a gap, in an order that is neither by number nor by name.
    void addThree() {
        // Rowids are 1 to 4 with 2 deleted, so table order is 0300, 0100, 0200: neither numeric
        // nor by surname (Bianchi, Rossi, Verdi).
        add("0300", "Verdi");
        add("9999", "gone");
        add("0100", "Rossi", true);
        add("0200", "Bianchi", true);
        db->execute("DELETE FROM Carte WHERE NumeroCarta = '9999'");
    }
    std::unique_ptr<Recordset> open(const std::string& source = "Carte") { return openRecordset(db, source); }
    // Reads the current record's number; like field, it throws DbError at either end or on a
    // deleted record.
    static std::string number(const Recordset& rs) { return rs.field("NumeroCarta").str(); }

    std::shared_ptr<Database> db;
};

TEST_F(Cards, EmptyTableIsAtBothEnds) {
    auto rs = open();
    // With no rows both flags are set and the position is -1; field, Edit and Delete have no
    // record to act on.
    EXPECT_TRUE(rs->BOF());
    EXPECT_TRUE(rs->EOF_());
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(rs->AbsolutePosition(), -1);
    EXPECT_THROW(rs->field("Cognome"), DbError);
    EXPECT_THROW(rs->Edit(), DbError);
    EXPECT_THROW(rs->Delete(), DbError);
    // Each move is called through a pointer to member; none of them leaves the both-ends state.
    for (auto move : {&Recordset::MoveNext, &Recordset::MovePrevious, &Recordset::MoveFirst, &Recordset::MoveLast}) {
        ((*rs).*move)();
        EXPECT_TRUE(rs->BOF() && rs->EOF_());
    }
    rs->FindFirst("Cognome = 'Rossi'");
    EXPECT_TRUE(rs->NoMatch());
}

TEST_F(Cards, WalksInInsertionOrderAndStopsAtTheEnds) {
    addThree();
    auto rs = open();
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(number(*rs), "0300");
    EXPECT_FALSE(rs->BOF());
    rs->MoveNext();
    EXPECT_EQ(number(*rs), "0100");
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    rs->MoveNext();
    EXPECT_EQ(number(*rs), "0200");
    // Moving past the last record sets only EOF; a further MoveNext stays there and MovePrevious
    // returns to the last record.
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());
    EXPECT_FALSE(rs->BOF());
    EXPECT_THROW(rs->field("NumeroCarta"), DbError);
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());
    rs->MovePrevious();
    EXPECT_EQ(number(*rs), "0200");

    rs->MoveFirst();
    // MovePrevious from the first record reaches BOF with position -1; MoveNext from there gives
    // the first again.
    rs->MovePrevious();
    EXPECT_TRUE(rs->BOF());
    EXPECT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->AbsolutePosition(), -1);
    rs->MoveNext();
    EXPECT_EQ(number(*rs), "0300");

    rs->MoveLast();
    EXPECT_EQ(number(*rs), "0200");
    EXPECT_EQ(rs->AbsolutePosition(), 2);
    rs->setAbsolutePosition(1);
    EXPECT_EQ(number(*rs), "0100");
    // Positions run from 0 to RecordCount - 1, so 3 is past the end of three records.
    EXPECT_THROW(rs->setAbsolutePosition(3), DbError);
}

TEST_F(Cards, FieldNamesIgnoreLetterCase) {
    addThree();
    // The source name "carte" finds table Carte; fieldNames keeps the declared spelling, lookups
    // ignore case, and a partial name fails.
    auto rs = open("carte");
    EXPECT_EQ(rs->fieldNames(), (std::vector<std::string>{"NumeroCarta", "Cognome", "Attivo", "Note"}));
    EXPECT_EQ(rs->field("cognome").str(), "Verdi");
    EXPECT_EQ(rs->field("COGNOME").str(), "Verdi");
    EXPECT_THROW(rs->field("Cognom"), DbError);
}

TEST_F(Cards, FindFirstAndFindNext) {
    addThree();
    add("0400", "Rossi");
    auto rs = open();
    rs->MoveLast();
    // FindFirst searches from the first record whatever the position: from the last it lands on
    // 0100, the first Rossi in table order, and FindNext goes on from there to 0400.
    rs->FindFirst("Cognome = 'Rossi'");
    EXPECT_FALSE(rs->NoMatch());
    EXPECT_EQ(number(*rs), "0100");
    rs->FindNext("Cognome = 'Rossi'");
    EXPECT_FALSE(rs->NoMatch());
    EXPECT_EQ(number(*rs), "0400");
    rs->FindNext("Cognome = 'Rossi'");
    EXPECT_TRUE(rs->NoMatch());
    EXPECT_EQ(number(*rs), "0400") << "no match leaves the position";

    // Criteria are in the windows' dialect: True is accepted for Attivo, and LIKE 'ver%' matches
    // 'Verdi' regardless of case.
    rs->FindFirst("Attivo = True AND Cognome <> 'Rossi'");
    EXPECT_EQ(number(*rs), "0200");
    rs->FindFirst("Cognome LIKE 'ver%'");
    EXPECT_EQ(number(*rs), "0300");
    EXPECT_THROW(rs->FindFirst("NoSuchColumn = 1"), DbError);
}

TEST_F(Cards, ManyDistinctCriteriaOutliveTheStatementCache) {
    for (int i = 0; i < 150; ++i) add(std::to_string(i), "n" + std::to_string(i));
    auto rs = open();
    // 150 distinct criteria texts run twice, walking backwards with a MoveNext between finds so
    // that each find must move the record; every one must still find its row in the second round,
    // after all the others have run.
    for (int round = 0; round < 2; ++round) {
        for (int i = 149; i >= 0; --i) {
            rs->FindFirst("NumeroCarta = " + sqlQuote(std::to_string(i)));
            ASSERT_FALSE(rs->NoMatch());
            ASSERT_EQ(rs->field("Cognome").str(), "n" + std::to_string(i));
            rs->MoveNext();
        }
    }
}

TEST_F(Cards, QuotedTextFindsExactlyItsRow) {
    add("0001", "O'Brien");
    add("0002", "O");
    // The explicit length 15 keeps the NUL: "Bad", the NUL and the 11 characters "' OR 1=1 --".
    // The rows "O" and "Bad" catch a value cut short at the quote or at the NUL.
    add("0003", std::string("Bad\0' OR 1=1 --", 15));
    add("0004", "Bad");
    auto rs = open();
    rs->MoveLast();
    rs->FindFirst("Cognome = " + sqlQuote("O'Brien"));
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(number(*rs), "0001");
    rs->FindFirst("Cognome = " + sqlQuote(std::string("Bad\0' OR 1=1 --", 15)));
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(number(*rs), "0003") << "the whole text, NUL included, is what was stored and matched";
    rs->FindFirst("Cognome = " + sqlQuote(std::string("Bad\0", 4)));
    EXPECT_TRUE(rs->NoMatch()) << "a text that only begins like a stored one does not match it";
}

// A criterion with parameters finds, on either kind of source, the records the same criterion
// finds with the values quoted into it, FindNext included.
TEST_F(Cards, BoundCriteriaFindWhatQuotedOnesFind) {
    const std::string nul("Bad\0' OR 1=1 --", 15);
    add("0001", "O'Brien");
    add("0002", nul);
    add("0003", "Bad");
    add("0004", "O'Brien", true);
    add("0005", "O'Brien");
    // Each case pairs a criterion with its values quoted in and the same criterion with numbered
    // parameters; both must find the same records.
    struct Caso {
        std::string quoted, bound;
        std::vector<Value> args;
    } casi[] = {
        {"Cognome = " + sqlQuote("O'Brien"), "Cognome = ?1", {"O'Brien"}},
        {"Cognome = " + sqlQuote(nul), "Cognome = ?1", {nul}},
        {"Cognome = " + sqlQuote(std::string("Bad\0", 4)), "Cognome = ?1", {std::string("Bad\0", 4)}},
        {"Cognome = 'O''Brien' AND NumeroCarta <> '0004'", "Cognome = ?1 AND NumeroCarta <> ?2", {"O'Brien", "0004"}},
        {"Attivo = 1 OR Cognome = 'Bad'", "Attivo = ?2 OR Cognome = ?1", {"Bad", 1}},
    };
    // Collects every match in order: FindFirst, then FindNext until NoMatch.
    auto found = [](Recordset& rs, const std::string& criteria, const std::vector<Value>& args) {
        std::vector<std::string> numbers;
        for (rs.FindFirst(criteria, args); !rs.NoMatch(); rs.FindNext(criteria, args)) numbers.push_back(number(rs));
        return numbers;
    };
    // The cases run on a table source and on an SQL source over the same table.
    for (const char* source : {"Carte", "SELECT * FROM Carte"}) {
        auto rs = open(source);
        for (const Caso& c : casi) {
            const auto expected = found(*rs, c.quoted, {});
            EXPECT_EQ(found(*rs, c.bound, c.args), expected) << source << ": " << c.bound;
        }
    }
    auto rs = open();
    // The three O'Brien rows in table order, the active 0004 included.
    EXPECT_EQ(found(*rs, "Cognome = ?1", {"O'Brien"}), (std::vector<std::string>{"0001", "0004", "0005"}));
}

TEST_F(Cards, BoundValuesShareOneStatement) {
    for (int i = 0; i < 100; ++i) add(std::to_string(i), "n" + std::to_string(i));
    auto statements = [this] {
        int n = 0;
        // Counts the statements prepared on the connection by walking SQLite's list with
        // sqlite3_next_stmt.
        for (sqlite3_stmt* s = sqlite3_next_stmt(db->handle(), nullptr); s; s = sqlite3_next_stmt(db->handle(), s)) ++n;
        return n;
    };
    auto rs = open();
    rs->FindFirst("NumeroCarta = ?1", {"0"});
    // Taken after the first find, so the criterion's statement is already counted; 99 finds with
    // other values must add none.
    const int prepared = statements();
    for (int i = 99; i > 0; --i) {
        rs->FindFirst("NumeroCarta = ?1", {std::to_string(i)});
        ASSERT_EQ(rs->field("Cognome").str(), "n" + std::to_string(i));
    }
    EXPECT_EQ(statements(), prepared);
}

TEST_F(Cards, AddNewInsertsWithDefaultsAndBecomesCurrentAndLast) {
    addThree();
    auto rs = open();
    rs->AddNew();
    EXPECT_TRUE(rs->editing());
    // setField finds the field ignoring case, and field returns the pending value before Update.
    rs->setField("numerocarta", Value("0500"));
    rs->setField("Cognome", Value("Neri"));
    EXPECT_EQ(rs->field("Cognome").str(), "Neri");
    rs->Update();
    EXPECT_FALSE(rs->editing());
    // After Update the new row is read back, so the table's defaults show (Note 'nessuna', Attivo
    // 0); it becomes current at position 3, the last of four.
    EXPECT_EQ(number(*rs), "0500");
    EXPECT_EQ(rs->field("Note").str(), "nessuna");
    EXPECT_EQ(rs->field("Attivo"), Value(0));
    EXPECT_EQ(rs->AbsolutePosition(), 3);
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());
    EXPECT_EQ(rs->RecordCount(), 4);

    rs->MoveFirst();
    rs->AddNew();
    rs->setField("NumeroCarta", Value("0600"));
    // CancelUpdate inserts nothing and returns to the record that was current before AddNew, here
    // 0300 after MoveFirst.
    rs->CancelUpdate();
    EXPECT_EQ(number(*rs), "0300");
    EXPECT_EQ(rs->RecordCount(), 4);
}

TEST_F(Cards, EditWritesOnlyTheChangedFields) {
    addThree();
    auto rs = open();
    // Another write changes Note after the recordset has read 0300; an Update that wrote every
    // field would put the old Note back.
    db->execute("UPDATE Carte SET Note = 'cambiata altrove' WHERE NumeroCarta = '0300'");
    rs->Edit();
    rs->setField("Attivo", Value(true));
    // setField with true stores 1.
    EXPECT_EQ(rs->field("Attivo"), Value(1));
    rs->Update();
    auto rows = db->query("SELECT Attivo, Note FROM Carte WHERE NumeroCarta = '0300'");
    EXPECT_EQ(rows.at(0).at(0).second, Value(1));
    EXPECT_EQ(rows.at(0).at(1).second, Value("cambiata altrove"));
    EXPECT_EQ(rs->field("Note").str(), "cambiata altrove") << "the record is read back after the write";

    rs->Edit();
    rs->setField("Cognome", Value("Nessuno"));
    // Moving with an unsaved edit drops it without writing, as the count of 'Nessuno' rows shows.
    rs->MoveNext();
    EXPECT_FALSE(rs->editing()) << "a move drops the edit";
    EXPECT_EQ(db->query("SELECT count(*) FROM Carte WHERE Cognome = 'Nessuno'").at(0).at(0).second, Value(0));
    EXPECT_THROW(rs->setField("Cognome", Value("x")), DbError);
    EXPECT_THROW(rs->Update(), DbError);
}

TEST_F(Cards, DeleteStaysOnTheDeletedPositionUntilTheNextMove) {
    addThree();
    auto rs = open();
    rs->MoveNext();
    // After Delete the cursor stays on the gap: neither end is set, the record can't be read, and
    // a second Delete has nothing to remove.
    rs->Delete();
    EXPECT_FALSE(rs->BOF() || rs->EOF_());
    EXPECT_THROW(rs->field("Cognome"), DbError);
    EXPECT_THROW(rs->Delete(), DbError);
    // Order was 0300, 0100, 0200 and the deleted record was 0100, so MoveNext gives 0200 and two
    // records remain.
    rs->MoveNext();
    EXPECT_EQ(number(*rs), "0200");
    EXPECT_EQ(rs->RecordCount(), 2);

    // Deleting 0200 and then 0300, the only one left, empties the recordset; MovePrevious then
    // reaches BOF.
    rs->Delete();
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());
    rs->MoveFirst();
    rs->Delete();
    rs->MovePrevious();
    EXPECT_TRUE(rs->BOF());
    EXPECT_EQ(rs->RecordCount(), 0);
}

TEST_F(Cards, FailedWritesThrowAndTryTwinsReturnFalse) {
    addThree();
    auto rs = open();
    rs->Edit();
    // A null Value breaks Attivo's NOT NULL, so the write fails and the edit stays open;
    // CancelUpdate then restores 0.
    rs->setField("Attivo", Value());
    EXPECT_THROW(rs->Update(), DbError) << "NOT NULL";
    EXPECT_TRUE(rs->editing()) << "the edit survives a failed write";
    rs->CancelUpdate();
    EXPECT_EQ(rs->field("Attivo"), Value(0));

    EXPECT_THROW(db->execute("DELETE FROM Missing"), DbError);
    std::string error;
    EXPECT_FALSE(db->tryExecute("INSERT INTO Missing VALUES (1)", &error));
    EXPECT_NE(error.find("Missing"), std::string::npos) << error;
    // DELETE * is the windows' dialect; it removes 0300, the only inactive card, so the UPDATE
    // that follows touches the two left and returns that count.
    EXPECT_TRUE(db->tryExecute("DELETE * FROM Carte WHERE Attivo = False"));
    EXPECT_EQ(db->execute("UPDATE Carte SET Note = 'x'"), 2);
}

TEST_F(Cards, TransactionRollsBackUnlessCommitted) {
    {
        // Transaction's destructor rolls back when commit was not called.
        Transaction t(*db);
        add("0001", "A");
    }
    EXPECT_EQ(open()->RecordCount(), 0);
    {
        Transaction t(*db);
        add("0001", "A");
        t.commit();
    }
    EXPECT_EQ(open()->RecordCount(), 1);
}

TEST_F(Cards, SqlSourceOnOneTableIsWritable) {
    addThree();
    // Leading spaces and a lowercase select are accepted; with Attivo true and ORDER BY Cognome
    // the rows are Bianchi (0200), then Rossi (0100).
    auto rs = open("  select Cognome AS Nome, NumeroCarta FROM Carte WHERE Attivo = True ORDER BY Cognome");
    EXPECT_EQ(rs->fieldNames(), (std::vector<std::string>{"Nome", "NumeroCarta"}));
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->field("nome").str(), "Bianchi");
    rs->FindFirst("Nome = 'Rossi'");
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->AbsolutePosition(), 1);

    rs->Edit();
    // The alias Nome maps back to Cognome, so the write lands on 0100's surname.
    rs->setField("Nome", Value("Rosso"));
    rs->Update();
    EXPECT_EQ(rs->field("Nome").str(), "Rosso");
    EXPECT_EQ(db->query("SELECT Cognome FROM Carte WHERE NumeroCarta = '0100'").at(0).at(0).second, Value("Rosso"));

    rs->MoveFirst();
    // Deleting Bianchi leaves one row in the recordset and two in the table (Verdi and Rosso).
    rs->Delete();
    EXPECT_THROW(rs->field("Nome"), DbError);
    rs->MoveNext();
    EXPECT_EQ(rs->field("Nome").str(), "Rosso");
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(db->query("SELECT count(*) FROM Carte").at(0).at(0).second, Value(2));

    // The added row takes the next position, 1, although its Attivo of 0 falls outside the WHERE;
    // Nome is null because Cognome has no default.
    rs->AddNew();
    rs->setField("NumeroCarta", Value("0700"));
    rs->Update();
    EXPECT_EQ(number(*rs), "0700");
    EXPECT_TRUE(rs->field("Nome").isNull());
    EXPECT_EQ(rs->AbsolutePosition(), 1);
}

// A grid reads any record by its position while the window keeps its current record and edit;
// an SQL source on one table reads its rows when visited (many of them, in blocks).
TEST_F(Cards, ValuesAtReadsAnyRecordWithoutMoving) {
    {
        // One transaction holds all 600 inserts, which commit together.
        Transaction t(*db);
        for (int i = 0; i < 600; ++i) add(std::to_string(1000 + i), "c" + std::to_string(i % 7));
        t.commit();
    }
    // By ORDER BY Cognome, NumeroCarta, groups c0 to c4 hold 86 rows and c5 and c6 hold 85 each;
    // c3 starts at position 258, so position 300 is its row 42: i = 3 + 42 * 7 = 297, number 1297,
    // and the last is c6's i = 594. The third source makes Cognome an expression, so it is
    // read-only and no edit is started.
    struct Caso {
        const char* source;
        bool writable;
        const char *at300, *last;
    } casi[] = {
        {"Carte", true, "1300", "1599"},
        {"SELECT NumeroCarta, Cognome FROM Carte ORDER BY Cognome, NumeroCarta", true, "1297", "1594"},
        {"SELECT NumeroCarta, Cognome || '' AS Cognome FROM Carte ORDER BY Cognome, NumeroCarta", false, "1297", "1594"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.source);
        auto rs = open(c.source);
        rs->setAbsolutePosition(3);
        if (c.writable) {
            rs->Edit();
            // An edit is pending at position 3 while valuesAt reads elsewhere; afterwards both the
            // edit and the position are unchanged.
            rs->setField("NumeroCarta", Value("x"));
        }
        EXPECT_EQ(rs->valuesAt(599).at(0).str(), c.last);
        EXPECT_EQ(rs->valuesAt(300).at(0).str(), c.at300);
        EXPECT_EQ(rs->editing(), c.writable);
        EXPECT_EQ(rs->AbsolutePosition(), 3);
        EXPECT_THROW(rs->valuesAt(600), DbError);
        rs->CancelUpdate();
        std::string walked;
        // The walk after CancelUpdate ends on the same last number valuesAt gave, so both agree on
        // the order.
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) walked = number(*rs);
        EXPECT_EQ(walked, c.last);
    }
    auto rs = open("SELECT NumeroCarta FROM Carte ORDER BY NumeroCarta DESC");
    EXPECT_EQ(rs->RecordCount(), 600);
    // Position 0 still reads 1599, and position 1 throws rather than giving 1597: positions stay
    // as they were when the source ran, while values are read at call time.
    db->execute("DELETE FROM Carte WHERE NumeroCarta = '1598'");
    EXPECT_EQ(rs->valuesAt(0).at(0).str(), "1599");
    EXPECT_THROW(rs->valuesAt(1), DbError);  // gone since the source ran
}

TEST_F(Cards, SqlSourcesThatAreNotOneTablesRowsAreReadOnly) {
    addThree();
    // Fasce has a rowid and Codici has none, for the join and cross-join sources.
    db->execute("CREATE TABLE Fasce (Nome TEXT); INSERT INTO Fasce VALUES ('Verdi');"
                "CREATE TABLE Codici (Codice TEXT PRIMARY KEY) WITHOUT ROWID; INSERT INTO Codici VALUES ('K')");
    const char* sources[] = {
        "SELECT Cognome, count(*) AS n FROM Carte GROUP BY Cognome",
        "SELECT DISTINCT Cognome FROM Carte",
        "SELECT Carte.Cognome, Fasce.Nome FROM Carte JOIN Fasce ON Fasce.Nome = Carte.Cognome",
        "SELECT Cognome || '!' AS x FROM Carte",
        "SELECT Cognome FROM Carte UNION SELECT Nome FROM Fasce",
        "SELECT Cognome, Codice FROM Carte, Codici",  // the rowid is Carte's, Codice is not
    };
    for (const char* sql : sources) {
        auto rs = open(sql);
        // Each source has rows, so the throws come from not being writable rather than from an
        // empty recordset.
        EXPECT_FALSE(rs->EOF_()) << sql;
        EXPECT_THROW(rs->Edit(), DbError) << sql;
        EXPECT_THROW(rs->AddNew(), DbError) << sql;
        EXPECT_THROW(rs->Delete(), DbError) << sql;
    }
}

TEST_F(Cards, IndexedFindFirstDoesNotScanTheTable) {
    {
        Transaction t(*db);
        // 132766 is the last row, i = 32766, which is also its position.
        for (int i = 0; i < 32767; ++i) add(std::to_string(100000 + i), "c");
        t.commit();
    }
    db->execute("CREATE INDEX Carte_Numero ON Carte (NumeroCarta)");
    auto rs = openRecordset(db, "Carte");
    long steps = 0;
    auto countSteps = [](void* n) {
        ++*static_cast<long*>(n);
        return 0;
    };
    // The handler runs every 100 virtual-machine steps and counts its calls; under 10 calls means
    // under about 1000 steps, far fewer than a scan of 32767 rows would take.
    sqlite3_progress_handler(db->handle(), 100, countSteps, &steps);
    rs->FindFirst("NumeroCarta = '132766'");
    // Removed before the assertions, so later statements are not counted.
    sqlite3_progress_handler(db->handle(), 0, nullptr, nullptr);
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->AbsolutePosition(), 32766);
    EXPECT_LT(steps, 10) << "about 100 virtual-machine steps per unit";
}

TEST(DatabaseFile, DurableFileIsWalWithFullSync) {
    TempFolder dir;
    const std::string path = dir.file("site.mdb");
    Database::create(path)->execute("CREATE TABLE t (a)");
    auto db = Database::open(path);
    // A synchronous value of 2 is SQLite's FULL setting.
    EXPECT_EQ(db->query("PRAGMA synchronous").at(0).at(0).second, Value(2));
    EXPECT_EQ(db->query("PRAGMA journal_mode").at(0).at(0).second, Value("wal"));
    EXPECT_EQ(db->path(), path);
    // hasTable ignores case; columns throws for a missing table.
    EXPECT_TRUE(db->hasTable("T"));
    EXPECT_EQ(db->columns("t"), std::vector<std::string>{"a"});
    EXPECT_THROW(db->columns("u"), DbError);
}

// A cursor held across other work: another connection writes meanwhile without waiting, the
// cursor reads on the rows of the moment its read began, and once done it stays done.
TEST(DatabaseFile, ACursorReadsOnTheRowsItBeganWith) {
    TempFolder dir;
    auto db = Database::create(dir.file("site.mdb"));
    db->execute("CREATE TABLE t (a); INSERT INTO t VALUES (1), (2), (3)");
    auto other = Database::open(dir.file("site.mdb"));
    // A busy timeout of 0 makes any wait for a lock fail at once, so the write below shows that it
    // never waited.
    other->setBusyTimeout(0);
    Database::Cursor rows = db->cursor("SELECT a FROM t ORDER BY a");
    // Column names are available before the first step.
    EXPECT_STREQ(rows.row().name(0), "a");
    std::vector<Value> read;
    ASSERT_TRUE(rows.next());
    read.push_back(rows.row().value(0));
    // In WAL mode this write commits while the read is open; the cursor's rows stay 1, 2, 3.
    other->execute("DELETE FROM t WHERE a = 3; INSERT INTO t VALUES (0), (4)");
    while (rows.next()) read.push_back(rows.row().value(0));
    EXPECT_EQ(read, (std::vector<Value>{Value(1), Value(2), Value(3)}));
    EXPECT_FALSE(rows.next()) << "a cursor at its end never runs its query again";
}

TEST(DatabaseFile, MissingOrForeignFilesAreRefused) {
    TempFolder dir;
    const std::string missing = dir.file("missing.mdb");
    try {
        Database::open(missing);
        FAIL() << "opened a missing file";
    } catch (const DbError& e) {
        // The message carries the path, so the operator can tell which file was meant.
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(missing)) << "open never creates";

    const std::string text = dir.file("notes.mdb");
    std::ofstream(text) << "this is not a database, just some text that is long enough to have a header";
    EXPECT_THROW(Database::open(text), DbError);
}

// A schema script is SQLite's own text: the rewrite of the windows' dialect must not touch it.
TEST(DatabaseFile, VerbatimScriptsSkipTheDialectRewrite) {
    auto db = Database::memory();
    db->execute("CREATE TABLE t (d, n); INSERT INTO t VALUES (#1/1/2010#, 'a')");
    // execute rewrote the #1/1/2010# date literal into a number; executeVerbatim hands the same
    // literal to SQLite, which rejects it.
    EXPECT_EQ(db->query("SELECT d FROM t").at(0).at(0).second.str(), "40179");
    EXPECT_THROW(db->executeVerbatim("INSERT INTO t VALUES (#1/1/2010#, 'b')"), DbError);
    // Both statements run, with the SQL comment between them; 'b' was never inserted, so the names
    // read "acd".
    db->executeVerbatim("INSERT INTO t VALUES (1, 'c'); -- the site's note\nINSERT INTO t VALUES (2, 'd')");
    EXPECT_EQ(db->query("SELECT group_concat(n, '') FROM t").at(0).at(0).second, Value("acd"));
}

// The file a database is built in is opened as it stands, never through a link, even one the
// program trusts for its site files.
TEST(DatabaseFile, AFileBeingBuiltIsNeverOpenedThroughALink) {
    TempFolder dir;
    const std::string site = dir.file("site.mdb"), link = dir.file("link.mdb"), fresh = dir.file("fresh.mdb");
    Database::create(site);
    fs::create_symlink(site, link);
    // open follows the link to site.mdb; build refuses it.
    EXPECT_NO_THROW(Database::open(link));
    EXPECT_THROW(Database::build(link), DbError);

    // Not durable: a database built without WAL keeps the default journal.
    std::ofstream(fresh).close();
    auto db = Database::build(fresh);
    db->executeVerbatim("CREATE TABLE t (a)");
    EXPECT_EQ(db->query("PRAGMA journal_mode").at(0).at(0).second, Value("delete"));
}

// A table recordset takes its fields from cached statements: a table changed by another
// connection shows its present fields in a recordset opened after the change, and in one kept
// open from its next move or find.
TEST(DatabaseFile, TableRecordsetFollowsAChangedTable) {
    TempFolder dir;
    auto db = Database::create(dir.file("site.mdb"));
    db->execute("CREATE TABLE Carte (NumeroCarta TEXT, Nome TEXT); INSERT INTO Carte VALUES ('0001', 'Mario')");
    auto kept = openRecordset(db, "Carte");
    EXPECT_EQ(kept->fieldNames(), (std::vector<std::string>{"NumeroCarta", "Nome"}));
    // A second connection renames the table and builds a new one with the columns reordered and
    // Cognome added with a default, copying the rows by name.
    Database::open(dir.file("site.mdb"))
        ->execute("ALTER TABLE Carte RENAME TO Vecchie;"
                  "CREATE TABLE Carte (Nome TEXT, Cognome TEXT DEFAULT 'Rossi', NumeroCarta TEXT);"
                  "INSERT INTO Carte (Nome, NumeroCarta) SELECT Nome, NumeroCarta FROM Vecchie;");
    const std::vector<std::string> present{"Nome", "Cognome", "NumeroCarta"};
    auto opened = openRecordset(db, "Carte");
    EXPECT_EQ(opened->fieldNames(), present);
    // The kept recordset picks up the new fields at this find.
    kept->FindFirst("NumeroCarta = ?1", {"0001"});
    EXPECT_EQ(kept->fieldNames(), present);
    for (Recordset* rs : {opened.get(), kept.get()}) {
        EXPECT_EQ(rs->field("Nome").str(), "Mario");
        EXPECT_EQ(rs->field("Cognome").str(), "Rossi");
    }
}

TEST(DataControl, RefreshOpensOncePerDatabaseNameAndKeepsTheLastGoodRecordset) {
    TempFolder dir;
    Database::create(dir.file("a.mdb"))->execute("CREATE TABLE t (n); INSERT INTO t VALUES ('a1'), ('a2')");
    Database::create(dir.file("b.mdb"))->execute("CREATE TABLE t (n); INSERT INTO t VALUES ('b1')");

    DataControl data;
    // Before Refresh the control is unbound and has no recordset.
    EXPECT_FALSE(data.bound());
    EXPECT_THROW(data.recordset(), DbError);
    data.DatabaseName = dir.file("a.mdb");
    data.RecordSource = "t";
    data.Refresh();
    // Refresh with an unchanged DatabaseName keeps the same Database object, compared by address,
    // and returns to the first record.
    Database* first = &data.database();
    data.recordset()->MoveNext();
    data.Refresh();
    EXPECT_EQ(&data.database(), first);
    EXPECT_EQ(data.recordset()->field("n").str(), "a1") << "Refresh goes back to the first record";

    data.RecordSource = "SELECT n FROM t ORDER BY n DESC";
    data.Refresh();
    EXPECT_EQ(data.recordset()->field("n").str(), "a2");

    data.DatabaseName = dir.file("b.mdb");
    data.Refresh();
    EXPECT_EQ(data.recordset()->field("n").str(), "b1");
    EXPECT_EQ(data.recordset()->RecordCount(), 1);

    std::string error;
    data.RecordSource = "Missing";
    // A failing tryRefresh returns false with the cause and keeps the last good recordset.
    EXPECT_FALSE(data.tryRefresh(&error));
    EXPECT_NE(error.find("Missing"), std::string::npos) << error;
    data.DatabaseName = dir.file("none.mdb");
    // A missing file fails the same way, and the recordset stays on b1.
    EXPECT_FALSE(data.tryRefresh());
    EXPECT_EQ(data.recordset()->field("n").str(), "b1");
}

// What a handler holds across a yield outlives a nested handler's Refresh of the same control,
// even one that moves it to another database: position, pending edit and all.
TEST(DataControl, ARecordsetHeldOutlivesTheControlsRefresh) {
    TempFolder dir;
    Database::create(dir.file("a.mdb"))->execute("CREATE TABLE t (n); INSERT INTO t VALUES ('a1'), ('a2')");
    Database::create(dir.file("b.mdb"))->execute("CREATE TABLE t (n); INSERT INTO t VALUES ('b1')");
    DataControl data;
    data.DatabaseName = dir.file("a.mdb");
    data.RecordSource = "t";
    data.Refresh();
    // held shares ownership, so the old recordset and its connection to a.mdb outlive the
    // control's move to b.mdb.
    const std::shared_ptr<Recordset> held = data.recordset();
    held->MoveNext();
    held->AddNew();
    held->setField("n", Value("a3"));

    data.DatabaseName = dir.file("b.mdb");
    data.Refresh();
    EXPECT_EQ(data.recordset()->field("n").str(), "b1");
    EXPECT_NE(data.recordset(), held);

    EXPECT_EQ(held->field("n").str(), "a3");
    // The pending AddNew is written to a.mdb; the walk then reads a1, a2, a3.
    held->Update();
    held->MoveFirst();
    held->MoveNext();
    EXPECT_EQ(held->field("n").str(), "a2");
    held->MoveNext();
    EXPECT_EQ(held->field("n").str(), "a3");
    EXPECT_EQ(Database::open(dir.file("a.mdb"))->query("SELECT count(*) FROM t").at(0).at(0).second.toInt(), 3);
}

// A walk held across yields moves the record the window shows, until a nested handler refreshes
// the control; from then on each goes its own way.
TEST(DataControl, AHeldRecordsetSharesTheControlsMovesUntilItIsRefreshed) {
    DataControl data;
    // An unbound control has no recordset to hold, so construction throws.
    EXPECT_THROW(HeldRecordset{data}, DbError);
    TempFolder dir;
    Database::create(dir.file("a.mdb"))->execute("CREATE TABLE t (n); INSERT INTO t VALUES ('a1'), ('a2'), ('a3')");
    data.DatabaseName = dir.file("a.mdb");
    data.RecordSource = "t";
    data.Refresh();
    const HeldRecordset held(data);
    // held and the control share one recordset, so this move shows in data.
    held->MoveNext();
    EXPECT_EQ(data.recordset()->field("n").str(), "a2");
    // Refresh gives the control a new recordset; moving that one leaves held on a2.
    data.Refresh();
    data.recordset()->MoveLast();
    EXPECT_EQ(held->field("n").str(), "a2");
    // A default-constructed HeldRecordset holds nothing and tests false.
    EXPECT_FALSE(HeldRecordset());
}

// SQLite opens whatever stands under the name, a pipe included.
TEST(DatabaseOpen, APipeIsRefusedBeforeTheLibraryOpensIt) {
    test::TempDir dir;
    const std::string file = dir.file("Varcanto.mdb");
    // The watch records any open of the pipe under the file name; opening a pipe for reading with
    // no writer would block.
    test::FifoWatch watch({file});
    try {
        Database::open(file);
        FAIL() << "opened";
    } catch (const DbError& e) {
        EXPECT_EQ(e.causa(), "è una pipe");
    }
    // The refusal came from a check that never opened the pipe.
    EXPECT_EQ(watch.opened(), std::vector<std::string>{});
}

// SQLite opens its journal's side files by itself: a pipe at "-journal" held the program in open
// for ever, and anything else planted there gave "unable to open database file" or "disk I/O
// error", naming neither the file nor the cause; a link there was followed, wherever it led.
TEST(DatabaseOpen, ASideFileIsUsedOnlyWhenItIsAPlainFileOfTheProgram) {
    struct Caso {
        const char* nome;
        const char* lato;  // the side file
        std::function<bool(const std::string& file, const std::string& altrove)> pianta;  // false: not here
        const char* causa;
        bool dietroUnLink = false;  // the database is a trusted link to the real file
    } casi[] = {
        {"a pipe at the rollback journal", "-journal", nullptr, "è una pipe"},
        {"a pipe at the WAL", "-wal", nullptr, "è una pipe"},
        {"a pipe at the shared memory", "-shm", nullptr, "è una pipe"},
        {"a pipe beside a linked database's target", "-journal", nullptr, "è una pipe", true},
        {"a folder", "-wal",
         [](const std::string& f, const std::string&) { return fs::create_directory(f) && fs::create_directory(f + "/x"); },
         "è una cartella"},
        {"a link of the program's own", "-wal",
         [](const std::string& f, const std::string& altrove) {
             std::ofstream(altrove) << "";
             fs::create_symlink(altrove, f);
             return true;
         },
         "è un collegamento simbolico"},
        {"a link to nothing", "-shm",
         [](const std::string& f, const std::string& altrove) {
             fs::create_symlink(altrove, f);
             return true;
         },
         "è un collegamento simbolico"},
        {"another user's file", "-wal",
         [](const std::string& f, const std::string&) {
             std::ofstream(f) << "";
             // Giving a file to another uid needs root; without it the case returns false and is
             // skipped.
             return ::geteuid() == 0 && ::chown(f.c_str(), 4242, 4242) == 0;
         },
         "appartiene a un altro utente"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        test::TempDir dir;
        // With dietroUnLink the program opens the link while the side files sit beside vero, the
        // target, and the error must name that side file.
        const std::string vero = dir.file("vero.mdb"), nome = c.dietroUnLink ? dir.file("Varcanto.mdb") : vero;
        Database::create(vero)->execute("CREATE TABLE t (a)");
        if (c.dietroUnLink) fs::create_symlink(vero, nome);
        const std::string lato = vero + c.lato, altrove = dir.file("altrove");
        std::optional<test::FifoWatch> watch;
        if (c.pianta) {
            if (!c.pianta(lato, altrove)) continue;  // only root can give a file away
        } else {
            // With no planting function, the watch puts the pipe at the side file and records any
            // open of it.
            watch.emplace(std::vector<std::string>{lato});
        }
        try {
            Database::open(nome);
            ADD_FAILURE() << "opened";
        } catch (const DbError& e) {
            // The cause names the side file's full path, then what was found there.
            EXPECT_EQ(e.causa(), "il file " + lato + " " + c.causa);
        }
        if (watch) {
            EXPECT_EQ(watch->opened(), std::vector<std::string>{});
        }
        // The target of a planted link stays empty, so nothing was written through the link.
        if (fs::exists(altrove)) {
            EXPECT_EQ(fs::file_size(altrove), 0u);
        }
    }
}

// The report database is attached to the site's connection: SQLite opened it, and its journal,
// behind the checks of open().
TEST(DatabaseOpen, AnAttachedDatabaseIsCheckedAsAnOpenedOne) {
    test::TempDir dir;
    const std::string sito = dir.file("Varcanto.mdb"), rapporto = dir.file("RepVarcanto.mdb");
    auto db = Database::create(sito);
    // The report database is created on its own, and then the pipe is planted at its journal
    // before attach.
    Database::create(rapporto, false)->execute("CREATE TABLE TEMP (a)");
    test::FifoWatch watch({rapporto + "-journal"});
    try {
        db->attach(rapporto, "rapporto");
        ADD_FAILURE() << "attached";
    } catch (const DbError& e) {
        EXPECT_EQ(e.causa(), "il file " + rapporto + "-journal è una pipe");
    }
    EXPECT_EQ(watch.opened(), std::vector<std::string>{});
    // With the pipe gone, the same attach succeeds and the report's table is reachable as
    // rapporto.TEMP.
    fs::remove(rapporto + "-journal");
    db->attach(rapporto, "rapporto");
    EXPECT_TRUE(db->query("SELECT * FROM rapporto.TEMP").empty());
}

// SQLite's English ("database is locked", "disk I/O error") reached the operator as it stood.
TEST(DatabaseErrors, TheCauseIsInTheOperatorsWords) {
    struct Caso {
        const char* nome;
        std::function<void(const std::string& file)> prova;  // throws the DbError
        const char* causa;
    } casi[] = {
        {"a missing file", [](const std::string& f) { Database::open(f + ".manca"); }, "non esiste"},
        {"a file that is not a database",
         [](const std::string& f) {
             std::ofstream(f + ".txt") << std::string(200, 'x');
             Database::open(f + ".txt");
         },
         "non è un database"},
        {"another program holding the lock",
         [](const std::string& f) {
             auto altro = Database::open(f);
             // BEGIN IMMEDIATE takes the write lock and is never committed, so the second
             // connection, with no busy timeout, fails at once on its insert.
             altro->execute("BEGIN IMMEDIATE");
             auto db = Database::open(f);
             db->setBusyTimeout(0);
             db->execute("INSERT INTO t VALUES (1)");
         },
         "è occupato da un altro programma"},
        {"a full disk",
         [](const std::string& f) {
             auto db = Database::open(f);
             // The full disk lasts while pieno is in scope, which covers the insert of a
             // 100000-byte blob.
             const test::DiskFull pieno(fs::path(f).parent_path().string());
             db->execute("INSERT INTO t VALUES (randomblob(100000))");
         },
         "il disco è pieno"},
        {"a full disk at the opening",
         [](const std::string& f) {
             const test::DiskFull pieno(fs::path(f).parent_path().string());
             Database::open(f);
         },
         "il disco è pieno"},
        {"a fault of the program's own",
         [](const std::string& f) { Database::open(f)->execute("SELECT * FROM manca"); },
         "errore imprevisto (no such table: manca)"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        test::TempDir dir;
        const std::string file = dir.file("Varcanto.mdb");
        // Each case gets a fresh database with table t, which the lock and disk cases write to.
        Database::create(file)->execute("CREATE TABLE t (a)");
        try {
            c.prova(file);
            ADD_FAILURE() << "no failure";
        } catch (const DbError& e) {
            // For an unexpected fault the cause keeps SQLite's own message in parentheses; the
            // others are the operator's words alone.
            EXPECT_EQ(e.causa(), c.causa) << e.what();
        }
    }
}

}  // namespace
}  // namespace vc
