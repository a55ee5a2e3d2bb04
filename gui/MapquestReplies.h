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

// Whether a height the service sent is one that a place on Earth has: from the deepest sea
// floor to above the highest summit. Anything else says nothing about the ground, as the
// service's -32768 for a position without elevation data says nothing.
constexpr bool isHeightOnEarth(float metres)
{
    return metres >= -11000.0f && metres <= 9000.0f;
}

// An elevation profile for positionsSent positions: an object whose "info", when there is
// one, is an object with the number "statuscode" 0, and whose "elevationProfile" is an array
// of exactly positionsSent objects, one per position in the order sent, each with a number
// "height" in metres. Fills heights (emptied first) and returns true; otherwise returns
// false with heights empty. message (emptied first) receives the first entry of
// "info"/"messages" when that is a text, so that a failure can say what the service said.
bool readElevationProfile(
    const QByteArray& body, size_t positionsSent, std::vector<float>& heights, QString& message);

// A route: an object whose "route" is an object whose "shape" is an object whose
// "shapePoints" is a flat array of numbers, latitude and longitude alternating, in degrees,
// holding at least two positions. A last number without a partner is ignored. A position
// outside the earth's ranges, or a shape of fewer than two positions, is a failure. Fills
// shape (emptied first) and returns true, or returns false with shape empty. message
// (emptied first) receives the first entry of "info"/"messages" when that is a text, for
// the finished box and for a failure alike; a missing or malformed "info" leaves it empty.
bool readDirectionsRoute(const QByteArray& body, std::vector<MapCore::GeoPoint>& shape, QString& message);

} // namespace MapAddons
