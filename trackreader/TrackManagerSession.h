#pragma once

// Used only by the track manager's own sources.

#include "trackreader/TrackDatabaseSql.h"
#include "trackreader/TrackManager.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace MapTrack {

// How a listed record is stored now.
enum class AsListed {
    // As listed: every compared value is equal.
    Same,
    // Stored otherwise: changed, renamed, or another record under its row id.
    Changed,
    // No row has its row id any more.
    Gone,
};

// One operation on the database: its connection, the outcome it leaves in the manager once
// it ends (after its transaction), and a transaction that holds its lock in the file the
// operation expects.
class TrackManager::Session {
public:
    explicit Session(TrackManager& manager)
        : m_manager(manager)
        , m_outcome(manager, m_connection)
    {
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the database and begins the transaction; once it holds its lock, makes sure that
    // the expected file (when one is) stands at the path and that the connection's own file
    // has not moved from it (else Replaced). False when any step failed: nothing may then be
    // read or changed.
    bool begin(TrackDatabaseSql::Transaction::Mode mode, const std::optional<ListedFile>& expected)
    {
        if (!beginList(mode))
            return false;
        m_replaced = !m_manager.lockedFileIs(m_connection, m_outcome, expected);
        return !m_replaced;
    }
    // The same without looking at the file: a list is read from whichever file stands at
    // the path, and fileRead tells which.
    bool beginList(TrackDatabaseSql::Transaction::Mode mode = TrackDatabaseSql::Transaction::Mode::Read)
    {
        if (!m_manager.openDatabase(m_connection))
            return false;
        m_transaction.emplace(m_connection, mode);
        return m_transaction->begun();
    }
    // The file the session reads, taken while its transaction holds its lock: the one at the
    // path, or none known when the connection's file is no longer that one. The path is
    // looked at first, so that a file renamed in between is caught by the second look.
    ListedFile fileRead() const
    {
        const std::optional<FileIdentity> atPath = FileIdentity::ofPath(m_manager.databasePath);
        return atPath && !m_connection.hasMoved() ? ListedFile(*atPath) : ListedFile();
    }
    // Commits a write unless the connection's file has moved from the path meanwhile (then
    // Replaced, nothing written).
    bool commit() { return m_manager.commitInPlace(m_connection, *m_transaction, m_outcome, &m_replaced); }
    // Whether begin or commit found another file than the one the operation was to act on.
    bool replaced() const { return m_replaced; }

    CppSQLite3DB& connection() { return m_connection; }
    void gone(DatabaseOutcome::Failure what) { m_outcome.gone(what); }
    void changed(std::vector<DatabaseOutcome::ChangedRecord> records)
    {
        m_outcome.changed(std::move(records));
    }
    // Whether the one listed record a change is about may be changed: true when it is stored
    // as listed; otherwise false, noting it gone (as goneAs) or changed (by its name now).
    bool stillAsListed(
        AsListed state, int64_t rowId, const std::string& nameNow, DatabaseOutcome::Failure goneAs)
    {
        if (state == AsListed::Gone)
            gone(goneAs);
        else if (state == AsListed::Changed)
            changed({ { rowId, nameNow } });
        return state == AsListed::Same;
    }

private:
    TrackManager& m_manager;
    CppSQLite3DB m_connection;
    // Declared after the connection and before the transaction: it notes the outcome once
    // the transaction has ended.
    OutcomeNote m_outcome;
    std::optional<TrackDatabaseSql::Transaction> m_transaction;
    bool m_replaced = false;
};

} // namespace MapTrack
