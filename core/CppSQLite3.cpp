/*
 * Wraps SQLite's C interface in four handle types: CppSQLite3DB owns a connection, prepares and
 * runs SQL and notes the first failure met on it; CppSQLite3Statement owns a prepared statement
 * and binds values to it; CppSQLite3Query is a cursor that owns its statement (from
 * CppSQLite3DB::execQuery) or borrows one (from CppSQLite3Statement::execQuery); CppSQLite3Table
 * holds a whole sqlite3_get_table grid. Each handle releases its SQLite object in its destructor
 * and hands it over on move, leaving the source empty. Every connection gets the same busy
 * handler, which reads its object's timeout through a pointer and reports each new wait to one
 * process-wide observer. Failures come back as result codes, -1 or empty objects.
 */
#include "core/CppSQLite3.h"

#include "core/CNumbers.h"
#include "core/SQLiteWalSnapshot.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// Two minutes: the timeout every new object starts with, used both by the busy handler and by the
// backup loop.
const int DEFAULT_BUSY_TIMEOUT_MS = 120000;
// Pages copied per backup step; the progress callback runs after each step, so a larger count
// means fewer, larger steps.
const int BACKUP_PAGES_PER_STEP = 10;
// A busy backup step is retried after this pause until the busy timeout is used up; a
// loop without pauses would spin on the lock for as long as the other writer holds it.
const int BACKUP_BUSY_PAUSE_MS = 50;

bool isBusy(int rc)
{
    // Both codes mean a lock could not be had; the backup loop pauses and retries on either, and
    // returns it when the timeout runs out.
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// Shared by every connection in the process; atomic because busy handlers run on whatever thread
// uses a connection, while setBusyWaitObserver may be called from another.
std::atomic<void (*)()> busyWaitObserver { nullptr };

// The pauses between the tries of one wait for another connection's lock, in milliseconds,
// and what the pauses before each add up to: those of SQLite's own busy timeout.
const int BUSY_PAUSES_MS[] = { 1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100 };
// Each entry is the sum of the pauses before it, e.g. 1 + 2 + 5 = 8 at index 3; the two tables
// must stay in step.
const int BUSY_WAITED_MS[] = { 0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228 };
// 12, the length of both tables; tries from there on reuse the last pause.
const int BUSY_STEPS = int(sizeof BUSY_PAUSES_MS / sizeof BUSY_PAUSES_MS[0]);

// The busy handler of every connection, as sqlite3_busy_timeout installs it: pauses until
// the timeout (the int the data points to) is used up, then gives up (0). The first call of
// a wait (tries 0) is reported to the observer.
int waitWhileBusy(void* timeoutMs, int tries)
{
    // Only the first call of a wait reaches the observer, so it counts waits rather than retries.
    if (tries == 0) {
        if (void (*observer)() = busyWaitObserver.load())
            observer();
    }
    // Read anew on every call, so setBusyTimeout takes effect on the next try; long long keeps the
    // sums below from overflowing for a large try count.
    const long long timeout = *static_cast<const int*>(timeoutMs);
    long long pause;
    long long waited;
    if (tries < BUSY_STEPS) {
        pause = BUSY_PAUSES_MS[tries];
        waited = BUSY_WAITED_MS[tries];
    } else {
        pause = BUSY_PAUSES_MS[BUSY_STEPS - 1];
        // Past the table every pause is 100 ms: try 12 has waited 228 + 100 * 1 = 328 ms.
        waited = BUSY_WAITED_MS[BUSY_STEPS - 1] + pause * (tries - (BUSY_STEPS - 1));
    }
    // The last pause is cut to end exactly at the timeout. With 100 ms, try 7 (waited 78, pause
    // 25) sleeps only 22; try 8 (waited 103) gets a negative pause and gives up.
    if (waited + pause > timeout)
        pause = timeout - waited;
    if (pause <= 0)
        return 0;
    sqlite3_sleep(static_cast<int>(pause));
    return 1;
}

// The integer prefix of a text as the "C" library's atoi reads it, saturated instead of
// undefined when it does not fit.
int textToInt(const char* text)
{
    // White space is skipped as atoi does; one sign is taken, then a run of decimal digits, so "
    // -42x" reads -42.
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    const char* end = text;
    while (*end >= '0' && *end <= '9')
        ++end;
    unsigned long long magnitude = 0;
    // No digits at all (as in "abc") leaves magnitude 0, so such a text reads 0.
    const auto parsed = std::from_chars(text, end, magnitude);
    if (parsed.ec == std::errc::result_out_of_range)
        magnitude = ULLONG_MAX;
    if (negative)
        return magnitude > static_cast<unsigned long long>(INT_MAX) + 1 ? INT_MIN : static_cast<int>(-static_cast<long long>(magnitude));
    return magnitude > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(magnitude);
}

// Steps a prepared statement once: a cursor on its first row or at its end, or, when the
// step fails, the empty cursor after the statement was finalized (owned) or reset
// (borrowed, so that its owner can bind and run it again).
CppSQLite3Query firstStep(sqlite3* db, sqlite3_stmt* stmt, bool owns)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return CppSQLite3Query(db, stmt, rc == SQLITE_DONE, owns);
    if (owns)
        sqlite3_finalize(stmt);
    else
        sqlite3_reset(stmt);
    return CppSQLite3Query::failure(rc);
}

// The URI that opens the file at the path as immutable. Every byte but the unreserved ones
// and "/" is percent-encoded, so that "?", "#" and "%" in a file name stay part of the path;
// an absolute path gets an empty authority, so that one beginning "//" names no host.
std::string immutableFileUri(const std::string& path)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string uri = path.front() == '/' ? "file://" : "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
            || (byte >= '0' && byte <= '9') || std::string_view("-._~/").find(c) != std::string_view::npos;
        if (unreserved) {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            uri.push_back(HEX[byte >> 4]);
            uri.push_back(HEX[byte & 0x0F]);
        }
    }
    // SQLite reads this query parameter only when the name is opened with SQLITE_OPEN_URI.
    return uri + "?immutable=1";
}

} // namespace

// Has backupDb's progress signature, for callers that must pass a callback but want no reports.
void backup_progress(int, int) {}

// ---------------------------------------------------------------------------------------
// CppSQLite3DB

CppSQLite3DB::CppSQLite3DB()
    : db(nullptr)
    , busyTimeoutMs(DEFAULT_BUSY_TIMEOUT_MS)
    , firstFailureCode(SQLITE_OK)
{
}

CppSQLite3DB::~CppSQLite3DB()
{
    close();
}

bool CppSQLite3DB::open(const char* path)
{
    // When the current connection cannot be closed (statements still open), the open is refused
    // and that connection stays as it was.
    if (!path || !close())
        return false;
    // The first-failure record starts over with each opening, so it describes this connection
    // only.
    firstFailureCode = SQLITE_OK;
    firstFailureText.clear();
    const int opened = sqlite3_open(path, &db);
    if (opened != SQLITE_OK) {
        // Noted before sqlite3_close, so the extended code and message still come from the failed
        // connection.
        noteFailure(opened);
        // SQLite hands out a connection even when opening fails; it holds nothing.
        sqlite3_close(db);
        db = nullptr;
        return false;
    }
    // A new handle needs the handler again; busyTimeoutMs lives in the object, so a timeout set
    // while closed applies here.
    applyBusyTimeout();
    return true;
}

bool CppSQLite3DB::openReadOnly(const char* path)
{
    // A null path is refused before openWithFlags would close the current connection.
    return path && openWithFlags(path, SQLITE_OPEN_READONLY);
}

bool CppSQLite3DB::openReadWrite(const char* path)
{
    return path && openWithFlags(path, SQLITE_OPEN_READWRITE);
}

bool CppSQLite3DB::isReadOnly() const
{
    // sqlite3_db_readonly gives -1 when "main" is no database on the connection; that counts as
    // read-only too.
    return !db || sqlite3_db_readonly(db, "main") != 0;
}

bool CppSQLite3DB::openImmutable(const char* path)
{
    if (!path || !*path)
        return false;
    // The path goes through immutableFileUri so that "?", "#" and "%" stay part of the file name.
    return openWithFlags(immutableFileUri(path).c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

bool CppSQLite3DB::openSnapshot(const char* path)
{
    const char* snapshotLayer = SQLiteWalSnapshot::vfsName();
    // An empty path or an unavailable snapshot layer (null name) is refused before any connection
    // is closed.
    return path && *path && snapshotLayer && openWithFlags(path, SQLITE_OPEN_READONLY, snapshotLayer);
}

bool CppSQLite3DB::openWithFlags(const char* name, int flags, const char* vfs)
{
    if (!close())
        return false;
    firstFailureCode = SQLITE_OK;
    firstFailureText.clear();
    const int opened = sqlite3_open_v2(name, &db, flags, vfs);
    if (opened != SQLITE_OK) {
        noteFailure(opened);
        // SQLite hands out a connection even when opening fails; it holds nothing.
        sqlite3_close(db);
        db = nullptr;
        return false;
    }
    applyBusyTimeout();
    return true;
}

bool CppSQLite3DB::close()
{
    if (!db)
        return true;
    // On failure db keeps its handle, so a later close, or the destructor, can try again once the
    // statements are finalized.
    if (sqlite3_close(db) != SQLITE_OK)
        return false;
    db = nullptr;
    return true;
}

void CppSQLite3DB::noteFailure(int resultCode)
{
    // SQLITE_ROW and SQLITE_DONE are step outcomes, so cursor and statement result codes can be
    // passed in as they are.
    const bool failure = resultCode != SQLITE_OK && resultCode != SQLITE_ROW && resultCode != SQLITE_DONE;
    if (failure && firstFailureCode == SQLITE_OK) {
        // The calls return primary codes only; the connection knows the extended one.
        const int extended = db ? sqlite3_extended_errcode(db) : resultCode;
        // An extended code carries its primary code in its low byte. When the connection's latest
        // error is of another kind than the code passed in, the primary code is kept rather than a
        // mismatched extended one.
        firstFailureCode = (extended & 0xff) == (resultCode & 0xff) ? extended : resultCode;
        // Without a connection (compileStatement on a closed object, say) the message stays empty.
        firstFailureText = db ? sqlite3_errmsg(db) : "";
    }
}

bool CppSQLite3DB::hasMoved() const
{
    if (!db)
        return true;
    int moved = 0;
    // A layer that does not answer (SQLITE_NOTFOUND) cannot vouch for the file.
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved != 0;
}

void CppSQLite3DB::setBusyTimeout(int ms)
{
    // Stored even while closed; the next open installs it.
    busyTimeoutMs = ms;
    if (db)
        applyBusyTimeout();
}

// The handler gets the address of busyTimeoutMs, so later changes reach it without reinstalling;
// the object must outlive its open connection.
void CppSQLite3DB::applyBusyTimeout()
{
    // As sqlite3_busy_timeout does, which leaves no handler for a timeout of 0 or less.
    if (busyTimeoutMs > 0)
        sqlite3_busy_handler(db, &waitWhileBusy, &busyTimeoutMs);
    else
        sqlite3_busy_handler(db, nullptr, nullptr);
}

void CppSQLite3DB::setBusyWaitObserver(void (*observer)())
{
    // Process-wide, not per connection: every object's handler reports to the same observer.
    busyWaitObserver.store(observer);
}

CppSQLite3Query CppSQLite3DB::execQuery(const char* sql)
{
    // Starts as a SQLITE_MISUSE failure, which is also what a text with no statement returns, as
    // that branch leaves it untouched.
    CppSQLite3Query query = CppSQLite3Query::failure(SQLITE_MISUSE);
    sqlite3_stmt* stmt = nullptr;
    const int prepared = db && sql ? sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) : SQLITE_MISUSE;
    if (prepared != SQLITE_OK) {
        // A failed prepare leaves stmt null, and finalizing null is a no-op in SQLite.
        sqlite3_finalize(stmt);
        query = CppSQLite3Query::failure(prepared);
    } else if (stmt) {
        // A text of only white space or comments prepares to no statement at all.
        query = firstStep(db, stmt, true);
    }
    // The cursor's code feeds the first-failure record; SQLITE_ROW and SQLITE_DONE pass over.
    noteFailure(query.resultCode());
    return query;
}

int CppSQLite3DB::execDML(const char* sql)
{
    // sqlite3_exec runs each statement of the text in turn and stops at the first error;
    // statements before it stay done.
    const int result = db && sql ? sqlite3_exec(db, sql, nullptr, nullptr, nullptr) : SQLITE_MISUSE;
    noteFailure(result);
    // sqlite3_changes counts only the last INSERT, UPDATE or DELETE that completed, so a text of
    // several statements reports the last one's count.
    return result == SQLITE_OK ? sqlite3_changes(db) : -1;
}

int CppSQLite3DB::execScalar(const char* sql, int nullValue)
{
    CppSQLite3Query query = execQuery(sql);
    // A failed query gives an empty cursor, which is at end, so failures also land here as 0.
    if (query.eof() || query.numFields() < 1)
        return 0;
    return query.fieldIsNull(0) ? nullValue : query.getIntField(0, nullValue);
}

bool CppSQLite3DB::tableExists(const char* name)
{
    CppSQLite3Statement stmt = compileStatement("select count(*) from sqlite_master where type='table' and name=?");
    // A null name binds NULL, which matches no row, so the count is 0.
    if (!stmt.bind(1, name))
        return false;
    // Declared after stmt, so it is destroyed first: the cursor only borrows stmt's statement.
    CppSQLite3Query query = stmt.execQuery();
    // A failed step leaves an empty cursor, whose getIntField gives the default 0.
    return query.getIntField(0, 0) > 0;
}

CppSQLite3Table CppSQLite3DB::getTable(const char* sql)
{
    if (!db || !sql)
        return CppSQLite3Table();
    char** results = nullptr;
    int rows = 0;
    int columns = 0;
    // The grid starts with one row of column names, followed by rows × columns value texts;
    // CppSQLite3Table reads it in that layout.
    if (sqlite3_get_table(db, sql, &results, &rows, &columns, nullptr) != SQLITE_OK) {
        sqlite3_free_table(results);
        return CppSQLite3Table();
    }
    // The table takes over the grid and frees it with sqlite3_free_table.
    return CppSQLite3Table(results, rows, columns);
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const char* sql)
{
    if (!db || !sql) {
        noteFailure(SQLITE_MISUSE);
        // db may itself be null here; the statement then has neither connection nor statement, and
        // each call on it fails.
        return CppSQLite3Statement(db, nullptr, SQLITE_MISUSE);
    }
    sqlite3_stmt* stmt = nullptr;
    const int prepared = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (prepared != SQLITE_OK) {
        sqlite3_finalize(stmt);
        // The handle is dropped so checkVM() is false, while resultCode keeps the prepare's code.
        stmt = nullptr;
        noteFailure(prepared);
    }
    return CppSQLite3Statement(db, stmt, prepared);
}

sqlite3_int64 CppSQLite3DB::lastRowId()
{
    return db ? sqlite3_last_insert_rowid(db) : 0;
}

bool CppSQLite3DB::IsAutoCommitOn()
{
    // Without a connection no transaction can be open, so autocommit is reported.
    return !db || sqlite3_get_autocommit(db) != 0;
}

bool CppSQLite3DB::backupToFile(const char* path)
{
    if (!db)
        return false;
    // Only success or failure survives; the code backupDb returns is not noted as a failure.
    return backupDb(db, path, nullptr) == SQLITE_OK;
}

int CppSQLite3DB::backupDb(sqlite3* source, const char* path, void (*progress)(int remaining, int total))
{
    // source may be any connection; only the busy timeout comes from this object.
    if (!source || !path)
        return SQLITE_MISUSE;
    sqlite3* destination = nullptr;
    // sqlite3_open creates the file when it is missing; the backup then replaces the database it
    // holds.
    const int opened = sqlite3_open(path, &destination);
    if (opened != SQLITE_OK) {
        sqlite3_close(destination);
        return opened;
    }

    int result;
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (backup) {
        int busyWaitedMs = 0;
        int step;
        for (;;) {
            step = sqlite3_backup_step(backup, BACKUP_PAGES_PER_STEP);
            if (progress)
                progress(sqlite3_backup_remaining(backup), sqlite3_backup_pagecount(backup));
            // SQLITE_OK means pages remain; SQLITE_DONE is not busy and ends the loop at the break
            // below.
            if (step == SQLITE_OK)
                continue;
            // Only sleeps count, not time spent in steps: with a 120 ms timeout the pauses are 50,
            // 50 and 20, and the next busy step breaks out. A timeout of 0 or less never retries.
            if (!isBusy(step) || busyWaitedMs >= busyTimeoutMs)
                break;
            // Clipped so the total sleep never passes the timeout.
            const int pause = std::min(BACKUP_BUSY_PAUSE_MS, busyTimeoutMs - busyWaitedMs);
            sqlite3_sleep(pause);
            busyWaitedMs += pause;
        }
        // Called on every path, so the backup object is released whatever the step's outcome.
        const int finished = sqlite3_backup_finish(backup);
        // An abandoned busy backup is no error to sqlite3_backup_finish, and the
        // destination then reports none either: the step's result is the outcome.
        if (step == SQLITE_DONE)
            result = finished;
        else if (isBusy(step))
            result = step;
        else
            result = finished != SQLITE_OK ? finished : step;
    } else {
        // A failed init records its error on the destination connection.
        result = sqlite3_errcode(destination);
        // A failure code is guaranteed even when the destination recorded none.
        if (result == SQLITE_OK)
            result = SQLITE_ERROR;
    }
    sqlite3_close(destination);
    return result;
}

// ---------------------------------------------------------------------------------------
// CppSQLite3Query

CppSQLite3Query::CppSQLite3Query()
    : stmt(nullptr)
    , atEnd(true)
    , columnCount(0)
    , ownsStatement(false)
    , lastResult(SQLITE_OK)
{
}

// The connection argument is unused. A null statement always gives an empty cursor, and ownership
// needs a statement; lastResult follows atEnd: SQLITE_DONE at end, SQLITE_ROW on a row.
CppSQLite3Query::CppSQLite3Query(sqlite3*, sqlite3_stmt* statement, bool end, bool owns)
    : stmt(statement)
    , atEnd(end || !statement)
    , columnCount(statement ? sqlite3_column_count(statement) : 0)
    , ownsStatement(owns && statement)
    , lastResult(atEnd ? SQLITE_DONE : SQLITE_ROW)
{
}

// Starts from the empty state, so the assignment's release has nothing to finalize.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : CppSQLite3Query()
{
    *this = std::move(other);
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept
{
    if (this == &other)
        return *this;
    // A statement this cursor owned is finalized before the other's is taken over.
    release();
    stmt = other.stmt;
    atEnd = other.atEnd;
    columnCount = other.columnCount;
    ownsStatement = other.ownsStatement;
    lastResult = other.lastResult;
    // The source ends empty and not owning, so its destructor finalizes nothing; its lastResult is
    // left as it was.
    other.stmt = nullptr;
    other.atEnd = true;
    other.columnCount = 0;
    other.ownsStatement = false;
    return *this;
}

CppSQLite3Query::~CppSQLite3Query()
{
    release();
}

CppSQLite3Query CppSQLite3Query::failure(int resultCode)
{
    CppSQLite3Query query;
    query.lastResult = resultCode;
    return query;
}

void CppSQLite3Query::release()
{
    // Borrowed statements are only dropped, never finalized: their CppSQLite3Statement still owns
    // them.
    if (stmt && ownsStatement)
        sqlite3_finalize(stmt);
    stmt = nullptr;
    ownsStatement = false;
    // atEnd is left to the callers, each setting it as its state needs.
    columnCount = 0;
}

bool CppSQLite3Query::failed() const
{
    return lastResult != SQLITE_OK && lastResult != SQLITE_ROW && lastResult != SQLITE_DONE;
}

bool CppSQLite3Query::nextRow()
{
    if (!stmt) {
        atEnd = true;
        return false;
    }
    // Stepping a statement that has reported its end starts it again.
    if (atEnd)
        return true;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        lastResult = rc;
        return true;
    }
    if (rc == SQLITE_DONE) {
        lastResult = rc;
        atEnd = true;
        return true;
    }
    // On an error the code is kept for failed(), then the statement is let go: finalized if owned,
    // dropped if borrowed, in which case its owner must reset it before reuse.
    lastResult = rc;
    release();
    atEnd = true;
    return false;
}

bool CppSQLite3Query::finalize()
{
    // A borrowed statement is neither finalized nor dropped: the cursor keeps reading it, and true
    // comes back.
    if (!stmt || !ownsStatement)
        return true;
    // sqlite3_finalize also reports an error of the statement's last step, so false may come from
    // that step.
    const int rc = sqlite3_finalize(stmt);
    stmt = nullptr;
    ownsStatement = false;
    columnCount = 0;
    atEnd = true;
    return rc == SQLITE_OK;
}

int CppSQLite3Query::fieldIndex(const char* name) const
{
    if (!name || !stmt)
        return 0;
    // Matches exact and case-sensitive; of two columns with one name, the first is found.
    for (int column = 0; column < columnCount; ++column) {
        const char* columnName = sqlite3_column_name(stmt, column);
        if (columnName && std::strcmp(columnName, name) == 0)
            return column;
    }
    return 0;
}

const char* CppSQLite3Query::fieldName(int column) const
{
    // validColumn needs a statement and 0 <= column < columnCount; outside that, null.
    return validColumn(column) ? sqlite3_column_name(stmt, column) : nullptr;
}

const char* CppSQLite3Query::fieldDeclType(int column) const
{
    return validColumn(column) ? sqlite3_column_decltype(stmt, column) : nullptr;
}

int CppSQLite3Query::fieldDataType(int column) const
{
    // 0 is none of SQLite's type codes (1 to 5), so it marks an invalid column.
    return validColumn(column) ? sqlite3_column_type(stmt, column) : 0;
}

const char* CppSQLite3Query::fieldValue(int column) const
{
    return validColumn(column) ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)) : nullptr;
}

const char* CppSQLite3Query::fieldValue(const char* name) const
{
    return fieldValue(fieldIndex(name));
}

bool CppSQLite3Query::hasValue(int column) const
{
    // Each typed getter goes through here, so NULL columns and bad indices both yield the default.
    return validColumn(column) && sqlite3_column_type(stmt, column) != SQLITE_NULL;
}

bool CppSQLite3Query::fieldIsNull(int column) const
{
    // An invalid column is not NULL by this test and gives false, whereas
    // CppSQLite3Table::fieldIsNull gives true for one.
    return validColumn(column) && sqlite3_column_type(stmt, column) == SQLITE_NULL;
}

bool CppSQLite3Query::fieldIsNull(const char* name) const
{
    return fieldIsNull(fieldIndex(name));
}

int CppSQLite3Query::getIntField(int column, int defaultValue) const
{
    if (!hasValue(column))
        return defaultValue;
    // A stored value beyond int range comes back as its lower 32 bits; getInt64Field reads it
    // whole.
    return sqlite3_column_int(stmt, column);
}

int CppSQLite3Query::getIntField(const char* name, int defaultValue) const
{
    return getIntField(fieldIndex(name), defaultValue);
}

long long CppSQLite3Query::getInt64Field(int column, long long defaultValue) const
{
    if (!hasValue(column))
        return defaultValue;
    return sqlite3_column_int64(stmt, column);
}

long long CppSQLite3Query::getInt64Field(const char* name, long long defaultValue) const
{
    return getInt64Field(fieldIndex(name), defaultValue);
}

double CppSQLite3Query::getFloatField(int column, double defaultValue) const
{
    if (!hasValue(column))
        return defaultValue;
    return sqlite3_column_double(stmt, column);
}

double CppSQLite3Query::getFloatField(const char* name, double defaultValue) const
{
    return getFloatField(fieldIndex(name), defaultValue);
}

const char* CppSQLite3Query::getStringField(int column, const char* defaultValue) const
{
    if (!defaultValue)
        defaultValue = "";
    if (!hasValue(column))
        return defaultValue;
    // Null also when SQLite runs out of memory converting the value.
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? text : defaultValue;
}

const char* CppSQLite3Query::getStringField(const char* name, const char* defaultValue) const
{
    return getStringField(fieldIndex(name), defaultValue);
}

const unsigned char* CppSQLite3Query::getBlobField(int column, int& length) const
{
    // length is left untouched for an invalid column.
    if (!validColumn(column))
        return nullptr;
    // The pointer first: asking for the length first could convert the value twice.
    const unsigned char* blob = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
    length = sqlite3_column_bytes(stmt, column);
    return blob;
}

const unsigned char* CppSQLite3Query::getBlobField(const char* name, int& length) const
{
    return getBlobField(fieldIndex(name), length);
}

// ---------------------------------------------------------------------------------------
// CppSQLite3Table

CppSQLite3Table::CppSQLite3Table()
    : columnCount(0)
    , rowCount(0)
    , currentRow(0)
    , results(nullptr)
{
}

// A null grid gives a table with no rows or columns, whatever the counts passed.
CppSQLite3Table::CppSQLite3Table(char** grid, int rows, int columns)
    : columnCount(grid ? columns : 0)
    , rowCount(grid ? rows : 0)
    , currentRow(0)
    , results(grid)
{
}

CppSQLite3Table::CppSQLite3Table(CppSQLite3Table&& other) noexcept
    : CppSQLite3Table()
{
    *this = std::move(other);
}

CppSQLite3Table& CppSQLite3Table::operator=(CppSQLite3Table&& other) noexcept
{
    if (this == &other)
        return *this;
    // This table's own grid is freed before the other's is taken over.
    finalize();
    columnCount = other.columnCount;
    rowCount = other.rowCount;
    currentRow = other.currentRow;
    results = other.results;
    // The source is left empty, so its destructor frees nothing.
    other.results = nullptr;
    other.columnCount = 0;
    other.rowCount = 0;
    other.currentRow = 0;
    return *this;
}

CppSQLite3Table::~CppSQLite3Table()
{
    finalize();
}

void CppSQLite3Table::finalize()
{
    // The counts stay after freeing, but cell checks results, so every read then gives null.
    if (results)
        sqlite3_free_table(results);
    results = nullptr;
}

bool CppSQLite3Table::setRow(int row)
{
    // An out-of-range row is refused, and the current row stays.
    if (row < 0 || row >= rowCount)
        return false;
    currentRow = row;
    return true;
}

int CppSQLite3Table::columnOf(const char* name) const
{
    // -1 for an unknown name makes cell return null, so the named getters fall back to their
    // defaults.
    if (!name || !results)
        return -1;
    for (int column = 0; column < columnCount; ++column) {
        // The first columnCount entries of the grid are the column names.
        if (results[column] && std::strcmp(results[column], name) == 0)
            return column;
    }
    return -1;
}

// A table without rows still has its row 0 current: that cell lies past the grid.
const char* CppSQLite3Table::cell(int column) const
{
    if (!results || column < 0 || column >= columnCount || currentRow < 0 || currentRow >= rowCount)
        return nullptr;
    // Row 0 of the grid holds the names, hence the + 1: with 3 columns, row 1, column 2 is entry
    // (1 + 1) * 3 + 2 = 8.
    return results[(currentRow + 1) * columnCount + column];
}

const char* CppSQLite3Table::fieldValue(int column) const
{
    return cell(column);
}

const char* CppSQLite3Table::fieldValue(const char* name) const
{
    return cell(columnOf(name));
}

int CppSQLite3Table::getIntField(int column, int defaultValue) const
{
    const char* text = cell(column);
    // NULL cells give the default; texts go through textToInt, so "12abc" reads 12 and a number
    // too large saturates.
    return text ? textToInt(text) : defaultValue;
}

int CppSQLite3Table::getIntField(const char* name, int defaultValue) const
{
    return getIntField(columnOf(name), defaultValue);
}

double CppSQLite3Table::getFloatField(int column, double defaultValue) const
{
    const char* text = cell(column);
    return text ? MapCore::CNumbers::atof(text) : defaultValue;
}

double CppSQLite3Table::getFloatField(const char* name, double defaultValue) const
{
    return getFloatField(columnOf(name), defaultValue);
}

const char* CppSQLite3Table::getStringField(int column, const char* defaultValue) const
{
    const char* text = cell(column);
    // Unlike the cursor's getter, a null default comes back as it is.
    return text ? text : defaultValue;
}

const char* CppSQLite3Table::getStringField(const char* name, const char* defaultValue) const
{
    return getStringField(columnOf(name), defaultValue);
}

bool CppSQLite3Table::fieldIsNull(int column) const
{
    // True also for an unknown or out-of-range column and on a table without rows.
    return cell(column) == nullptr;
}

bool CppSQLite3Table::fieldIsNull(const char* name) const
{
    return fieldIsNull(columnOf(name));
}

const char* CppSQLite3Table::fieldName(int column) const
{
    // The header names, readable even when the table has no rows.
    if (!results || column < 0 || column >= columnCount)
        return nullptr;
    return results[column];
}

// ---------------------------------------------------------------------------------------
// CppSQLite3Statement

CppSQLite3Statement::CppSQLite3Statement()
    : db(nullptr)
    , stmt(nullptr)
    , lastResult(SQLITE_OK)
{
}

// db is kept even without a statement, so checkDB and checkVM can differ.
CppSQLite3Statement::CppSQLite3Statement(sqlite3* connection, sqlite3_stmt* statement, int prepareResult)
    : db(connection)
    , stmt(statement)
    , lastResult(prepareResult)
{
}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : CppSQLite3Statement()
{
    *this = std::move(other);
}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept
{
    if (this == &other)
        return *this;
    // This statement's own handle is finalized first.
    finalize();
    db = other.db;
    stmt = other.stmt;
    lastResult = other.lastResult;
    other.db = nullptr;
    // The source loses both handles, so its destructor finalizes nothing.
    other.stmt = nullptr;
    return *this;
}

CppSQLite3Statement::~CppSQLite3Statement()
{
    finalize();
}

int CppSQLite3Statement::execDML()
{
    if (!stmt)
        return -1;
    lastResult = sqlite3_step(stmt);
    if (lastResult == SQLITE_DONE) {
        // Read before the reset, which leaves the statement ready for the next bind.
        const int changes = sqlite3_changes(db);
        const int reset = sqlite3_reset(stmt);
        if (reset == SQLITE_OK)
            return changes;
        // A failing reset replaces SQLITE_DONE in resultCode.
        lastResult = reset;
        return -1;
    }
    // Reset after any other outcome too, so the statement can be bound and run again; a failed
    // step's code stays in lastResult.
    sqlite3_reset(stmt);
    // A statement that yields a row counts as 0 changes.
    return lastResult == SQLITE_ROW ? 0 : -1;
}

CppSQLite3Query CppSQLite3Statement::execQuery()
{
    if (!stmt)
        return CppSQLite3Query::failure(SQLITE_MISUSE);
    // Not owned: the cursor never finalizes this statement; on a failed step firstStep resets it.
    CppSQLite3Query query = firstStep(db, stmt, false);
    lastResult = query.resultCode();
    return query;
}

bool CppSQLite3Statement::took(int bindResult)
{
    // Kept so resultCode reports a refused bind until the next bind or step.
    lastResult = bindResult;
    return bindResult == SQLITE_OK;
}

bool CppSQLite3Statement::bind(int index, const char* text)
{
    // SQLITE_TRANSIENT has SQLite copy the text, so the caller's buffer may go right after; -1
    // reads up to the zero terminator.
    return stmt && took(sqlite3_bind_text(stmt, index, text, -1, SQLITE_TRANSIENT));
}

bool CppSQLite3Statement::bind(int index, const std::string& text)
{
    if (!stmt)
        return false;
    // SQLite takes the length as an int, so longer strings are refused as SQLITE_TOOBIG without
    // calling it; the explicit length lets embedded zero bytes through.
    if (text.size() > static_cast<size_t>(INT_MAX))
        return took(SQLITE_TOOBIG);
    return took(sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
}

bool CppSQLite3Statement::bind(int index, int value)
{
    return stmt && took(sqlite3_bind_int(stmt, index, value));
}

bool CppSQLite3Statement::bind(int index, long value)
{
    // Widened so that a 64-bit long is not cut to an int.
    return bind(index, static_cast<long long>(value));
}

bool CppSQLite3Statement::bind(int index, long long value)
{
    return stmt && took(sqlite3_bind_int64(stmt, index, value));
}

bool CppSQLite3Statement::bind(int index, double value)
{
    return stmt && took(sqlite3_bind_double(stmt, index, value));
}

bool CppSQLite3Statement::bind(int index, const unsigned char* blob, int length)
{
    // A negative length is refused before SQLite sees it.
    if (!stmt || length < 0)
        return false;
    return took(sqlite3_bind_blob(stmt, index, blob, length, SQLITE_TRANSIENT));
}

bool CppSQLite3Statement::bindNull(int index)
{
    return stmt && took(sqlite3_bind_null(stmt, index));
}

int CppSQLite3Statement::bindParameterIndex(const char* name) const
{
    // SQLite gives 0 for a name that matches no parameter; binding index 0 then fails with
    // SQLITE_RANGE, which is how the binds by name report an unknown name.
    return stmt && name ? sqlite3_bind_parameter_index(stmt, name) : 0;
}

int CppSQLite3Statement::bind(const char* name, const char* text)
{
    // The binds by name return SQLite's code and leave lastResult unchanged, unlike the binds by
    // index.
    if (!stmt)
        return SQLITE_MISUSE;
    return sqlite3_bind_text(stmt, bindParameterIndex(name), text, -1, SQLITE_TRANSIENT);
}

int CppSQLite3Statement::bind(const char* name, int value)
{
    if (!stmt)
        return SQLITE_MISUSE;
    return sqlite3_bind_int(stmt, bindParameterIndex(name), value);
}

int CppSQLite3Statement::bind(const char* name, double value)
{
    if (!stmt)
        return SQLITE_MISUSE;
    return sqlite3_bind_double(stmt, bindParameterIndex(name), value);
}

int CppSQLite3Statement::bind(const char* name, const unsigned char* blob, int length)
{
    // A negative length is reported as SQLITE_MISUSE.
    if (!stmt || length < 0)
        return SQLITE_MISUSE;
    return sqlite3_bind_blob(stmt, bindParameterIndex(name), blob, length, SQLITE_TRANSIENT);
}

int CppSQLite3Statement::bindNull(const char* name)
{
    if (!stmt)
        return SQLITE_MISUSE;
    return sqlite3_bind_null(stmt, bindParameterIndex(name));
}

bool CppSQLite3Statement::reset()
{
    // Without a statement there is nothing to reset. sqlite3_reset also returns the last step's
    // error, so false can stem from that step.
    return !stmt || sqlite3_reset(stmt) == SQLITE_OK;
}

bool CppSQLite3Statement::finalize()
{
    if (!stmt)
        return true;
    // The handle is dropped whatever finalize returns, so a second finalize is a no-op that
    // returns true.
    const int rc = sqlite3_finalize(stmt);
    stmt = nullptr;
    return rc == SQLITE_OK;
}
