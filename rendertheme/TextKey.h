#pragma once

#include "core/MapTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace MapRenderTheme {

// A tag key whose value is a label text. Only the four keys below exist as shared
// instances; captions compare keys by identity.
class TextKey {
public:
    static const std::string KEY_ELEVATION;
    static const std::string KEY_HOUSENUMBER;
    static const std::string KEY_NAME;
    static const std::string KEY_REF;

    static std::shared_ptr<TextKey> TEXT_KEY_ELEVATION;
    static std::shared_ptr<TextKey> TEXT_KEY_HOUSENUMBER;
    static std::shared_ptr<TextKey> TEXT_KEY_NAME;
    static std::shared_ptr<TextKey> TEXT_KEY_REF;

    explicit TextKey(std::string key);

    // The shared instance of one of the four keys; null for any other text.
    static std::shared_ptr<TextKey> getInstance(const std::string& key);

    // The value of the first tag with this key, or the empty text.
    std::string getValue(std::vector<MapCore::Tag>& tags) const;

    std::string key;
};

} // namespace MapRenderTheme
