/*
 * Chooses a GPX or KML handler by the path's ending and passes the load or save to it. openFile
 * first resets each out-flag it is given, so a caller sees false or an empty damage record unless
 * the handler sets them. A path with any other ending loads nothing and saves nothing.
 */
#include "trackreader/GPXFileHandler.h"
#include "trackreader/KMLFileHandler.h"
#include "trackreader/TrackFileUtils.h"
#include "trackreader/TrackManager.h"

namespace MapTrack {

namespace {

enum class TrackFormat { Unknown, Gpx, Kml };

// ".kmz" counts as KML as well, so the KML handler gets archives too: "a.kmz" gives Kml, "a.txt"
// gives Unknown.
TrackFormat formatOf(const std::string& path)
{
    if (pathEndsWith(path, ".gpx"))
        return TrackFormat::Gpx;
    if (pathEndsWith(path, ".kml") || pathEndsWith(path, ".kmz"))
        return TrackFormat::Kml;
    return TrackFormat::Unknown;
}

} // namespace

std::shared_ptr<GpsTrack> TrackManager::openFile(
    const std::string& path, TrackFileDamage* damage, bool* noLineInPlacemarks, bool* noKmlInArchive)
{
    if (damage)
        *damage = TrackFileDamage();
    if (noLineInPlacemarks)
        *noLineInPlacemarks = false;
    if (noKmlInArchive)
        *noKmlInArchive = false;
    std::shared_ptr<GpsTrack> track;
    switch (formatOf(path)) {
    case TrackFormat::Gpx:
        track = GPXFileHandler::loadFile(path, damage);
        break;
    case TrackFormat::Kml:
        track = KMLFileHandler::loadFile(path, damage, noLineInPlacemarks, noKmlInArchive);
        break;
    case TrackFormat::Unknown:
        break;
    }
    // Only a loaded track takes the path; after a failed load or an unknown ending the result
    // stays null.
    if (track)
        track->filePath = path;
    return track;
}

bool TrackManager::exportTrackToFile(const std::string& path, GpsTrack* track)
{
    switch (formatOf(path)) {
    case TrackFormat::Gpx:
        return GPXFileHandler::saveTrackToFile(path, track);
    case TrackFormat::Kml:
        return KMLFileHandler::saveTrackToFile(path, track);
    case TrackFormat::Unknown:
        break;
    }
    return false;
}

// False only for KML and KMZ paths; GPX and unknown endings give true.
bool TrackManager::exportKeepsTimesAndWaypoints(const std::string& path)
{
    return formatOf(path) != TrackFormat::Kml;
}

} // namespace MapTrack
