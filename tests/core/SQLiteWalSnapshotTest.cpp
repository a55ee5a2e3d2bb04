// The snapshot connection over databases in WAL mode copied while a writer had them open:
// what it shows of the "-wal" file, what it leaves out, and that it writes nothing, also
// when the "-wal" file is damaged.

#include "core/CppSQLite3.h"

#include "tests/dialogs/FolderSnapshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using TestSupport::TempDir;

namespace {

// Every row of the table as one text: its count, then each row's number and bytes.
const char* const CONTENT
    = "SELECT count(*) || ' ' || ifnull(group_concat(n || ':' || hex(pad), ','), '') FROM t";
// What contentThroughSnapshot gives when the file does not open, or has no such table.
const char* const NOT_OPENED = "<not opened>";
const char* const NO_TABLE = "<no table>";

// A copy, in its own folder, of a database whose writer had committed four transactions to
// its "-wal" file (a table, then 1, 2 and 3 rows) and was in the middle of a fifth one,
// large enough that pages of it had already gone to the "-wal" file.
class SQLiteWalSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string original = m_source.file("live.db");
        CppSQLite3DB writer;
        ASSERT_TRUE(writer.open(original.c_str()));
        ASSERT_EQ(writer.execQuery("PRAGMA journal_mode=WAL").getStringField(0), std::string("wal"));
        ASSERT_GE(writer.execDML("CREATE TABLE t (n INTEGER, pad BLOB)"), 0);
        committed.push_back(writer.execQuery(CONTENT).getStringField(0));
        for (int rows : { 1, 2, 3 }) {
            std::string transaction = "BEGIN;";
            for (int row = 0; row < rows; ++row)
                transaction += "INSERT INTO t VALUES (" + std::to_string(row) + ", randomblob(3000));";
            ASSERT_GE(writer.execDML((transaction + "COMMIT;").c_str()), 0);
            committed.push_back(writer.execQuery(CONTENT).getStringField(0));
        }
        const auto committedSize = std::filesystem::file_size(original + "-wal");
        ASSERT_GE(writer.execDML(
                      "PRAGMA cache_size=10; BEGIN; WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL "
                      "SELECT v + 1 FROM s WHERE v < 40) INSERT INTO t SELECT v, randomblob(3000) FROM s;"),
            0);
        ASSERT_GT(std::filesystem::file_size(original + "-wal"), committedSize)
            << "the open transaction has pages in the -wal file";
        for (const char* suffix : { "", "-wal" })
            ASSERT_TRUE(TestSupport::writeFile(path + suffix, TestSupport::readFile(original + suffix)));
        ASSERT_GE(writer.execDML("ROLLBACK"), 0);
        wal = TestSupport::readFile(path + "-wal");
    }

    // The table's content (CONTENT) through a snapshot connection.
    std::string contentThroughSnapshot() const
    {
        CppSQLite3DB snapshot;
        if (!snapshot.openSnapshot(path.c_str()))
            return NOT_OPENED;
        CppSQLite3Query content = snapshot.execQuery(CONTENT);
        return content.failed() || content.eof() ? NO_TABLE : content.getStringField(0);
    }

    QMap<QString, QByteArray> folderNow() const
    {
        return FolderSnapshot::take(QString::fromStdString(m_copy.path()));
    }

    TempDir m_source;
    TempDir m_copy;
    const std::string path = m_copy.file("copy.db");
    // The table's content after each committed transaction, in order.
    std::vector<std::string> committed;
    // The copy's -wal file as the writer left it.
    std::string wal;
};

} // namespace

TEST_F(SQLiteWalSnapshotTest, ShowsTheCommittedTransactionsOfTheWalFileAndWritesNothing)
{
    const auto before = folderNow();
    {
        CppSQLite3DB immutable;
        ASSERT_TRUE(immutable.openImmutable(path.c_str()));
        EXPECT_TRUE(immutable.execQuery("SELECT count(*) FROM t").failed()) << "the table lies only in -wal";
    }
    {
        CppSQLite3DB snapshot;
        ASSERT_TRUE(snapshot.openSnapshot(path.c_str()));
        EXPECT_TRUE(snapshot.isReadOnly());
        EXPECT_EQ(snapshot.execQuery(CONTENT).getStringField(0), committed.back())
            << "every committed row, nothing of the open transaction";
        EXPECT_EQ(snapshot.execQuery("PRAGMA integrity_check").getStringField(0), std::string("ok"));
        // Temporary tables live in files of the default file layer, as on any connection.
        EXPECT_GE(
            snapshot.execDML("PRAGMA temp.cache_size=1; CREATE TEMP TABLE copied AS SELECT * FROM t"), 0);
        EXPECT_EQ(snapshot.execScalar("SELECT count(*) FROM copied"), 6);
        EXPECT_EQ(snapshot.execDML("INSERT INTO t VALUES (7, NULL)"), -1);
        EXPECT_TRUE(snapshot.close());
    }
    EXPECT_EQ(folderNow(), before) << "no -shm, no checkpoint, no journal";

    // Without a -wal file the main file stands as it is.
    ASSERT_TRUE(std::filesystem::remove(path + "-wal"));
    EXPECT_EQ(contentThroughSnapshot(), NO_TABLE);
    // A -wal file that cannot be read holds changes that cannot be shown: nothing is.
    std::filesystem::create_directory(path + "-wal");
    EXPECT_EQ(contentThroughSnapshot(), NOT_OPENED);
    EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
}

// Each byte flipped and each length cut gives the content after one of the committed
// transactions (a frame that fails its checksum ends what is read) or the main file as it
// stands, without the table: never damaged rows, never more than was committed, no crash.
TEST_F(SQLiteWalSnapshotTest, ADamagedWalFileShowsAnEarlierCommittedStateOrNone)
{
    const auto before = folderNow();
    std::set<size_t> statesSeen;
    auto expectCommittedState = [&](const std::string& damaged, size_t where) {
        ASSERT_TRUE(TestSupport::writeFile(path + "-wal", damaged));
        const std::string content = contentThroughSnapshot();
        const auto state = std::find(committed.begin(), committed.end(), content);
        EXPECT_TRUE(content == NO_TABLE || state != committed.end())
            << "at " << where << ": " << content.substr(0, 60);
        statesSeen.insert(static_cast<size_t>(state - committed.begin()));
    };
    // Some 200 flips and 50 cuts spread over the whole file.
    for (size_t at = 0; at < wal.size(); at += wal.size() / 200 | 1) {
        std::string flipped = wal;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x21);
        expectCommittedState(flipped, at);
    }
    for (size_t length = 0; length < wal.size(); length += wal.size() / 50 | 1)
        expectCommittedState(wal.substr(0, length), length);
    EXPECT_TRUE(statesSeen.count(committed.size() - 2))
        << "damage in the last transaction leaves the ones before";

    // A WAL header that fails its checksum leaves the file out, and damage past the last
    // commit changes nothing.
    std::string header = wal;
    header[20] = static_cast<char>(header[20] ^ 1);
    ASSERT_TRUE(TestSupport::writeFile(path + "-wal", header));
    EXPECT_EQ(contentThroughSnapshot(), NO_TABLE);
    std::string tail = wal;
    tail.back() = static_cast<char>(tail.back() ^ 1);
    ASSERT_TRUE(TestSupport::writeFile(path + "-wal", tail));
    EXPECT_EQ(contentThroughSnapshot(), committed.back());

    ASSERT_TRUE(TestSupport::writeFile(path + "-wal", wal));
    EXPECT_EQ(folderNow(), before);
}

// A snapshot connection tells whether its file has moved from the path as any connection
// does: a file left in place has not, one renamed away or with another file renamed over it
// has, so that a read-only database in WAL mode is not taken for a file replaced.
TEST_F(SQLiteWalSnapshotTest, TellsWhetherItsFileHasMovedFromThePath)
{
    const std::string other = m_copy.file("other.db");
    ASSERT_TRUE(TestSupport::writeFile(other, TestSupport::readFile(path)));
    {
        CppSQLite3DB snapshot;
        ASSERT_TRUE(snapshot.openSnapshot(path.c_str()));
        EXPECT_EQ(snapshot.execQuery(CONTENT).getStringField(0), committed.back());
        EXPECT_FALSE(snapshot.hasMoved()) << "left in place";
        std::filesystem::rename(path, m_copy.file("away.db"));
        EXPECT_TRUE(snapshot.hasMoved()) << "renamed away";
        std::filesystem::rename(other, path);
        EXPECT_TRUE(snapshot.hasMoved()) << "another file renamed over the path";
    }
    CppSQLite3DB closed;
    EXPECT_TRUE(closed.hasMoved()) << "no connection vouches for no file";
}
