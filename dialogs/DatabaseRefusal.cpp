/*
 * Builds the texts of the track database windows' boxes from the TrackManager's path and last
 * database outcome, and shortens the manager's busy wait while the lists are read again. Each
 * sentence names the database by its native path; withReasonOf then appends the reason after one
 * space, or nothing when the outcome's result code is 0. The changed-record texts name or count
 * records, with singular or plural sentences taken from tables indexed by RecordKind. rereadAfter
 * and afterReread work as a pair: the first reads anew and reports whether it worked, the second
 * appends rereadText to the failure when it did not.
 */
#include "dialogs/DatabaseRefusal.h"

#include "dialogs/PlainTextMessage.h"
#include "trackreader/TrackManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace DatabaseRefusal {

namespace {

// How long the lists wait for another program's lock when they are read again after a
// change that failed on one: the change has waited already.
const int REREAD_BUSY_WAIT_MS = 250;

// Every text shares the "DatabaseRefusal" context; the English source text is the lookup key.
QString translated(const char* text)
{
    return QCoreApplication::translate("DatabaseRefusal", text);
}

QString databaseName(const MapTrack::TrackManager& manager)
{
    // databasePath is a local 8-bit std::string; decodeName turns it back into a QString, and
    // toNativeSeparators shows backslashes on Windows.
    return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(manager.databasePath)));
}

// The reason of the manager's last failure. A box that names another file first (the one
// to be stored) says which file a reason about the file is of: the database's.
QString reasonOf(const MapTrack::TrackManager& manager, bool anotherFileNamed)
{
    using Outcome = MapTrack::TrackManager::DatabaseOutcome;
    const Outcome& outcome = manager.lastDatabaseOutcome();
    // A result code of 0 gives an empty reason, so withReasonOf leaves the sentence as it is.
    if (outcome.resultCode == 0)
        return QString();
    switch (outcome.reason()) {
    case Outcome::Reason::InUse:
        return translated("It is in use by another program.");
    case Outcome::Reason::ReadOnly:
        return translated("It cannot be written.");
    case Outcome::Reason::DiskFull:
        return translated("The disk is full.");
    case Outcome::Reason::FileMissing:
        return anotherFileNamed ? translated("The database file does not exist.")
                                : translated("The file does not exist.");
    case Outcome::Reason::NotTrackDatabase:
        return anotherFileNamed ? translated("The database file is not a track database.")
                                : translated("The file is not a track database.");
    case Outcome::Reason::Other:
        break;
    }
    // Other falls through to SQLite's own wording.
    return translated("SQLite reports: %1.").arg(QString::fromStdString(outcome.sqliteWording()));
}

// The most records a box names; the others are counted.
constexpr int MAX_NAMED_RECORDS = 10;

// A count as the program's texts give it: they are English, and so are their numbers.
QString englishNumber(qlonglong count)
{
    // The English locale groups digits the same way under any system locale: 12345 gives "12,345".
    return QLocale(QLocale::English).toString(count);
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + nameOnOneLine(name) + QLatin1Char('"');
}

QString withReasonOf(const QString& sentence, const QString& reason)
{
    // With no reason there is no trailing space.
    return reason.isEmpty() ? sentence : sentence + QLatin1Char(' ') + reason;
}

} // namespace

QString reasonText(const MapTrack::TrackManager& manager)
{
    return reasonOf(manager, false);
}

QString withReason(const QString& sentence, const MapTrack::TrackManager& manager)
{
    return withReasonOf(sentence, reasonText(manager));
}

QString changeText(const MapTrack::TrackManager& manager)
{
    return withReason(
        translated("The change could not be stored in the database \"%1\".").arg(databaseName(manager)),
        manager);
}

QString fileText(const MapTrack::TrackManager& manager, const QString& file)
{
    // reasonOf gets true because the box names the imported file first, so FileMissing reads "The
    // database file does not exist."
    return withReasonOf(translated("The file \"%1\" could not be stored in the database \"%2\".")
                            .arg(file, databaseName(manager)),
        reasonOf(manager, true));
}

QString readText(const MapTrack::TrackManager& manager)
{
    return withReason(
        translated("The database \"%1\" could not be read.").arg(databaseName(manager)), manager);
}

QString replacedText(const MapTrack::TrackManager& manager)
{
    return translated("The database file \"%1\" was replaced by another file since its lists were read: "
                      "nothing was done.")
        .arg(databaseName(manager));
}

QString changedText(RecordKind kind, const std::vector<ChangedRecordName>& records)
{
    if (records.empty())
        return QString();
    QStringList named;
    // At most ten records are named. One whose name is unchanged appears once, quoted; a renamed
    // one appears as "old (now new)".
    for (size_t record = 0; record < records.size() && record < size_t(MAX_NAMED_RECORDS); ++record) {
        const ChangedRecordName& name = records[record];
        named << (name.now == name.listed
                ? quoted(name.listed)
                : translated("%1 (now %2)").arg(quoted(name.listed), quoted(name.now)));
    }
    QString listed = named.join(QStringLiteral(", "));
    // Thirteen records name ten, then "and 3 more".
    if (records.size() > size_t(MAX_NAMED_RECORDS))
        listed = translated("%1 and %2 more")
                     .arg(listed, englishNumber(qlonglong(records.size()) - MAX_NAMED_RECORDS));
    const bool one = records.size() == 1;
    // Rows follow RecordKind's order (Track 0, Waypoint 1, OnlineMap 2); column 1 is the singular
    // sentence.
    const char* const sentence[3][2] = {
        { "Changed in the database since they were listed, and left as they are: the tracks %1.",
            "Changed in the database since it was listed, and left as it is: the track %1." },
        { "Changed in the database since they were listed, and left as they are: the waypoints %1.",
            "Changed in the database since it was listed, and left as it is: the waypoint %1." },
        { "Changed in the database since they were listed, and left as they are: the online maps %1.",
            "Changed in the database since it was listed, and left as it is: the online map %1." },
    };
    return translated(sentence[int(kind)][one ? 1 : 0]).arg(listed);
}

QString changedCount(RecordKind kind, int count)
{
    const char* const sentence[3][2] = {
        { "%1 tracks were changed in the database since they were listed, and left as they are.",
            "One track was changed in the database since it was listed, and left as it is." },
        { "%1 waypoints were changed in the database since they were listed, and left as they are.",
            "One waypoint was changed in the database since it was listed, and left as it is." },
        { "%1 online maps were changed in the database since they were listed, and left as they are.",
            "One online map was changed in the database since it was listed, and left as it is." },
    };
    // Only 1 takes the singular; 0 reads "0 tracks were changed …".
    return count == 1 ? translated(sentence[int(kind)][1])
                      : translated(sentence[int(kind)][0]).arg(englishNumber(count));
}

QString rereadText(const MapTrack::TrackManager& manager)
{
    return withReason(
        translated("The database \"%1\" could not be read again: the lists show what it held before.")
            .arg(databaseName(manager)),
        manager);
}

QString afterReread(const QString& failure, bool reread, const MapTrack::TrackManager& manager)
{
    // After a successful reread the failure comes back unchanged, even when it is empty; otherwise
    // a blank line separates the two.
    if (reread)
        return failure;
    return failure.isEmpty() ? rereadText(manager) : failure + QStringLiteral("\n\n") + rereadText(manager);
}

bool rereadAfter(MapTrack::TrackManager& manager, const MapTrack::TrackManager::DatabaseOutcome& failedChange,
    const std::function<bool()>& read)
{
    using Outcome = MapTrack::TrackManager::DatabaseOutcome;
    // The manager's own wait is saved so it can be restored whatever read returns.
    const int busyTimeout = manager.databaseBusyTimeout();
    // Only a change refused because the database was in use shortens the wait, and min keeps a
    // shorter one: 5000 ms becomes 250 for the read, while 100 stays 100.
    if (failedChange.failure == Outcome::Failure::Refused && failedChange.reason() == Outcome::Reason::InUse)
        manager.setDatabaseBusyTimeout(std::min(busyTimeout, REREAD_BUSY_WAIT_MS));
    const bool reread = read();
    manager.setDatabaseBusyTimeout(busyTimeout);
    return reread;
}

} // namespace DatabaseRefusal
