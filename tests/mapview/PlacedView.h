#pragma once

// A view without a map whose top-left corner lies at a chosen map pixel, for tests that
// place tiles in the frame buffer and need to know where each one belongs.

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "mapview/FrameBuffer.h"
#include "mapview/MapViewPosition.h"
#include "tests/mapview/TestMapView.h"

#include <gtest/gtest.h>

#include <memory>

namespace PlacedView {

const uint8_t ZOOM = 10;

// The centre that puts the view's top-left corner at map pixel (left, top) of zoom 10:
// half a pixel in from the corner, so that the centre rounds down onto it.
inline MapCore::GeoPoint centreFor(int width, int height, long long left, long long top)
{
    const int tileSize = MapCore::MapSettings::getTileSizeScaledInt();
    const double x = static_cast<double>(left + width / 2) + 0.5;
    const double y = static_cast<double>(top + height / 2) + 0.5;
    return MapCore::GeoPoint(MapCore::MercatorProjection::pixelYToLatitude(y, ZOOM, tileSize),
        MapCore::MercatorProjection::pixelXToLongitude(x, ZOOM, tileSize));
}

// A view of the given size at zoom 10 whose top-left corner lies at map pixel (left, top);
// the display transform is the identity.
inline std::unique_ptr<TestMapView> viewAt(int width, int height, long long left, long long top)
{
    auto view = std::make_unique<TestMapView>(width, height);
    view->initialize(MapGenerator::MapJobProcessor::VECTOR_MAP, nullptr);
    view->resize(width, height);
    auto position = view->getMapViewPosition();
    position->setZoomLevelInternal(ZOOM);
    position->setCenterInternal(centreFor(width, height, left, top));
    view->getFrameBuffer()->getMatrix()->resetMatrix();
    long long l;
    long long t;
    MapGenerator::FrameBuffer::getViewOrigin(*position->getMapPosition(), width, height, l, t);
    EXPECT_EQ(l, left);
    EXPECT_EQ(t, top);
    return view;
}

} // namespace PlacedView
