#pragma once

#include "trackreader/TrackManager.h"

#include <QString>

#include <functional>
#include <vector>

// What the boxes of the track database windows say when the database refused a change or a
// read, or could not be read again, and how those windows read their lists anew afterwards.
// The database is named by its path; the reason comes from the track manager's last outcome:
// in use by another program, cannot be written, disk full, the file does not exist, the file
// is not a track database (it lacks a table or column the operation used), or SQLite's own
// words.
namespace DatabaseRefusal {

// The sentence that gives the reason of the manager's last failure; empty when SQLite
// reported none.
QString reasonText(const MapTrack::TrackManager& manager);
// The sentence followed by reasonText, when there is one.
QString withReason(const QString& sentence, const MapTrack::TrackManager& manager);
// 'The change could not be stored in the database "path".' and the reason.
QString changeText(const MapTrack::TrackManager& manager);
// The same for an imported file, named by its file name; a reason about the file says that
// it is the database's ("The database file does not exist.").
QString fileText(const MapTrack::TrackManager& manager, const QString& file);
// 'The database "path" could not be read.' and the reason: a read the database refused.
QString readText(const MapTrack::TrackManager& manager);
// That another file was put in the place of the database's file since the lists were read
// from it, so nothing was done with their records.
QString replacedText(const MapTrack::TrackManager& manager);
// The kinds of records a box names.
enum class RecordKind { Track, Waypoint, OnlineMap };
// A record left as it is by a change because it is stored otherwise now than it was
// listed: its name as listed and as stored now.
struct ChangedRecordName {
    QString listed;
    QString now;
};
// 'Changed in the database since it was listed, and left as it is: the track "d" (now
// "Phone hike").', or for several 'Changed in the database since they were listed, and left
// as they are: the waypoints "Hut" (now "Phone hut"), "Peak".': a record whose name is
// unchanged has no "(now …)"; ten records at most are named, then "and N more". Empty for
// no records.
QString changedText(RecordKind kind, const std::vector<ChangedRecordName>& records);
// The same, counting them: 'One track was changed in the database since it was listed, and
// left as it is.', '3 waypoints were changed …, and left as they are.'.
QString changedCount(RecordKind kind, int count);
// That the database could not be read again, so the lists show what it held before, and
// the reason.
QString rereadText(const MapTrack::TrackManager& manager);
// What a box says after a change and the reading of the lists anew: the failure of the
// change (empty when there was none), followed by rereadText when the lists could not be
// read again.
QString afterReread(const QString& failure, bool reread, const MapTrack::TrackManager& manager);

// Reads the lists anew through read, after a change that ended as failedChange (an outcome
// without a failure after a change that went well); read's result. When the change was
// refused for another program's lock, which it has waited for already, the reading waits
// for that lock briefly only; the manager's own wait holds again afterwards.
bool rereadAfter(MapTrack::TrackManager& manager, const MapTrack::TrackManager::DatabaseOutcome& failedChange,
    const std::function<bool()>& read);

} // namespace DatabaseRefusal
