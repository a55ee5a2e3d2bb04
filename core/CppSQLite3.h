#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

// A thin object layer over SQLite. Nothing here throws: failures come back as return
// values (false, 0, -1, an empty cursor, a null pointer), and no error text is kept; the
// connection, its statements and cursors keep SQLite's result codes, from which a caller
// can tell why something failed.
//
// Values from outside (names, texts, blobs) reach SQL through bound parameters:
//
//     CppSQLite3Statement stmt = db.compileStatement("INSERT INTO t (name, n) VALUES (?, ?)");
//     stmt.bind(1, name);
//     stmt.bind(2, count);
//     if (stmt.execDML() < 0) ... // failed; execDML resets, so the next bind may follow
//
// A cursor from CppSQLite3Statement::execQuery borrows the statement: finish with it and
// call reset() before binding the next values.
//
// A cursor tells a failed statement from one that ran to its end: failed() is true and
// checkVM() false after a failed prepare or step, while a statement that completed keeps
// its statement and reports SQLITE_DONE.

class CppSQLite3Query;
class CppSQLite3Table;
class CppSQLite3Statement;

// Encodes n bytes into a zero-terminated text that holds neither a zero byte nor a quote
// character. out needs at least (257 * n) / 254 + 3 bytes. Returns the length written
// without the terminating zero ("x" and 1 for n <= 0).
int sqlite3_encode_binary(const unsigned char* in, int n, unsigned char* out);
// Decodes a zero-terminated text made by sqlite3_encode_binary. Returns the number of
// bytes written, or -1 for a malformed text (an escape byte 1 not followed by 1, 2 or 3,
// or an empty text). out may equal in: the output never overtakes the input.
int sqlite3_decode_binary(const unsigned char* in, unsigned char* out);

// Progress callback of CppSQLite3DB::backupDb that does nothing.
void backup_progress(int remaining, int total);

// One SQLite connection. A connection and its cursors are used by one thread at a time;
// contention between connections is left to SQLite's locking and the busy timeout.
class CppSQLite3DB {
public:
    CppSQLite3DB();
    virtual ~CppSQLite3DB();
    // Two owners of one handle would close it twice.
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

    // Opens or creates the database file (UTF-8 path) for reading and writing and applies
    // the busy timeout. A file that is not a database opens; its first statement fails.
    bool open(const char* path);
    // Opens an existing database file (UTF-8 path) for reading only; never creates a file
    // and never writes to one. False, and no connection, when the file cannot be opened.
    bool openReadOnly(const char* path);
    // Opens an existing database file (UTF-8 path) for reading and writing; never creates
    // one. Where the file cannot be written, SQLite opens it for reading only: isReadOnly
    // then tells. False, and no connection, when the file cannot be opened.
    bool openReadWrite(const char* path);
    // Opens an existing database file (UTF-8 path) for reading on the promise that nothing
    // changes it while it is open: no lock is taken and no journal, "-wal" or "-shm" file is
    // read or created beside it, also for a file in WAL journal mode. Changes another
    // program has left in such files are not seen. False, and no connection, when the file
    // cannot be opened.
    bool openImmutable(const char* path);
    // Opens an existing database file (UTF-8 path) for reading as it stands with the
    // transactions committed to its "-wal" file (SQLiteWalSnapshot.h): no lock is taken, and
    // no journal, "-wal" or "-shm" file is created, written or deleted, also where the folder
    // cannot be written. Meant for files nothing changes while they are read. False, and no
    // connection, when the file cannot be opened or its "-wal" file exists but cannot be
    // read.
    bool openSnapshot(const char* path);
    // False when SQLite refuses (statements still open); the connection then stays open.
    bool close();

    // How long a statement waits for another connection's lock before it fails as busy;
    // 0 or less: not at all.
    void setBusyTimeout(int ms);
    // While set, called from the waiting thread whenever a connection begins to wait for
    // another connection's lock (the busy handler's first call of a wait); null for none.
    // For tests that count how often an operation waits.
    static void setBusyWaitObserver(void (*observer)());
    // SQLite's result code of the first failure met on this connection since it was last
    // opened (or of that opening); SQLITE_OK while there was none. The connection notes the
    // failures of its own calls (opening, execQuery, execDML, compileStatement); a caller
    // notes those of statements and cursors with noteFailure. What fails later, a rollback
    // after a failed step say, leaves it as it is: it tells why a change did not happen.
    int firstFailure() const { return firstFailureCode; }
    // SQLite's message for that failure as the connection gave it then ("no such table:
    // TRACKS", say); empty while there was none, or when it came without a connection.
    const std::string& firstFailureMessage() const { return firstFailureText; }
    // Keeps the result code as the first failure unless one was met before; a code that is
    // no failure (SQLITE_OK, SQLITE_ROW, SQLITE_DONE) is passed over. Where the connection's
    // extended result code belongs to the same primary code, the extended one is kept, so
    // that a write refused because the file was moved from its path
    // (SQLITE_READONLY_DBMOVED) tells so.
    void noteFailure(int resultCode);
    // Whether the file the connection opened is no longer the file at its path (renamed
    // away, deleted, or another file renamed over it), as SQLite's file layer tells it; true
    // as well without a connection and when the file layer cannot tell.
    bool hasMoved() const;
    // Whether the open connection cannot write to its database (opened for reading only,
    // or a file SQLite could only open for reading); true without a connection.
    bool isReadOnly() const;

    // Prepares the first statement of the text and steps it once. The cursor owns the
    // statement: on a row it stands on it; a statement that ran to its end (INSERT,
    // CREATE, ...) gives a cursor at end of data that still holds the statement. Any
    // failure gives an empty cursor whose failed() is true.
    CppSQLite3Query execQuery(const char* sql);
    // Runs the whole text; the number of changed rows, or -1 when SQLite reports an error.
    int execDML(const char* sql);
    // The first column of the first row: nullValue when NULL, else its integer value; 0
    // when there is no row, no column or the statement fails.
    int execScalar(const char* sql, int nullValue = 0);
    bool tableExists(const char* name);
    CppSQLite3Table getTable(const char* sql);
    // A statement over this connection; checkVM() is false when preparing failed.
    CppSQLite3Statement compileStatement(const char* sql);
    sqlite3_int64 lastRowId();
    bool IsAutoCommitOn();

    // Copies the whole database into the file at path with SQLite's online backup.
    bool backupToFile(const char* path);
    // The backup loop from the given source connection; the destination's SQLite result
    // code (SQLITE_OK on success; SQLITE_BUSY when the source or destination stayed busy
    // beyond the busy timeout of this object).
    int backupDb(sqlite3* source, const char* path, void (*progress)(int remaining, int total));

private:
    // Opens the name (a path, or a URI with SQLITE_OPEN_URI) with the flags through the
    // named file layer (SQLite's default for null); on failure no connection is kept.
    bool openWithFlags(const char* name, int flags, const char* vfs = nullptr);
    // Installs the busy handler of the open connection for busyTimeoutMs.
    void applyBusyTimeout();

    sqlite3* db;
    int busyTimeoutMs;
    int firstFailureCode;
    std::string firstFailureText;
};

// A cursor over a statement. States: on a row (statement, not at end), at end of data
// (statement kept, at end) and empty (no statement, at end). Cursors move, they are not
// copied: a statement has one owner.
class CppSQLite3Query {
public:
    CppSQLite3Query();
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownsStatement);
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    virtual ~CppSQLite3Query();

    // An empty cursor that records why the statement failed.
    static CppSQLite3Query failure(int resultCode);

    bool eof() const { return atEnd; }
    // Steps once: true on a row or at the end, false on an error (the statement is then
    // released and the cursor is at end). At end of data it does not step again, so a
    // completed INSERT is never run twice.
    bool nextRow();

    int numFields() const { return columnCount; }
    int fieldIndex(const char* name) const;
    const char* fieldName(int column) const;
    const char* fieldDeclType(int column) const;
    int fieldDataType(int column) const;
    const char* fieldValue(int column) const;
    const char* fieldValue(const char* name) const;
    bool fieldIsNull(int column) const;
    bool fieldIsNull(const char* name) const;

    // Typed reads of the current row. The default comes back for a NULL column, at end of
    // data, on an empty cursor and for a column index outside the result's columns.
    int getIntField(int column, int defaultValue = 0) const;
    int getIntField(const char* name, int defaultValue = 0) const;
    long long getInt64Field(int column, long long defaultValue = 0) const;
    long long getInt64Field(const char* name, long long defaultValue = 0) const;
    double getFloatField(int column, double defaultValue = 0.0) const;
    double getFloatField(const char* name, double defaultValue = 0.0) const;
    // Never null: a null default reads as "". The text belongs to SQLite and stays valid
    // until the next nextRow, finalize or the cursor's destruction.
    const char* getStringField(int column, const char* defaultValue = "") const;
    const char* getStringField(const char* name, const char* defaultValue = "") const;
    // The column's bytes and their count; null (length unchanged) for an index outside
    // the columns, null with length 0 for NULL or at end of data.
    const unsigned char* getBlobField(int column, int& length) const;
    const unsigned char* getBlobField(const char* name, int& length) const;

    bool finalize();
    bool checkVM() const { return stmt != nullptr; }

    // SQLite's result of the last prepare or step: SQLITE_ROW or SQLITE_DONE when all
    // went well (SQLITE_OK for a default-constructed cursor).
    int resultCode() const { return lastResult; }
    bool failed() const;

private:
    void release();
    bool validColumn(int column) const { return stmt && column >= 0 && column < columnCount; }
    // A column of the result that is not NULL on the current row.
    bool hasValue(int column) const;

    sqlite3_stmt* stmt;
    bool atEnd;
    int columnCount;
    bool ownsStatement;
    int lastResult;
};

// The whole result of a query as texts, from sqlite3_get_table.
class CppSQLite3Table {
public:
    CppSQLite3Table();
    CppSQLite3Table(char** results, int rowCount, int columnCount);
    CppSQLite3Table(CppSQLite3Table&& other) noexcept;
    CppSQLite3Table& operator=(CppSQLite3Table&& other) noexcept;
    CppSQLite3Table(const CppSQLite3Table&) = delete;
    CppSQLite3Table& operator=(const CppSQLite3Table&) = delete;
    virtual ~CppSQLite3Table();

    int numFields() const { return columnCount; }
    int numRows() const { return rowCount; }
    bool setRow(int row);

    const char* fieldValue(int column) const;
    const char* fieldValue(const char* name) const;
    int getIntField(int column, int defaultValue = 0) const;
    int getIntField(const char* name, int defaultValue = 0) const;
    double getFloatField(int column, double defaultValue = 0.0) const;
    double getFloatField(const char* name, double defaultValue = 0.0) const;
    const char* getStringField(int column, const char* defaultValue = "") const;
    const char* getStringField(const char* name, const char* defaultValue = "") const;
    bool fieldIsNull(int column) const;
    bool fieldIsNull(const char* name) const;
    const char* fieldName(int column) const;
    bool checkResults() const { return true; }
    void finalize();

private:
    int columnOf(const char* name) const;
    const char* cell(int column) const;

    int columnCount;
    int rowCount;
    int currentRow;
    char** results;
};

// A prepared statement with bound parameters, the way values reach SQL. Parameter
// indices are 1-based; SQLite copies bound texts and blobs.
class CppSQLite3Statement {
public:
    CppSQLite3Statement();
    // prepareResult: SQLite's result of preparing stmt (a failed prepare gives no stmt).
    CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt, int prepareResult = SQLITE_OK);
    CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
    virtual ~CppSQLite3Statement();

    // Steps once, then resets: the number of changed rows, 0 for a statement that yields
    // a row, -1 when the step (or the reset) fails.
    int execDML();
    // Steps once and returns a cursor over this statement that does not own it: the cursor
    // must not outlive this object. A failed step gives an empty cursor with failed() set
    // (the statement is reset).
    CppSQLite3Query execQuery();

    // Each returns true when SQLite accepted the value. A null text binds NULL.
    bool bind(int index, const char* text);
    bool bind(int index, const std::string& text);
    bool bind(int index, int value);
    bool bind(int index, long value);
    bool bind(int index, long long value);
    bool bind(int index, double value);
    bool bind(int index, const unsigned char* blob, int length);
    bool bindNull(int index);
    int bindParameterIndex(const char* name) const;
    // By parameter name (":name", "@name", "$name"): SQLite's result code, SQLITE_OK when
    // accepted; a name that matches no parameter gives SQLITE_RANGE.
    int bind(const char* name, const char* text);
    int bind(const char* name, int value);
    int bind(const char* name, double value);
    int bind(const char* name, const unsigned char* blob, int length);
    int bindNull(const char* name);

    bool reset();
    bool finalize();
    bool checkDB() const { return db != nullptr; }
    bool checkVM() const { return stmt != nullptr; }
    // SQLite's result of the last prepare, bind or step of this statement: SQLITE_OK,
    // SQLITE_ROW or SQLITE_DONE when it went well. A failed step's code stays through the
    // reset that follows it, until the next bind or step.
    int resultCode() const { return lastResult; }

private:
    // Keeps a bind's result; true when SQLite accepted the value.
    bool took(int bindResult);

    sqlite3* db;
    sqlite3_stmt* stmt;
    int lastResult;
};

// A text formatted with SQLite's own format language (%q, %Q, %w escape for SQL).
class CppSQLite3Buffer {
public:
    CppSQLite3Buffer() = default;
    ~CppSQLite3Buffer();
    CppSQLite3Buffer(const CppSQLite3Buffer&) = delete;
    CppSQLite3Buffer& operator=(const CppSQLite3Buffer&) = delete;

    const char* format(const char* format, ...);
    void clear();
    const char* get() const { return text; }

private:
    char* text = nullptr;
};

// Holds a blob either as its bytes or as its text encoding (sqlite3_encode_binary) and
// converts between the two on demand.
class CppSQLite3Binary {
public:
    CppSQLite3Binary() = default;

    // Sizes above what an int can count are refused: the buffer stays empty.
    void setBinary(const unsigned char* data, int length);
    // Room for length bytes of blob data for the caller to fill; null when refused.
    unsigned char* allocBuffer(int length);
    void setEncoded(const unsigned char* text);
    const unsigned char* getEncoded();
    // The blob bytes, or null when the held encoding is malformed (length then -1).
    const unsigned char* getBinary();
    int getBinaryLength();
    void clear();

private:
    std::vector<unsigned char> buffer;
    int blobLength = 0;
    int bufferSize = 0;
    int encodedLength = 0;
    bool isEncoded = false;
};
