#pragma once

#include "trackreader/GpsTrack.h"

#include <memory>
#include <string>

namespace MapTrack {

// The one class of the track subsystem that the rest of the application holds: reading
// and writing track files here, and (beside them) the track database and the tracks
// shown on a map.
class TrackManager {
public:
    // Reads a ".gpx", ".kml" or ".kmz" file (the ending in any case) into a new track whose
    // filePath is path; an empty pointer for another ending or a failed read.
    static std::shared_ptr<GpsTrack> openFile(const std::string& path);
    // Writes the track as GPX (".gpx") or KML (".kml", and ".kmz" as a ZIP archive); false
    // for another ending or a failed write.
    static bool exportTrackToFile(const std::string& path, GpsTrack* track);
};

} // namespace MapTrack
