#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CGlobalSettings;
class QListWidget;
class TracksListWidget;
class Ui_MobileTrackManagerDialog;

namespace MapGenerator {
class MapView;
}
namespace MapTrack {
class GpsTrack;
class TrackManager;
class TrackWayPoint;
} // namespace MapTrack

// The window in which the user works on one track database of the mobile editions: opens
// or creates the file, lists its tracks and the waypoints of the highlighted track or the
// global waypoints (bookmarks, track id -1), imports GPX, KML and KMZ files, exports,
// renames, adds and deletes tracks and waypoints, edits waypoints, hands the selection to
// the main window for the map and opens the online map source editor on the same file.
//
// It reaches the database only through a track manager of its own, without a map view,
// made anew for every file opened. Both lists run parallel to vectors of model objects:
// every item carries its index into its vector under Qt::UserRole. Commands on "the
// selected" entries take the selected items, and those on one row (rename, edit, the track
// that waypoints are listed, added and imported for) the highlighted row: the current row
// while it is selected, else the only selected row. A current row that is not selected (a
// Ctrl+click deselected it, or the list made it current on taking the focus) is none unless
// one other row alone is selected; what finds nothing to act on says so. A list read anew
// after an import, an addition, an edit or a rename highlights the record highlighted before,
// found by its row id, and none when none was. A database that cannot be written is listed,
// shown and exported; what would change it says so. Closing only hides the window: the main
// window keeps it, with its file, lists and selections. GUI thread only.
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
    // list reports its selection; a track the database no longer holds is left out.
    void getSelectedTracks(std::vector<std::shared_ptr<MapTrack::GpsTrack>>& tracks);
    // A new track named "Waypoints" without segments holding the selected waypoints
    // themselves, in selection order.
    std::shared_ptr<MapTrack::GpsTrack> getSelectedWaypoints();

    // Opens or creates the database; on failure the lists stay disabled and a warning says so.
    void openTessalineMapDatabase(const QString& path);
    // Both list their records anew from the database and highlight the record highlighted
    // before, by its row id, wherever it now stands; none when none was or it is gone.
    void reloadTrackList();
    void reloadWaypoints();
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

private:
    // Vector indices of the selected items, in the order the list reports its selection;
    // indices that name no entry of a vector of the given size are left out.
    static std::vector<size_t> selectedEntries(const QListWidget& list, size_t entries);
    // The entry of the list's highlighted row; false when no row is highlighted or the row
    // names no entry of a vector of the given size.
    static bool highlightedEntry(const TracksListWidget& list, size_t entries, size_t* entry);
    // The row id of the record in the list's highlighted row; none when no row is highlighted.
    template <class Record>
    static std::optional<int64_t> highlightedRecord(
        const TracksListWidget& list, const std::vector<std::shared_ptr<Record>>& records);
    // The row of the record with the row id in a list filled in the records' order; -1 when
    // no id is given or no record has it.
    template <class Record>
    static int rowOfRecord(const std::vector<std::shared_ptr<Record>>& records, std::optional<int64_t> rowId);
    // The row of a list read anew after a removal that stands at the number of the row that
    // was highlighted; -1 when the list highlights a row already or has none at that number.
    static int rowInPlaceOf(const TracksListWidget& list, int removedRow);
    // The lists read anew after the highlighted record and others were deleted: the row at
    // the highlighted one's number is highlighted, none when the list no longer reaches it.
    void reloadTrackListAfterRemoval();
    void reloadWaypointsAfterRemoval();
    // Lists the waypoints of the highlighted track row anew when it is another track than
    // the one listed: a selection that only grows or shrinks around it keeps the waypoint
    // list and what is selected there.
    void followHighlightedTrack();
    // Refills a list with one item per name, each carrying its vector index; marks the row
    // selected when it lies within the new list.
    static void fillList(QListWidget& list, const std::vector<QString>& names, int selectedRow);

    // The window's own flags without the minimise, close and context-help hints, given to
    // every dialog it opens.
    Qt::WindowFlags childWindowFlags() const;
    void setGroupBoxesEnabled(bool enabled);
    void warn(const QString& text);
    // Says so and gives true when the open database cannot be written.
    bool refusedAsReadOnly();
    // The track that new waypoints go to: the bookmarks (-1) while they are shown, else the
    // highlighted track row's; says that none is selected and gives false when there is none.
    bool waypointTargetChosen(int64_t* trackId);
    // Asks the question in a "Warning" box; true for Yes.
    bool deletionConfirmed(const QString& question);
    // The file name a folder export writes a track to: its start time (its own, else the
    // first time its points hold), without one its name or else its row id, numbered when a
    // file of that name exists already, so nothing is overwritten.
    static QString freeExportPath(const QString& folder, const MapTrack::GpsTrack& track);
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
    std::vector<std::shared_ptr<MapTrack::GpsTrack>> m_tracks;
    std::vector<std::shared_ptr<MapTrack::TrackWayPoint>> m_waypoints;
    // The track (-1 for the bookmarks) whose waypoints the waypoint list shows; none while
    // it shows none.
    std::optional<int64_t> m_waypointsTrackId;
};
