/*
 * Declares the builders and instructions for bitmap symbols. Each builder fills its public fields
 * in its constructor and loads the bitmap once. build() passes the builder to the instruction's
 * constructor, which copies the fields, so builder and instruction share the same bitmap and
 * properties. None of these instructions reacts to stroke or text scaling.
 */
#pragma once

#include "rendertheme/Bitmap.h"
#include "rendertheme/BitmapProperties.h"
#include "rendertheme/GraphicAdapter.h"
#include "rendertheme/RenderInstruction.h"
#include "rendertheme/XmlUtils.h"

#include <memory>
#include <string>

namespace MapRenderTheme {

// Forward declarations let the builders' build() return these types before they are defined.
class LineSymbol;
class Symbol;

class SymbolBuilder {
public:
    SymbolBuilder(GraphicAdapter& adapter, const std::string& elementName, const AttributeList& attributes,
                  const std::string& relativePathPrefix);
    std::shared_ptr<Symbol> build();

    // Null when no src was given.
    std::shared_ptr<Bitmap> bitmap;
    std::shared_ptr<BitmapProperties> bitmapProperties;
    bool forceDraw = false;
    // Stays -1 unless a "priority" attribute is given.
    int priority = -1;
};

// A bitmap at a point of interest or on an area. It reaches the renderer also without a
// bitmap; the renderer then draws nothing for it.
class Symbol : public RenderInstruction {
public:
    explicit Symbol(SymbolBuilder& builder);
    ~Symbol();

    void destroy() override;
    void renderNode(RenderCallback& callback, std::vector<MapCore::Tag>& tags) override;
    void renderWay(RenderCallback& callback, std::vector<MapCore::Tag>& tags) override;
    void scaleStrokeWidth(float) override {}
    void scaleTextSize(float) override {}

    // Shared with the builder and released by destroy.
    std::shared_ptr<Bitmap> bitmap;
    // The clamped properties that were used to load the bitmap.
    std::shared_ptr<BitmapProperties> bitmapProperties;
    bool forceDraw;
    int priority;
};

class LineSymbolBuilder {
public:
    LineSymbolBuilder(GraphicAdapter& adapter, const std::string& elementName, const AttributeList& attributes,
                      const std::string& relativePathPrefix);
    std::shared_ptr<LineSymbol> build();

    bool alignCenter = false;
    std::shared_ptr<Bitmap> bitmap;
    bool repeat = false;
    std::shared_ptr<BitmapProperties> bitmapProperties;
    // In pixels, already multiplied by themeLengthFactor.
    float repeatGap = 0;
};

// A bitmap strung along a way.
class LineSymbol : public RenderInstruction {
public:
    explicit LineSymbol(LineSymbolBuilder& builder);
    ~LineSymbol();

    void destroy() override;
    // Nodes draw nothing for a line symbol.
    void renderNode(RenderCallback&, std::vector<MapCore::Tag>&) override {}
    void renderWay(RenderCallback& callback, std::vector<MapCore::Tag>& tags) override;
    void scaleStrokeWidth(float) override {}
    void scaleTextSize(float) override {}

    bool alignCenter;
    std::shared_ptr<Bitmap> bitmap;
    bool repeat;
    std::shared_ptr<BitmapProperties> bitmapProperties;
    float repeatGap;
};

} // namespace MapRenderTheme
