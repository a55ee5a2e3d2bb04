/*
 * Checks the CppSQLite3 wrapper over SQLite: cursor states and typed reads with defaults, binding
 * and reusing statements, the failure code a connection keeps, waits on a busy lock, table
 * snapshots, when a connection opens and closes, damaged files, backups and the binary text
 * encoding. Tests open their databases in a temporary folder, and the fixture fills a four-row
 * table with the value kinds the reads must handle. Many tests are tables of cases run under
 * SCOPED_TRACE, so a failing row names itself.
 */
#include "core/CppSQLite3.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using TestSupport::TempDir;

namespace {

// A database with one table of four rows: a full row, a row of NULLs, a row whose
// number is a text, and a row with negative values.
class SQLiteWrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        m_path = m_dir.file("test.db");
        ASSERT_TRUE(m_db.open(m_path.c_str()));
        // Row 2 is all NULL, row 3 keeps texts in the number columns, and row 4 has negative
        // values and an empty blob, so the reads below meet defaults, conversion and zero length.
        ASSERT_EQ(m_db.execDML("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER, x REAL, b BLOB);"
                               "INSERT INTO t VALUES (1, 'one', 42, 1.5, x'00FF27');"
                               "INSERT INTO t VALUES (2, NULL, NULL, NULL, NULL);"
                               "INSERT INTO t VALUES (3, 'three', '12', '2.25', 'text');"
                               "INSERT INTO t VALUES (4, 'four', -7, -0.5, x'');"),
            1);
    }

    // Members are destroyed in reverse order, so m_db closes its connection before m_dir removes
    // the folder that holds the file.
    TempDir m_dir;
    std::string m_path;
    CppSQLite3DB m_db;
};

std::string blobOf(const CppSQLite3Query& query, int column)
{
    int length = -1;
    const unsigned char* data = query.getBlobField(column, length);
    // The length is used rather than the first zero byte, so blobs with zero bytes compare whole.
    // A null pointer gives "<null>", which no blob in these tests equals.
    return data ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length)) : std::string("<null>");
}

// Steps to the end and gives -1 when the query failed, so a failure is told apart from an empty
// result. A failed query starts at eof, so the loop does not run.
int countRows(CppSQLite3DB& db, const char* sql)
{
    CppSQLite3Query query = db.execQuery(sql);
    int rows = 0;
    while (!query.eof()) {
        ++rows;
        query.nextRow();
    }
    return query.failed() ? -1 : rows;
}

} // namespace

TEST_F(SQLiteWrapperTest, CursorStates)
{
    const struct {
        const char* name;
        std::function<CppSQLite3Query()> make;
        bool eof;
        bool failed;
        bool hasStatement;
        int columns;
        int intOfColumn0; // read with the default 7
        const char* textOfColumn0; // read with the default "dflt"
        bool blobIsNull;
        int blobLength; // -99 when the length must stay untouched
    } states[] = {
        { "fresh", [] { return CppSQLite3Query(); }, true, false, false, 0, 7, "dflt", true, -99 },
        { "on the first row", [this] { return m_db.execQuery("SELECT id, name FROM t ORDER BY id"); },
            false, false, true, 2, 1, "1", false, 1 },
        { "stepped onto a NULL row",
            [this] {
                // The second row (id 2) is all NULL, so the reads fall back to their defaults and
                // the blob read gives a null pointer but a length of 0.
                CppSQLite3Query q = m_db.execQuery("SELECT name, n FROM t ORDER BY id");
                EXPECT_TRUE(q.nextRow());
                return q;
            },
            false, false, true, 2, 7, "dflt", true, 0 },
        { "at end of data",
            [this] {
                // The only row is stepped past: eof is set while the statement stays, so checkVM
                // is still true.
                CppSQLite3Query q = m_db.execQuery("SELECT name FROM t WHERE id = 4");
                EXPECT_TRUE(q.nextRow());
                return q;
            },
            true, false, true, 1, 7, "dflt", true, 0 },
        { "select matching nothing", [this] { return m_db.execQuery("SELECT id, name FROM t WHERE id > 99"); },
            true, false, true, 2, 7, "dflt", true, 0 },
        { "insert ran to its end", [this] { return m_db.execQuery("INSERT INTO t (name) VALUES ('five')"); },
            true, false, true, 0, 7, "dflt", true, -99 },
        { "failed prepare", [this] { return m_db.execQuery("SELEC id FROM t"); },
            true, true, false, 0, 7, "dflt", true, -99 },
        { "missing table", [this] { return m_db.execQuery("SELECT id FROM nowhere"); },
            true, true, false, 0, 7, "dflt", true, -99 },
        { "constraint violation", [this] { return m_db.execQuery("INSERT INTO t (id) VALUES (1)"); },
            true, true, false, 0, 7, "dflt", true, -99 },
        { "empty text", [this] { return m_db.execQuery("  -- nothing"); },
            true, true, false, 0, 7, "dflt", true, -99 },
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.name);
        CppSQLite3Query q = s.make();
        // Each case's cursor then goes through the same readers, so the defaults are checked in
        // every state, not only on a row.
        EXPECT_EQ(q.eof(), s.eof);
        EXPECT_EQ(q.failed(), s.failed);
        EXPECT_EQ(q.checkVM(), s.hasStatement);
        EXPECT_EQ(q.numFields(), s.columns);
        EXPECT_EQ(q.getIntField(0, 7), s.intOfColumn0);
        EXPECT_EQ(q.getInt64Field(0, 7), s.intOfColumn0);
        EXPECT_STREQ(q.getStringField(0, "dflt"), s.textOfColumn0);
        // Even with a null default, getStringField gives an empty text, never a null pointer.
        EXPECT_STREQ(q.getStringField(0, nullptr), s.textOfColumn0 == std::string("dflt") ? "" : s.textOfColumn0)
            << "never a null text";
        int length = -99;
        const unsigned char* blob = q.getBlobField(0, length);
        EXPECT_EQ(blob == nullptr, s.blobIsNull);
        // A length left at -99 shows that no statement was there to write one. On a row or at the
        // end the reader writes a length.
        EXPECT_EQ(length, s.blobLength);
        // Columns outside the result give the default, never a neighbour's value.
        EXPECT_EQ(q.getIntField(s.columns, 7), 7);
        // Column -1 and the column just past the last one must both give the default.
        EXPECT_EQ(q.getIntField(-1, 7), 7);
        EXPECT_EQ(q.getFloatField(s.columns, 0.25), 0.25);
        EXPECT_STREQ(q.getStringField(s.columns, "dflt"), "dflt");
        length = -99;
        EXPECT_EQ(q.getBlobField(s.columns, length), nullptr);
        EXPECT_EQ(length, -99);
        EXPECT_EQ(q.fieldName(s.columns), nullptr);
        if (s.eof) {
            // At eof, nextRow reports whether a statement exists and does not move the cursor off
            // the end.
            EXPECT_EQ(q.nextRow(), s.hasStatement) << "stepping at the end stays at the end";
            EXPECT_TRUE(q.eof());
        }
    }
    // The insert ran when execQuery was called, so it must appear once even though nextRow was
    // called on its cursor again.
    EXPECT_EQ(countRows(m_db, "SELECT * FROM t WHERE name = 'five'"), 1) << "the insert cursor did not run twice";
}

TEST_F(SQLiteWrapperTest, TypedReadsOfARow)
{
    CppSQLite3Query q = m_db.execQuery("SELECT id, name, n, x, b FROM t ORDER BY id");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getIntField(2, 0), 42);
    EXPECT_EQ(q.getFloatField(3, 0), 1.5);
    EXPECT_STREQ(q.getStringField(1, ""), "one");
    EXPECT_EQ(blobOf(q, 4), std::string("\x00\xFF\x27", 3));
    EXPECT_EQ(q.fieldIndex("x"), 3);
    // A name that matches no column gives index 0, so reads by that name read column 0 (id 1
    // here), not their default.
    EXPECT_EQ(q.fieldIndex("missing"), 0);
    EXPECT_EQ(q.getIntField("missing", 5), 1) << "a name matching no column reads column 0";
    EXPECT_STREQ(q.fieldName(1), "name");
    EXPECT_STREQ(q.fieldDeclType(2), "INTEGER");
    EXPECT_EQ(q.fieldDataType(3), SQLITE_FLOAT);

    ASSERT_TRUE(q.nextRow());
    EXPECT_TRUE(q.fieldIsNull(1));
    EXPECT_EQ(q.getInt64Field(2, -1), -1);
    // By-name reads on a NULL cell give the default just as by-index reads do.
    EXPECT_EQ(q.getFloatField("x", -2.0), -2.0);
    EXPECT_STREQ(q.getStringField("name", "none"), "none");

    ASSERT_TRUE(q.nextRow());
    EXPECT_EQ(q.getIntField(2, 0), 12) << "SQLite converts the text 12";
    EXPECT_EQ(q.getFloatField(3, 0), 2.25);

    ASSERT_TRUE(q.nextRow());
    EXPECT_EQ(q.getInt64Field(2, 0), -7);
    int length = -1;
    // An empty blob yields a length of 0, set by the reader.
    q.getBlobField(4, length);
    EXPECT_EQ(length, 0) << "an empty blob";

    ASSERT_TRUE(q.nextRow());
    EXPECT_TRUE(q.eof());
}

TEST_F(SQLiteWrapperTest, LastRowIdAndExecHelpers)
{
    CppSQLite3Query insert = m_db.execQuery("INSERT INTO t (name) VALUES ('new')");
    EXPECT_TRUE(insert.eof());
    // The rows hold ids 1 to 4, so the new row takes 5.
    EXPECT_EQ(m_db.lastRowId(), 5);
    EXPECT_TRUE(insert.finalize());

    // Ids 3, 4 and the new 5 match id > 2, so 3 rows change.
    EXPECT_EQ(m_db.execDML("UPDATE t SET n = 0 WHERE id > 2"), 3);
    EXPECT_EQ(m_db.execDML("UPDATE nowhere SET n = 0"), -1) << "a failure is not 0 changes";
    EXPECT_EQ(m_db.execScalar("SELECT count(*) FROM t"), 5);
    EXPECT_EQ(m_db.execScalar("SELECT n FROM t WHERE id = 2", -3), -3);
    EXPECT_EQ(m_db.execScalar("SELECT bad"), 0);
    EXPECT_TRUE(m_db.tableExists("t"));
    EXPECT_FALSE(m_db.tableExists("nowhere"));
    // The name is passed as a value, so a text with quotes and OR finds no table.
    EXPECT_FALSE(m_db.tableExists("x' OR '1'='1")) << "the name is a value, not SQL";
    EXPECT_FALSE(m_db.tableExists(nullptr));

    EXPECT_TRUE(m_db.IsAutoCommitOn());
    // BEGIN turns autocommit off until COMMIT; the COMMIT is needed so the connection is not left
    // inside a transaction.
    m_db.execQuery("BEGIN");
    EXPECT_FALSE(m_db.IsAutoCommitOn());
    m_db.execQuery("COMMIT");

    CppSQLite3Buffer buffer;
    // %q doubles each single quote, so "it's" becomes 'it''s' inside the SQL text.
    EXPECT_STREQ(buffer.format("SELECT '%q' %d", "it's", 3), "SELECT 'it''s' 3");
}

TEST_F(SQLiteWrapperTest, TextWithQuotesAndSqlIsStoredExactlyThroughBinding)
{
    // Quotes, semicolons, a comment marker and SQL words: if the text reached the SQL, the
    // statement would break or drop the table.
    const std::string nasty = "O'Brien \"the\" name; DROP TABLE t; -- x'00' ) , name = 'x";
    // The length-taking constructor keeps the zero byte in the middle, which a C string would cut
    // off.
    const std::string withZero("a\0b", 3);
    CppSQLite3Statement insert = m_db.compileStatement("INSERT INTO t (name, n, x, b) VALUES (?, ?, ?, ?)");
    ASSERT_TRUE(insert.checkVM());
    const unsigned char bytes[] = { 0, 39, 34, 59, 255 };
    ASSERT_TRUE(insert.bind(1, nasty));
    // 2^40 does not fit in 32 bits, so the read below shows a 64-bit value went through.
    ASSERT_TRUE(insert.bind(2, 1LL << 40));
    ASSERT_TRUE(insert.bind(3, -0.125));
    ASSERT_TRUE(insert.bind(4, bytes, 5));
    EXPECT_EQ(insert.execDML(), 1);
    const long long nastyId = m_db.lastRowId();

    // The same statement again after its reset, with other kinds of value.
    ASSERT_TRUE(insert.reset());
    ASSERT_TRUE(insert.bind(1, withZero));
    ASSERT_TRUE(insert.bind(2, 7L));
    ASSERT_TRUE(insert.bindNull(3));
    ASSERT_TRUE(insert.bind(4, static_cast<const char*>(nullptr)));
    EXPECT_EQ(insert.execDML(), 1);
    const long long zeroId = m_db.lastRowId();
    // The statement has four parameters, so index 5 is refused.
    EXPECT_FALSE(insert.bind(5, 1)) << "no fifth parameter";

    CppSQLite3Statement select = m_db.compileStatement("SELECT name, n, x, b, length(name) FROM t WHERE id = :id");
    EXPECT_EQ(select.bindParameterIndex(":id"), 1);
    // Binding by name returns SQLite's result code, while binding by position returns a bool.
    EXPECT_EQ(select.bind(":id", static_cast<int>(nastyId)), SQLITE_OK);
    EXPECT_NE(select.bind(":nope", 1), SQLITE_OK);
    {
        // The cursor sits in its own block, so it is gone before select.reset() reuses the
        // statement.
        CppSQLite3Query q = select.execQuery();
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.getStringField(0, ""), nasty);
        EXPECT_EQ(q.getInt64Field(1, 0), 1LL << 40);
        EXPECT_EQ(q.getFloatField(2, 0), -0.125);
        EXPECT_EQ(blobOf(q, 3), std::string("\x00\x27\x22\x3B\xFF", 5));
    }
    ASSERT_TRUE(select.reset());
    // The id is bound as a double here; SQLite still matches the integer id.
    ASSERT_EQ(select.bind(":id", static_cast<double>(zeroId)), SQLITE_OK);
    {
        CppSQLite3Query q = select.execQuery();
        ASSERT_FALSE(q.eof());
        // Reading the text as a blob keeps the zero byte that a C-string read would end at.
        EXPECT_EQ(blobOf(q, 0), withZero) << "the text keeps its zero byte";
        EXPECT_EQ(q.getIntField(1, 0), 7);
        EXPECT_TRUE(q.fieldIsNull(2));
        EXPECT_TRUE(q.fieldIsNull(3));
    }
    // Six rows and a table still present show that the stored text never ran as SQL.
    EXPECT_EQ(countRows(m_db, "SELECT * FROM t"), 6) << "the table is still there";
}

TEST_F(SQLiteWrapperTest, FailedStatementsAreDetectable)
{
    CppSQLite3Statement broken = m_db.compileStatement("INSERT INTO nowhere VALUES (?)");
    // A statement that fails to compile has no statement to run, so bind, execDML and execQuery
    // all report failure.
    EXPECT_FALSE(broken.checkVM());
    EXPECT_FALSE(broken.bind(1, 5));
    EXPECT_EQ(broken.execDML(), -1);
    EXPECT_TRUE(broken.execQuery().failed());

    CppSQLite3Statement duplicate = m_db.compileStatement("INSERT INTO t (id) VALUES (?)");
    ASSERT_TRUE(duplicate.bind(1, 1));
    EXPECT_EQ(duplicate.execDML(), -1) << "constraint violation";
    ASSERT_TRUE(duplicate.bind(1, 10));
    // After a failed step the statement can be bound and run again.
    EXPECT_EQ(duplicate.execDML(), 1) << "the statement is usable after a failure";
    ASSERT_TRUE(duplicate.bind(1, 10));
    CppSQLite3Query failed = duplicate.execQuery();
    EXPECT_TRUE(failed.failed());
    // The result code may be an extended one, so it is masked with 0xFF to compare the primary
    // constraint code.
    EXPECT_EQ(failed.resultCode() & 0xFF, SQLITE_CONSTRAINT);
    EXPECT_TRUE(failed.eof());

    CppSQLite3Statement select = m_db.compileStatement("SELECT id FROM t");
    // A SELECT run through execDML gives 0 changes, not -1.
    EXPECT_EQ(select.execDML(), 0) << "a statement that yields a row changes nothing";

    CppSQLite3Query error = m_db.execQuery("SELECT nope FROM t");
    EXPECT_EQ(error.resultCode(), SQLITE_ERROR);
    EXPECT_FALSE(error.nextRow());
}

// Why a change failed is told by the first failure on the connection: neither the rollback
// after it nor a later failure replaces it, and a statement keeps its step's code through
// the reset that follows.
TEST(SQLiteFailureCodeTest, TheFirstFailureOnAConnectionIsKept)
{
    TempDir dir;
    const std::string path = dir.file("codes.db");
    CppSQLite3DB holder;
    ASSERT_TRUE(holder.open(path.c_str()));
    ASSERT_GE(holder.execDML("CREATE TABLE t (id INTEGER PRIMARY KEY)"), 0);

    CppSQLite3DB db;
    // A 10 ms timeout makes the blocked insert fail quickly as busy.
    db.setBusyTimeout(10);
    ASSERT_TRUE(db.open(path.c_str()));
    EXPECT_EQ(db.firstFailure(), SQLITE_OK);
    ASSERT_GE(db.execDML("BEGIN"), 0);
    // The holder takes the write lock, so db's insert inside its own transaction cannot get it.
    ASSERT_GE(holder.execDML("BEGIN IMMEDIATE"), 0);
    {
        CppSQLite3Statement insert = db.compileStatement("INSERT INTO t (id) VALUES (?)");
        ASSERT_TRUE(insert.bind(1, 1));
        EXPECT_EQ(insert.execDML(), -1);
        EXPECT_EQ(insert.resultCode(), SQLITE_BUSY) << "kept through the statement's reset";
        // The statement's code is handed to the connection here by noteFailure.
        db.noteFailure(insert.resultCode());
    }
    ASSERT_GE(db.execDML("ROLLBACK"), 0);
    EXPECT_EQ(db.execDML("INSERT INTO nowhere VALUES (1)"), -1);
    // Neither the rollback nor the later failure into a missing table replaces the busy code.
    EXPECT_EQ(db.firstFailure(), SQLITE_BUSY);
    ASSERT_GE(holder.execDML("COMMIT"), 0);

    // Its own calls note their failures; opening anew starts without one.
    ASSERT_TRUE(db.open(path.c_str()));
    EXPECT_EQ(db.firstFailure(), SQLITE_OK);
    // The failed compile notes SQLITE_ERROR first, so the constraint failure of the line below
    // does not replace it.
    EXPECT_FALSE(db.compileStatement("SELECT nope FROM t").checkVM());
    EXPECT_EQ(db.execDML("INSERT INTO t (id) VALUES (1); INSERT INTO t (id) VALUES (1)"), -1);
    EXPECT_EQ(db.firstFailure(), SQLITE_ERROR);
    ASSERT_TRUE(db.open(path.c_str()));
    EXPECT_TRUE(db.execQuery("INSERT INTO t (id) VALUES (1)").failed());
    // The code may be an extended constraint code, so only its low byte is compared.
    EXPECT_EQ(db.firstFailure() & 0xff, SQLITE_CONSTRAINT);
    EXPECT_FALSE(db.openReadWrite(dir.file("missing.db").c_str()));
    // The failed open also starts over, so its SQLITE_CANTOPEN replaces the constraint code noted
    // before.
    EXPECT_EQ(db.firstFailure(), SQLITE_CANTOPEN);
}

// A connection tells whether its file is still the one at its path, and a write that SQLite
// refuses because the file was renamed away keeps SQLite's own code for it
// (SQLITE_READONLY_DBMOVED), not the bare "read-only".
TEST(SQLiteFailureCodeTest, AFileMovedFromItsPathIsToldAndAWriteToItSaysSo)
{
    TempDir dir;
    const std::string path = dir.file("moved.db");
    CppSQLite3DB db;
    ASSERT_TRUE(db.open(path.c_str()));
    ASSERT_GE(db.execDML("CREATE TABLE t (id INTEGER PRIMARY KEY)"), 0);
    EXPECT_FALSE(db.hasMoved());
    // The file is renamed while the connection still has it open.
    ASSERT_EQ(std::rename(path.c_str(), dir.file("elsewhere.db").c_str()), 0);
    EXPECT_TRUE(db.hasMoved());
    EXPECT_EQ(db.execDML("INSERT INTO t (id) VALUES (1)"), -1);
    EXPECT_EQ(db.firstFailure(), SQLITE_READONLY_DBMOVED);
}

// A connection waits for another's lock within its busy timeout: the wait's beginning is
// reported once, a lock that ends during the wait lets the statement through, one that
// outlasts it fails the statement as busy, and a timeout of 0 does not wait at all.
TEST(SQLiteBusyWaitTest, AWaitIsReportedOnceAndEndsWithTheLockOrTheTimeout)
{
    TempDir dir;
    const std::string path = dir.file("busy.db");
    CppSQLite3DB holder;
    // Reached from the observers, which are plain functions.
    static CppSQLite3DB* lockHolder;
    static int waits;
    lockHolder = &holder;
    void (*const counting)() = [] { ++waits; };
    void (*const releasing)() = [] {
        ++waits;
        // Ending the lock from inside the observer lets the waiting statement through on its next
        // try.
        lockHolder->execDML("ROLLBACK");
    };
    ASSERT_TRUE(holder.open(path.c_str()));
    ASSERT_GE(holder.execDML("CREATE TABLE t (v); INSERT INTO t VALUES (1)"), 0);
    CppSQLite3DB db;
    ASSERT_TRUE(db.open(path.c_str()));

    struct Case {
        const char* name;
        int timeoutMs;
        // Whether the holder ends its lock when the wait begins.
        bool released;
        int waits;
    };
    const Case cases[] = {
        { "the lock ends during the wait", TestSupport::WORK_TIMEOUT_MS, true, 1 },
        { "the lock outlasts the timeout", 20, false, 1 },
        { "no timeout", 0, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exclusive transaction blocks db's read, so every case begins with a wait or a
        // failure.
        ASSERT_GE(holder.execDML("BEGIN EXCLUSIVE"), 0);
        waits = 0;
        db.setBusyTimeout(c.timeoutMs);
        // The observer is set for all connections, so it is cleared right after the read.
        CppSQLite3DB::setBusyWaitObserver(c.released ? releasing : counting);
        CppSQLite3Query read = db.execQuery("SELECT count(*) FROM t");
        CppSQLite3DB::setBusyWaitObserver(nullptr);
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(read.failed(), !c.released);
        // A read that gets through stands on its first row, so its code is SQLITE_ROW.
        EXPECT_EQ(read.resultCode(), c.released ? SQLITE_ROW : SQLITE_BUSY);
        // The read is finalized so that nothing from db remains open when the holder begins the
        // next case's transaction.
        read.finalize();
        // Only when the observer did not release the lock does the holder still have to end its
        // transaction.
        if (!c.released) {
            ASSERT_GE(holder.execDML("ROLLBACK"), 0);
        }
    }
}

TEST_F(SQLiteWrapperTest, TablesReadTheirCells)
{
    CppSQLite3Table table = m_db.getTable("SELECT id, name, x FROM t ORDER BY id");
    ASSERT_EQ(table.numRows(), 4);
    ASSERT_EQ(table.numFields(), 3);
    EXPECT_STREQ(table.fieldName(1), "name");
    // By name on the current row, row 0, which holds 'one'.
    EXPECT_STREQ(table.fieldValue("name"), "one");
    EXPECT_EQ(table.getFloatField(2, 0), 1.5);
    // Row 1 of the grid is id 2, whose cells are NULL, so the name read below gives the default 9.
    EXPECT_TRUE(table.setRow(1));
    EXPECT_TRUE(table.fieldIsNull(1));
    EXPECT_EQ(table.getIntField("name", 9), 9);
    // Rows are numbered from 0, so four rows end at 3 and setRow(4) is refused.
    EXPECT_FALSE(table.setRow(4));
    EXPECT_TRUE(table.setRow(3));
    EXPECT_EQ(table.getIntField(0, 0), 4);
    // Numbers are read from the cells' texts with a decimal point whatever the locale.
    TestSupport::inEachLocale([&] { EXPECT_EQ(table.getFloatField("x", 0), -0.5); });
    // Column 3 is past the three fields, so there is no value, and column -1 counts as null.
    EXPECT_EQ(table.fieldValue(3), nullptr);
    EXPECT_TRUE(table.fieldIsNull(-1));

    CppSQLite3Table empty = m_db.getTable("SELECT id FROM t WHERE id > 99");
    EXPECT_EQ(empty.numRows(), 0);
    EXPECT_EQ(empty.fieldValue(0), nullptr) << "row 0 of an empty table lies past the grid";
    EXPECT_EQ(empty.getIntField(0, 3), 3);

    // A failed query gives a table with no rows and no fields, and its reads give defaults.
    CppSQLite3Table failed = m_db.getTable("SELECT nope");
    EXPECT_EQ(failed.numRows(), 0);
    EXPECT_EQ(failed.numFields(), 0);
    EXPECT_STREQ(failed.getStringField(0, "d"), "d");
}

TEST(SQLiteConnectionTest, CloseRefusesWhileACursorLives)
{
    TempDir dir;
    CppSQLite3DB never;
    EXPECT_TRUE(never.close());
    EXPECT_TRUE(never.execQuery("SELECT 1").failed()) << "no connection";
    EXPECT_EQ(never.execDML("SELECT 1"), -1);
    // With no connection, each call fails instead of acting.
    EXPECT_FALSE(never.backupToFile(dir.file("x.db").c_str()));

    CppSQLite3DB db;
    ASSERT_TRUE(db.open(dir.file("c.db").c_str()));
    CppSQLite3Query cursor = db.execQuery("SELECT 1");
    // A live cursor keeps a statement on the connection, so close refuses.
    EXPECT_FALSE(db.close());
    CppSQLite3Query moved = std::move(cursor);
    // Moving the cursor leaves the source with no statement, and the moved-to one still keeps
    // close refused.
    EXPECT_FALSE(cursor.checkVM());
    EXPECT_FALSE(db.close()) << "the moved-to cursor owns the statement now";
    // Once the only statement is finalized, close succeeds.
    EXPECT_TRUE(moved.finalize());
    EXPECT_TRUE(db.close());
    // SQLite does not create missing folders, so the open fails.
    EXPECT_FALSE(db.open(dir.file("missing/folder/c.db").c_str()));
}

TEST(SQLiteConnectionTest, ReadOnlyConnectionsNeitherCreateNorWrite)
{
    TempDir dir;
    CppSQLite3DB missing;
    // Opening read-only must not create the file, and the failed open leaves no connection.
    EXPECT_FALSE(missing.openReadOnly(dir.file("absent.db").c_str()));
    EXPECT_FALSE(std::ifstream(dir.file("absent.db")).good()) << "opening for reading made a file";
    EXPECT_TRUE(missing.execQuery("SELECT 1").failed()) << "a failed open leaves no connection";

    const std::string path = dir.file("r.db");
    {
        CppSQLite3DB db;
        ASSERT_TRUE(db.open(path.c_str()));
        ASSERT_GE(db.execDML("CREATE TABLE t (a); INSERT INTO t VALUES (7)"), 0);
    }
    const std::string before = TestSupport::readFile(path);
    CppSQLite3DB db;
    ASSERT_TRUE(db.openReadOnly(path.c_str()));
    EXPECT_EQ(db.execScalar("SELECT a FROM t"), 7);
    // The read-only connection refuses the write, and the file's bytes stay as they were.
    EXPECT_EQ(db.execDML("INSERT INTO t VALUES (8)"), -1);
    EXPECT_TRUE(db.close());
    EXPECT_EQ(TestSupport::readFile(path), before);
}

TEST(SQLiteConnectionTest, BadFilesFailCleanlyAndStayUntouched)
{
    TempDir dir;
    std::string garbage(4096, '\0');
    // 4096 bytes of a 27-character sentence repeated, with nothing a database starts with.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>("not a database, just text. "[i % 27]);

    // A real database of several pages, to cut short below.
    const std::string good = dir.file("good.db");
    {
        CppSQLite3DB db;
        ASSERT_TRUE(db.open(good.c_str()));
        // With 1024-byte pages, 200 rows of 100 characters span many pages, so the cuts below fall
        // inside the table.
        ASSERT_GE(db.execDML("PRAGMA page_size=1024; CREATE TABLE t (id INTEGER PRIMARY KEY, s TEXT)"), 0);
        ASSERT_GE(db.execDML("BEGIN"), 0);
        CppSQLite3Statement insert = db.compileStatement("INSERT INTO t (s) VALUES (?)");
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(insert.bind(1, std::string(100, static_cast<char>('a' + i % 26))));
            ASSERT_EQ(insert.execDML(), 1);
        }
        ASSERT_GE(db.execDML("COMMIT"), 0);
    }
    const std::string goodBytes = TestSupport::readFile(good);
    ASSERT_GT(goodBytes.size(), 8u * 1024);

    const struct {
        const char* name;
        std::string bytes;
        bool readable; // the SELECT of every row runs to its end
    } files[] = {
        { "not a database", garbage, false },
        { "empty file", std::string(), false },
        { "header only", goodBytes.substr(0, 100), false },
        { "first page", goodBytes.substr(0, 1024), false },
        { "cut mid-table", goodBytes.substr(0, 1024 * 5 + 300), false },
        // SQLite reads the missing byte as zero: it may read whole, but must not crash.
        { "one byte short", goodBytes.substr(0, goodBytes.size() - 1), true },
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.file("bad.db");
        ASSERT_TRUE(TestSupport::writeFile(path, f.bytes));
        {
            CppSQLite3DB db;
            // A file that does not open is skipped.
            if (!db.open(path.c_str()))
                continue; // failing to open is the failure value too
            const int rows = countRows(db, "SELECT id, s FROM t");
            if (!f.readable) {
                EXPECT_NE(rows, 200) << "a damaged table never reads as whole";
            }
            CppSQLite3Query q = db.execQuery("SELECT s FROM t WHERE id = 1");
            // Even when the query fails on damage, the string read never gives a null pointer.
            EXPECT_NE(q.getStringField(0, nullptr), nullptr);
        }
        EXPECT_EQ(TestSupport::readFile(path), f.bytes) << "reading changed the file";
    }

    // Writing into a file that is not a database fails and leaves it as it was.
    const std::string path = dir.file("text.db");
    ASSERT_TRUE(TestSupport::writeFile(path, garbage));
    {
        CppSQLite3DB db;
        ASSERT_TRUE(db.open(path.c_str()));
        CppSQLite3Query create = db.execQuery("CREATE TABLE x (a)");
        EXPECT_TRUE(create.failed());
        // Writing into a file that is not a database fails as SQLITE_NOTADB.
        EXPECT_EQ(create.resultCode(), SQLITE_NOTADB);
        EXPECT_EQ(db.execDML("CREATE TABLE y (a)"), -1);
    }
    EXPECT_EQ(TestSupport::readFile(path), garbage);
}

namespace {

// Globals because the progress callback is a plain function without captured state.
int g_progressCalls = 0;
int g_lastRemaining = -1;

void countProgress(int remaining, int total)
{
    ++g_progressCalls;
    g_lastRemaining = remaining;
    // Whatever is left can never exceed the total.
    EXPECT_GE(total, remaining);
}

} // namespace

TEST(SQLiteBackupTest, BackupCopiesEveryRowAndFailsCleanly)
{
    TempDir dir;
    CppSQLite3DB db;
    ASSERT_TRUE(db.open(dir.file("source.db").c_str()));
    ASSERT_GE(db.execDML("PRAGMA page_size=1024; CREATE TABLE t (id INTEGER PRIMARY KEY, s TEXT)"), 0);
    ASSERT_GE(db.execDML("BEGIN"), 0);
    CppSQLite3Statement insert = db.compileStatement("INSERT INTO t (s) VALUES (?)");
    // About 60 bytes a row with 1024-byte pages gives enough pages for more than one backup step.
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(insert.bind(1, "row " + std::to_string(i) + std::string(50, 'x')));
        ASSERT_EQ(insert.execDML(), 1);
    }
    ASSERT_GE(db.execDML("COMMIT"), 0);

    const std::string copy = dir.file("copy.db");
    ASSERT_TRUE(db.backupToFile(copy.c_str()));
    {
        CppSQLite3DB restored;
        ASSERT_TRUE(restored.open(copy.c_str()));
        EXPECT_EQ(restored.execScalar("SELECT count(*) FROM t"), 500);
        CppSQLite3Query last = restored.execQuery("SELECT s FROM t WHERE id = 500");
        // Ids start at 1, so id 500 holds the text "row 499".
        EXPECT_EQ(std::string(last.getStringField(0, "")), "row 499" + std::string(50, 'x'));
    }

    // From another connection, with progress reports.
    sqlite3* source = nullptr;
    // A raw SQLite handle as the source, so backupDb copies from a connection other than db's own.
    ASSERT_EQ(sqlite3_open(dir.file("source.db").c_str(), &source), SQLITE_OK);
    g_progressCalls = 0;
    g_lastRemaining = -1;
    EXPECT_EQ(db.backupDb(source, dir.file("copy2.db").c_str(), countProgress), SQLITE_OK);
    EXPECT_GT(g_progressCalls, 1) << "10 pages a step";
    EXPECT_EQ(g_lastRemaining, 0);
    sqlite3_close(source);
    // A null source is refused with SQLITE_MISUSE.
    EXPECT_EQ(db.backupDb(nullptr, copy.c_str(), backup_progress), SQLITE_MISUSE);

    EXPECT_FALSE(db.backupToFile(dir.file("missing/folder/copy.db").c_str()));
    EXPECT_FALSE(db.backupToFile(nullptr));
}

TEST(SQLiteBackupTest, BusyDatabaseFailsWithinTheBound)
{
    TempDir dir;
    const std::string target = dir.file("busy.db");
    CppSQLite3DB holder;
    ASSERT_TRUE(holder.open(target.c_str()));
    ASSERT_GE(holder.execDML("CREATE TABLE kept (v TEXT); INSERT INTO kept VALUES ('before')"), 0);

    CppSQLite3DB db;
    ASSERT_TRUE(db.open(dir.file("source.db").c_str()));
    ASSERT_GE(db.execDML("CREATE TABLE t (v); INSERT INTO t VALUES (1)"), 0);
    db.setBusyTimeout(200);

    // The holder's write lock on the target must make the backup fail within db's 200 ms timeout.
    ASSERT_GE(holder.execDML("BEGIN IMMEDIATE"), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(db.backupToFile(target.c_str())) << "a backup that could not finish is no success";
    CppSQLite3DB writer;
    ASSERT_TRUE(writer.open(target.c_str()));
    writer.setBusyTimeout(200);
    // The target is still locked after the failed backup, so this writer fails as busy too.
    CppSQLite3Query blocked = writer.execQuery("INSERT INTO kept VALUES ('blocked')");
    EXPECT_TRUE(blocked.failed());
    EXPECT_EQ(blocked.resultCode(), SQLITE_BUSY);
    // A hang check, not a speed measurement: the bound is 200 ms for each, and the limit
    // leaves fifty times that for a machine busy with other work.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_GE(holder.execDML("COMMIT"), 0);

    // The failed backup left the target's own table as it was.
    EXPECT_EQ(countRows(holder, "SELECT v FROM kept"), 1) << "the busy target keeps its data";
    EXPECT_TRUE(db.backupToFile(target.c_str())) << "once free, the backup goes through";
    // After the commit the backup copies t into the target, which writer then reads.
    EXPECT_EQ(writer.execScalar("SELECT count(*) FROM t"), 1);
}

TEST(SQLiteBlobEncodingTest, KnownEncodings)
{
    unsigned char out[16];
    // An empty input encodes to a single character, returned as length 1 with a terminating zero.
    EXPECT_EQ(sqlite3_encode_binary(nullptr, 0, out), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(out), "x");

    const unsigned char zero = 0;
    // One zero byte encodes to two bytes, and out[2] is the terminating zero.
    ASSERT_EQ(sqlite3_encode_binary(&zero, 1, out), 2);
    EXPECT_EQ(out[0], 1) << "offset 1";
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 0);

    const struct {
        const char* name;
        std::string text;
        int result;
    } decodes[] = {
        { "empty encoding", "x", 0 },
        { "escape pairs", "\x05\x01\x01\x01\x02\x01\x03\x07", 4 },
        { "bad escape", "\x05\x01\x09", -1 },
        { "escape at the end", "\x05\x01", -1 },
        { "no offset byte", "", -1 },
    };
    for (const auto& d : decodes) {
        std::vector<unsigned char> decoded(d.text.size() + 1);
        // The result is the decoded length, or -1 for an encoding that cannot be decoded, as in
        // the bad and missing cases.
        EXPECT_EQ(sqlite3_decode_binary(reinterpret_cast<const unsigned char*>(d.text.c_str()), decoded.data()), d.result)
            << d.name;
    }
    unsigned char decoded[8];
    ASSERT_EQ(sqlite3_decode_binary(reinterpret_cast<const unsigned char*>("\x05\x01\x01\x01\x02\x01\x03\x07"), decoded), 4);
    EXPECT_EQ(std::vector<unsigned char>(decoded, decoded + 4), (std::vector<unsigned char> { 5, 6, 44, 12 }));
}

TEST(SQLiteBlobEncodingTest, RoundTripsWithinTheSizeBound)
{
    std::vector<unsigned char> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
    std::vector<unsigned char> skewed(1000, 1); // the bytes every offset must escape most
    for (size_t i = 0; i < skewed.size(); i += 3)
        skewed[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> pseudoRandom(5000);
    unsigned state = 12345;
    for (unsigned char& b : pseudoRandom) {
        // A linear congruential generator with a fixed seed, so the data is the same on every run.
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>(state >> 16);
    }

    const struct {
        const char* name;
        std::vector<unsigned char> data;
    } inputs[] = { { "all 256 values", all }, { "skewed", skewed }, { "pseudo-random", pseudoRandom }, { "one quote", { 39 } } };
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.name);
        const int n = static_cast<int>(in.data.size());
        // A buffer of (257n)/254 + 3 bytes: for all 256 values that is 259 + 3 = 262, and the
        // encoding takes 260 plus its terminating zero. The 0xAA filler shows which bytes the
        // encoder wrote.
        std::vector<unsigned char> encoded(static_cast<size_t>((257 * n) / 254 + 3), 0xAA);
        const int length = sqlite3_encode_binary(in.data.data(), n, encoded.data());
        ASSERT_LT(length, static_cast<int>(encoded.size()));
        EXPECT_EQ(encoded[static_cast<size_t>(length)], 0);
        for (int i = 0; i < length; ++i) {
            ASSERT_NE(encoded[static_cast<size_t>(i)], 0) << i;
            // No zero byte or single quote may appear inside the encoding.
            ASSERT_NE(encoded[static_cast<size_t>(i)], '\'') << i;
        }
        if (in.data == all) {
            EXPECT_EQ(length, 260);
        }
        // Decoded in place.
        EXPECT_EQ(sqlite3_decode_binary(encoded.data(), encoded.data()), n);
        EXPECT_EQ(std::vector<unsigned char>(encoded.begin(), encoded.begin() + n), in.data);
    }

    CppSQLite3Binary binary;
    binary.setBinary(all.data(), 256);
    const std::string encoded = reinterpret_cast<const char*>(binary.getEncoded());
    // The class's encoding of all 256 values matches the 260 bytes of the function.
    EXPECT_EQ(encoded.size(), 260u);
    CppSQLite3Binary back;
    back.setEncoded(reinterpret_cast<const unsigned char*>(encoded.c_str()));
    ASSERT_EQ(back.getBinaryLength(), 256);
    EXPECT_EQ(std::vector<unsigned char>(back.getBinary(), back.getBinary() + 256), all);

    back.setEncoded(reinterpret_cast<const unsigned char*>("\x05\x01\x09"));
    EXPECT_EQ(back.getBinary(), nullptr);
    // A bad encoding leaves no data and a length of -1.
    EXPECT_EQ(back.getBinaryLength(), -1);
    EXPECT_EQ(back.allocBuffer(-1), nullptr);
    // A length of 0x7FFFFFFF is refused, leaving no data.
    back.setBinary(all.data(), 0x7FFFFFFF);
    EXPECT_EQ(back.getBinary(), nullptr) << "a size an int cannot count is refused";
}
