#pragma once

#include "gui/LocationQueryItem.h"

namespace MapAddons {

// Reads the JSON replies of the geocoding service into places. Stateless.
//
// Both readers take the reply text up to its first NUL byte and return false only when it
// is no JSON at all. A reply of another shape than the service sends yields no place: an
// array where an object belongs or the reverse, array elements that are no objects. A
// "display_name" that is no text counts as missing. A coordinate may be a text (as the
// service sends it) or a JSON number; one that is missing, holds no number or lies
// outside its range becomes 0. Nothing throws.
class LocationQueryProcessor {
public:
    // A reverse-geocoding reply: one object with "display_name", "lat" and "lon". Appends
    // at most one place, none when the object has no "display_name" text (the service's
    // error object).
    bool parseNominatimReverseJSON(const char* text, LocationQueryItems& items) const;
    // A place-search reply: an array of such objects. Appends one place per object, in
    // reply order; an object without a name gives a place with an empty name.
    bool parseNominatimSearchQueryJSON(const char* text, LocationQueryItems& items) const;
};

} // namespace MapAddons
