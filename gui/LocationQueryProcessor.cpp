#include "gui/LocationQueryProcessor.h"

#include "core/CNumbers.h"
#include "core/CoordinatesUtil.h"

#include <json/json.h>

#include <cmath>
#include <cstring>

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

// Degrees from a coordinate value: a text that is wholly one number in the service's notation
// (a decimal point, no comma, nothing around it but white space) or a JSON number, and within
// the limit in either direction. False for anything else, which leaves value unchanged.
bool coordinate(const Json::Value* value, double limit, double& degrees)
{
    double read = 0;
    if (!value)
        return false;
    if (value->isString()) {
        if (!MapCore::CNumbers::parseWholeTextAsNumber(value->asString(), read))
            return false;
    } else if (value->isNumeric()) {
        read = value->asDouble();
    } else {
        return false;
    }
    if (!std::isfinite(read) || read < -limit || read > limit)
        return false;
    degrees = read;
    return true;
}

// The place an object describes; null when its position is missing, holds no number or lies
// off the globe, as such a place would send the map somewhere the service never named, and
// null when its "display_name" is missing or no text, as it would be listed as a blank row.
std::shared_ptr<LocationQueryItem> placeOf(const Json::Value& object)
{
    double latitude = 0;
    double longitude = 0;
    if (!coordinate(member(object, "lat"), MapCore::CoordinatesUtil::LATITUDE_MAX, latitude)
        || !coordinate(member(object, "lon"), MapCore::CoordinatesUtil::LONGITUDE_MAX, longitude))
        return nullptr;
    const Json::Value* name = member(object, "display_name");
    if (!name || !name->isString())
        return nullptr;
    auto item = std::make_shared<LocationQueryItem>(name->asString());
    item->position = MapCore::GeoPoint(latitude, longitude);
    return item;
}

} // namespace

bool LocationQueryProcessor::parseNominatimReverseJSON(const char* text, LocationQueryItems& items) const
{
    Json::Value root;
    if (!parseJson(text, root) || !root.isObject())
        return false;
    if (auto place = placeOf(root))
        items.push_back(std::move(place));
    return true;
}

bool LocationQueryProcessor::parseNominatimSearchQueryJSON(const char* text, LocationQueryItems& items) const
{
    Json::Value root;
    if (!parseJson(text, root) || !root.isArray())
        return false;
    for (const Json::Value& element : root) {
        if (auto place = placeOf(element))
            items.push_back(std::move(place));
    }
    return true;
}

} // namespace MapAddons
