#pragma once

#include <QString>

class QWidget;

namespace MapTrack {
class GpsTrack;
}

// Before the track is written to path: says what the file will not keep and asks over
// parent whether to save without it. That is the track's times, courses and waypoints
// where the file's format drops them (KML holds lines only), and, when path is the file the
// track was read from, what its reader passed over there; names of files show on one line,
// cut to about 60 characters. True when the file may be written: nothing would be lost, or
// the user said Yes. Where the format would keep nothing of a track that holds waypoints but
// no point, says there is nothing to save instead, and gives false.
bool saveDropsConfirmed(QWidget* parent, const MapTrack::GpsTrack& track, const QString& path);

// Whether path names the file the track was read from (both resolved to canonical paths).
bool isTrackSourceFile(const MapTrack::GpsTrack& track, const QString& path);
