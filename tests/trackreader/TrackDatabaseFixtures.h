#pragma once

#include "core/CppSQLite3.h"
#include "tests/support/TestSupport.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <QFile>
#include <QString>

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TrackDatabaseFixtures {

// A track database in a fresh temporary folder, opened by its own track manager.
struct DatabaseFile {
    TestSupport::TempDir dir;
    std::string path = dir.file("tracks.sqlite");
    MapTrack::TrackManager manager{nullptr};

    bool initialize() { return manager.initializeDatabase(path); }
};

// A point with every field set apart from the row id.
inline std::shared_ptr<MapTrack::TrackPoint> point(double latitude, double longitude, int64_t time)
{
    return std::make_shared<MapTrack::TrackPoint>(latitude, longitude, 500.5f, time, 12.5f, 90, 0.25f, -1);
}

inline std::shared_ptr<MapTrack::TrackWayPoint> waypoint(
    const std::string& name, double latitude, double longitude)
{
    auto made = std::make_shared<MapTrack::TrackWayPoint>(
        latitude, longitude, 455.0f, 1375514940, name, name + " description", -1, true);
    made->url = "https://127.0.0.1:1/" + name;
    made->type = 3;
    return made;
}

// A track of so many waypoints and segments of so many points each, near Vaduz, one
// point every 10 seconds; nothing stored yet.
inline std::shared_ptr<MapTrack::GpsTrack> makeTrack(
    const std::string& name, int waypoints, int segments, int pointsPerSegment)
{
    auto track = std::make_shared<MapTrack::GpsTrack>();
    track->name = name;
    track->description = name + " description";
    track->time = 1375515000;
    for (int w = 0; w < waypoints; ++w)
        track->waypoints.push_back(
            waypoint(name + " waypoint " + std::to_string(w), 47.14 + w * 0.001, 9.52));
    for (int s = 0; s < segments; ++s) {
        auto segment = std::make_shared<MapTrack::TrackSegment>();
        segment->name = "Segment " + std::to_string(s);
        for (int p = 0; p < pointsPerSegment; ++p)
            segment->addTrackPoint(
                point(47.1 + s * 0.01 + p * 0.0001, 9.5 + p * 0.0001, 1375515000 + 10 * p));
        track->segments.push_back(segment);
    }
    return track;
}

// Direct access to the file beside the manager, for checking what it holds.
class RawDatabase {
public:
    explicit RawDatabase(const std::string& path) { m_connection.open(path.c_str()); }
    // The first column of the first row as an integer; -1 when the query fails or is empty.
    long long integer(const std::string& sql)
    {
        CppSQLite3Query query = m_connection.execQuery(sql.c_str());
        return query.eof() ? -1 : query.getInt64Field(0, -1);
    }
    double number(const std::string& sql)
    {
        CppSQLite3Query query = m_connection.execQuery(sql.c_str());
        return query.getFloatField(0, -12345.0);
    }
    // The first column of every row, as text ("NULL" for NULL).
    std::vector<std::string> texts(const std::string& sql)
    {
        std::vector<std::string> out;
        CppSQLite3Query query = m_connection.execQuery(sql.c_str());
        while (!query.eof()) {
            out.push_back(query.fieldIsNull(0) ? "NULL" : query.getStringField(0, ""));
            if (!query.nextRow())
                break;
        }
        return out;
    }
    bool run(const std::string& sql) { return m_connection.execDML(sql.c_str()) >= 0; }
    CppSQLite3DB& connection() { return m_connection; }

private:
    CppSQLite3DB m_connection;
};

// Counts the SQLite connections the process opens while it lives. A command that reads its
// records in one go opens one, and so waits for another program's lock at most once. One
// thread at a time.
class OpenedConnections {
public:
    OpenedConnections()
    {
        s_opened = 0;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&noteOpened));
    }
    ~OpenedConnections()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&noteOpened));
        s_action = nullptr;
    }
    OpenedConnections(const OpenedConnections&) = delete;
    OpenedConnections& operator=(const OpenedConnections&) = delete;

    int count() const { return s_opened; }
    // Runs the action while the connection of that number (counted from 1) opens, before
    // it reads anything: another program taking a lock between two reads, say.
    void onOpening(int number, std::function<void()> action)
    {
        s_actionAt = number;
        s_action = std::move(action);
    }

private:
    static int noteOpened(sqlite3*, char**, const sqlite3_api_routines*)
    {
        if (++s_opened == s_actionAt && s_action)
            s_action();
        return SQLITE_OK;
    }
    static inline int s_opened = 0;
    static inline int s_actionAt = 0;
    static inline std::function<void()> s_action;
};

// Counts the waits for another connection's lock that SQLite connections begin while it
// lives (the busy handler's first call of each wait): a command that takes its lock when its
// transaction begins waits once, however many statements it prepares. One at a time.
class BusyWaits {
public:
    BusyWaits()
    {
        s_begun = 0;
        CppSQLite3DB::setBusyWaitObserver(&noteWait);
    }
    ~BusyWaits()
    {
        CppSQLite3DB::setBusyWaitObserver(nullptr);
        s_atFirst = nullptr;
    }
    BusyWaits(const BusyWaits&) = delete;
    BusyWaits& operator=(const BusyWaits&) = delete;

    int count() const { return s_begun; }
    // Runs the action, on the waiting thread, when the first wait begins: another program
    // putting a file in place and letting its lock go meanwhile, say.
    void onFirstWait(std::function<void()> action) { s_atFirst = std::move(action); }

private:
    static void noteWait()
    {
        if (++s_begun == 1 && s_atFirst)
            s_atFirst();
    }
    static inline std::atomic<int> s_begun { 0 };
    static inline std::function<void()> s_atFirst;
};

// Counts the transactions committed through the SQLite connections the process opens while
// it lives (reads commit none): a change of several records made as one commits once. One
// thread at a time.
class CommittedTransactions {
public:
    CommittedTransactions()
    {
        s_committed = 0;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watch));
    }
    ~CommittedTransactions() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&watch)); }
    CommittedTransactions(const CommittedTransactions&) = delete;
    CommittedTransactions& operator=(const CommittedTransactions&) = delete;

    int count() const { return s_committed; }

private:
    static int watch(sqlite3* connection, char**, const sqlite3_api_routines*)
    {
        sqlite3_commit_hook(connection, &noteCommit, nullptr);
        return SQLITE_OK;
    }
    static int noteCommit(void*)
    {
        ++s_committed;
        return 0;
    }
    static inline int s_committed = 0;
};

// A connection that holds a database open in WAL mode, as the program that writes it does:
// while it lives, no other connection checkpoints when it closes, so what they commit stays
// in the "-wal" file.
class HeldOpenInWalMode {
public:
    explicit HeldOpenInWalMode(const std::string& path)
        : m_connection(path)
    {
        // A connection holds the database only after it has read it in WAL mode.
        m_held = m_connection.texts("PRAGMA journal_mode=WAL") == std::vector<std::string> { "wal" }
            && m_connection.integer("SELECT count(*) FROM sqlite_master") >= 0;
    }
    bool held() const { return m_held; }

private:
    RawDatabase m_connection;
    bool m_held = false;
};

// Copies a database in WAL mode and its "-wal" file (its "-shm" file too when asked) to
// the target path while the caller holds a connection to it open: what was committed since
// the last checkpoint then lies only in the copy's "-wal" file, as in a copy taken while
// another program had the database open. False when a file could not be copied.
inline bool copyWhileOpen(const std::string& source, const std::string& target, bool withShm = false)
{
    std::vector<std::string> suffixes { "", "-wal" };
    if (withShm)
        suffixes.push_back("-shm");
    for (const std::string& suffix : suffixes) {
        const std::string bytes = TestSupport::readFile(source + suffix);
        if (bytes.empty() || !TestSupport::writeFile(target + suffix, bytes))
            return false;
    }
    return true;
}

// A database in WAL mode whose tables and rows the statements make after the connection
// that keeps it open in WAL mode; copied to the target while it is open (copyWhileOpen),
// so the copy holds them only in its "-wal" file.
inline bool copyOfOpenWalDatabase(
    const std::string& target, const std::string& statements, bool withShm = false)
{
    TestSupport::TempDir source;
    const std::string path = source.file("open.sqlite");
    RawDatabase writer(path);
    return writer.texts("PRAGMA journal_mode=WAL") == std::vector<std::string> { "wal" }
    && writer.run(statements) && copyWhileOpen(path, target, withShm);
}

// Puts the file in the place of the database as a sync tool does, by renaming it over the
// database's file; the bytes it holds. The file replaced stays on the disk under another
// name (a hard link), so that no file made later is given its inode number. Empty when a
// step failed.
inline std::string renameOver(const std::string& file, const std::string& database)
{
    static int replaced = 0;
    const std::string bytes = TestSupport::readFile(file);
    const std::string kept = database + ".replaced-" + std::to_string(++replaced);
    if (::link(database.c_str(), kept.c_str()) != 0 || std::rename(file.c_str(), database.c_str()) != 0)
        return std::string();
    return bytes;
}

// Writes the bytes over the file where it stands, as cp, adb pull or scp do: the same
// file (its inode and time of making) holding other bytes. False when that failed.
inline bool writeInPlace(const std::string& path, const std::string& bytes)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadWrite) && file.resize(0)
        && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

// The schema and every row of every table, as text: what a check compares to see that
// nothing changed. Empty when the file cannot be read as a database.
inline std::vector<std::string> wholeContent(const std::string& path)
{
    RawDatabase raw(path);
    std::vector<std::string> content;
    const auto tables = raw.texts("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    for (const auto& entry :
        raw.texts("SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master "
                  "ORDER BY name"))
        content.push_back(entry);
    for (const auto& table : tables) {
        CppSQLite3Query rows
            = raw.connection().execQuery(("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str());
        while (!rows.eof()) {
            std::string line = table + ":";
            for (int column = 0; column < rows.numFields(); ++column)
                line += std::string(" ") + std::to_string(rows.fieldDataType(column)) + "="
                    + rows.getStringField(column, "");
            content.push_back(line);
            if (!rows.nextRow())
                break;
        }
    }
    return content;
}

// A text too long for its row's page: stored over overflow pages of its own, with the
// marker repeated in their middle (breakRowHolding finds it there).
inline std::string overflowingText(const std::string& marker)
{
    std::string text(6000, 'x');
    for (int copy = 0; copy < 100; ++copy)
        text += marker;
    return text + std::string(6000, 'y');
}

// Damages the file as a failing disk would, so that the row holding overflowingText(marker)
// cannot be read while every other row can: the overflow page holding the marker links on
// to a page beyond the file's end. False when the marker is not in the file.
inline bool breakRowHolding(const std::string& path, const std::string& marker)
{
    std::string bytes = TestSupport::readFile(path);
    const size_t at = bytes.find(marker);
    if (bytes.size() < 100 || at == std::string::npos)
        return false;
    // The page size stands big-endian at offset 16 of the header; 1 means 65536.
    const size_t stored = size_t(uint8_t(bytes[16])) << 8 | uint8_t(bytes[17]);
    const size_t pageSize = stored == 1 ? 65536 : stored;
    // An overflow page begins with the number of the next one.
    bytes.replace(at / pageSize * pageSize, 4, std::string(4, '\xff'));
    return TestSupport::writeFile(path, bytes);
}

// While it lives, SQLite's default file layer is the one it had with files opened (and
// deleted, when given) through the given functions, which reach the previous layer as
// base(); the previous layer is the default again when it is destroyed. One at a time.
class SwappedFileLayer {
public:
    using Open = int (*)(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags);
    using Delete = int (*)(sqlite3_vfs*, const char* name, int syncDirectory);

    SwappedFileLayer(const char* name, Open open, Delete remove)
    {
        s_base = sqlite3_vfs_find(nullptr);
        m_vfs = *s_base;
        m_vfs.zName = name;
        m_vfs.pNext = nullptr;
        m_vfs.xOpen = open;
        if (remove)
            m_vfs.xDelete = remove;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~SwappedFileLayer()
    {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(s_base, 1);
    }
    SwappedFileLayer(const SwappedFileLayer&) = delete;
    SwappedFileLayer& operator=(const SwappedFileLayer&) = delete;

protected:
    static sqlite3_vfs* base() { return s_base; }

private:
    static inline sqlite3_vfs* s_base = nullptr;
    sqlite3_vfs m_vfs;
};

// While it lives, every database SQLite opens lies on an emulated read-only medium, as a
// privileged user meets one too: SQLite may open the files for reading only and create no
// journal beside them.
class ReadOnlyMedium : public SwappedFileLayer {
public:
    ReadOnlyMedium()
        : SwappedFileLayer("read-only-medium", &open, &remove)
    {
    }

private:
    // As the file layer does where the system refuses writing: a database file asked for
    // writing is opened for reading and reported so; journals cannot be created.
    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        const int onMedium
            = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL;
        if (name && (flags & onMedium) && (flags & SQLITE_OPEN_READWRITE)) {
            if (!(flags & SQLITE_OPEN_MAIN_DB))
                return SQLITE_CANTOPEN;
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        return base()->xOpen(base(), name, file, flags, outFlags);
    }
    static int remove(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }
};

// While it lives, the disk is full: databases open and can be read as before, but the
// journal that every change writes first cannot be made.
class FullDisk : public SwappedFileLayer {
public:
    FullDisk()
        : SwappedFileLayer("full-disk", &open, nullptr)
    {
    }

private:
    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        if (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL))
            return SQLITE_FULL;
        return base()->xOpen(base(), name, file, flags, outFlags);
    }
};

} // namespace TrackDatabaseFixtures
