#include "gui/LocationQueryProcessor.h"

#include "core/CNumbers.h"

#include <json/json.h>

#include <cstring>
#include <limits>

namespace MapAddons {

namespace {

// The whole text as JSON, comments allowed, any value as root; false on a parse error.
bool parseJson(const char* text, Json::Value& root)
{
    if (!text)
        return false;
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // The reader reports errors through its result; keep any exception of the library
    // (a nesting limit, say) from reaching the caller all the same.
    try {
        return reader->parse(text, text + std::strlen(text), &root, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

// A member of an object; null for anything else or a missing member. isMember throws on
// arrays, so the type is checked first.
const Json::Value* member(const Json::Value& object, const char* name)
{
    if (!object.isObject())
        return nullptr;
    return object.find(name, name + std::strlen(name));
}

// Degrees from a text (read in the "C" locale, 0 when it holds no number) or a number;
// NaN for any other value, which the geographic point turns into 0.
double coordinate(const Json::Value& value)
{
    if (value.isString())
        return MapCore::CNumbers::atof(value.asString());
    if (value.isNumeric())
        return value.asDouble();
    return std::numeric_limits<double>::quiet_NaN();
}

// The place an object describes. A "display_name" that is no text counts as missing.
std::shared_ptr<LocationQueryItem> placeOf(const Json::Value& object)
{
    const Json::Value* name = member(object, "display_name");
    auto item
        = std::make_shared<LocationQueryItem>(name && name->isString() ? name->asString() : std::string());
    const Json::Value* lat = member(object, "lat");
    const Json::Value* lon = member(object, "lon");
    if (lat && lon)
        item->position = MapCore::GeoPoint(coordinate(*lat), coordinate(*lon));
    return item;
}

} // namespace

bool LocationQueryProcessor::parseNominatimReverseJSON(const char* text, LocationQueryItems& items) const
{
    Json::Value root;
    if (!parseJson(text, root))
        return false;
    const Json::Value* name = member(root, "display_name");
    if (name && name->isString())
        items.push_back(placeOf(root));
    return true;
}

bool LocationQueryProcessor::parseNominatimSearchQueryJSON(const char* text, LocationQueryItems& items) const
{
    Json::Value root;
    if (!parseJson(text, root))
        return false;
    if (!root.isArray())
        return true;
    for (const Json::Value& element : root) {
        if (element.isObject())
            items.push_back(placeOf(element));
    }
    return true;
}

} // namespace MapAddons
