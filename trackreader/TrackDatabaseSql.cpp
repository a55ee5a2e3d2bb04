#include "trackreader/TrackDatabaseSql.h"

#include "core/CNumbers.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace MapTrack::TrackDatabaseSql {

double roundedToDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // Room for the 309 integer digits of the largest double, the point and the decimals.
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc())
        return value;
    double rounded = value;
    std::from_chars(text, written.ptr, rounded, std::chars_format::fixed);
    return rounded;
}

std::string storedText(const std::string& text)
{
    std::string stored = text;
    for (char& c : stored) {
        if (c == '"')
            c = '\'';
    }
    return stored;
}

bool storedNumber(const CppSQLite3Query& row, int column, double& value)
{
    switch (row.fieldDataType(column)) {
    case SQLITE_INTEGER:
        value = static_cast<double>(row.getInt64Field(column, 0));
        return true;
    case SQLITE_FLOAT: {
        const double stored = row.getFloatField(column, 0.0);
        if (!std::isfinite(stored))
            return false;
        value = stored;
        return true;
    }
    case SQLITE_TEXT: {
        // The text as UTF-8 first; its byte count then counts the same bytes. A zero byte
        // inside the text would end it early.
        const char* text = row.getStringField(column, "");
        const size_t textLength = std::strlen(text);
        int length = 0;
        row.getBlobField(column, length);
        return length >= 0 && textLength == static_cast<size_t>(length)
            && MapCore::CNumbers::parseWholeTextAsNumber(text, textLength, value);
    }
    default:
        return false;
    }
}

bool storedInteger(const CppSQLite3Query& row, int column, int64_t& value)
{
    // Taken as stored: a double would round integers beyond 2^53.
    if (row.fieldDataType(column) == SQLITE_INTEGER) {
        value = row.getInt64Field(column, 0);
        return true;
    }
    double number = 0;
    // 2^63, the first whole number beyond an int64_t.
    const double limit = 9223372036854775808.0;
    if (!storedNumber(row, column, number) || !(number > -limit && number < limit))
        return false;
    value = static_cast<int64_t>(number);
    return true;
}

int storedInt(const CppSQLite3Query& row, int column, int none)
{
    int64_t value = 0;
    return storedInteger(row, column, value) && value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value)
                                                                                     : none;
}

bool openConnection(CppSQLite3DB& connection, const std::string& path, int busyTimeoutMs, MissingFile missing)
{
    connection.setBusyTimeout(busyTimeoutMs);
    return missing == MissingFile::Create ? connection.open(path.c_str())
                                          : connection.openReadWrite(path.c_str());
}

BoundStatement::BoundStatement(CppSQLite3DB& connection, const char* sql)
    : m_connection(connection)
    , m_statement(connection.compileStatement(sql))
    , m_bound(m_statement.checkVM())
{
}

BoundStatement& BoundStatement::text(const std::string& value)
{
    m_bound = m_statement.bind(m_next++, storedText(value)) && m_bound;
    noteResult();
    return *this;
}

BoundStatement& BoundStatement::integer(int64_t value)
{
    m_bound = m_statement.bind(m_next++, static_cast<long long>(value)) && m_bound;
    noteResult();
    return *this;
}

BoundStatement& BoundStatement::number(double value, int decimals)
{
    const int index = m_next++;
    const bool accepted = std::isfinite(value) ? m_statement.bind(index, roundedToDecimals(value, decimals))
                                               : m_statement.bindNull(index);
    m_bound = accepted && m_bound;
    noteResult();
    return *this;
}

bool BoundStatement::run()
{
    const int changed = m_bound ? m_statement.execDML() : -1;
    noteResult();
    if (changed >= 0)
        m_changed = changed;
    rewind();
    return changed >= 0;
}

bool BoundStatement::forEachRow(const std::function<void(const CppSQLite3Query&)>& row)
{
    bool ok = m_bound;
    if (ok) {
        CppSQLite3Query rows = m_statement.execQuery();
        while (ok && !rows.eof()) {
            row(rows);
            ok = rows.nextRow();
        }
        m_connection.noteFailure(rows.resultCode());
        ok = ok && !rows.failed();
    }
    rewind();
    return ok;
}

void BoundStatement::noteResult()
{
    m_connection.noteFailure(m_statement.resultCode());
}

void BoundStatement::rewind()
{
    // A statement that failed a step must be reset before it takes new values.
    m_statement.reset();
    m_next = 1;
    m_bound = m_statement.checkVM();
}

bool execute(CppSQLite3DB& connection, const char* sql)
{
    return connection.execDML(sql) >= 0;
}

Transaction::Transaction(CppSQLite3DB& connection, Mode mode)
    : m_connection(connection)
    , m_open(execute(connection, mode == Mode::Write ? "BEGIN IMMEDIATE TRANSACTION;" : "BEGIN TRANSACTION;"))
{
    // BEGIN alone takes no lock: the first read of the file does, here, so that another
    // program's lock is waited for once, and a refusal ends the transaction before anything
    // else is prepared. The read is noted on the connection as its failure.
    if (m_open && mode == Mode::Read && connection.execQuery("SELECT count(*) FROM sqlite_master").failed()) {
        execute(connection, "ROLLBACK TRANSACTION;");
        m_open = false;
    }
}

Transaction::~Transaction()
{
    if (m_open)
        execute(m_connection, "ROLLBACK TRANSACTION;");
}

bool Transaction::commit()
{
    if (!m_open)
        return false;
    if (execute(m_connection, "COMMIT TRANSACTION;")) {
        m_open = false;
        return true;
    }
    execute(m_connection, "ROLLBACK TRANSACTION;");
    m_open = false;
    return false;
}

} // namespace MapTrack::TrackDatabaseSql
