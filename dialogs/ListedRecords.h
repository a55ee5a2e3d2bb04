#pragma once

#include "trackreader/FileIdentity.h"
#include "trackreader/GpsTrack.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TracksListWidget;

// One list of the track database window (its tracks, or the waypoints of a track or the
// bookmarks): the records as they were read, the file they were read from, and, through the
// list widget it fills, what the user chose among them. Row ids name records only within one
// file, and a record only as it was read: a command on listed records takes them together
// with the file, so that it acts on nothing the list does not show.
//
// Row i of the widget shows record i; each item carries that index under Qt::UserRole. The
// highlighted row is the widget's (the current row while it is selected, else the only
// selected row). GUI thread only.
template <class Record> class ListedRecords {
public:
    using Records = std::vector<std::shared_ptr<Record>>;

    // What the user chose in a list, by row ids: the selected records in the order the list
    // reports them, the current one and the highlighted one.
    struct Choice {
        std::vector<int64_t> selected;
        std::optional<int64_t> current;
        std::optional<int64_t> highlighted;
    };

    // The list fills the widget, which outlives it (both belong to the same window).
    explicit ListedRecords(TracksListWidget& widget)
        : m_widget(&widget)
    {
    }

    const Records& records() const { return m_records; }
    // The file the records were read from; none known while nothing is listed.
    const MapTrack::ListedFile& file() const { return m_file; }

    // Lists the records read from the file, one row each in their order, nothing current;
    // the row of the record with the row id, when one is given and listed, is selected.
    void fillList(Records records, MapTrack::ListedFile file, std::optional<int64_t> selected = std::nullopt);
    // Lists nothing, from no file.
    void clear();
    // The listed record becomes the record (the values a change stored, as the database
    // reads them back), and its row shows the record's name; nothing when it is not listed.
    void replace(const std::shared_ptr<Record>& listed, std::shared_ptr<Record> record);

    // Entries of the selected rows, in the order the widget reports its selection.
    std::vector<size_t> selectedEntries() const;
    // The entry of the highlighted row; false when no row is highlighted.
    bool highlightedEntry(size_t* entry) const;
    // The record in the highlighted row as listed; null when no row is highlighted.
    std::shared_ptr<Record> highlighted() const;
    // Its row id; none when no row is highlighted.
    std::optional<int64_t> highlightedRecord() const;
    // The row of the record with the row id; -1 when no id is given or no record has it.
    int rowOfRecord(std::optional<int64_t> rowId) const;
    // The row ids of the records listed around the highlighted one, in the order a removal
    // looks among them for the record to highlight in its place: those that follow it, then
    // those before it, the nearest first. Empty when no row is highlighted.
    std::vector<int64_t> recordsAround() const;
    // The row of the first of the row ids (recordsAround, taken before the list was read
    // anew) that the list holds; -1 when it holds none.
    int firstRemainingRow(const std::vector<int64_t>& rowIds) const;
    Choice choiceIn() const;
    // Chooses the records of the choice again in the list just filled, in the order they
    // were selected, wherever they now stand; those gone are left out. With the highlighted
    // record gone nothing is chosen.
    void chooseAgain(const Choice& choice);

    // The listed records of the entries, and their row ids, in the entries' order.
    Records recordsOf(const std::vector<size_t>& entries) const;
    std::vector<int64_t> rowIdsOf(const std::vector<size_t>& entries) const;
    // The listed names of the entries whose row ids are among the ids, in the entries' order.
    QStringList namesAmong(const std::vector<size_t>& entries, const std::vector<int64_t>& rowIds) const;
    // The name under which the record of the row id is listed; empty when none is.
    QString nameOf(int64_t rowId) const;

private:
    TracksListWidget* m_widget;
    Records m_records;
    MapTrack::ListedFile m_file;
};

using ListedTracks = ListedRecords<MapTrack::GpsTrack>;

// The waypoint list also knows the track they are listed under.
class ListedWaypoints : public ListedRecords<MapTrack::TrackWayPoint> {
public:
    using ListedRecords::ListedRecords;

    // The track (-1 for the bookmarks) whose waypoints are listed; none while none are.
    std::optional<int64_t> trackId() const { return m_trackId; }

    void fillList(Records records, MapTrack::ListedFile file, int64_t trackId,
        std::optional<int64_t> selected = std::nullopt);
    void clear();

private:
    std::optional<int64_t> m_trackId;
};

extern template class ListedRecords<MapTrack::GpsTrack>;
extern template class ListedRecords<MapTrack::TrackWayPoint>;
