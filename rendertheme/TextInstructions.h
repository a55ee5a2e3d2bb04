#pragma once

#include "rendertheme/GraphicAdapter.h"
#include "rendertheme/Paint.h"
#include "rendertheme/RenderInstruction.h"
#include "rendertheme/TextKey.h"
#include "rendertheme/XmlUtils.h"

#include <memory>
#include <string>
#include <vector>

namespace MapRenderTheme {

class Caption;
class PathText;

// The fields and attributes that captions and path texts share.
class TextBuilderBase {
public:
    static const std::string K;
    static const std::string DX;
    static const std::string DY;
    static const std::string FONT_FAMILY;
    static const std::string FONT_STYLE;
    static const std::string FONT_SIZE;
    static const std::string FILL;
    static const std::string STROKE;
    static const std::string STROKE_WIDTH;
    static const std::string UPPER_CASE;
    static const std::string SCALE_FONT_SIZE;
    static const std::string BG_RECT_FILL;
    static const std::string BG_RECT_STROKE;
    static const std::string BG_RECT_STROKE_WIDTH;
    static const std::string BG_RECT_OVER;
    static const std::string BG_RECT_ROUNDED;

    float dy = 0;
    std::shared_ptr<Paint> fill;
    float fontSize = 10.0f;
    std::shared_ptr<Paint> stroke;
    std::shared_ptr<TextKey> textKey;
    float dx = 0;
    bool upperCase = false;
    std::vector<float> scaleFontSize;
    std::shared_ptr<Paint> bgRectFill;
    std::shared_ptr<Paint> bgRectStroke;
    float bgRectOver = 0;
    float bgRectRounded = 0;

protected:
    TextBuilderBase(GraphicAdapter& adapter, RenderDefs::Align align);
    // Applies one attribute of the shared table; false for a name it does not know.
    bool readTextAttribute(GraphicAdapter& adapter, const std::string& name, const std::string& value);
    // Sets the typeface and drops the background paints that no attribute asked for.
    void finish();

private:
    RenderDefs::FontFamily m_fontFamily = RenderDefs::FontFamily::DEFAULT;
    RenderDefs::FontStyle m_fontStyle = RenderDefs::FontStyle::NORMAL;
    bool m_bgRectFillGiven = false;
    bool m_bgRectStrokeGiven = false;
};

class CaptionBuilder : public TextBuilderBase {
public:
    static const std::string PRIORITY;
    static const std::string FORCE_DRAW;

    CaptionBuilder(GraphicAdapter& adapter, const std::string& elementName, const AttributeList& attributes);
    std::shared_ptr<Caption> build();

    bool forceDraw = false;
    int priority = -1;
};

class PathTextBuilder : public TextBuilderBase {
public:
    PathTextBuilder(GraphicAdapter& adapter, const std::string& elementName, const AttributeList& attributes);
    std::shared_ptr<PathText> build();
};

// Fields and operations that captions and path texts share.
class TextInstruction : public RenderInstruction {
public:
    void destroy() override;
    void scaleStrokeWidth(float) override {}
    void scaleTextSize(float factor) override;

    float dy;
    std::shared_ptr<Paint> fill;
    float fontSize;
    std::shared_ptr<Paint> stroke;
    std::shared_ptr<TextKey> textKey;
    float dx;
    bool upperCase;
    std::vector<float> scaleFontSize;
    std::shared_ptr<Paint> bgRectFill;
    std::shared_ptr<Paint> bgRectStroke;
    float bgRectOver;
    float bgRectRounded;

protected:
    explicit TextInstruction(TextBuilderBase& builder);
    ~TextInstruction() = default;
    // The label text of an element: empty when there is no key or no such tag.
    std::string textOf(std::vector<MapCore::Tag>& tags) const;
};

// A label at a point of interest or on an area.
class Caption : public TextInstruction {
public:
    explicit Caption(CaptionBuilder& builder);
    ~Caption();

    void renderNode(RenderCallback& callback, std::vector<MapCore::Tag>& tags) override;
    void renderWay(RenderCallback& callback, std::vector<MapCore::Tag>& tags) override;

    bool forceDraw;
    int priority;
};

// A label written along a way.
class PathText : public TextInstruction {
public:
    explicit PathText(PathTextBuilder& builder);
    ~PathText();

    void renderNode(RenderCallback&, std::vector<MapCore::Tag>&) override {}
    void renderWay(RenderCallback& callback, std::vector<MapCore::Tag>& tags) override;
};

} // namespace MapRenderTheme
