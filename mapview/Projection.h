#pragma once

#include "core/MapTypes.h"

#include <cstdint>
#include <memory>

namespace MapGenerator {

// Converts between coordinates and pixels of a map view. No virtual destructor: held
// through shared pointers made from the concrete type.
class Projection {
public:
    // The coordinate under a view pixel.
    virtual MapCore::GeoPoint fromPixels(int x, int y) = 0;
    // The degrees of latitude (longitude) the view spans, in whole degrees.
    virtual double getLatitudeSpan() = 0;
    virtual double getLongitudeSpan() = 0;
    virtual float metersToPixels(float meters, uint8_t zoomLevel) = 0;
    // The view pixel of a coordinate; reuse, when given, receives the result and is returned.
    virtual std::shared_ptr<MapCore::Point> toPixels(
        const MapCore::GeoPoint& point, std::shared_ptr<MapCore::Point> reuse)
        = 0;
    // The absolute map pixel of a coordinate at a zoom level.
    virtual std::shared_ptr<MapCore::Point> toPoint(
        const MapCore::GeoPoint& point, std::shared_ptr<MapCore::Point> reuse, uint8_t zoomLevel)
        = 0;

protected:
    Projection() = default;
    Projection(const Projection&) = default;
    Projection& operator=(const Projection&) = default;
    ~Projection() = default;
};

} // namespace MapGenerator
