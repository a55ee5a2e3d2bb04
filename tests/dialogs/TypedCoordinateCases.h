#pragma once

// Typed coordinates and how they are read, under English and German number conventions:
// one table for every place where a user types a latitude and a longitude ("Go" in the
// search dock, the waypoint dialog), since each must take and refuse the same.

#include <QLocale>

namespace TypedCoordinateCases {

// What refuses a typed latitude or longitude, whatever was wrong with it.
constexpr const char* LATITUDE_REFUSED = "The latitude must be a number from -90 to 90.";
constexpr const char* LONGITUDE_REFUSED = "The longitude must be a number from -180 to 180.";

enum class Convention { English, German };

inline QLocale localeOf(Convention convention)
{
    return convention == Convention::German ? QLocale(QLocale::German, QLocale::Germany)
                                            : QLocale(QLocale::English, QLocale::UnitedStates);
}

// Makes the convention's locale the user's for the object's lifetime.
class UserLocale {
public:
    UserLocale() = default;
    ~UserLocale() { QLocale::setDefault(m_previous); }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;
    void set(Convention convention) { QLocale::setDefault(localeOf(convention)); }

private:
    const QLocale m_previous;
};

struct Case {
    const char* name;
    Convention convention;
    const char* latitude;
    const char* longitude;
    // The message of the refusal, or null when both are taken.
    const char* refusal;
    double expectedLatitude, expectedLongitude;
};

// The numbers are read with a decimal point, or with the decimal comma of the user's
// locale. What is no finite number, a number off the globe, and a comma that is no decimal
// separator in the user's locale (a group separator is not guessed at) are refused; the
// latitude is read first.
constexpr Case CASES[] = {
    { "decimal points", Convention::English, "47.125", "9.5", nullptr, 47.125, 9.5 },
    { "blanks around, a sign, an exponent", Convention::English, " -3.35e1 ", "1.5E2 ", nullptr, -33.5, 150 },
    { "decimal points under German", Convention::German, "47.14", "9.52", nullptr, 47.14, 9.52 },
    { "decimal commas under German", Convention::German, "47,14", "-9,52", nullptr, 47.14, -9.52 },
    { "the globe's edges of longitude", Convention::English, "0", "-180", nullptr, 0, -180 },
    { "the globe's edges of latitude", Convention::German, "-90", "180,0", nullptr, -90, 180 },
    { "a comma under English", Convention::English, "47,14", "9.52", LATITUDE_REFUSED, 0, 0 },
    { "a comma in the longitude under English", Convention::English, "47.14", "1,234", LONGITUDE_REFUSED, 0,
        0 },
    { "a group separator under German", Convention::German, "1.047,14", "9,52", LATITUDE_REFUSED, 0, 0 },
    { "letters", Convention::English, "abc", "16.3", LATITUDE_REFUSED, 0, 0 },
    { "letters after digits", Convention::English, "47.1", "9.5x", LONGITUDE_REFUSED, 0, 0 },
    { "two decimal points", Convention::English, "47.14.5", "9.5", LATITUDE_REFUSED, 0, 0 },
    { "a latitude off the globe", Convention::English, "91", "9.5", LATITUDE_REFUSED, 0, 0 },
    { "a latitude off the globe in the south", Convention::German, "-90,5", "9,5", LATITUDE_REFUSED, 0, 0 },
    { "a longitude off the globe", Convention::English, "47", "-181", LONGITUDE_REFUSED, 0, 0 },
    { "a huge number", Convention::English, "1e308", "9.5", LATITUDE_REFUSED, 0, 0 },
    { "beyond a double", Convention::English, "47", "1e999", LONGITUDE_REFUSED, 0, 0 },
    { "not a number", Convention::English, "nan", "9.5", LATITUDE_REFUSED, 0, 0 },
    { "infinite", Convention::German, "47", "-inf", LONGITUDE_REFUSED, 0, 0 },
    { "empty fields", Convention::English, "", "", LATITUDE_REFUSED, 0, 0 },
    { "an empty longitude", Convention::English, "47", "  ", LONGITUDE_REFUSED, 0, 0 },
};

} // namespace TypedCoordinateCases
