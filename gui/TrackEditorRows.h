#pragma once

// The rows of the track editor's lists, shared by the editor and the web requests that
// change the edited points.

#include "dialogs/TracksListWidget.h"
#include "trackreader/GpsTrack.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace TrackEditorRows {

// A row of the point list; a point without an altitude has no "Alt:" part.
inline QString trackPointRow(const MapTrack::TrackPoint& point)
{
    if (std::isnan(point.altitude))
        return QString::asprintf("Lon: %f, Lat: %f", point.longitude, point.latitude);
    return QString::asprintf("Lon: %f, Lat: %f, Alt: %0.2f", point.longitude, point.latitude, double(point.altitude));
}

// The rows of the points, in order.
inline QStringList trackPointRows(const std::vector<std::shared_ptr<MapTrack::TrackPoint>>& points)
{
    QStringList rows;
    rows.reserve(static_cast<int>(points.size()));
    for (const auto& point : points)
        rows.append(trackPointRow(*point));
    return rows;
}

// Whether row is a valid index into a list of size entries.
inline bool isRowOf(int row, size_t size)
{
    return row >= 0 && static_cast<size_t>(row) < size;
}

// The entry whose row the list highlights, its rows standing for the entries in order; null
// when none is highlighted.
template <class Entry>
std::shared_ptr<Entry> highlightedEntry(
    const TracksListWidget& list, const std::vector<std::shared_ptr<Entry>>& entries)
{
    const int row = list.highlightedRow();
    return isRowOf(row, entries.size()) ? entries[static_cast<size_t>(row)] : nullptr;
}

// Fills the list with the rows of the entries anew and highlights the row of the entry that
// was highlighted, wherever it now stands; none when it is null or no longer among them.
template <class Entry>
void relist(TracksListWidget& list, const QStringList& rows,
    const std::vector<std::shared_ptr<Entry>>& entries, const std::shared_ptr<Entry>& highlighted)
{
    list.clear();
    list.addItems(rows);
    const auto found = std::find(entries.begin(), entries.end(), highlighted);
    const int row = static_cast<int>(found - entries.begin());
    if (highlighted && found != entries.end() && row < list.count())
        list.setCurrentRow(row);
}

} // namespace TrackEditorRows
