#pragma once

// A read-only SQLite file layer that shows a database as a reader sees it: the main file
// with the transactions committed to its "-wal" file laid over it. It reads the WAL file
// itself, frame by frame with its checksums, as SQLite's own recovery does, so it needs no
// "-shm" file and takes no lock: nothing beside the database is created, written or
// deleted, also where the folder cannot be written. What lies in the WAL file past its last
// committed transaction, or past a frame whose salt or checksum does not match, is left
// out, as SQLite leaves it out.
//
// The files are read on the promise that nothing changes them while a connection is open
// (as SQLite's "immutable" files); a change made meanwhile may make a statement fail.
// Whether the main file has moved from its path (SQLITE_FCNTL_HAS_MOVED) is asked of the
// main file itself, as on any connection.

namespace SQLiteWalSnapshot {

// The name of the file layer for sqlite3_open_v2 (with SQLITE_OPEN_READONLY); registered,
// never as the default, on the first call. Every file it opens is opened through the file
// layer that is SQLite's default at that moment. Opening fails when the "-wal" file exists
// but cannot be read, or is of a later WAL format than this one knows.
const char* vfsName();

} // namespace SQLiteWalSnapshot
