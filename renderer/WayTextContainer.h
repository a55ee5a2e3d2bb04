#pragma once

#include "rendertheme/Paint.h"

#include <string>
#include <vector>

namespace MapGenerator {

// One way name on one segment of a way, tile pixels.
class WayTextContainer {
public:
    WayTextContainer(double x1, double y1, double x2, double y2, const std::string& text,
        MapRenderTheme::Paint* textPaint, MapRenderTheme::Paint* haloPaint, double angle, double length)
        : segment { x1, y1, x2, y2 }
        , textPaint(textPaint)
        , haloPaint(haloPaint)
        , text(text)
        , angle(angle)
        , length(length)
    {
    }

    // x1, y1, x2, y2 with x1 <= x2, so that the text never runs upside down.
    std::vector<double> segment;
    // The theme's paints; the theme outlives the container.
    MapRenderTheme::Paint* textPaint;
    MapRenderTheme::Paint* haloPaint;
    std::string text;
    // Radians, in [-pi/2, pi/2].
    double angle;
    double length;
};

} // namespace MapGenerator
