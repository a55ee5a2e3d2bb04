/*
 * Builds the trip panel's picture. The constructor sets up three paints: a translucent filled
 * background, stroked dashed divider lines and red text. changeSize then makes the bitmap all
 * three draw into and derives the scale m_sx, m_sy from the layout's reference size. setUnits,
 * setValues and setTime turn units, numbers and times into UTF-32 code points ahead of time, so
 * drawing only measures and places stored texts. drawControl clears the bitmap, draws the rounded
 * background and hands over to drawTwoRows or drawOneRow, which compute anchors and pass four
 * cells to drawCells.
 */
#include "devchecks/TripComputerControl.h"

#include "core/StringHelpers.h"
#include "rendertheme/RenderDefs.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

using MapRenderTheme::RenderDefs;

namespace MapControls {

namespace {

// Reference sizes of the two layouts, in pixels.
const float TWO_ROWS_WIDTH = 240.0f;
const float TWO_ROWS_HEIGHT = 60.0f;
const float ONE_ROW_WIDTH = 480.0f;
const float ONE_ROW_HEIGHT = 30.0f;

// Corner radius of the background, in pixels at every size.
const float CORNER_RADIUS = 8.0f;

// RGBA, red in the high byte.
const uint32_t BACKGROUND_COLOUR = 0x141414B4; // 20, 20, 20, alpha 180
const uint32_t FRAME_COLOUR = 0x808080B4; // 128, 128, 128, alpha 180
const uint32_t TEXT_COLOUR = 0xFF0A0AFF; // 255, 10, 10, opaque

// Converts UTF-8 text to the UTF-32 code point vectors that text drawing and width measuring take.
std::vector<unsigned int> codePoints(const std::string& text)
{
    std::vector<unsigned int> points;
    MapCore::StringHelpers::convertTextToUTF32(text, points);
    return points;
}

// "%0.2f" without the C locale: the panel reads the same under any locale.
std::vector<unsigned int> twoDecimals(float value)
{
    // The largest float takes 39 digits before the point.
    char text[64];
    // to_chars writes no terminator, so the text ends at written.ptr; 5.5f gives "5.50" and -1.0f
    // gives "-1.00", and widening to double keeps the float's value exactly.
    const auto written
        = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 2);
    return codePoints(std::string(text, written.ptr));
}

} // namespace

TripComputerControl::TripComputerControl(int width, int height, Align align)
    : m_backgroundPaint(std::make_shared<MapGenerator::AGGPaint>())
    , m_framePaint(std::make_shared<MapGenerator::AGGPaint>())
    , m_textPaint(std::make_shared<MapGenerator::AGGPaint>())
{
    // The stored colour is what setStyle applies, so the colour comes first.
    m_backgroundPaint->setColor(static_cast<int>(BACKGROUND_COLOUR));
    m_backgroundPaint->setStyle(RenderDefs::Style::FILL);

    m_framePaint->setColor(static_cast<int>(FRAME_COLOUR));
    m_framePaint->setStyle(RenderDefs::Style::STROKE);
    // A placeholder only: changeSize replaces it with 2 * m_sx.
    m_framePaint->setStrokeWidth(2.0f);
    std::vector<float> dashes { 4.0f, 4.0f };
    // Four pixels drawn, then four skipped, along each divider line.
    m_framePaint->setDashPathEffect(dashes);

    m_textPaint->setColor(static_cast<int>(TEXT_COLOUR));
    m_textPaint->setStyle(RenderDefs::Style::STROKE);
    m_textPaint->setTypeface(RenderDefs::FontFamily::DEFAULT, RenderDefs::FontStyle::NORMAL, true);
    // Only the starting size: the layouts and drawCells set the size before each measure or draw.
    m_textPaint->setTextSize(20.0f);

    // The paints exist by now, so changeSize can point them at its bitmap; setValues passes redraw
    // false, so nothing is drawn until drawControl is called.
    changeSize(width, height, align);
    setUnits("km/h", "km", "m");
    setValues(0, 0, 0, 0, false);
}

TripComputerControl::~TripComputerControl() = default;

void TripComputerControl::changeSize(int width, int height, Align align)
{
    m_align = align;
    if (m_bitmap && m_bitmap->getWidth() == width && m_bitmap->getHeight() == height)
        return;
    // The paints are repointed right away so every later draw lands in the new bitmap.
    m_bitmap = std::make_shared<MapGenerator::AGGBitmap>(width, height, 4);
    m_backgroundPaint->setCanvasShader(m_bitmap);
    m_framePaint->setCanvasShader(m_bitmap);
    m_textPaint->setCanvasShader(m_bitmap);
    // A 480 x 120 panel gives m_sx = 2 and m_sy = 2 in TWO_ROWS; in ONE_ROW it gives m_sx = 1 and
    // m_sy = 4. Every align but TWO_ROWS takes the one-row scale.
    if (align == TWO_ROWS) {
        m_sx = static_cast<float>(width) / TWO_ROWS_WIDTH;
        m_sy = static_cast<float>(height) / TWO_ROWS_HEIGHT;
    } else {
        m_sx = static_cast<float>(width) / ONE_ROW_WIDTH;
        m_sy = static_cast<float>(height) / ONE_ROW_HEIGHT;
    }
    // Divider lines thicken with the horizontal scale: 2 px at the reference width, 4 px at m_sx =
    // 2.
    m_framePaint->setStrokeWidth(2.0f * m_sx);
}

void TripComputerControl::setUnits(
    const std::string& speedUnit, const std::string& distanceUnit, const std::string& altitudeUnit)
{
    m_speedUnit = codePoints(speedUnit);
    m_distanceUnit = codePoints(distanceUnit);
    m_altitudeUnit = codePoints(altitudeUnit);
}

void TripComputerControl::setValues(float speed, float distance, float altitude, long long time, bool redraw)
{
    m_speed = twoDecimals(speed);
    m_distance = twoDecimals(distance);
    m_altitude = twoDecimals(altitude);
    // redraw is false here so that one setValues call draws at most once.
    setTime(time, false);
    if (redraw)
        drawControl();
}

void TripComputerControl::setTime(long long time, bool redraw)
{
    // Zero and negative times both show dashes.
    if (time < 1) {
        m_timeHoursMinutes = codePoints("--:--");
        m_timeSeconds = codePoints("--");
    } else {
        // 3,725,000 ms gives 3725 s, so hours 1, minutes 125 / 60 = 2, seconds 5: "01:02" and
        // "05".
        const long long seconds = time / 1000;
        char text[64];
        std::snprintf(text, sizeof text, "%02lld:%02lld", seconds / 3600, (seconds % 3600) / 60);
        m_timeHoursMinutes = codePoints(text);
        std::snprintf(text, sizeof text, "%02lld", seconds % 60);
        m_timeSeconds = codePoints(text);
    }
    if (redraw)
        drawControl();
}

void TripComputerControl::drawControl()
{
    // No bitmap, no pixel memory or a zero size leaves the panel undrawn.
    if (!m_bitmap || !m_bitmap->getPixels() || m_bitmap->getWidth() <= 0 || m_bitmap->getHeight() <= 0)
        return;
    const float w = static_cast<float>(m_bitmap->getWidth());
    const float h = static_cast<float>(m_bitmap->getHeight());
    const float sx = m_sx;

    {
        // A temporary paint clears every pixel to transparent black first, so the translucent
        // background does not build up over earlier frames.
        MapGenerator::AGGPaint clearing;
        clearing.setCanvasShader(m_bitmap);
        clearing.m_agg2d.clearAll(0, 0, 0, 0);
    }
    // The background is inset by sx on each side; the corner radius stays 8 px whatever the scale.
    m_backgroundPaint->m_agg2d.roundedRect(
        sx, sx, w - sx, h - sx, CORNER_RADIUS, CORNER_RADIUS, CORNER_RADIUS, CORNER_RADIUS);

    // Every text measurement and text draw of the layout happens between lockFont and unlockFont.
    m_textPaint->lockFont();
    if (m_align == TWO_ROWS)
        drawTwoRows(w, h);
    else
        drawOneRow(w, h);
    m_textPaint->unlockFont();
}

// Measures at the paint's current text size; the layouts set 10 * sx first, so the widths match
// the small texts that drawCells draws.
float TripComputerControl::smallTextWidth(std::vector<unsigned int>& text)
{
    return static_cast<float>(m_textPaint->m_agg2d.textWidth(text));
}

void TripComputerControl::drawCells(const Cell (&cells)[4])
{
    // Two passes, so size and alignment change twice per draw rather than once per cell.
    Agg2D& agg = m_textPaint->m_agg2d;
    m_textPaint->setTextSize(20.0f * m_sx);
    m_textPaint->setTextAlign(RenderDefs::Align::RIGHT);
    for (const Cell& cell : cells)
        agg.text(cell.x, cell.y, *cell.value);
    m_textPaint->setTextSize(10.0f * m_sx);
    m_textPaint->setTextAlign(RenderDefs::Align::LEFT);
    for (const Cell& cell : cells)
        agg.text(cell.x, cell.y - 5.0f * m_sx, *cell.small);
}

void TripComputerControl::drawTwoRows(float w, float h)
{
    const float sx = m_sx;
    const float sy = m_sy;
    // At 240 px wide with sx = 1, the divider sits at (240 - 2) / 2 = 119.
    const float divider = (w - 2.0f * sx) / 2.0f;
    m_framePaint->m_agg2d.line(divider, 5.0f * sy, divider, h - 5.0f * sy);

    m_textPaint->setTextSize(10.0f * sx);
    const float speedUnitWidth = smallTextWidth(m_speedUnit);
    const float distanceUnitWidth = smallTextWidth(m_distanceUnit);

    // At 240 x 60 with sx = sy = 1: q = 14.5, so y1 = 16.5 and y2 = 41.5.
    const float q = (h - 2.0f * sx) / 4.0f;
    const float y1 = 2.0f * sy + q;
    const float y2 = 3.0f * q - 2.0f * sy;
    // Both left cells share the anchor that ends the speed unit 5sx before the divider; with a 30
    // px unit, xl = 119 - 35 = 84.
    const float xl = divider - (speedUnitWidth + 5.0f * sx);
    // The right column's anchor ends the distance unit 5sx short of the background's right edge, w
    // - sx.
    const float xr = (w - sx) - (5.0f * sx + distanceUnitWidth);

    drawCells({ { &m_timeHoursMinutes, &m_timeSeconds, xl, y1 }, { &m_speed, &m_speedUnit, xl, y2 },
        { &m_altitude, &m_altitudeUnit, xr, y1 }, { &m_distance, &m_distanceUnit, xr, y2 } });
}

void TripComputerControl::drawOneRow(float w, float h)
{
    const float sx = m_sx;
    const float sy = m_sy;
    // At 480 wide with sx = 1 the dividers fall at 119, 239 and 359, giving four cells of about
    // 120 px each.
    const float x1 = (w / 2.0f - 2.0f * sx) / 2.0f;
    const float x2 = (w - 2.0f * sx) / 2.0f;
    const float x3 = (3.0f * w / 2.0f - 2.0f * sx) / 2.0f;
    for (float x : { x1, x2, x3 })
        m_framePaint->m_agg2d.line(x, 5.0f * sy, x, h - 5.0f * sy);

    m_textPaint->setTextSize(10.0f * sx);
    const float secondsWidth = smallTextWidth(m_timeSeconds);
    const float altitudeUnitWidth = smallTextWidth(m_altitudeUnit);
    const float speedUnitWidth = smallTextWidth(m_speedUnit);
    const float distanceUnitWidth = smallTextWidth(m_distanceUnit);

    // At 480 x 30 with sx = sy = 1: y = 2 + 28 / 2 = 16.
    const float y = 2.0f * sy + (h - 2.0f * sx) / 2.0f;
    // Each anchor sits left of the divider after it by its small text's width plus 5sx; the last
    // one uses the right edge w - sx instead.
    const float a1 = x1 - (secondsWidth + 5.0f * sx);
    const float a2 = x2 - (altitudeUnitWidth + 5.0f * sx);
    const float a3 = x3 - (speedUnitWidth + 5.0f * sx);
    const float a4 = (w - sx) - (5.0f * sx + distanceUnitWidth);

    drawCells({ { &m_timeHoursMinutes, &m_timeSeconds, a1, y }, { &m_altitude, &m_altitudeUnit, a2, y },
        { &m_speed, &m_speedUnit, a3, y }, { &m_distance, &m_distanceUnit, a4, y } });
}

} // namespace MapControls
