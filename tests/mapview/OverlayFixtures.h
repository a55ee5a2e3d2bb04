/*
 * Helpers for the overlay tests: 4-byte-per-pixel AGG bitmaps, reading pixels back as Rgba,
 * building paints, and moving between geographic points and Mercator map pixels at the scaled tile
 * size. Bitmap bytes are stored in blue, green, red, alpha order, and both solidBitmap and pixelAt
 * use that order. originPlacing and geoAt let a test choose a canvas pixel and get the origin or
 * the point that lands on it.
 */
#pragma once

// Canvases, solid bitmaps and placements for the overlay tests.

#include "core/MapSettings.h"
#include "core/MapTypes.h"
#include "core/MercatorProjection.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGPaint.h"
#include "mapview/OverlayItem.h"
#include "rendertheme/RenderDefs.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>

namespace OverlayTesting {

// Channels are plain ints rather than bytes, so a value outside 0 to 255 can stand for "no pixel"
// and never equal a real one.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Rgba& o) const { return !(*this == o); }
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& p)
{
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// A fully transparent canvas.
inline std::shared_ptr<MapGenerator::AGGBitmap> transparentCanvas(int width, int height)
{
    auto canvas = std::make_shared<MapGenerator::AGGBitmap>(width, height, 4);
    // Zeroing every byte sets alpha to 0 as well. The size assumes unpadded rows of width * 4
    // bytes.
    std::memset(canvas->getPixels(), 0, size_t(width) * size_t(height) * 4);
    return canvas;
}

// One colour everywhere (straight alpha).
inline std::shared_ptr<MapGenerator::AGGBitmap> solidBitmap(int width, int height, Rgba colour)
{
    auto bitmap = std::make_shared<MapGenerator::AGGBitmap>(width, height, 4);
    unsigned char* p = bitmap->getPixels();
    // Each pixel gets the same four bytes, with blue first. Channel values above 255 are truncated
    // by the uint8_t casts.
    for (int i = 0; i < width * height; ++i, p += 4) {
        p[0] = uint8_t(colour.b);
        p[1] = uint8_t(colour.g);
        p[2] = uint8_t(colour.r);
        p[3] = uint8_t(colour.a);
    }
    return bitmap;
}

// Reads the bytes at offset (y * width + x) * 4 without a bounds check, so x and y must lie inside
// the bitmap. For example, (2, 1) on a 10-wide bitmap reads bytes 48 to 51.
inline Rgba pixelAt(MapRenderTheme::Bitmap& bitmap, int x, int y)
{
    const unsigned char* p = bitmap.getPixels() + (size_t(y) * size_t(bitmap.getWidth()) + size_t(x)) * 4;
    return Rgba { p[2], p[1], p[0], p[3] };
}

// True only when every byte, alpha included, is zero, which is exactly what transparentCanvas
// leaves.
inline bool isBlank(MapRenderTheme::Bitmap& bitmap)
{
    const unsigned char* p = bitmap.getPixels();
    const size_t size = size_t(bitmap.getWidth()) * size_t(bitmap.getHeight()) * 4;
    for (size_t i = 0; i < size; ++i)
        if (p[i])
            return false;
    return true;
}

inline std::shared_ptr<MapGenerator::AGGPaint> paint(
    uint32_t rgba, MapRenderTheme::RenderDefs::Style style, float strokeWidth = 0)
{
    auto result = std::make_shared<MapGenerator::AGGPaint>();
    result->setColor(static_cast<int>(rgba));
    result->setStyle(style);
    result->setStrokeWidth(strokeWidth);
    return result;
}

// Map pixel of a point at a zoom level, at the tile size the overlays use.
inline MapCore::Point mapPixel(const MapCore::GeoPoint& point, uint8_t zoom)
{
    const int size = MapCore::MapSettings::getTileSizeScaledInt();
    return MapCore::Point(MapCore::MercatorProjection::longitudeToPixelX(point.longitude, zoom, size),
        MapCore::MercatorProjection::latitudeToPixelY(point.latitude, zoom, size));
}

// The origin that puts the point at the canvas pixel (x, y).
inline MapCore::Point originPlacing(const MapCore::GeoPoint& point, uint8_t zoom, double x, double y)
{
    const MapCore::Point pixel = mapPixel(point, zoom);
    // For example, map pixel (1000, 500) placed at (10, 20) gives origin (990, 480).
    return MapCore::Point(pixel.x - x, pixel.y - y);
}

// The point at a map pixel.
inline MapCore::GeoPoint geoAt(double x, double y, uint8_t zoom)
{
    // Uses the same scaled tile size as mapPixel, so geoAt inverts mapPixel up to floating-point
    // rounding.
    const int size = MapCore::MapSettings::getTileSizeScaledInt();
    return MapCore::GeoPoint(MapCore::MercatorProjection::pixelYToLatitude(y, zoom, size),
        MapCore::MercatorProjection::pixelXToLongitude(x, zoom, size));
}

} // namespace OverlayTesting
