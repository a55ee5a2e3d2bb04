#include "ThemeFakes.h"

#include "core/MapSettings.h"
#include "rendertheme/RenderThemeHandler.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QString>


namespace ThemeFakes {

std::shared_ptr<Bitmap> FakeGraphicAdapter::decodeStream(const std::shared_ptr<BitmapProperties>& properties,
                                                         bool scaleBySettings)
{
    decodedSources.push_back(properties->src);
    scaleFlags.push_back(scaleBySettings);
    if (requireExisting && !QFile::exists(QString::fromStdString(properties->src)))
        return nullptr;
    return std::make_shared<FakeBitmap>(*properties);
}

int FakeGraphicAdapter::getColor(Color color)
{
    switch (color) {
    case CYAN:
        return 0x00FFFFFF;
    case TRANSPARENT:
        return 0x00000000;
    case WHITE:
        return static_cast<int>(0xFFFFFFFFu);
    default:
        return 0x000000FF;
    }
}

int FakeGraphicAdapter::parseColor(const std::string& text)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return 0x000000FF;
    uint32_t value = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return 0x000000FF;
        value = value * 16 + digit;
    }
    if (text.size() == 7)
        return static_cast<int>((value << 8) | 0xFFu);
    return static_cast<int>((value << 8) | (value >> 24)); // aarrggbb -> rrggbbaa
}

void RecordingCallback::renderArea(const std::shared_ptr<Paint>& fill, const std::shared_ptr<Paint>& stroke,
                                   int level)
{
    calls.push_back("area L" + std::to_string(level));
    paints.push_back(fill);
    paints.push_back(stroke);
}

void RecordingCallback::renderAreaCaption(const std::string& text, Caption*) { calls.push_back("areaCaption " + text); }

void RecordingCallback::renderAreaSymbol(Symbol* symbol)
{
    calls.push_back("areaSymbol " + symbol->bitmapProperties->src);
}

void RecordingCallback::renderPointOfInterestCaption(const std::string& text, Caption*)
{
    calls.push_back("caption " + text);
}

void RecordingCallback::renderPointOfInterestCircle(float radius, const std::shared_ptr<Paint>& fill,
                                                    const std::shared_ptr<Paint>& stroke, int level)
{
    calls.push_back("circle L" + std::to_string(level) + " r" + std::to_string(radius));
    paints.push_back(fill);
    paints.push_back(stroke);
}

void RecordingCallback::renderPointOfInterestSymbol(Symbol* symbol)
{
    calls.push_back("symbol " + symbol->bitmapProperties->src);
}

void RecordingCallback::renderWay(const std::shared_ptr<Paint>& stroke, int level)
{
    calls.push_back("line L" + std::to_string(level));
    paints.push_back(stroke);
}

void RecordingCallback::renderWaySymbol(LineSymbol* symbol)
{
    calls.push_back("lineSymbol " + symbol->bitmapProperties->src);
}

void RecordingCallback::renderWayText(const std::string& text, PathText*) { calls.push_back("pathText " + text); }

SettingsScope::SettingsScope(float scaleFactor, float dpFactor)
    : m_scale(MapCore::MapSettings::getScaleFactor()), m_dp(MapCore::MapSettings::getInstance()->dpScaleFactor)
{
    MapCore::MapSettings::setScaleFactor(scaleFactor);
    MapCore::MapSettings::getInstance()->dpScaleFactor = dpFactor;
}

SettingsScope::~SettingsScope()
{
    MapCore::MapSettings::setScaleFactor(m_scale);
    MapCore::MapSettings::getInstance()->dpScaleFactor = m_dp;
}

namespace {

// The loader takes the adapter through a shared pointer; the tests keep the adapter's
// state on the stack, so this one forwards to it.
class ForwardingAdapter : public GraphicAdapter {
public:
    explicit ForwardingAdapter(FakeGraphicAdapter& target) : m_target(target) {}
    std::shared_ptr<Bitmap> decodeStream(const std::shared_ptr<BitmapProperties>& properties, bool scale) override
    {
        return m_target.decodeStream(properties, scale);
    }
    int getColor(Color color) override { return m_target.getColor(color); }
    std::shared_ptr<Paint> getPaint() override { return m_target.getPaint(); }
    int parseColor(const std::string& text) override { return m_target.parseColor(text); }

private:
    FakeGraphicAdapter& m_target;
};

} // namespace

std::shared_ptr<RenderTheme> loadThemeText(const std::string& xml, FakeGraphicAdapter& adapterState,
                                           std::string* error, const std::string& prefix)
{
    TestSupport::TempDir dir;
    const std::string path = dir.file("theme.xml");
    if (!TestSupport::writeFile(path, xml))
        return nullptr;
    MapRenderTheme::XmlRenderTheme identity(path, prefix);
    return RenderThemeHandler::getRenderTheme(std::make_shared<ForwardingAdapter>(adapterState), identity, error);
}

std::vector<std::string> matchNode(RenderTheme& theme, std::vector<MapCore::Tag> tags, uint8_t zoom)
{
    RecordingCallback callback;
    for (const auto& rule : theme.rulesList)
        rule->matchNode(callback, tags, zoom);
    return callback.calls;
}

std::vector<std::string> matchWay(RenderTheme& theme, std::vector<MapCore::Tag> tags, uint8_t zoom,
                                  RuleDefsClosed::Closed closed)
{
    RecordingCallback callback;
    theme.matchWay(callback, tags, zoom, closed);
    return callback.calls;
}

std::string themeXml(const std::string& rules, const std::string& rootAttributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rendertheme xmlns=\"http://mapsforge.org/renderTheme\" "
        + rootAttributes + ">\n" + rules + "\n</rendertheme>\n";
}

} // namespace ThemeFakes
