/*
 * Geometry helpers on latitude and longitude in degrees: radian conversion, great-circle distance,
 * speed between two fixes, initial bearing, and splitting comma-separated coordinate text into
 * numbers read with a decimal point whatever the process locale.
 */
#include "core/CoordinatesUtil.h"

#include "core/CNumbers.h"

#include <algorithm>
#include <cmath>

namespace MapCore {

const double CoordinatesUtil::LATITUDE_MAX = 90;
const double CoordinatesUtil::LATITUDE_MIN = -90;
const double CoordinatesUtil::LONGITUDE_MAX = 180;
const double CoordinatesUtil::LONGITUDE_MIN = -180;
const double CoordinatesUtil::CONVERSION_FACTOR = 1000000.0;

double CoordinatesUtil::deg2rad(double x) { return x * M_PI / 180.0; }

double CoordinatesUtil::rad2deg(double x) { return x / M_PI * 180.0; }

double CoordinatesUtil::getHaversineDistanceKM(double lat1, double lon1, double lat2, double lon2)
{
    const double dLat = deg2rad(lat2 - lat1);
    const double dLon = deg2rad(lon2 - lon1);
    const double sinLat = std::sin(dLat / 2);
    const double sinLon = std::sin(dLon / 2);
    const double a = sinLat * sinLat + std::cos(deg2rad(lat1)) * std::cos(deg2rad(lat2)) * sinLon * sinLon;
    return 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a)) * 6367.0;
}

double CoordinatesUtil::getRawSpeedKMH(double lat1, double lon1, double lat2, double lon2, int seconds)
{
    // The central angle by the haversine formula, which stays exact for steps of a few
    // centimetres, where the arc cosine of a cosine next to 1 resolves next to nothing.
    const double sinLat = std::sin(deg2rad(lat2 - lat1) / 2);
    const double sinLon = std::sin(deg2rad(lon2 - lon1) / 2);
    // Rounding can push the sum just past 1, where sqrt and asin would give NaN; the clamp keeps
    // it in 0..1.
    const double a = std::clamp(
        sinLat * sinLat + std::cos(deg2rad(lat1)) * std::cos(deg2rad(lat2)) * sinLon * sinLon, 0.0, 1.0);
    // The central angle comes out in degrees; each degree of arc becomes 60 × 1.1515 × 1.609344 ≈
    // 111.19 km, so one degree covered in 3600 s gives about 111.19 km/h.
    double distance = rad2deg(2 * std::asin(std::sqrt(a)));
    distance = distance * 60;       // nautical miles per degree
    distance = distance * 1.1515;   // statute miles per nautical mile
    distance = distance * 1.609344; // kilometres per mile
    const double speed = distance / std::abs(seconds) * 60 * 60;
    return std::fabs(speed);
}

double CoordinatesUtil::getDirectionDegrees(double lat1, double lon1, double lat2, double lon2)
{
    const double rLat1 = deg2rad(lat1);
    const double rLat2 = deg2rad(lat2);
    const double dLon = deg2rad(lon1) - deg2rad(lon2);
    const double theta = std::atan2(std::sin(dLon) * std::cos(rLat2),
        std::cos(rLat1) * std::sin(rLat2) - std::sin(rLat1) * std::cos(rLat2) * std::cos(dLon));
    int degrees = static_cast<int>(rad2deg(theta) + 0.5);
    // atan2 gives −180..180, so negative bearings wrap: −90 becomes 270.
    if (degrees < 0)
        degrees += 360;
    return degrees;
}

bool CoordinatesUtil::parseCoordinateString(const std::string& text, size_t count, std::vector<double>& out)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // Text without a comma gives one piece, the empty text one empty piece, and a trailing
        // comma an empty last piece: "1,2," with count 2 fails because it splits into three.
        if (comma == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    // The count is checked before anything is appended, so out is left untouched on failure.
    if (pieces.size() != count)
        return false;
    out.reserve(out.size() + pieces.size());
    for (const std::string& piece : pieces)
        out.push_back(CNumbers::atof(piece));
    return true;
}

} // namespace MapCore
