#pragma once

#include "renderer/Rect.h"
#include "renderer/SymbolContainer.h"
#include "rendertheme/Paint.h"

#include <memory>
#include <string>

namespace MapRenderTheme {
class Caption;
}

namespace MapGenerator {

class DependencyText;

// A point or area label: its text, paints, optional background rectangle and the symbol
// it belongs to, positioned in tile pixels. The text is measured once, at construction.
class PointTextContainer {
public:
    // A caption of a point of interest or an area at (x, y).
    PointTextContainer(const std::string& text, double x, double y, MapRenderTheme::Caption* caption);
    // A caption given by its data: its fill and stroke paints, its background paints (either may be empty)
    // and sizes, force-draw and priority.
    PointTextContainer(const std::string& text, double x, double y,
        const std::shared_ptr<MapRenderTheme::Paint>& fill,
        const std::shared_ptr<MapRenderTheme::Paint>& stroke,
        const std::shared_ptr<MapRenderTheme::Paint>& bgRectFill,
        const std::shared_ptr<MapRenderTheme::Paint>& bgRectStroke, float bgRectOver, float bgRectRounded,
        bool forceDraw, int priority);
    // A label without background.
    PointTextContainer(const std::string& text, double x, double y,
        const std::shared_ptr<MapRenderTheme::Paint>& textPaint,
        const std::shared_ptr<MapRenderTheme::Paint>& haloPaint, std::shared_ptr<SymbolContainer> symbol,
        bool forceDraw, int priority);
    // A label with one paint, no halo, no symbol and no background.
    PointTextContainer(const std::string& text, double x, double y,
        const std::shared_ptr<MapRenderTheme::Paint>& paint, bool forceDraw, int priority);
    // A label that the dependency cache recorded for this tile, rebuilt at (x, y).
    PointTextContainer(double x, double y, DependencyText* recorded);

    void init(const std::string& text, double x, double y,
        const std::shared_ptr<MapRenderTheme::Paint>& textPaint,
        const std::shared_ptr<MapRenderTheme::Paint>& haloPaint, std::shared_ptr<SymbolContainer> symbol,
        bool forceDraw, int priority);

    // Takes on a caption's background rectangle: with either paint present the boundary
    // grows by twice the extent (the rectangle's margin plus its outline width) so that
    // placement reserves the room the rectangle covers.
    void setBackground(const std::shared_ptr<MapRenderTheme::Paint>& fill,
        const std::shared_ptr<MapRenderTheme::Paint>& stroke, float over, float rounded);

    // Highest priority first.
    static bool PointTextContainerComparator(
        const std::shared_ptr<PointTextContainer>& a, const std::shared_ptr<PointTextContainer>& b)
    {
        return a->priority > b->priority;
    }

    double width() const { return boundary->right - boundary->left; }
    double height() const { return boundary->bottom - boundary->top; }

    std::shared_ptr<Rect<double>> boundary;
    std::shared_ptr<MapRenderTheme::Paint> haloPaint;
    std::shared_ptr<MapRenderTheme::Paint> textPaint;
    std::shared_ptr<SymbolContainer> symbol;
    std::string text;
    double x = 0;
    double y = 0;
    std::shared_ptr<MapRenderTheme::Paint> backgroundFill;
    std::shared_ptr<MapRenderTheme::Paint> backgroundStroke;
    float backgroundOver = 0;
    float backgroundRounded = 0;
    float backgroundExtent = 0;
    bool forceDraw = false;
    int priority = 0;
};

} // namespace MapGenerator
