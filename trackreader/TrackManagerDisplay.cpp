// The tracks and routes shown on a map view.

#include "trackreader/TrackManager.h"

#include "core/MapSettings.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGPaint.h"
#include "mapview/ListOverlay.h"
#include "mapview/MapView.h"
#include "mapview/Marker.h"
#include "mapview/OverlayController.h"
#include "mapview/Polyline.h"
#include "rendertheme/RenderDefs.h"

#include <algorithm>
#include <vector>

namespace MapTrack {

using MapCore::CoreMutexLocker;
using MapGenerator::AGGBitmap;
using MapGenerator::AGGPaint;
using MapGenerator::ListOverlay;
using MapGenerator::Marker;
using MapGenerator::Overlay;
using MapGenerator::Polyline;

namespace {

// Line width in pixels at scale factor 1.
const float kDefaultLineWidth = 4;

std::shared_ptr<AGGPaint> strokePaint(int red, int green, int blue, int alpha)
{
    auto paint = std::make_shared<AGGPaint>();
    paint->setStyle(MapRenderTheme::RenderDefs::Style::STROKE);
    paint->setColor(red, green, blue, alpha);
    paint->setStrokeWidth(kDefaultLineWidth * MapCore::MapSettings::getScaleFactor());
    return paint;
}

} // namespace

// Holds the overlay controller's mutex for the lifetime of the object and releases it in the
// destructor. With no view, or a view without a controller, nothing is locked and the guarded code
// runs unlocked.
TrackManager::OverlayListLock::OverlayListLock(MapGenerator::MapView* view)
    : m_mutex(nullptr)
{
    if (view && view->getOverlayController())
        m_mutex = &view->getOverlayController()->m_mutex;
    if (m_mutex)
        m_mutex->lock(nullptr, 0);
}

TrackManager::OverlayListLock::~OverlayListLock()
{
    if (m_mutex)
        m_mutex->unlock(nullptr, 0);
}

// Edited tracks are drawn blue, other tracks magenta and routes red, all at the default width.
TrackManager::TrackManager(MapGenerator::MapView* view)
    : editedTrackPaint(strokePaint(0, 0, 255, 255))
    , defaultTrackPaint(strokePaint(255, 0, 255, 255))
    , routePaint(strokePaint(255, 0, 0, 255))
    , mapView(view)
{
}

TrackManager::~TrackManager() = default;

// Changes the paint in place, under the overlay lock. Polylines already holding this shared paint
// take the new colour and width on their next draw without being rebuilt. The width is scaled the
// same way as in strokePaint.
void TrackManager::updatePaint(AGGPaint& paint, int red, int green, int blue, int alpha, float width)
{
    OverlayListLock locker(mapView);
    paint.setColor(red, green, blue, alpha);
    paint.setStrokeWidth(width * MapCore::MapSettings::getScaleFactor());
}

// Applies to editedTrackPaint, the paint of the edited track's lines, and leaves defaultTrackPaint
// unchanged.
void TrackManager::updateDefaultTrackColorAndWidth(int red, int green, int blue, int alpha, float width)
{
    updatePaint(*editedTrackPaint, red, green, blue, alpha, width);
}

void TrackManager::updateDefaultRouteColorAndWidth(int red, int green, int blue, int alpha, float width)
{
    updatePaint(*routePaint, red, green, blue, alpha, width);
}

// Copies the segment's points into a new chain, so later changes to the segment do not reach this
// line. The paint pointer is shared with the caller, not copied.
std::shared_ptr<Polyline> TrackManager::makePolyline(
    const TrackSegment& segment, std::shared_ptr<AGGPaint> paint)
{
    std::vector<MapCore::GeoPoint> points;
    segment.getPointsAsGeoPoints(points);
    return std::make_shared<Polyline>(
        std::make_shared<MapGenerator::PolygonalChain>(points), std::move(paint));
}

std::shared_ptr<Marker> TrackManager::makeMarker(
    std::shared_ptr<TrackWayPoint> waypoint, std::shared_ptr<AGGBitmap> icon)
{
    // Anchored at the bottom, so the icon's lower edge sits on the waypoint. The waypoint itself
    // rides along as the marker's payload.
    auto marker = std::make_shared<Marker>(
        MapCore::GeoPoint(waypoint->latitude, waypoint->longitude), std::move(icon));
    marker->m_bottomAnchor = true;
    marker->m_centerAnchor = false;
    marker->m_payload = std::move(waypoint);
    return marker;
}

void TrackManager::requestOverlayRedraw()
{
    if (mapView && mapView->getOverlayController())
        mapView->getOverlayController()->requestRedraw();
}

// Callers must check mapView first, because it is used here without a check. Overlays are matched
// by pointer identity, and false means the overlay was not in the view's list.
bool TrackManager::removeFromView(const std::shared_ptr<ListOverlay>& overlay)
{
    OverlayListLock locker(mapView);
    std::vector<std::shared_ptr<Overlay>>& overlays = mapView->getOverlays();
    const auto found = std::find(overlays.begin(), overlays.end(), overlay);
    if (found == overlays.end())
        return false;
    overlays.erase(found);
    return true;
}

void TrackManager::displayTrack(std::shared_ptr<GpsTrack> track, std::shared_ptr<AGGBitmap> waypointIcon,
    std::shared_ptr<AGGPaint> paint, bool isRoute, std::shared_ptr<AGGBitmap> pattern)
{
    // Tracks are keyed by pointer, so showing the same track twice does nothing and each track
    // gets at most one overlay.
    if (!mapView || !track || shownTracks.count(track))
        return;
    // The overlay is filled before the overlay thread can see it.
    auto overlay = std::make_shared<ListOverlay>();
    if (!paint)
        paint = isRoute ? routePaint : defaultTrackPaint;
    // Overwrites any earlier route without hiding it. The older route stays in shownTracks and can
    // then only go through removeTrack.
    if (isRoute)
        currentRoute = track;
    for (const auto& segment : track->segments) {
        auto polyline = makePolyline(*segment, paint);
        {
            CoreMutexLocker locker(polyline->m_mutex);
            polyline->m_patternBitmap = pattern;
        }
        overlay->m_items.push_back(polyline);
        // After the loop, this holds the last segment's line, which setRoutePattern targets. A
        // track with no segments leaves the previous value in place.
        lastPolyline = polyline;
    }
    for (const auto& waypoint : track->waypoints) {
        // Waypoints are tagged 1 when shown as part of a route and 0 when shown as part of a
        // track.
        waypoint->kind = isRoute ? 1 : 0;
        overlay->m_items.push_back(makeMarker(waypoint, waypointIcon));
    }
    // The track is recorded before the overlay is inserted.
    shownTracks.emplace(track, overlay);
    {
        OverlayListLock locker(mapView);
        std::vector<std::shared_ptr<Overlay>>& overlays = mapView->getOverlays();
        // A route lies below the edited track, so that the track being drawn stays visible.
        auto at = overlays.end();
        if (isRoute && editedTrack)
            at = std::find(overlays.begin(), overlays.end(), editedOverlay);
        overlays.insert(at, overlay);
    }
    requestOverlayRedraw();
}

bool TrackManager::removeTrack(std::shared_ptr<GpsTrack> track)
{
    if (!mapView || !track)
        return false;
    const auto shown = shownTracks.find(track);
    if (shown == shownTracks.end())
        return false;
    // When the overlay is no longer in the view, the entry stays in shownTracks and false is
    // returned.
    if (!removeFromView(shown->second))
        return false;
    shownTracks.erase(shown);
    requestOverlayRedraw();
    return true;
}

bool TrackManager::removeCurrentRoute()
{
    if (!mapView)
        return false;
    bool removed = false;
    if (currentRoute) {
        const auto shown = shownTracks.find(currentRoute);
        if (shown != shownTracks.end() && removeFromView(shown->second)) {
            shownTracks.erase(shown);
            removed = true;
        }
    }
    // Both are cleared even when nothing was removed, so setRoutePattern does nothing until the
    // next track is displayed.
    currentRoute.reset();
    lastPolyline.reset();
    if (removed)
        requestOverlayRedraw();
    return removed;
}

void TrackManager::setRoutePattern(std::shared_ptr<AGGBitmap> pattern)
{
    // lastPolyline belongs to whichever track was displayed last, route or not, unless
    // removeCurrentRoute has cleared it.
    if (!lastPolyline)
        return;
    {
        CoreMutexLocker locker(lastPolyline->m_mutex);
        lastPolyline->m_patternBitmap = std::move(pattern);
    }
    requestOverlayRedraw();
}

} // namespace MapTrack
