#include "dialogs/DatabaseRefusal.h"

#include "trackreader/TrackManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace DatabaseRefusal {

namespace {

// How long the lists wait for another program's lock when they are read again after a
// change that failed on one: the change has waited already.
const int REREAD_BUSY_WAIT_MS = 250;

QString translated(const char* text)
{
    return QCoreApplication::translate("DatabaseRefusal", text);
}

QString databaseName(const MapTrack::TrackManager& manager)
{
    return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(manager.databasePath)));
}

// The reason of the manager's last failure. A box that names another file first (the one
// to be stored) says which file a reason about the file is of: the database's.
QString reasonOf(const MapTrack::TrackManager& manager, bool anotherFileNamed)
{
    using Outcome = MapTrack::TrackManager::DatabaseOutcome;
    const Outcome& outcome = manager.lastDatabaseOutcome();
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
    return translated("SQLite reports: %1.").arg(QString::fromStdString(outcome.sqliteWording()));
}

QString withReasonOf(const QString& sentence, const QString& reason)
{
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

QString rereadText(const MapTrack::TrackManager& manager)
{
    return withReason(
        translated("The database \"%1\" could not be read again: the lists show what it held before.")
            .arg(databaseName(manager)),
        manager);
}

QString afterReread(const QString& failure, bool reread, const MapTrack::TrackManager& manager)
{
    if (reread)
        return failure;
    return failure.isEmpty() ? rereadText(manager) : failure + QStringLiteral("\n\n") + rereadText(manager);
}

bool rereadAfter(MapTrack::TrackManager& manager, const MapTrack::TrackManager::DatabaseOutcome& failedChange,
    const std::function<bool()>& read)
{
    using Outcome = MapTrack::TrackManager::DatabaseOutcome;
    const int busyTimeout = manager.databaseBusyTimeout();
    if (failedChange.failure == Outcome::Failure::Refused && failedChange.reason() == Outcome::Reason::InUse)
        manager.setDatabaseBusyTimeout(std::min(busyTimeout, REREAD_BUSY_WAIT_MS));
    const bool reread = read();
    manager.setDatabaseBusyTimeout(busyTimeout);
    return reread;
}

} // namespace DatabaseRefusal
