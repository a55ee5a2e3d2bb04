// The readers of the elevation and directions replies: what a reply of the services' shape
// yields, and that every other shape (wrong types at any level, numbers sent as texts,
// broken or empty text) is a failure that yields nothing.

#include "gui/MapquestReplies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using MapAddons::readDirectionsRoute;
using MapAddons::readElevationProfile;

namespace {

TEST(MapquestRepliesTest, ElevationProfilesGiveOneHeightPerEntryInOrder)
{
    struct Case {
        const char* name;
        const char* body;
        std::vector<float> heights;
    };
    const Case cases[] = {
        { "three heights with the service's other members",
            R"({"shapePoints":[],"elevationProfile":[{"distance":0,"height":455},{"distance":0.1,"height":460.5},
               {"distance":0.2,"height":-12}],"info":{"statuscode":0,"messages":[]}})",
            { 455.0f, 460.5f, -12.0f } },
        { "no data and just above it", R"({"elevationProfile":[{"height":-32768},{"height":-32767.5}]})",
            { -32768.0f, -32767.5f } },
        { "an entry without a height counts as 0 m", R"({"elevationProfile":[{"distance":3},{"height":7}]})",
            { 0.0f, 7.0f } },
        { "no profile at all", R"({"info":{"statuscode":0}})", {} },
        { "an empty profile", R"({"elevationProfile":[]})", {} },
        { "exponent form", R"({"elevationProfile":[{"height":1.5e3}]})", { 1500.0f } },
    };
    for (const Case& c : cases) {
        std::vector<float> heights { 99.0f };
        EXPECT_TRUE(readElevationProfile(QByteArray(c.body), heights)) << c.name;
        EXPECT_EQ(heights, c.heights) << c.name;
    }
}

TEST(MapquestRepliesTest, ElevationRepliesOfAnyOtherShapeAreFailures)
{
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        { "empty body", QByteArray() },
        { "not JSON", "<html>Service unavailable</html>" },
        { "cut off", R"({"elevationProfile":[{"height":455},{"hei)" },
        { "an array for the object", R"([{"height":455}])" },
        { "the profile an object", R"({"elevationProfile":{"height":455}})" },
        { "the profile a text", R"({"elevationProfile":"455"})" },
        { "an entry that is a number", R"({"elevationProfile":[{"height":455},455]})" },
        { "an entry that is an array", R"({"elevationProfile":[[455]]})" },
        { "a height sent as text", R"({"elevationProfile":[{"height":455},{"height":"460"}]})" },
        { "a height that is null", R"({"elevationProfile":[{"height":null}]})" },
        { "a height that is an object", R"({"elevationProfile":[{"height":{"m":455}}]})" },
        { "a height beyond a float", R"({"elevationProfile":[{"height":1e300}]})" },
        { "a NUL byte inside", QByteArray(R"({"elevationProfile":[{"height":455}]})").insert(21, '\0') },
    };
    for (const auto& c : cases) {
        std::vector<float> heights { 99.0f };
        EXPECT_FALSE(readElevationProfile(c.body, heights)) << c.name;
        EXPECT_TRUE(heights.empty()) << c.name;
    }
}

TEST(MapquestRepliesTest, RoutesGiveTheirShapeAndFirstMessage)
{
    struct Case {
        const char* name;
        const char* body;
        std::vector<std::pair<double, double>> shape;
        QString message;
    };
    const Case cases[] = {
        { "a route with a message",
            R"({"route":{"distance":1.2,"shape":{"legIndexes":[0,3],"shapePoints":[47.141,9.521,47.15,9.53,47.16,9.54]}},
               "info":{"statuscode":0,"messages":["Some roads were avoided.","second"]}})",
            { { 47.141, 9.521 }, { 47.15, 9.53 }, { 47.16, 9.54 } }, QStringLiteral("Some roads were avoided.") },
        { "seven numbers give three positions", R"({"route":{"shape":{"shapePoints":[1,2,3,4,5,6,7]}}})",
            { { 1, 2 }, { 3, 4 }, { 5, 6 } }, QString() },
        { "no info", R"({"route":{"shape":{"shapePoints":[-33.9,151.2]}}})", { { -33.9, 151.2 } }, QString() },
        { "empty messages", R"({"route":{"shape":{"shapePoints":[1,2]}},"info":{"messages":[]}})", { { 1, 2 } },
            QString() },
        { "messages that are no list", R"({"route":{"shape":{"shapePoints":[1,2]}},"info":{"messages":"x"}})",
            { { 1, 2 } }, QString() },
        { "a first message that is no text", R"({"route":{"shape":{"shapePoints":[1,2]}},"info":{"messages":[3]}})",
            { { 1, 2 } }, QString() },
        { "info that is no object", R"({"route":{"shape":{"shapePoints":[1,2]}},"info":[1]})", { { 1, 2 } },
            QString() },
        { "markup in a message stays as it was sent",
            R"({"route":{"shape":{"shapePoints":[1,2]}},"info":{"messages":["<b>bold</b> & co"]}})", { { 1, 2 } },
            QStringLiteral("<b>bold</b> & co") },
        { "the edges of the earth", R"({"route":{"shape":{"shapePoints":[90,-180,-90,180]}}})",
            { { 90, -180 }, { -90, 180 } }, QString() },
    };
    for (const Case& c : cases) {
        std::vector<MapCore::GeoPoint> shape;
        QString message = QStringLiteral("old");
        ASSERT_TRUE(readDirectionsRoute(QByteArray(c.body), shape, message)) << c.name;
        ASSERT_EQ(shape.size(), c.shape.size()) << c.name;
        for (size_t i = 0; i < shape.size(); ++i) {
            EXPECT_DOUBLE_EQ(shape[i].latitude, c.shape[i].first) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(shape[i].longitude, c.shape[i].second) << c.name << " " << i;
        }
        EXPECT_EQ(message.toStdString(), c.message.toStdString()) << c.name;
    }
}

TEST(MapquestRepliesTest, RoutesOfAnyOtherShapeAreFailures)
{
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        { "empty body", QByteArray() },
        { "not JSON", "Bad gateway" },
        { "cut off", R"({"route":{"shape":{"shapePoints":[47.1,9.5,47.2)" },
        { "an array for the object", R"([{"route":{"shape":{"shapePoints":[1,2]}}}])" },
        { "an error without a route",
            R"({"info":{"statuscode":402,"messages":["We are unable to route with the given locations."]}})" },
        { "a route without a shape", R"({"route":{"routeError":{"errorCode":2}}})" },
        { "a route that is an array", R"({"route":[{"shape":{"shapePoints":[1,2]}}]})" },
        { "a shape that is an array", R"({"route":{"shape":[1,2]}})" },
        { "shape points that are an object", R"({"route":{"shape":{"shapePoints":{"0":1,"1":2}}}})" },
        { "shape points missing", R"({"route":{"shape":{"legIndexes":[]}}})" },
        { "numbers sent as texts", R"({"route":{"shape":{"shapePoints":["47.1","9.5"]}}})" },
        { "one text among numbers", R"({"route":{"shape":{"shapePoints":[47.1,9.5,"47.2",9.6]}}})" },
        { "null among numbers", R"({"route":{"shape":{"shapePoints":[47.1,9.5,null,9.6]}}})" },
        { "an empty shape", R"({"route":{"shape":{"shapePoints":[]}}})" },
        { "a single number", R"({"route":{"shape":{"shapePoints":[47.1]}}})" },
        { "a latitude beyond the pole", R"({"route":{"shape":{"shapePoints":[47.1,9.5,91,9.6]}}})" },
        { "a longitude beyond the date line", R"({"route":{"shape":{"shapePoints":[47.1,180.5]}}})" },
        { "a number beyond a double", R"({"route":{"shape":{"shapePoints":[1e999,9.5]}}})" },
    };
    for (const auto& c : cases) {
        std::vector<MapCore::GeoPoint> shape { MapCore::GeoPoint(1, 1) };
        QString message = QStringLiteral("old");
        EXPECT_FALSE(readDirectionsRoute(c.body, shape, message)) << c.name;
        EXPECT_TRUE(shape.empty()) << c.name;
        EXPECT_TRUE(message.isEmpty()) << c.name;
    }
}

} // namespace
