#pragma once

// The rows of the track editor's lists, shared by the editor and the web requests that
// change the edited points.

#include "trackreader/GpsTrack.h"

#include <QString>
#include <QStringList>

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

} // namespace TrackEditorRows
