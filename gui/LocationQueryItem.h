#pragma once

#include "core/MapTypes.h"

#include <QMetaType>

#include <memory>
#include <string>
#include <vector>

namespace MapAddons {

// One place found by the geocoding service: its name as the service wrote it (UTF-8) and
// its position in degrees (latitude, longitude) as the service gave it.
class LocationQueryItem {
public:
    LocationQueryItem() = default;
    explicit LocationQueryItem(std::string name)
        : name(std::move(name))
    {
    }

    std::string name;
    MapCore::GeoPoint position;
};

using LocationQueryItems = std::vector<std::shared_ptr<LocationQueryItem>>;

} // namespace MapAddons

Q_DECLARE_METATYPE(MapAddons::LocationQueryItem)
Q_DECLARE_METATYPE(MapAddons::LocationQueryItems)
