#pragma once

#include "core/MapTypes.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGMutex.h"
#include "graphics/AGGPaint.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MapGenerator {

class MapView;

// The scale bar of a map view: a bar with end ticks and a label such as "500 m" or
// "2 mi", drawn into a small transparent bitmap of its own that the widget shows in the
// lower left corner. The bitmap is drawn again only when the zoom level changed, the
// latitude moved far enough to change the ground resolution noticeably, or the view asks
// for it (a new map, a change of units).
//
// Redrawing and reading the bitmap both hold getLock(); drawing the label also holds the
// process-wide font lock inside it. The paints and the value tables are shared by all
// scale bars, which serve one view at a time.
class MapScaleBar {
public:
    static const int BITMAP_WIDTH;
    static const int BITMAP_HEIGHT;
    // Degrees of latitude the centre may move before the bar is measured again.
    static const double LATITUDE_REDRAW_THRESHOLD;
    // Metres per foot, and kilometres per mile.
    static const double METER_FOOT_RATIO;
    static const double KM_MILE_RATIO;
    // The map scale factor in whole steps, at least 1: the bitmap, the bar and the label
    // grow by it. Set by every constructor.
    static int SCALE_FACTOR;
    // Bar lengths, largest first: metres, and feet (whole miles down to 1 mi, then feet).
    static std::vector<int> SCALE_BAR_VALUES_METRIC;
    static std::vector<int> SCALE_BAR_VALUES_IMPERIAL;
    static std::shared_ptr<AGGPaint> SCALE_BAR;
    static std::shared_ptr<AGGPaint> SCALE_BAR_STROKE;
    static std::shared_ptr<AGGPaint> SCALE_TEXT;
    static std::shared_ptr<AGGPaint> SCALE_TEXT_STROKE;

    // Keys of the unit texts.
    enum Unit { FOOT = 0, KILOMETER = 1, METER = 2, MILE = 3 };

    explicit MapScaleBar(MapView* mapView);
    MapScaleBar(const MapScaleBar&) = delete;
    MapScaleBar& operator=(const MapScaleBar&) = delete;

    // Brings the bitmap up to date when the position or a setting asks for it.
    void redrawScaleBar();
    bool isRedrawNecessary();
    // Draws the bar of length pixels and its label for value (metres or feet).
    void redrawMapScaleBitmap(float length, int value);
    void drawScaleBar(float length, AGGPaint& paint);
    void drawScaleText(int value, const std::string& unit, AGGPaint& paint);
    // Puts the four unit texts; a text already set for a key stays.
    void setDefaultTexts();
    static void configurePaints();
    void destroy() { }

    // The bar's value and label for a ground resolution in metres per map pixel: the
    // largest table value that is shorter than the bitmap less its margin, else the
    // smallest with its full length.
    struct Measure {
        float length;
        int value;
    };
    static Measure measure(double metersPerPixel, bool imperial);
    // The label of a value, "1 km", "500 m", "2 mi", "2000 ft".
    std::string label(int value) const;

    // Where a view of the height shows a scale bar bitmap of the height: its top-left
    // corner in view pixels, the bottom left corner of the view with a margin of 5 pixels
    // times the map scale factor. The bitmap's own height counts, not the scaled constant:
    // below a factor of 2 the bitmap keeps its unscaled size.
    struct Corner {
        int x;
        int y;
    };
    static Corner cornerInView(int viewHeight, int bitmapHeight, float scaleFactor);

    void setImperial(bool imperial) { m_imperial = imperial; }
    bool isImperial() const { return m_imperial; }
    void setRedrawNeeded(bool needed) { m_redrawNeeded = needed; }
    void setShow(bool show) { m_show = show; }
    bool isShown() const { return m_show; }

    // For readers, under getLock().
    AGGMutex& getLock() { return m_lock; }
    std::shared_ptr<AGGBitmap> getBitmap() const { return m_bitmap; }
    // The label drawn last; empty before the first redraw. Under getLock().
    const std::string& getLabel() const { return m_label; }

private:
    // The unit text of the value and the value in that unit.
    std::string unitOf(int& value) const;

    AGGMutex m_lock;
    MapView* m_mapView;
    std::atomic<bool> m_imperial { false };
    std::shared_ptr<MapCore::MapPosition> m_lastPosition;
    std::shared_ptr<AGGBitmap> m_bitmap;
    std::atomic<bool> m_redrawNeeded { false };
    std::atomic<bool> m_show { true };
    std::map<int, std::string> m_unitTexts;
    std::string m_label;
};

} // namespace MapGenerator
