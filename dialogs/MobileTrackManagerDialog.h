#pragma once

#include "dialogs/DatabaseRefusal.h"
#include "dialogs/ListedRecords.h"
#include "trackreader/TrackManager.h"

#include <QDialog>
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class CGlobalSettings;
class QShowEvent;
class TracksListWidget;
class Ui_MobileTrackManagerDialog;

namespace MapGenerator {
class MapView;
}

// The window in which the user works on one track database of the mobile editions: opens
// or creates the file, lists its tracks and the waypoints of the highlighted track or the
// global waypoints (bookmarks, track id -1), imports GPX, KML and KMZ files, exports,
// renames, adds and deletes tracks and waypoints, edits waypoints, hands the selection to
// the main window for the map and opens the online map source editor on the same file.
//
// Row ids name records only within one file, and a record only as it was read: each list (the
// tracks; the waypoints of a track or the bookmarks) keeps its records as read and the file its
// connection read them from, and a command on its records (reading, changing or removing them,
// adding waypoints to a track, listing a track's waypoints) expects that file. Finding another file
// there (another copy of the database put in its place by a sync tool, say), or none known (the
// file moved while the list was read), it does nothing, says so in one box, and both lists are read
// anew from the file now there, with nothing chosen; a list that cannot be read anew keeps what it
// showed and the file it was read from. A change reaches only the records still stored as listed
// (or, for an edit, as the waypoint dialog read them): one changed since (renamed by another
// program, or another record under its row id in a copy written over the file where it stands) is
// left as it is and named in a box as listed and as stored now. A removal goes ahead with the
// others and reads its list anew as after any removal, unless the highlighted record was one
// changed: then none is highlighted; another change reads both lists anew with none highlighted. A
// change that succeeds leaves the listed record holding the values stored. Importing files and
// adding a track or bookmark act on no listed record and go on. A file that lacks a table or column
// a command uses is said to be no track database.
//
// It reaches the database only through a track manager of its own, without a map view, made anew
// for every file opened. Each list is a ListedRecords object; every item carries its record's index
// under Qt::UserRole. Commands on "the selected" entries take the selected items, and those on one
// row (rename, edit, the track that waypoints are listed, added and imported for) the highlighted
// row: the current row while it is selected, else the only selected row. A current row that is not
// selected (a Ctrl+click deselected it, or the list made it current on taking the focus) is none
// unless one other row alone is selected; what finds nothing to act on says so. A list read anew
// after an import, an addition, an edit or a rename highlights the record highlighted before, found
// by its row id, and none when none was. A database that cannot be written is listed, shown and
// exported; what would change it says so. A change the database refuses (another program holds it,
// it cannot be written, the disk is full, the track or waypoint is gone) is said in a box with its
// reason, and the lists are read anew; a database that cannot be read again leaves them as they
// were. The waypoints of a track the user highlights (or the bookmarks) that cannot be read are
// said in a box and listed as none, until a click on the row or a command reads them again. A
// command that reads records (to show, export or edit them) reads them all in one go, so that it
// waits for another program's lock once; a read the database refuses is said and nothing else is
// done. Closing only hides the window: the main window keeps it, with its file. Each time it is
// shown again, both lists are read anew (another program, or an import the database refused midway,
// may have changed the file meanwhile), keeping the tracks and waypoints selected and the current
// rows while they are stored in the same file. GUI thread only.
class MobileTrackManagerDialog : public QDialog {
    Q_OBJECT

public:
    // Track files larger than this are not read for an import: a file of millions of points
    // would hold the window for minutes and fill the database with one track.
    static constexpr qint64 MAX_IMPORT_FILE_BYTES = qint64(128) << 20;

    // mapWidget: the main window's map widget, by its map view side; not owned, may be null.
    // New waypoints are placed at its centre.
    MobileTrackManagerDialog(MapGenerator::MapView* mapWidget, QWidget* parent);
    ~MobileTrackManagerDialog() override;

    // Appends the selected tracks, each loaded whole from the database, in the order the
    // list reports its selection: while "Show selected tracks in map" hands them over, those
    // it read. A track the database no longer holds is left out and said in a box, and the
    // lists are read anew; a database that cannot be read gives none and says so. Points and
    // waypoints whose position cannot be read are left out of the tracks and counted in a
    // box after the read (by "Show selected tracks in map" once the map shows the rest).
    void getSelectedTracks(std::vector<std::shared_ptr<MapTrack::GpsTrack>>& tracks);
    // A new track named "Waypoints" without segments holding the selected waypoints as the
    // database holds them, read anew, in selection order (while "Show selected waypoints in
    // map" hands them over, those it read); left out and said as getSelectedTracks does.
    std::shared_ptr<MapTrack::GpsTrack> getSelectedWaypoints();

    // Opens or creates the database; on failure the lists stay disabled and a warning says so.
    void openTessalineMapDatabase(const QString& path);
    // How long the window waits for another program's lock on its database, this one and
    // those opened later; the track manager's own wait unless set.
    void setDatabaseBusyTimeout(int milliseconds);
    // What a list read anew keeps of what the user chose in it, by row id: after a command,
    // the highlighted record; as the window opens again, every record selected and the
    // current one too. A list read from another file than the one listed (put in its place
    // meanwhile) keeps nothing, whatever is asked: its row ids name other records.
    enum class Keep { Nothing, Highlighted, Selection };
    // Both list their records anew from the database and highlight the record highlighted
    // before, by its row id, wherever it now stands; none when none was or it is gone. False,
    // with the list as it was, when the database could not be read (the waypoints of another
    // track than the listed one are then not listed). Keeping the selection, every selected
    // record still stored stays selected and the current record current, unless the
    // highlighted record is gone: then no row is selected or current.
    bool reloadTrackList(Keep keep = Keep::Highlighted);
    bool reloadWaypoints(Keep keep = Keep::Highlighted);
    // -1 while the bookmarks are shown, else the highlighted track's row id; ok is false
    // (and the result 0) when no track row is highlighted.
    int64_t getCurrentTrackId(bool* ok);

signals:
    void sig_showWaypointsInMap();
    void sig_showTracksInMap();

public slots:
    void btnClosePressed();
    void btnOpenFilePressed();
    void btnInfoPressed();
    void btnImportTrackPressed();
    void btnShowTracksInMapPressed();
    void btnImportWaypointsPressed();
    void btnShowWaypointsInMapPressed();
    void btnManageOnlineMapsPressed();
    void btnCreateNewDBPressed();
    void cbxShowBookMarksChanged(bool checked);
    void listTracksRightMouseButtonPressed(QPoint position);
    void listWaypointsRightMouseButtonPressed(QPoint position);
    void listTracksRemovePressed();
    void listWaypointsRemovePressed();
    void listTracksDoubleClicked(QModelIndex idx);
    void listWaypointsDoubleClicked(QModelIndex idx);
    void slot_renameTrack();
    void slot_addEmptyTrack();
    void slot_exportTracks();
    void slot_editWaypoint();
    void slot_addWaypoint();
    void slot_exportWaypoints();

protected:
    // Showing a hidden window over an open database reads its lists anew once it is on
    // the screen; showing a window already shown does nothing.
    void showEvent(QShowEvent* event) override;

private:
    // What a box says of a failure. Alone in its box, it is the whole text; said with more
    // (that the lists could not be read again), what happened comes first, with no list of
    // names in it, and the names of the records it happened to follow everything else the
    // box says: a box cut to what fits the screen keeps every statement.
    struct FailureText {
        FailureText() = default;
        // A text that names no more than one record: the same alone and with more.
        FailureText(const QString& text)
            : alone(text)
            , happened(text)
        {
        }
        FailureText(QString aloneText, QString happenedText, QString namesText)
            : alone(std::move(aloneText))
            , happened(std::move(happenedText))
            , names(std::move(namesText))
        {
        }
        // Records that something happened to: alone, the sentence named, which says it and
        // names them; with more in the box, the sentence counted first and named after all
        // else. One record is named in its sentence either way.
        static FailureText naming(const QString& named, const QString& counted, int count)
        {
            return count == 1 ? FailureText(named) : FailureText(named, counted, named);
        }
        bool isEmpty() const { return alone.isEmpty(); }

        QString alone;
        QString happened;
        // Empty when happened names all there is to name.
        QString names;
    };

    // The list read anew (through reloadLists) after the highlighted record and others were
    // deleted: the first remaining record that followed the highlighted one is highlighted,
    // or when none follows, the last remaining one before it. The highlighted row, also one
    // that stayed, is the current row, where the arrow keys go on from. Records left because
    // they changed since they were listed stay listed, and both lists are read anew: the file
    // holds what they did not show.
    void reloadAfterRemoval(const FailureText& failure, bool ofWaypoints);
    // Lists the waypoints of the highlighted track row anew when it is another track than
    // the one listed: a selection that only grows or shrinks around it keeps the waypoint
    // list and what is selected there. False when they could not be read: the list is then
    // empty, and read again the next time this is asked.
    bool followHighlightedTrack();
    // The same for a change the user made (another row highlighted, the bookmarks shown or
    // left, a click on the highlighted row): waypoints that cannot be read are said in a box.
    void listHighlightedWaypoints();
    // The window's own flags without the minimise, close and context-help hints, given to
    // every dialog it opens.
    Qt::WindowFlags childWindowFlags() const;
    void setGroupBoxesEnabled(bool enabled);
    void warn(const QString& text);
    // Says so and gives true when the open database cannot be written.
    bool refusedAsReadOnly();
    // The track that new waypoints go to: the bookmarks (-1, and no listed track) while they
    // are shown, else the highlighted track row's; says that none is selected and gives false
    // when there is none.
    bool waypointTargetChosen(int64_t* trackId, std::shared_ptr<MapTrack::GpsTrack>* listedTrack);
    // Stores the waypoints under the listed track, which takes them only while it is stored
    // as listed in the file it was listed from; without one, as bookmarks. False when nothing
    // was stored.
    bool storeWaypoints(const std::vector<std::shared_ptr<MapTrack::TrackWayPoint>>& waypoints,
        const std::shared_ptr<MapTrack::GpsTrack>& listedTrack);
    // The box text for the track manager's last change, which failed: the track or
    // waypoint (named as listed) that is gone, the record of the kind that changed since it
    // was listed (named as listed and as stored now), or refusedChangeText.
    QString failedChangeText(const QString& name, DatabaseRefusal::RecordKind kind) const;
    // The same for a change that names no record: that another file stands in the place of
    // the listed one, or the database's refusal and its reason.
    QString refusedChangeText() const;
    // The box text naming the listed records that the track manager's last change left as
    // they are because they changed since they were listed, each by its name as listed and
    // as stored now; empty when it left none.
    template <class Record>
    FailureText changedRecordsText(const std::vector<std::shared_ptr<Record>>& listed) const;
    // When the track manager's last operation found another file at the database's path
    // than the one the lists were read from (and so did nothing), says so in one box and
    // reads both lists anew from the file now there, with nothing chosen; true then.
    bool fileReplacedSaid();
    // Lists the waypoints (ofWaypoints) or the tracks, and the waypoints that follow the
    // highlighted one, anew after a change and says in one box what failed (the text, empty
    // after a change that went well) and that the database could not be read again, when it
    // could not. After a track or waypoint that was gone or changed both are listed anew,
    // with no track highlighted. Decides from the track manager's last outcome, that of the change.
    void reloadAfterChange(const FailureText& failure, bool ofWaypoints);
    // The same, deciding from the outcome of the change or read that failed: records gone or
    // changed, or the database in use by another program (the lists then wait for it only
    // briefly). With bothLists, both are read anew whatever the outcome, keeping what is
    // highlighted.
    void reloadLists(const FailureText& failure, bool ofWaypoints,
        const MapTrack::TrackManager::DatabaseOutcome& outcome, bool bothLists = false);
    // Both lists read anew as the window opens again; a database that cannot be read is said
    // in a box, and the lists keep what they showed.
    void reloadListsOnOpening();
    // Both lists read anew, each once, keeping the highlighted track and waypoint, or the
    // whole selection; false when either could not be read.
    bool reloadBothLists(Keep keep = Keep::Highlighted);
    // Reads the listed records of the entries anew, in one read of the file the list was
    // read from, in the entries' order. False, after a box saying that the database could not
    // be read and why, when it refused, or that its file was replaced (fileReplacedSaid):
    // nothing else is done. Records no longer stored, and waypoints whose position cannot be
    // read, are left out, named in one box (ten at most, the others counted), and the lists
    // are read anew. Points and waypoints of tracks read that could
    // not be read are left out too, and counted in leftOut, for the caller to say once it
    // has done what it read the tracks for. Of waypoints, storedUnder gets the track each
    // one read is stored under.
    template <class Record>
    bool readListedRecords(const ListedRecords<Record>& list, const std::vector<size_t>& entries,
        std::vector<std::shared_ptr<Record>>& read,
        std::vector<MapTrack::TrackManager::UnreadableRecords>* leftOut = nullptr,
        std::vector<int64_t>* storedUnder = nullptr);
    // Names in one box the listed records of the entries whose row ids are gone, and the
    // waypoints whose rows could not be read, and reads the lists anew; nothing when there
    // are none. A box of both says first how many are gone and how many unreadable, then
    // names them.
    template <class Record>
    void sayGoneRecords(const ListedRecords<Record>& list, const std::vector<size_t>& entries,
        const std::vector<int64_t>& gone, const std::vector<int64_t>& unreadable = {});
    // The box text for an import that ended at the first of the paths not imported, the file
    // the database did not take (under the track of that name, for waypoints): why, then the
    // files not imported (that one and those after it) and the files stored before it.
    FailureText importFailureText(
        const QStringList& notImported, const QStringList& stored, const QString& trackName) const;
    // Asks the question in a "Warning" box; true for Yes.
    bool deletionConfirmed(const QString& question);
    // The file name a folder export writes a track to: its start time (its own, else the
    // first time its points hold), without one its name or else its row id, numbered when a
    // file of that name exists already, so nothing is overwritten.
    static QString freeExportPath(const QString& folder, const MapTrack::GpsTrack& track);
    // The box text for a folder export of the entries whose read failed after the tracks of
    // the row ids read had been written: the refusal, then the tracks not exported (none
    // named when no track was read).
    QString notExportedText(const std::vector<size_t>& entries, const std::set<int64_t>& read) const;
    // Remembers the file or folder just written to as where the next track dialog starts.
    void rememberSavedTo(const QString& path);
    // Reads one file to import; null, after the user was asked whether to stop, when it
    // cannot be read, is too large, or (with requireContent) holds no point and no
    // waypoint. cancel is set when the user chose to stop. A damaged file that still gives
    // something is said in a warning and gives what was read before the damage.
    std::shared_ptr<MapTrack::GpsTrack> readImportFile(
        const QString& path, bool requireContent, bool* cancel);
    void runWaypointDialog(
        const std::shared_ptr<MapTrack::TrackWayPoint>& waypoint, bool isNew, bool* accepted);

    Ui_MobileTrackManagerDialog* m_ui;
    // Not owned.
    MapGenerator::MapView* m_mapWidget;
    // Not owned.
    CGlobalSettings* m_settings;
    std::shared_ptr<MapTrack::TrackManager> m_trackManager;
    // The tracks, and the waypoints of the highlighted track or the bookmarks, as listed.
    ListedTracks m_trackList;
    ListedWaypoints m_waypointList;
    std::optional<int> m_busyTimeoutMs;
    // A database is open and listed: false before the first and after a failed open.
    bool m_databaseOpen = false;
    // The lists are to be read anew once the window, just shown, is on the screen.
    bool m_listsReadOnOpening = false;
    // What the Show buttons read, while they hand it to the main window.
    std::optional<std::vector<std::shared_ptr<MapTrack::GpsTrack>>> m_tracksToShow;
    std::shared_ptr<MapTrack::GpsTrack> m_waypointsToShow;
};
