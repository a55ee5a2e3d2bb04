#pragma once

#include "gui/LocationQueryItem.h"

namespace MapAddons {

// Reads the JSON replies of the geocoding service into places. Stateless.
//
// Both readers take the reply text up to its first NUL byte and return false when it is
// not the service's JSON: no JSON at all, or an array where an object belongs or the
// reverse. A place is kept only with its position: "lat" and "lon" each a text that is
// one whole number with a decimal point (as the service sends them) or a JSON number,
// within the globe's limits; a place whose position is missing, holds anything else or
// lies off the globe is left out, and so is a place whose "display_name" is missing or no
// text. Nothing throws.
class LocationQueryProcessor {
public:
    // A reverse-geocoding reply: one object with "display_name", "lat" and "lon". Appends
    // at most one place, none when the object has no "display_name" text (the service's
    // answer where it knows no place, an object with an "error" member).
    bool parseNominatimReverseJSON(const char* text, LocationQueryItems& items) const;
    // A place-search reply: an array of such objects. Appends one place per object that
    // has a name and a position, in reply order.
    bool parseNominatimSearchQueryJSON(const char* text, LocationQueryItems& items) const;
};

} // namespace MapAddons
