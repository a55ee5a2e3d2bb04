#include "core/CNumbers.h"
#include "core/CoordinatesUtil.h"
#include "core/StringHelpers.h"
#include "core/TimeUtilities.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <locale.h>
#include <string>

using namespace MapCore;

TEST(CoordinatesUtilTest, Distances)
{
    EXPECT_NEAR(CoordinatesUtil::getHaversineDistanceKM(0, 0, 0, 1), 111.12, 0.01);
    EXPECT_NEAR(CoordinatesUtil::getHaversineDistanceKM(47, 9, 47, 9), 0, 1e-12);
}

TEST(CoordinatesUtilTest, Speeds)
{
    const double oneDegreeKm = 60 * 1.1515 * 1.609344;
    EXPECT_NEAR(CoordinatesUtil::getRawSpeedKMH(0, 0, 0, 1, 3600), oneDegreeKm, 1e-6);
    EXPECT_NEAR(CoordinatesUtil::getRawSpeedKMH(0, 0, 0, 1, -3600), oneDegreeKm, 1e-6);
    // Identical fixes: the cosine rounds above 1 for many coordinates; the speed is 0, not NaN.
    for (double lat : { 0.0, 12.3456789, 47.141, -33.9, 89.9 }) {
        const double speed = CoordinatesUtil::getRawSpeedKMH(lat, 9.521, lat, 9.521, 5);
        EXPECT_FALSE(std::isnan(speed)) << lat;
        EXPECT_EQ(speed, 0.0) << lat;
    }
}

TEST(CoordinatesUtilTest, Directions)
{
    // Longitude difference is taken as lon1 - lon2, as the track statistics expect.
    EXPECT_EQ(CoordinatesUtil::getDirectionDegrees(0, 0, 1, 0), 0);
    EXPECT_EQ(CoordinatesUtil::getDirectionDegrees(0, 0, -1, 0), 180);
    EXPECT_EQ(CoordinatesUtil::getDirectionDegrees(0, 1, 0, 0), 90);
    // West is -90 before the shift: adding 0.5 and truncating toward zero gives -89.
    EXPECT_EQ(CoordinatesUtil::getDirectionDegrees(0, 0, 0, 1), 271);
}

TEST(CoordinatesUtilTest, ParseCoordinateString)
{
    std::vector<double> out { 7 };
    EXPECT_TRUE(CoordinatesUtil::parseCoordinateString("1.5,-2,x", 3, out));
    EXPECT_EQ(out, (std::vector<double> { 7, 1.5, -2, 0 }));
    EXPECT_FALSE(CoordinatesUtil::parseCoordinateString("1,2,", 2, out)); // trailing piece counts
    EXPECT_TRUE(CoordinatesUtil::parseCoordinateString("", 1, out));     // one empty piece
    EXPECT_EQ(out.size(), 5u);
}

TEST(CNumbersTest, DecimalPointUnderADecimalCommaLocale)
{
    TestSupport::LocaleScope decimalComma(TestSupport::DECIMAL_COMMA_LOCALE);
    TESSALINE_REQUIRE_LOCALE(decimalComma);
    EXPECT_EQ(CNumbers::atof("0.25"), 0.25);
    EXPECT_EQ(CNumbers::atof("  -1.5e2xyz"), -150.0);
    EXPECT_EQ(CNumbers::atof("abc"), 0.0);
    EXPECT_EQ(CNumbers::formatDouble(2.5, 2), "2.50");
    std::vector<double> out;
    EXPECT_TRUE(CoordinatesUtil::parseCoordinateString("47.1,9.5", 2, out));
    EXPECT_EQ(out[0], 47.1);
}

TEST(CNumbersTest, AtofGivesWhatStrtodGivesInTheCLocale)
{
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const char* const texts[] = { "47.115033000000004", "-122.585721893", "0.000", "1e999", "-1e999", "4e-320",
                                  "1e-400", "0x10", "0X1p3", "+1.5", "+-1", "-", ".", "-.5", "  7", "\t\n8",
                                  "1.5x", "1.5e3xyz", "nan", "-nan", "inf", "-inf", "infinity", "1e", "1e+", "",
                                  "abc", "00012", "-0", "1,5", "9.544754,47.115180" };
    for (const char* text : texts) {
        const double expected = strtod_l(text, nullptr, c);
        const double got = CNumbers::atof(text);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << text;
        else
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << ": " << got << " vs " << expected;
    }
    freelocale(c);
}

TEST(CNumbersTest, OnlyTextThatIsWhollyOneNumberIsRead)
{
    struct Case {
        const char* text;
        bool accepted;
        double value;
    };
    const Case cases[] = {
        { "47.1", true, 47.1 },       { " 47.1 ", true, 47.1 },   { "\t-9.5\n", true, -9.5 },
        { "+1.5", true, 1.5 },        { "4.7e1", true, 47.0 },    { "-4.7E+1", true, -47.0 },
        { "1.", true, 1.0 },          { ".5", true, 0.5 },        { "0", true, 0.0 },
        { "", false, 0 },             { "   ", false, 0 },       { "undefined", false, 0 },
        { "47,14", false, 0 },        { "0x10", false, 0 },       { "nan", false, 0 },
        { "inf", false, 0 },          { "-inf", false, 0 },      { "1e999", false, 0 },
        { ".", false, 0 },            { "-", false, 0 },          { "+-1", false, 0 },
        { "1e", false, 0 },           { "1e+", false, 0 },        { "1.5x", false, 0 },
        { "1..5", false, 0 },         { "1 5", false, 0 },        { "9.5,47.1", false, 0 },
    };
    for (const Case& c : cases) {
        double value = -12345.0;
        EXPECT_EQ(CNumbers::parseWholeTextAsNumber(std::string(c.text), value), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(value, c.accepted ? c.value : -12345.0) << '"' << c.text << '"';
    }
    // Only the given length counts, and a null text is no number.
    double value = 0;
    EXPECT_TRUE(CNumbers::parseWholeTextAsNumber("12.5xyz", 4, value));
    EXPECT_EQ(value, 12.5);
    EXPECT_FALSE(CNumbers::parseWholeTextAsNumber(nullptr, 0, value));
}

TEST(CNumbersTest, AppendDoubleWritesWhatPrintfWritesInTheCLocale)
{
    const double values[] = { 0.0, -0.0, 48.2, 16.37, -179.999999999, 1.000000005, 0.125, 2.5, -2.5,
                              1e300, -1e-300, 123456789.987654321, NAN, -INFINITY, INFINITY };
    for (const double value : values) {
        for (const int decimals : { 0, 6, 8 }) {
            char expected[512];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            std::string text = "x";
            CNumbers::appendDouble(text, value, decimals);
            EXPECT_EQ(text, std::string("x") + expected) << value << " with " << decimals;
            EXPECT_EQ(CNumbers::formatDouble(value, decimals), expected);
        }
    }
}

// Track files and the waypoint dialog show a float as the shortest text that reads back as
// the same float, as their readers read it (a double made a float), with a decimal point in
// every locale and without an exponent.
TEST(CNumbersTest, ShortestTextReadsBackAsTheSameFloat)
{
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        { 461.8f, "461.8" },
        { 752.6f, "752.6" },
        { -12.5f, "-12.5" },
        { 0.1f, "0.1" },
        { 0.0f, "0" },
        { -0.0f, "-0" },
        { 8848.86f, "8848.86" },
        { 16777216.0f, "16777216" },
        { 1e7f, "10000000" },
        { FLT_MAX, "340282346638528859811704183484516925440" },
        { -FLT_MAX, "-340282346638528859811704183484516925440" },
        { std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001" },
    };
    TestSupport::inEachLocale([&cases] {
        for (const Case& c : cases) {
            EXPECT_EQ(CNumbers::formatShortest(c.value), c.text);
            std::string text = "x";
            CNumbers::appendShortest(text, c.value);
            EXPECT_EQ(text, std::string("x") + c.text);
            const float back = static_cast<float>(CNumbers::atof(c.text));
            EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << c.text;
        }
        EXPECT_EQ(CNumbers::formatShortest(NAN), "nan");
        EXPECT_EQ(CNumbers::formatShortest(INFINITY), "inf");
        EXPECT_EQ(CNumbers::formatShortest(-INFINITY), "-inf");
    });
    // The shortest text of this float, 7.038531e-26, read as a double and rounded to a float
    // gives its neighbour: a longer text reads back as the float itself.
    const uint32_t rareBits = 0x15ae43fd;
    float rare;
    std::memcpy(&rare, &rareBits, sizeof rare);
    ASSERT_NE(static_cast<float>(CNumbers::atof("7.038531e-26")), rare);
    EXPECT_EQ(std::strtof("7.038531e-26", nullptr), rare);
    EXPECT_EQ(static_cast<float>(CNumbers::atof(CNumbers::formatShortest(rare))), rare)
        << CNumbers::formatShortest(rare);
    EXPECT_EQ(CNumbers::formatShortest(rare), "0.00000000000000000000000007038530691851209");

    // Floats from the smallest to the largest, a sample of every magnitude.
    for (uint32_t bits = 1; bits < 0x7f800000u; bits += 39989) {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        for (const float sample : { value, -value }) {
            const std::string text = CNumbers::formatShortest(sample);
            ASSERT_EQ(static_cast<float>(CNumbers::atof(text)), sample) << text;
            ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        }
    }
}

TEST(StringHelpersTest, Utf8ToCodePoints)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<uint32_t> expected;
    } cases[] = {
        { "ascii", "ab", { 'a', 'b' } },
        { "empty", "", {} },
        { "stops at a lone 0xFF", "Z\xC3\xBCrich\xFFxyz", { 'Z', 0xFC, 'r', 'i', 'c', 'h' } },
        { "four-byte sequence", "\xF0\x9F\x97\xBA!", { 0x1F5FA, '!' } },
        { "overlong slash", "a\xC0\xAF" "b", { 'a' } },
        { "surrogate", "a\xED\xA0\x80" "b", { 'a' } },
        { "cut off at the end", "ab\xE2\x82", { 'a', 'b' } },
        { "above U+10FFFF", "a\xF4\x90\x80\x80", { 'a' } },
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> out;
        StringHelpers::convertTextToUTF32(c.text, out);
        EXPECT_EQ(out, c.expected) << c.name;
    }
    std::vector<uint32_t> out { 1 };
    StringHelpers::convertTextToUTF32("x", out);
    EXPECT_EQ(out, (std::vector<uint32_t> { 1, 'x' })) << "appends, does not clear";
}

class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* tz)
    {
        if (const char* old = std::getenv("TZ")) {
            m_hadOld = true;
            m_old = old;
        }
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZoneGuard()
    {
        if (m_hadOld)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};

TEST(TimeUtilitiesTest, UtcTimeStampsWhateverTheTimeZoneAndLocale)
{
    TestSupport::inEachLocale([] {
        for (const char* tz : { "UTC", "Europe/Vaduz", "America/New_York", "Asia/Kathmandu" }) {
            TimeZoneGuard guard(tz);
            TimeUtilities time;
            EXPECT_EQ(time.getTimeStampForStandardTimeString("1970-01-02T00:00:00Z"), 86400) << tz;
            EXPECT_EQ(time.convertTimeStampToStandardTimeString(0), "1970-01-01T00:00:00Z") << tz;
            // A summer date, where daylight-saving time would shift a local conversion.
            const long long summer = time.getTimeStampForStandardTimeString("2013-08-03T14:05:09Z");
            EXPECT_EQ(summer, 1375538709) << tz;
            EXPECT_EQ(time.convertTimeStampToStandardTimeString(summer), "2013-08-03T14:05:09Z") << tz;
        }
        TimeUtilities time;
        EXPECT_EQ(time.getTimeStampForStandardTimeString("not a time"), 0);
        EXPECT_EQ(time.getTimeStampForStandardTimeString(nullptr), 0);
        const long long now = time.getTimeInMS();
        EXPECT_GT(now, 1700000000000LL);
    });
}

// Devices write fractions of a second and zone offsets; each text names the instant
// 2014-07-14 06:00:10 UTC, read to the whole second (a fraction is cut, never rounded up).
TEST(TimeUtilitiesTest, FractionsAndZoneOffsetsNameTheSameInstant)
{
    constexpr long long instant = 1405317610;
    const std::pair<const char*, long long> cases[] = {
        { "2014-07-14T06:00:10Z", instant },
        { "2014-07-14T06:00:10.274Z", instant },
        { "2014-07-14T06:00:10.999999Z", instant },
        { "2014-07-14T06:00:10,5Z", instant },
        { "2014-07-14T06:00:10+00:00", instant },
        { "2014-07-14T06:00:10-00:00", instant },
        { "2014-07-14T08:00:10+02:00", instant },
        { "2014-07-14T08:00:10.274+02:00", instant },
        { "2014-07-14T08:00:10+0200", instant },
        { "2014-07-14T08:00:10+02", instant },
        { "2014-07-14T00:30:10-05:30", instant },
        { "2014-07-14T06:00:10", instant },
        { "  2014-07-14T06:00:10Z\n", instant },
        { "2014-07-14T06:00:10z", instant },
        // Before 1970 the fraction is cut towards the earlier second as well.
        { "1969-12-31T23:59:59.9Z", -1 },
        { "1970-01-01T01:59:59.9+02:00", -1 },
        // A sign that starts no offset leaves the instant unknown.
        { "2014-07-14T06:00:10+2:00", 0 },
        { "2014-07-14T06:00:10+02:60", 0 },
        { "2014-07-14T06:00:10+24:00", 0 },
        { "2014-07-14T06:00:10-", 0 },
        { "2014-07-14", 0 },
    };
    TestSupport::inEachLocale([&cases] {
        for (const char* tz : { "UTC", "Europe/Vaduz", "America/New_York" }) {
            TimeZoneGuard guard(tz);
            TimeUtilities time;
            for (const auto& c : cases)
                EXPECT_EQ(time.getTimeStampForStandardTimeString(c.first), c.second)
                    << c.first << " in " << tz;
        }
    });
}

// A time is read only when its whole text, white space around it aside, names a date and
// time that exist: nothing rolls over into the next day, month or minute, and nothing may
// stand inside a field, before the zone or after it. Each valid text names the instant beside
// it; any other is unknown, 0.
TEST(TimeUtilitiesTest, OnlyWholeTimesThatExistAreRead)
{
    // 2013-05-01 10:00:00 UTC.
    constexpr long long mayMorning = 1367402400;
    const std::pair<const char*, long long> cases[] = {
        // Days at the ends of months and years, leap days, the first and last years.
        { "2024-02-29T12:00:00Z", 1709208000 },
        { "2000-02-29T23:59:59Z", 951868799 },
        { "1900-03-01T00:00:00Z", -2203891200 },
        { "0001-01-01T00:00:00Z", -62135596800 },
        { "9999-12-31T23:59:59Z", 253402300799 },
        // Offsets, fractions after a point or a comma, "t" and "z", white space around.
        { "2013-05-01T12:00:00+02:00", mayMorning },
        { "2013-05-01T12:00:00,5+0200", mayMorning },
        { "2013-04-30T23:30:00.25-10:30", mayMorning },
        { "\t2013-05-01t10:00:00.5z \r\n", mayMorning },
        { "2017-01-01T00:30:00+01", 1483227000 },
        // Dates and times that do not exist.
        { "2013-02-30T12:00:00Z", 0 },
        { "2023-02-29T12:00:00Z", 0 },
        { "1900-02-29T12:00:00Z", 0 },
        { "2024-04-31T12:00:00Z", 0 },
        { "2024-13-01T10:00:00Z", 0 },
        { "2024-00-10T10:00:00Z", 0 },
        { "2024-05-00T10:00:00Z", 0 },
        { "2020-05-01T25:00:00Z", 0 },
        { "2020-05-01T24:00:00Z", 0 },
        { "2020-05-01T10:60:00Z", 0 },
        { "2016-12-31T23:59:60Z", 0 },
        // Text after the zone, a blank before it, blanks or signs inside the fields, fields of
        // other lengths, a point without a fraction, a short or long offset.
        { "2013-05-01T12:00:01Z (GPS)", 0 },
        { "2013-05-01T12:00:01ZZ", 0 },
        { "2013-05-01T12:00:00 +02:00", 0 },
        { "2013-05-01T12:00:00 Z", 0 },
        { "2013- 5- 1T 1: 2: 3Z", 0 },
        { "2013-05-01T+1:02:03Z", 0 },
        { "2013-5-1T10:00:00Z", 0 },
        { "12013-05-01T10:00:00Z", 0 },
        { "2013-05-01T10:00:000Z", 0 },
        { "2013-05-01 10:00:00Z", 0 },
        { "2013-05-01T10:00:00.Z", 0 },
        { "2013-05-01T10:00:00+02:0", 0 },
        { "2013-05-01T10:00:00+020", 0 },
        { "2013-05-01T10:00:00+02:00:00", 0 },
        { "2013-05-01T10:00:00+02:", 0 },
        { "", 0 },
    };
    TestSupport::inEachLocale([&cases] {
        for (const char* tz : { "UTC", "Asia/Kathmandu" }) {
            TimeZoneGuard guard(tz);
            TimeUtilities time;
            for (const auto& c : cases)
                EXPECT_EQ(time.getTimeStampForStandardTimeString(c.first), c.second)
                    << c.first << " in " << tz;
        }
    });
}
