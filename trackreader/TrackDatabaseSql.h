#pragma once

#include "core/CppSQLite3.h"

#include <cstdint>
#include <functional>
#include <string>

// The few building blocks every statement of the track database is made of: a prepared
// statement whose values are bound one after the other in column order, and transactions
// that roll back unless committed.
namespace MapTrack::TrackDatabaseSql {

// Decimals kept of a stored number: latitudes and longitudes to 8, every other fractional
// number to 6, the precision of the mobile editions' files.
constexpr int COORDINATE_DECIMALS = 8;
constexpr int NUMBER_DECIMALS = 6;

// The number rounded to so many decimals, as it would be read back from its fixed-point
// text (independent of the process locale).
double roundedToDecimals(double value, int decimals);

// The text as the mobile editions store it: every double quote becomes a single quote.
std::string storedText(const std::string& text);

// A stored value read as a track file's text is: an integer or a real as stored, or text
// that is wholly one decimal number. NULL, a blob, any other text and a number that is not
// finite are none (false), never 0 or the number the text begins with.
bool storedNumber(const CppSQLite3Query& row, int column, double& value);
// A stored whole number, read as storedNumber reads it with fractions cut off; false where
// it is none or beyond a 64-bit integer.
bool storedInteger(const CppSQLite3Query& row, int column, int64_t& value);
// The same within an int; none where it is none or beyond an int.
int storedInt(const CppSQLite3Query& row, int column, int none);

// What opening does where no file is at the path.
enum class MissingFile {
    // Creates the file: a new database is being made.
    Create,
    // Fails: a database opened before has gone (moved or deleted by another program, say),
    // and an empty file made in its place could be taken for it.
    Refuse,
};
// Opens a connection for reading and writing with the given busy timeout.
bool openConnection(
    CppSQLite3DB& connection, const std::string& path, int busyTimeoutMs, MissingFile missing);

// A prepared statement whose parameters are bound in order: text, integer and number
// each take the next parameter. A value SQLite refuses marks the statement failed, and a
// failed statement neither runs nor yields rows. Every failure is noted on the connection
// (CppSQLite3DB::firstFailure), so that the first one tells why an operation failed.
class BoundStatement {
public:
    BoundStatement(CppSQLite3DB& connection, const char* sql);

    // Stored with its double quotes turned into single quotes.
    BoundStatement& text(const std::string& value);
    BoundStatement& integer(int64_t value);
    // Rounded to the decimals; NaN and infinite numbers are stored as NULL.
    BoundStatement& number(double value, int decimals);

    // Runs the statement and makes it ready for the next values; false when it failed.
    bool run();
    // The rows the last successful run changed (an UPDATE counts the rows it matched).
    int changedRows() const { return m_changed; }
    // Runs a query and hands each row to the function; false when preparing, binding or
    // any step failed. Ready for the next values afterwards.
    bool forEachRow(const std::function<void(const CppSQLite3Query&)>& row);

private:
    void rewind();
    // Notes the statement's result on the connection when it is a failure.
    void noteResult();

    CppSQLite3DB& m_connection;
    CppSQLite3Statement m_statement;
    int m_changed = 0;
    int m_next = 1;
    bool m_bound = true;
};

// Runs a statement without values; false when it failed.
bool execute(CppSQLite3DB& connection, const char* sql);

// A transaction over one connection, rolled back when it ends without commit(). Both take
// their lock when they begin, so that an operation waits for another program's lock once:
// a write transaction the write lock (so a writer never fails half-way on a lock), a read
// transaction the read lock, by reading the file. One whose lock is refused is not begun.
class Transaction {
public:
    enum class Mode { Read, Write };

    Transaction(CppSQLite3DB& connection, Mode mode);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begun() const { return m_open; }
    // False when the commit failed; the transaction is then rolled back.
    bool commit();

private:
    CppSQLite3DB& m_connection;
    bool m_open;
};

} // namespace MapTrack::TrackDatabaseSql
