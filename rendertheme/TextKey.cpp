/*
 * Maps a tag key to one of four shared label-key instances and reads a label's text from an
 * element's tags. getInstance builds all four instances together on its first call and then
 * returns the same pointer for the same key, so two lookups of "name" compare equal by pointer.
 */
#include "rendertheme/TextKey.h"

namespace MapRenderTheme {

const std::string TextKey::KEY_ELEVATION = "ele";
const std::string TextKey::KEY_HOUSENUMBER = "addr:housenumber";
const std::string TextKey::KEY_NAME = "name";
const std::string TextKey::KEY_REF = "ref";

std::shared_ptr<TextKey> TextKey::TEXT_KEY_ELEVATION;
std::shared_ptr<TextKey> TextKey::TEXT_KEY_HOUSENUMBER;
std::shared_ptr<TextKey> TextKey::TEXT_KEY_NAME;
std::shared_ptr<TextKey> TextKey::TEXT_KEY_REF;

TextKey::TextKey(std::string key) : key(std::move(key)) {}

std::shared_ptr<TextKey> TextKey::getInstance(const std::string& key)
{
    // The elevation slot stands for all four, because they are only ever set together, so one
    // check is enough.
    if (!TEXT_KEY_ELEVATION) {
        TEXT_KEY_ELEVATION = std::make_shared<TextKey>(KEY_ELEVATION);
        TEXT_KEY_HOUSENUMBER = std::make_shared<TextKey>(KEY_HOUSENUMBER);
        TEXT_KEY_NAME = std::make_shared<TextKey>(KEY_NAME);
        TEXT_KEY_REF = std::make_shared<TextKey>(KEY_REF);
    }
    if (key == KEY_ELEVATION)
        return TEXT_KEY_ELEVATION;
    if (key == KEY_HOUSENUMBER)
        return TEXT_KEY_HOUSENUMBER;
    if (key == KEY_NAME)
        return TEXT_KEY_NAME;
    if (key == KEY_REF)
        return TEXT_KEY_REF;
    // Any key other than the four, including an empty one, gives null rather than a new instance.
    return nullptr;
}

std::string TextKey::getValue(std::vector<MapCore::Tag>& tags) const
{
    // A linear scan: with duplicate keys the earliest tag wins, and no match gives the empty
    // string.
    for (const MapCore::Tag& tag : tags) {
        if (tag.key == key)
            return tag.value;
    }
    return std::string();
}

} // namespace MapRenderTheme
