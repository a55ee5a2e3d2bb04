/*
 * Builds small scenes of labels, symbols and way names for the placement tests. SceneBuilder holds
 * one text paint and one halo paint: every label it makes shares both, and every way name shares
 * the text paint. Symbols need no paint and get a square fake bitmap unless one is passed in.
 */
#pragma once

// Small scenes for label placement: labels measure 10 pixels per character by 10 high.

#include "FakeDrawing.h"

#include "renderer/PointTextContainer.h"
#include "renderer/SymbolContainer.h"
#include "renderer/WayTextContainer.h"

#include <memory>
#include <string>
#include <vector>

namespace RendererTestSupport {

using Labels = std::vector<std::shared_ptr<MapGenerator::PointTextContainer>>;
using Symbols = std::vector<std::shared_ptr<MapGenerator::SymbolContainer>>;
using WayNames = std::vector<std::shared_ptr<MapGenerator::WayTextContainer>>;

struct SceneBuilder {
    std::shared_ptr<FakePaint> textPaint = fakePaint();
    std::shared_ptr<FakePaint> haloPaint = fakePaint();

    // The optional symbol and priority are passed through unchanged; a label has no symbol and
    // priority 0 unless given.
    std::shared_ptr<MapGenerator::PointTextContainer> label(const std::string& text, double x, double y,
        std::shared_ptr<MapGenerator::SymbolContainer> symbol = nullptr, int priority = 0) const
    {
        return std::make_shared<MapGenerator::PointTextContainer>(
            text, x, y, textPaint, haloPaint, symbol, false, priority);
    }

    static std::shared_ptr<MapGenerator::SymbolContainer> symbol(double x, double y, int size = 16,
        bool forceDraw = false, std::shared_ptr<MapRenderTheme::Bitmap> bitmap = nullptr)
    {
        // With no bitmap given, a size by size fake one is made, 16 pixels square by default.
        if (!bitmap)
            bitmap = fakeBitmap(size, size);
        return std::make_shared<MapGenerator::SymbolContainer>(bitmap, MapCore::Point(x, y), forceDraw, 0);
    }

    std::shared_ptr<MapGenerator::WayTextContainer> wayName(
        const std::string& text, double x1, double y1, double x2, double y2) const
    {
        // The container gets only a raw pointer to the text paint; the builder's shared pointer is
        // what owns it.
        return std::make_shared<MapGenerator::WayTextContainer>(
            x1, y1, x2, y2, text, textPaint.get(), nullptr, 0.0, 0.0);
    }
};

} // namespace RendererTestSupport
