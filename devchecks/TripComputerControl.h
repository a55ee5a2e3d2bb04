#pragma once

#include "graphics/AGGBitmap.h"
#include "graphics/AGGPaint.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MapControls {

// A small panel of a trip's time, speed, distance and altitude, drawn into a bitmap of its
// own: red texts on a translucent dark rounded rectangle, the cells split by a dashed line.
// Texts and lines scale with the panel against the layout's reference size.
class TripComputerControl {
public:
    enum Align : int32_t {
        // Two rows of two cells, laid out for 240 x 60 pixels.
        TWO_ROWS = 0,
        // One row of four cells, laid out for 480 x 30 pixels; every value but 0 means this.
        ONE_ROW = 1
    };

    TripComputerControl(int width, int height, Align align);
    ~TripComputerControl();
    TripComputerControl(const TripComputerControl&) = delete;
    TripComputerControl& operator=(const TripComputerControl&) = delete;

    // Stores the layout. A new size makes a new bitmap, points the paints at it and sets
    // the scale; the size of the existing bitmap changes nothing else.
    void changeSize(int width, int height, Align align);
    // UTF-8 unit texts.
    void setUnits(
        const std::string& speedUnit, const std::string& distanceUnit, const std::string& altitudeUnit);
    // Values written with two decimals; time in milliseconds as for setTime.
    void setValues(float speed, float distance, float altitude, long long time, bool redraw);
    // Hours and minutes, and seconds, of a time in milliseconds; "--:--" and "--" below 1 ms.
    // Hours go on past 24.
    void setTime(long long time, bool redraw);
    // Draws the panel into the bitmap; nothing before a bitmap exists.
    void drawControl();

    // The panel picture, 4 bytes per pixel; read it after drawing.
    std::shared_ptr<MapGenerator::AGGBitmap> m_bitmap;
    std::shared_ptr<MapGenerator::AGGPaint> m_backgroundPaint;
    std::shared_ptr<MapGenerator::AGGPaint> m_framePaint;
    std::shared_ptr<MapGenerator::AGGPaint> m_textPaint;
    Align m_align = TWO_ROWS;
    std::vector<unsigned int> m_speedUnit;
    std::vector<unsigned int> m_distanceUnit;
    std::vector<unsigned int> m_altitudeUnit;
    std::vector<unsigned int> m_speed;
    std::vector<unsigned int> m_distance;
    std::vector<unsigned int> m_altitude;
    std::vector<unsigned int> m_timeHoursMinutes;
    std::vector<unsigned int> m_timeSeconds;
    // The panel size over the layout's reference size.
    float m_sx = 1.0f;
    float m_sy = 1.0f;

private:
    void drawTwoRows(float w, float h);
    void drawOneRow(float w, float h);
    // A value and its small text (seconds or unit) at one anchor.
    struct Cell {
        std::vector<unsigned int>* value;
        std::vector<unsigned int>* small;
        float x;
        float y;
    };
    // The values right-aligned at their anchors in the large size, then the small texts
    // left-aligned there in the small size, 5sx higher.
    void drawCells(const Cell (&cells)[4]);
    float smallTextWidth(std::vector<unsigned int>& text);
};

} // namespace MapControls
