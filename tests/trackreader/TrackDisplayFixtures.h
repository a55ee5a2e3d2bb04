#pragma once

// Tracks laid out in view pixels, and the overlay picture they are drawn into, for the
// tests of the track display.

#include "core/CoreMutex.h"
#include "core/MapSettings.h"
#include "mapview/ListOverlay.h"
#include "mapview/MapViewPosition.h"
#include "mapview/MapViewProjection.h"
#include "mapview/OverlayController.h"
#include "mapview/Polyline.h"
#include "tests/mapview/OverlayFixtures.h"
#include "tests/mapview/TestMapView.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace TrackDisplayTesting {

using Pixels = std::vector<std::pair<double, double>>;

inline std::shared_ptr<MapTrack::TrackPoint> trackPoint(const MapCore::GeoPoint& at)
{
    return std::make_shared<MapTrack::TrackPoint>(at.latitude, at.longitude, 0.0f, 0, -1.0f, -1, 0.0f, -1);
}

inline std::shared_ptr<MapTrack::TrackWayPoint> waypoint(const MapCore::GeoPoint& at)
{
    return std::make_shared<MapTrack::TrackWayPoint>(at.latitude, at.longitude, 0.0f, 0, "", "", -1, true);
}

// The geographic points of view pixels, as the view shows them now.
inline std::vector<MapCore::GeoPoint> geoPoints(MapGenerator::MapView& view, const Pixels& pixels)
{
    std::vector<MapCore::GeoPoint> points;
    for (const auto& pixel : pixels)
        points.push_back(view.getMapViewPosition()->getGeoPointForPosition(
            float(pixel.first), float(pixel.second), false));
    return points;
}

// A track with a segment through each list of view pixels and a waypoint at each of the
// last pixels.
inline std::shared_ptr<MapTrack::GpsTrack> trackThrough(
    MapGenerator::MapView& view, const std::vector<Pixels>& segments, const Pixels& waypoints = {})
{
    auto track = std::make_shared<MapTrack::GpsTrack>();
    for (const Pixels& pixels : segments) {
        auto segment = std::make_shared<MapTrack::TrackSegment>();
        for (const MapCore::GeoPoint& at : geoPoints(view, pixels))
            segment->addTrackPoint(trackPoint(at));
        track->segments.push_back(segment);
    }
    for (const MapCore::GeoPoint& at : geoPoints(view, waypoints))
        track->waypoints.push_back(waypoint(at));
    return track;
}

// The view pixel of a point through the view's projection.
inline MapCore::Point viewPixel(MapGenerator::MapView& view, const MapCore::GeoPoint& point)
{
    auto pixel = view.getProjection()->toPixels(point, nullptr);
    return pixel ? *pixel : MapCore::Point(-1, -1);
}

// The overlay thread's picture on show, copied under its lock once it has drawn every
// request; null when it did not finish in time.
inline std::shared_ptr<MapGenerator::AGGBitmap> overlayPicture(TestMapView& view)
{
    if (!view.waitUntilOverlaysDrawn())
        return nullptr;
    MapGenerator::OverlayController& controller = *view.getOverlayController();
    MapCore::CoreMutexLocker locker(controller.m_mutex);
    const std::shared_ptr<MapGenerator::AGGBitmap>& front = controller.m_frontBitmap;
    if (!front)
        return nullptr;
    auto copy = std::make_shared<MapGenerator::AGGBitmap>(front->getWidth(), front->getHeight(), 4);
    std::copy(front->getPixels(),
        front->getPixels() + size_t(front->getWidth()) * size_t(front->getHeight()) * 4, copy->getPixels());
    return copy;
}

inline bool samePixels(MapGenerator::AGGBitmap& a, MapGenerator::AGGBitmap& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
        && std::equal(
            a.getPixels(), a.getPixels() + size_t(a.getWidth()) * size_t(a.getHeight()) * 4, b.getPixels());
}

// The points of an overlay line, copied under its lock; none for an item that is no line.
inline std::vector<MapCore::GeoPoint> chainPoints(const std::shared_ptr<MapGenerator::OverlayItem>& item)
{
    auto line = std::dynamic_pointer_cast<MapGenerator::Polyline>(item);
    if (!line)
        return {};
    MapCore::CoreMutexLocker locker(line->m_chain->m_mutex);
    return line->m_chain->m_points;
}

// The view's overlays in list order.
inline std::vector<std::shared_ptr<MapGenerator::Overlay>> overlayList(MapGenerator::MapView& view)
{
    if (!view.getOverlayController())
        return view.getOverlays();
    MapCore::CoreMutexLocker locker(view.getOverlayController()->m_mutex);
    return view.getOverlays();
}

} // namespace TrackDisplayTesting
