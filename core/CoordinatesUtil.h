#pragma once

#include <string>
#include <vector>

namespace MapCore {

// Coordinate ranges, degree conversions, great-circle distance and speed (degrees in,
// kilometres and km/h out).
class CoordinatesUtil {
public:
    static const double LATITUDE_MAX;
    static const double LATITUDE_MIN;
    static const double LONGITUDE_MAX;
    static const double LONGITUDE_MIN;
    // Microdegrees per degree.
    static const double CONVERSION_FACTOR;

    static double deg2rad(double x);
    static double rad2deg(double x);

    // Haversine distance in kilometres on a sphere of radius 6367 km.
    static double getHaversineDistanceKM(double lat1, double lon1, double lat2, double lon2);

    // Speed in km/h between two fixes `seconds` apart (sign ignored). Identical fixes give 0.
    static double getRawSpeedKMH(double lat1, double lon1, double lat2, double lon2, int seconds);

    // Initial bearing in whole degrees 0..359 (rounded half up).
    static double getDirectionDegrees(double lat1, double lon1, double lat2, double lon2);

    // Splits text at every "," and appends `count` numbers to out; false (out unchanged)
    // when the number of pieces differs from count. A piece that is no number gives 0.
    static bool parseCoordinateString(const std::string& text, size_t count, std::vector<double>& out);
};

} // namespace MapCore
