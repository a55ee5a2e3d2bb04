/*
 * Draws the scale bar into a private bitmap of 150 × 50 pixels times the whole scale factor.
 * redrawScaleBar holds m_lock and redraws only when one is pending, on the first call, on a zoom
 * change, or after the latitude has moved more than LATITUDE_REDRAW_THRESHOLD degrees. It takes
 * the ground resolution at the view's latitude, lets measure pick the largest round value that
 * fits, and paints the bar and label in black over a white outline. The value tables, the paints
 * and SCALE_FACTOR are static and shared by every scale bar.
 */
#include "mapview/MapScaleBar.h"

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "core/StringHelpers.h"
#include "mapview/MapView.h"
#include "mapview/MapViewPosition.h"
#include "renderer/PaintFontLock.h"
#include "rendertheme/RenderDefs.h"

#include <cmath>
#include <cstdio>

using MapCore::CoreMutexLocker;
using MapRenderTheme::RenderDefs;

namespace MapGenerator {

const int MapScaleBar::BITMAP_WIDTH = 150;
const int MapScaleBar::BITMAP_HEIGHT = 50;
const double MapScaleBar::LATITUDE_REDRAW_THRESHOLD = 0.2;
const double MapScaleBar::METER_FOOT_RATIO = 0.3048;
const double MapScaleBar::KM_MILE_RATIO = 1.609344;
int MapScaleBar::SCALE_FACTOR = 1;
std::vector<int> MapScaleBar::SCALE_BAR_VALUES_METRIC;
std::vector<int> MapScaleBar::SCALE_BAR_VALUES_IMPERIAL;
std::shared_ptr<AGGPaint> MapScaleBar::SCALE_BAR;
std::shared_ptr<AGGPaint> MapScaleBar::SCALE_BAR_STROKE;
std::shared_ptr<AGGPaint> MapScaleBar::SCALE_TEXT;
std::shared_ptr<AGGPaint> MapScaleBar::SCALE_TEXT_STROKE;

namespace {

const int FEET_PER_MILE = 5280;
const int METERS_PER_KILOMETER = 1000;
// The bar leaves this many unscaled pixels of the bitmap free for its ticks and outline.
const int BAR_MARGIN = 10;

// The map scale factor in whole steps. A factor below 1 (or not a number) still draws the
// bar at its unscaled size: the bar measures map pixels of the scaled tile size, so its
// label stays right, and the bitmap never shrinks to nothing.
int wholeScaleFactor()
{
    const float factor = MapCore::MapSettings::getScaleFactor();
    // The test is negated so that NaN, for which every comparison is false, also gives 1. For
    // example, 2.7 gives 2 and 1.5 gives 1.
    if (!(factor >= 1.0f))
        return 1;
    return static_cast<int>(factor);
}

} // namespace

MapScaleBar::MapScaleBar(MapView* mapView)
    : m_mapView(mapView)
{
    // Each construction overwrites the shared factor, and configurePaints then resizes the shared
    // paints to it.
    SCALE_FACTOR = wholeScaleFactor();
    // Only the first construction fills the tables. Values run from largest to smallest, the order
    // measure relies on.
    if (SCALE_BAR_VALUES_METRIC.empty()) {
        SCALE_BAR_VALUES_METRIC = { 10000000, 5000000, 2000000, 1000000, 500000, 200000, 100000, 50000, 20000,
            10000, 5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1 };
    }
    if (SCALE_BAR_VALUES_IMPERIAL.empty()) {
        SCALE_BAR_VALUES_IMPERIAL = { 26400000, 10560000, 5280000, 2640000, 1056000, 528000, 264000, 105600,
            52800, 26400, 10560, 5280, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1 };
    }
    // At factor 2 the bitmap is 300 × 100 pixels.
    m_bitmap = std::make_shared<AGGBitmap>(BITMAP_WIDTH * SCALE_FACTOR, BITMAP_HEIGHT * SCALE_FACTOR, 4);
    setDefaultTexts();
    configurePaints();
}

void MapScaleBar::setDefaultTexts()
{
    m_unitTexts.emplace(FOOT, " ft");
    m_unitTexts.emplace(KILOMETER, " km");
    m_unitTexts.emplace(METER, " m");
    m_unitTexts.emplace(MILE, " mi");
}

void MapScaleBar::configurePaints()
{
    if (!SCALE_BAR) {
        SCALE_BAR = std::make_shared<AGGPaint>();
        SCALE_BAR_STROKE = std::make_shared<AGGPaint>();
        SCALE_TEXT = std::make_shared<AGGPaint>();
        SCALE_TEXT_STROKE = std::make_shared<AGGPaint>();
    }
    const float sf = static_cast<float>(SCALE_FACTOR);

    SCALE_BAR->setStrokeWidth(2.0f * sf);
    SCALE_BAR->setStrokeCap(RenderDefs::Cap::SQUARE);
    SCALE_BAR->setColor(AGGPaint::BLACK);

    // This paint is wider and white and is drawn first, so the black bar leaves a white rim on
    // each side.
    SCALE_BAR_STROKE->setStrokeWidth(5.0f * sf);
    SCALE_BAR_STROKE->setStrokeCap(RenderDefs::Cap::SQUARE);
    SCALE_BAR_STROKE->setColor(AGGPaint::WHITE);

    {
        PaintFontLock lock(*SCALE_TEXT);
        SCALE_TEXT->setTypeface(RenderDefs::FontFamily::DEFAULT, RenderDefs::FontStyle::BOLD, false);
        SCALE_TEXT->setTextSize(17.0f * sf);
        SCALE_TEXT->setColor(AGGPaint::BLACK);
    }
    {
        PaintFontLock lock(*SCALE_TEXT_STROKE);
        SCALE_TEXT_STROKE->setTypeface(RenderDefs::FontFamily::DEFAULT, RenderDefs::FontStyle::BOLD, false);
        SCALE_TEXT_STROKE->setStyle(RenderDefs::Style::STROKE);
        SCALE_TEXT_STROKE->setColor(AGGPaint::WHITE);
        SCALE_TEXT_STROKE->setStrokeWidth(2.0f * sf);
        SCALE_TEXT_STROKE->setTextSize(17.0f * sf);
    }
}

bool MapScaleBar::isRedrawNecessary()
{
    // A pending request or a bar never drawn always leads to a redraw.
    if (m_redrawNeeded || !m_lastPosition)
        return true;
    const auto position = m_mapView->getMapViewPosition();
    if (!position)
        return false;
    const auto now = position->getMapPosition();
    if (now->zoomLevel != m_lastPosition->zoomLevel)
        return true;
    // The ground resolution depends on the latitude only: a move east or west never redraws.
    return std::fabs(now->geoPoint.latitude - m_lastPosition->geoPoint.latitude) > LATITUDE_REDRAW_THRESHOLD;
}

MapScaleBar::Measure MapScaleBar::measure(double metersPerPixel, bool imperial)
{
    // Imperial divides by 0.3048 to get feet per pixel. For example, 3.048 m/px becomes 10 ft/px;
    // 2000 ft would span 200 pixels, and 1000 ft spans 100, the first value under 140.
    const double resolution = imperial ? metersPerPixel / METER_FOOT_RATIO : metersPerPixel;
    const std::vector<int>& values = imperial ? SCALE_BAR_VALUES_IMPERIAL : SCALE_BAR_VALUES_METRIC;
    // At factor 1 the limit is 140 pixels. For example, at 10 m/px the loop stops at 1000 m, 100
    // pixels long; if no value fits, the last one, 1, is kept.
    const float limit = static_cast<float>((BITMAP_WIDTH - BAR_MARGIN) * SCALE_FACTOR);
    Measure result { 0.0f, 1 };
    for (int value : values) {
        result.value = value;
        result.length = static_cast<float>(value / resolution);
        if (result.length < limit)
            break;
    }
    return result;
}

void MapScaleBar::redrawScaleBar()
{
    CoreMutexLocker locker(m_lock);
    if (!isRedrawNecessary())
        return;
    const auto position = m_mapView->getMapViewPosition();
    if (!position)
        return;
    // The position is stored before drawing so that isRedrawNecessary compares later positions
    // against this one.
    m_lastPosition = position->getMapPosition();
    // This is metres per map pixel at this latitude and zoom, for the scaled tile size the map is
    // drawn with.
    const double resolution
        = MapCore::MercatorProjection::calculateGroundResolution(m_lastPosition->geoPoint.latitude,
            m_lastPosition->zoomLevel, MapCore::MapSettings::getTileSizeScaledInt());
    const Measure bar = measure(resolution, m_imperial);
    redrawMapScaleBitmap(bar.length, bar.value);
    // An early return for a missing view position leaves the request pending.
    m_redrawNeeded = false;
}

std::string MapScaleBar::unitOf(int& value) const
{
    if (m_imperial) {
        // The value is converted in place. Every table value at or above the threshold divides
        // exactly, so 10560 ft becomes 2 mi and 5000 m becomes 5 km.
        if (value >= FEET_PER_MILE) {
            value /= FEET_PER_MILE;
            return m_unitTexts.at(MILE);
        }
        return m_unitTexts.at(FOOT);
    }
    if (value >= METERS_PER_KILOMETER) {
        value /= METERS_PER_KILOMETER;
        return m_unitTexts.at(KILOMETER);
    }
    return m_unitTexts.at(METER);
}

MapScaleBar::Corner MapScaleBar::cornerInView(int viewHeight, int bitmapHeight, float scaleFactor)
{
    // Single precision, truncated.
    const float margin = 5.0f * scaleFactor;
    // For example, view height 600, bitmap height 50 and factor 1.5 give a margin of 7.5 and a
    // corner at (7, 542).
    return { static_cast<int>(margin),
        static_cast<int>(static_cast<float>(viewHeight) - margin - static_cast<float>(bitmapHeight)) };
}

std::string MapScaleBar::label(int value) const
{
    // unitOf scales this local copy of value, so the caller's number is untouched.
    const std::string unit = unitOf(value);
    return std::to_string(value) + unit;
}

void MapScaleBar::redrawMapScaleBitmap(float length, int value)
{
    {
        AGGPaint clearing;
        if (!clearing.setCanvasShader(m_bitmap))
            return;
        clearing.m_agg2d.clearAll(0, 0, 0, 0);
    }
    // The stroke paint is drawn first and the black bar over it, which gives the white outline.
    drawScaleBar(length, *SCALE_BAR_STROKE);
    drawScaleBar(length, *SCALE_BAR);

    // m_label keeps the text of the bar now drawn; value is then scaled in place by unitOf for the
    // painted text.
    m_label = label(value);
    const std::string unit = unitOf(value);
    PaintFontLock lock(*SCALE_TEXT_STROKE);
    SCALE_TEXT_STROKE->updateFont();
    drawScaleText(value, unit, *SCALE_TEXT_STROKE);
    SCALE_TEXT->updateFont();
    drawScaleText(value, unit, *SCALE_TEXT);
}

void MapScaleBar::drawScaleBar(float length, AGGPaint& paint)
{
    if (!paint.setCanvasShader(m_bitmap))
        return;
    const float sf = static_cast<float>(SCALE_FACTOR);
    Agg2D& agg = paint.m_agg2d;
    // The bar is a horizontal line at height 25 with two ticks from 10 to 40 at x 5 and 5 +
    // length, all in unscaled pixels times the factor. length is already in bitmap pixels and is
    // added unscaled.
    agg.line(7.0f * sf, 25.0f * sf, 3.0f * sf + length, 25.0f * sf);
    agg.line(5.0f * sf, 10.0f * sf, 5.0f * sf, 40.0f * sf);
    agg.line(5.0f * sf + length, 10.0f * sf, 5.0f * sf + length, 40.0f * sf);
}

void MapScaleBar::drawScaleText(int value, const std::string& unit, AGGPaint& paint)
{
    if (!paint.setCanvasShader(m_bitmap))
        return;
    // "%d%s" without the C library: the number has no separators under any locale.
    const std::string text = std::to_string(value) + unit;
    std::vector<unsigned int> codePoints;
    MapCore::StringHelpers::convertTextToUTF32(text, codePoints);
    const float sf = static_cast<float>(SCALE_FACTOR);
    // The text sits at (12, 18) times the factor, above the bar's line at 25.
    paint.m_agg2d.text(12.0f * sf, 18.0f * sf, codePoints, false, 0, 0);
}

} // namespace MapGenerator
