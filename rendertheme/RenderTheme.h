#pragma once

#include "core/LruCacheTemplate.h"
#include "core/MapTypes.h"
#include "rendertheme/GraphicAdapter.h"
#include "rendertheme/MatchingCacheKey.h"
#include "rendertheme/RenderCallback.h"
#include "rendertheme/RenderInstruction.h"
#include "rendertheme/Rule.h"
#include "rendertheme/XmlUtils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MapRenderTheme {

class RenderTheme;

// Reads the attributes of the "rendertheme" element.
class RenderThemeBuilder {
public:
    static const std::string BASE_STROKE_WIDTH;
    static const std::string BASE_TEXT_SIZE;
    static const std::string MAP_BACKGROUND;
    static const std::string VERSION;
    static const std::string XMLNS;
    static const std::string XMLNS_XSI;
    static const std::string XSI_SCHEMALOCATION;

    RenderThemeBuilder(GraphicAdapter& adapter, const std::string& elementName, const AttributeList& attributes);

    void extractValues(GraphicAdapter& adapter, const std::string& elementName, const AttributeList& attributes);
    std::shared_ptr<RenderTheme> build();
    bool validate(const std::string& elementName) const;

    int version = 1;
    float baseStrokeWidth = 1.0f;
    float baseTextSize = 1.0f;
    int mapBackground = 0;
};

using MatchingCache = MapCore::LRUCache<MatchingCacheKey, std::vector<std::shared_ptr<RenderInstruction>>,
                                        MatchingCacheKey::s_MatchingCacheKeyComparator>;

// A loaded render theme.
class RenderTheme {
public:
    static constexpr int MATCHING_CACHE_SIZE = 512;

    explicit RenderTheme(RenderThemeBuilder& builder);
    ~RenderTheme();
    RenderTheme(const RenderTheme&) = delete;
    RenderTheme& operator=(const RenderTheme&) = delete;

    // Reports every instruction of every rule that accepts the way; a way equal to one
    // matched before (same tags in the same order, zoom level and closed state) replays
    // the stored instructions without walking the rules.
    void matchWay(RenderCallback& callback, std::vector<MapCore::Tag>& tags, uint8_t zoomLevel,
                  RuleDefsClosed::Closed closed);

    // Tears the rule tree and the cache down; a second call does nothing.
    void destroy();

    float baseStrokeWidth;
    float baseTextSize;
    int levels = 0;
    int mapBackground;
    std::shared_ptr<MatchingCache> matchingCache;
    std::vector<std::shared_ptr<Rule>> rulesList;
};

} // namespace MapRenderTheme
