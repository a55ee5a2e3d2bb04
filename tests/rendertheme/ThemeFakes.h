#pragma once

// Recording stand-ins for the drawing side: paints and bitmaps that keep what the theme
// set on them, an adapter that logs what it was asked to decode, and a callback that logs
// every report as one line of text.

#include "rendertheme/GraphicAdapter.h"
#include "rendertheme/RenderCallback.h"
#include "rendertheme/RenderTheme.h"
#include "rendertheme/SymbolInstructions.h"
#include "rendertheme/TextInstructions.h"

#include <memory>
#include <string>
#include <vector>

namespace ThemeFakes {

using namespace MapRenderTheme;

class FakeBitmap : public Bitmap {
public:
    explicit FakeBitmap(const BitmapProperties& properties) { setBitmapProperties(properties); }
    void destroy() override { destroyed = true; }
    int getHeight() override { return 1; }
    unsigned char* getPixels() override { return pixel; }
    int getWidth() override { return 1; }

    bool destroyed = false;
    unsigned char pixel[4] = { 0, 0, 0, 0 };
};

class FakePaint : public Paint {
public:
    int getColor() override { return color; }
    float getTextHeight(const std::string&) override { return textSize; }
    float getTextWidth(const std::string& text) override { return textSize * static_cast<float>(text.size()); }
    float getStrokeWidth() override { return strokeWidth; }
    void setBitmapShader(const std::shared_ptr<Bitmap>& bitmap) override
    {
        shader = bitmap;
        shaderSet = true;
    }
    std::shared_ptr<Bitmap>& getBitmapShader() override { return shader; }
    void setColor(int rgba) override { color = rgba; }
    void setDashPathEffect(std::vector<float>& intervals) override { dashes = intervals; }
    void setStrokeCap(RenderDefs::Cap c) override { cap = c; }
    void setStrokeWidth(float width) override { strokeWidth = width; }
    void setStyle(RenderDefs::Style s) override { style = s; }
    void setTextAlign(RenderDefs::Align a) override { align = a; }
    void setTextSize(float size) override { textSize = size; }
    void setTypeface(RenderDefs::FontFamily f, RenderDefs::FontStyle s, bool noUnicode) override
    {
        family = f;
        fontStyle = s;
        typefaceSet = true;
        keepOffUnicode = noUnicode;
    }
    void destroy() override { destroyed = true; }
    void updateFont() override {}
    void lockFont() override {}
    void unlockFont() override {}

    int color = 0;
    float strokeWidth = -1; // -1: never set
    float textSize = -1;
    std::vector<float> dashes;
    std::shared_ptr<Bitmap> shader;
    bool shaderSet = false;
    RenderDefs::Cap cap = RenderDefs::Cap::BUTT;
    RenderDefs::Style style = RenderDefs::Style::FILL;
    RenderDefs::Align align = RenderDefs::Align::CENTER;
    RenderDefs::FontFamily family = RenderDefs::FontFamily::DEFAULT;
    RenderDefs::FontStyle fontStyle = RenderDefs::FontStyle::BOLD;
    bool typefaceSet = false;
    bool keepOffUnicode = true;
    bool destroyed = false;
};

inline FakePaint* fake(const std::shared_ptr<Paint>& paint) { return static_cast<FakePaint*>(paint.get()); }

class FakeGraphicAdapter : public GraphicAdapter {
public:
    std::shared_ptr<Bitmap> decodeStream(const std::shared_ptr<BitmapProperties>& properties,
                                         bool scaleBySettings) override;
    int getColor(Color color) override;
    std::shared_ptr<Paint> getPaint() override { return std::make_shared<FakePaint>(); }
    // "#rrggbb" and "#aarrggbb"; anything else is opaque black.
    int parseColor(const std::string& text) override;

    // Every source handed to decodeStream, resolved, in order.
    std::vector<std::string> decodedSources;
    std::vector<bool> scaleFlags;
    // When set, decodeStream gives a bitmap only for a source that exists as a file or an
    // embedded resource.
    bool requireExisting = false;
};

// Logs every report as text: "area L<level>", "line L<level>", "circle L<level> r<radius>",
// "symbol <src>", "areaSymbol <src>", "lineSymbol <src>", "caption <text>",
// "areaCaption <text>", "pathText <text>".
class RecordingCallback : public RenderCallback {
public:
    void renderArea(const std::shared_ptr<Paint>& fill, const std::shared_ptr<Paint>& stroke, int level) override;
    void renderAreaCaption(const std::string& text, Caption* caption) override;
    void renderAreaSymbol(Symbol* symbol) override;
    void renderPointOfInterestCaption(const std::string& text, Caption* caption) override;
    void renderPointOfInterestCircle(float radius, const std::shared_ptr<Paint>& fill,
                                     const std::shared_ptr<Paint>& stroke, int level) override;
    void renderPointOfInterestSymbol(Symbol* symbol) override;
    void renderWay(const std::shared_ptr<Paint>& stroke, int level) override;
    void renderWaySymbol(LineSymbol* symbol) override;
    void renderWayText(const std::string& text, PathText* pathText) override;

    std::vector<std::string> calls;
    std::vector<std::shared_ptr<Paint>> paints; // paints of every area, line and circle
};

// Sets the engine's scale and density factors for one test and puts them back after it.
class SettingsScope {
public:
    SettingsScope(float scaleFactor, float dpFactor);
    ~SettingsScope();
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;

private:
    float m_scale;
    float m_dp;
};

// Writes the document to a temporary file and loads it with the fake adapter.
std::shared_ptr<RenderTheme> loadThemeText(const std::string& xml, FakeGraphicAdapter& adapterState,
                                           std::string* error = nullptr, const std::string& prefix = "/theme/");

// Matches one node through every top-level rule.
std::vector<std::string> matchNode(RenderTheme& theme, std::vector<MapCore::Tag> tags, uint8_t zoom);
// Matches one way through the theme (and its cache).
std::vector<std::string> matchWay(RenderTheme& theme, std::vector<MapCore::Tag> tags, uint8_t zoom,
                                  RuleDefsClosed::Closed closed = RuleDefsClosed::NO);

// The document of a theme around the given rules.
std::string themeXml(const std::string& rules, const std::string& rootAttributes = "");

} // namespace ThemeFakes
