// The map view's operations that need the track model. They are members of the view, but
// live in the track library, which sits above the view's: the view's own library knows the
// track manager only by name.

#include "graphics/AGGBitmap.h"
#include "mapview/MapView.h"
#include "trackreader/TrackManager.h"

namespace MapGenerator {

std::shared_ptr<MapTrack::TrackManager> MapView::getTrackManager()
{
    if (!m_trackManager)
        m_trackManager = std::make_shared<MapTrack::TrackManager>(this);
    return m_trackManager;
}

void MapView::startTrackEditingMode(std::shared_ptr<AGGBitmap> icon)
{
    getTrackManager()->startTrackEditingMode(std::move(icon), nullptr);
}

void MapView::stopTrackEditingMode()
{
    getTrackManager()->stopTrackEditingMode();
}

} // namespace MapGenerator
