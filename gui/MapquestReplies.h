#pragma once

// Readers of the elevation and directions services' JSON replies. Stateless; nothing
// throws. A reply counts only when it has the shape the services send: every level is
// checked for its type before it is used, and one value of the wrong type (a number sent
// as text, an array where an object belongs) makes the whole reply a failure, so that a
// caller changes nothing on account of it.

#include "core/MapTypes.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace MapAddons {

// The service's height for a position without elevation data; this value and any below
// it say nothing about the ground.
constexpr float NO_ELEVATION_DATA = -32768.0f;

// An elevation profile: an object whose "elevationProfile" is an array of objects, one per
// position sent and in the order sent, each with a number "height" in metres. An entry
// without "height" counts as 0 m; a missing "elevationProfile" as an empty profile. Fills
// heights (emptied first) and returns true, or returns false with heights empty.
bool readElevationProfile(const QByteArray& body, std::vector<float>& heights);

// A route: an object whose "route" is an object whose "shape" is an object whose
// "shapePoints" is a flat array of numbers, latitude and longitude alternating, in degrees.
// A last number without a partner is ignored. The message is the first entry of
// "info"/"messages" when that is a text, else empty; a missing or malformed "info" leaves
// it empty and the reply valid. A shape without a single whole position, or with a
// position outside the earth's ranges, is a failure. Fills shape and message (emptied
// first) and returns true, or returns false with both empty.
bool readDirectionsRoute(const QByteArray& body, std::vector<MapCore::GeoPoint>& shape, QString& message);

} // namespace MapAddons
