#pragma once

#include <QString>

class QWidget;

namespace MapTrack {
class GpsTrack;
}

// Before the track is written to path: where the file's format would drop the track's
// waypoints (KML holds lines only), asks over parent whether to save without them. True
// when the file may be written: nothing would be lost, or the user said Yes.
bool savingWithoutWaypointsConfirmed(QWidget* parent, const MapTrack::GpsTrack& track, const QString& path);
