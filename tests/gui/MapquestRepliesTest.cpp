// The readers of the elevation and directions replies: what a reply of the services' shape
// yields, and that every other shape (an error status, a height count other than the
// positions sent, a route of fewer than two positions, wrong types at any level, numbers
// sent as texts, broken or empty text) is a failure that yields no data, only the
// service's message where it gave one.

#include "gui/MapquestReplies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using MapAddons::readDirectionsRoute;
using MapAddons::readElevationProfile;

namespace {

// Each passing reply is read with a positions count equal to the number of heights expected, so
// these cases show what is read, not the count check.
TEST(MapquestRepliesTest, ElevationProfilesGiveOneHeightPerPositionInOrder)
{
    // One accepted elevation reply, with the heights and message it must yield.
    struct Case {
        const char* name;
        const char* body;
        // The values are exact in a float (for example 460.5, -32767.5 and 1500), so the exact
        // vector comparison below needs no tolerance.
        std::vector<float> heights;
        // A default QString means the reader must leave no message.
        QString message;
    };
    // The -32768 case shows the reader passes that height through unchanged, and -32767.5 shows
    // values next to it are kept as well.
    const Case cases[] = {
        { "three heights with the service's other members",
            R"({"shapePoints":[],"elevationProfile":[{"distance":0,"height":455},{"distance":0.1,"height":460.5},
               {"distance":0.2,"height":-12}],"info":{"statuscode":0,"messages":[]}})",
            { 455.0f, 460.5f, -12.0f }, QString() },
        { "no data and just above it", R"({"elevationProfile":[{"height":-32768},{"height":-32767.5}]})",
            { -32768.0f, -32767.5f }, QString() },
        { "a message beside status 0",
            R"({"elevationProfile":[{"height":7}],"info":{"statuscode":0,"messages":["Partial data."]}})", { 7.0f },
            QStringLiteral("Partial data.") },
        { "no position, no height", R"({"elevationProfile":[],"info":{"statuscode":0}})", {}, QString() },
        { "exponent form", R"({"elevationProfile":[{"height":1.5e3}]})", { 1500.0f }, QString() },
    };
    for (const Case& c : cases) {
        // Both outputs start filled, so the checks show the reader replaces them instead of
        // appending or leaving the old values.
        std::vector<float> heights { 99.0f };
        QString message = QStringLiteral("old");
        // The second argument is the number of positions sent, taken from the expected heights;
        // with an empty list it is zero, and an empty profile then passes.
        EXPECT_TRUE(readElevationProfile(QByteArray(c.body), c.heights.size(), heights, message)) << c.name;
        EXPECT_EQ(heights, c.heights) << c.name;
        // Comparing as std::string makes a null and an empty QString equal, so "no message" means
        // an empty result whichever form the reader leaves.
        EXPECT_EQ(message.toStdString(), c.message.toStdString()) << c.name;
    }
}

// Every case must return false, clear the heights and set the message exactly as the reply gave
// it, or leave it empty.
TEST(MapquestRepliesTest, ElevationRepliesOfAnyOtherShapeAreFailures)
{
    // This text matches the reply's first message character for character, so the case checks that
    // the message is passed on unchanged even though the reply fails.
    const QString refused = QStringLiteral("This is not a valid key. Please check that you have entered it correctly.");
    const struct {
        const char* name;
        QByteArray body;
        // Positions passed to the reader; a profile of another length fails, for example two
        // heights against 3 or 1.
        size_t positionsSent;
        QString message;
    } cases[] = {
        { "empty body", QByteArray(), 1, QString() },
        { "not JSON", "<html>Service unavailable</html>", 1, QString() },
        { "cut off", R"({"elevationProfile":[{"height":455},{"hei)", 2, QString() },
        { "an array for the object", R"([{"height":455}])", 1, QString() },
        { "a refused key",
            R"({"info":{"statuscode":403,"messages":["This is not a valid key. Please check that you have entered it correctly."]}})",
            1, refused },
        { "an error status beside a profile",
            R"({"elevationProfile":[{"height":0}],"info":{"statuscode":500,"messages":["Error processing request"]}})",
            1, QStringLiteral("Error processing request") },
        { "a status sent as text", R"({"elevationProfile":[{"height":7}],"info":{"statuscode":"0"}})", 1, QString() },
        { "info without a status", R"({"elevationProfile":[{"height":7}],"info":{"messages":["x"]}})", 1,
            QStringLiteral("x") },
        { "info that is no object", R"({"elevationProfile":[{"height":7}],"info":[0]})", 1, QString() },
        { "no profile at all", R"({"info":{"statuscode":0}})", 1, QString() },
        { "no profile for no position", R"({"info":{"statuscode":0}})", 0, QString() },
        { "the profile an object", R"({"elevationProfile":{"height":455}})", 1, QString() },
        { "the profile a text", R"({"elevationProfile":"455"})", 1, QString() },
        { "fewer heights than positions", R"({"elevationProfile":[{"height":1},{"height":2}]})", 3, QString() },
        { "more heights than positions", R"({"elevationProfile":[{"height":1},{"height":2}]})", 1, QString() },
        { "one height for five positions", R"({"elevationProfile":[{"height":1}]})", 5, QString() },
        { "an entry without a height", R"({"elevationProfile":[{"distance":3},{"height":7}]})", 2, QString() },
        { "an entry that is a number", R"({"elevationProfile":[{"height":455},455]})", 2, QString() },
        { "an entry that is an array", R"({"elevationProfile":[[455]]})", 1, QString() },
        { "a height sent as text", R"({"elevationProfile":[{"height":455},{"height":"460"}]})", 2, QString() },
        { "a height that is null", R"({"elevationProfile":[{"height":null}]})", 1, QString() },
        { "a height that is an object", R"({"elevationProfile":[{"height":{"m":455}}]})", 1, QString() },
        { "a height beyond a float", R"({"elevationProfile":[{"height":1e300}]})", 1, QString() },
        { "a NUL byte inside", QByteArray(R"({"elevationProfile":[{"height":455}]})").insert(21, '\0'), 1,
            QString() },
    };
    // The cases cover empty and broken text, error statuses and wrong types. They also include a
    // status of 0 with zero positions but no profile member, which still fails, so the member must
    // be present.
    for (const auto& c : cases) {
        std::vector<float> heights { 99.0f };
        // Failures with a message in info (a refused key, an error status, or info without a
        // status) must still pass it out, while all others must overwrite "old" with nothing.
        QString message = QStringLiteral("old");
        EXPECT_FALSE(readElevationProfile(c.body, c.positionsSent, heights, message)) << c.name;
        // Heights started as { 99 }, so an empty vector proves the reader clears its output on
        // failure rather than leaving it untouched or partly filled.
        EXPECT_TRUE(heights.empty()) << c.name;
        EXPECT_EQ(message.toStdString(), c.message.toStdString()) << c.name;
    }
}

// Shape points alternate latitude and longitude, and only the first message is kept.
TEST(MapquestRepliesTest, RoutesGiveTheirShapeAndFirstMessage)
{
    struct Case {
        const char* name;
        const char* body;
        // Pairs hold latitude first and longitude second, matching the order of shapePoints in
        // each body.
        std::vector<std::pair<double, double>> shape;
        QString message;
    };
    // A trailing odd number is dropped, so [1..7] gives three positions. Messages that are not a
    // list, or whose first entry is not text, give no message but do not fail the route.
    const Case cases[] = {
        { "a route with a message",
            R"({"route":{"distance":1.2,"shape":{"legIndexes":[0,3],"shapePoints":[47.141,9.521,47.15,9.53,47.16,9.54]}},
               "info":{"statuscode":0,"messages":["Some roads were avoided.","second"]}})",
            { { 47.141, 9.521 }, { 47.15, 9.53 }, { 47.16, 9.54 } }, QStringLiteral("Some roads were avoided.") },
        { "seven numbers give three positions", R"({"route":{"shape":{"shapePoints":[1,2,3,4,5,6,7]}}})",
            { { 1, 2 }, { 3, 4 }, { 5, 6 } }, QString() },
        { "no info", R"({"route":{"shape":{"shapePoints":[-33.9,151.2,-33.8,151.3]}}})",
            { { -33.9, 151.2 }, { -33.8, 151.3 } }, QString() },
        { "empty messages", R"({"route":{"shape":{"shapePoints":[1,2,3,4]}},"info":{"messages":[]}})",
            { { 1, 2 }, { 3, 4 } }, QString() },
        { "messages that are no list", R"({"route":{"shape":{"shapePoints":[1,2,3,4]}},"info":{"messages":"x"}})",
            { { 1, 2 }, { 3, 4 } }, QString() },
        { "a first message that is no text",
            R"({"route":{"shape":{"shapePoints":[1,2,3,4]}},"info":{"messages":[3]}})", { { 1, 2 }, { 3, 4 } },
            QString() },
        { "info that is no object", R"({"route":{"shape":{"shapePoints":[1,2,3,4]}},"info":[1]})",
            { { 1, 2 }, { 3, 4 } }, QString() },
        { "markup in a message stays as it was sent",
            R"({"route":{"shape":{"shapePoints":[1,2,3,4]}},"info":{"messages":["<b>bold</b> & co"]}})",
            { { 1, 2 }, { 3, 4 } }, QStringLiteral("<b>bold</b> & co") },
        { "the edges of the earth", R"({"route":{"shape":{"shapePoints":[90,-180,-90,180]}}})",
            { { 90, -180 }, { -90, 180 } }, QString() },
    };
    for (const Case& c : cases) {
        std::vector<MapCore::GeoPoint> shape;
        QString message = QStringLiteral("old");
        // ASSERT stops the whole test at the first rejected case, so the remaining cases do not
        // run.
        ASSERT_TRUE(readDirectionsRoute(QByteArray(c.body), shape, message)) << c.name;
        // ASSERT here keeps the loop below from indexing past the expected positions when the
        // sizes differ.
        ASSERT_EQ(shape.size(), c.shape.size()) << c.name;
        for (size_t i = 0; i < shape.size(); ++i) {
            // EXPECT_DOUBLE_EQ accepts values within four units in the last place, so parsed
            // decimals like 47.141 need not be bit-identical.
            EXPECT_DOUBLE_EQ(shape[i].latitude, c.shape[i].first) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(shape[i].longitude, c.shape[i].second) << c.name << " " << i;
        }
        // The first case sends two messages, and only "Some roads were avoided." may come out.
        EXPECT_EQ(message.toStdString(), c.message.toStdString()) << c.name;
    }
}

// Each case must return false, empty the shape and set the message as the reply gave it.
TEST(MapquestRepliesTest, RoutesOfAnyOtherShapeAreFailures)
{
    // Both error cases must yield this first message, and the second one shows that a later
    // "second" is ignored.
    const QString unable = QStringLiteral("We are unable to route with the given locations.");
    // Unlike elevation, no count is passed; a route fails when it has fewer than two positions.
    const struct {
        const char* name;
        QByteArray body;
        // Empty except where the reply carried an error status with messages.
        QString message;
    } cases[] = {
        { "empty body", QByteArray(), QString() },
        { "not JSON", "Bad gateway", QString() },
        { "cut off", R"({"route":{"shape":{"shapePoints":[47.1,9.5,47.2)", QString() },
        { "an array for the object", R"([{"route":{"shape":{"shapePoints":[1,2,3,4]}}}])", QString() },
        { "an error without a route",
            R"({"info":{"statuscode":402,"messages":["We are unable to route with the given locations."]}})", unable },
        { "an error with an empty route",
            R"({"route":{"routeError":{"errorCode":2}},"info":{"statuscode":402,
               "messages":["We are unable to route with the given locations.","second"]}})",
            unable },
        { "a route that is an array", R"({"route":[{"shape":{"shapePoints":[1,2,3,4]}}]})", QString() },
        { "a shape that is an array", R"({"route":{"shape":[1,2,3,4]}})", QString() },
        { "shape points that are an object", R"({"route":{"shape":{"shapePoints":{"0":1,"1":2}}}})", QString() },
        { "shape points missing", R"({"route":{"shape":{"legIndexes":[]}}})", QString() },
        { "numbers sent as texts", R"({"route":{"shape":{"shapePoints":["47.1","9.5","47.2","9.6"]}}})", QString() },
        { "one text among numbers", R"({"route":{"shape":{"shapePoints":[47.1,9.5,"47.2",9.6]}}})", QString() },
        { "null among numbers", R"({"route":{"shape":{"shapePoints":[47.1,9.5,null,9.6]}}})", QString() },
        { "an empty shape", R"({"route":{"shape":{"shapePoints":[]}},"info":{"statuscode":0,"messages":[]}})",
            QString() },
        { "a single number", R"({"route":{"shape":{"shapePoints":[47.1]}}})", QString() },
        { "a single position", R"({"route":{"shape":{"shapePoints":[47.1,9.5,47.2]}}})", QString() },
        { "a latitude beyond the pole", R"({"route":{"shape":{"shapePoints":[47.1,9.5,91,9.6]}}})", QString() },
        { "a longitude beyond the date line", R"({"route":{"shape":{"shapePoints":[47.1,180.5,47.2,9.6]}}})",
            QString() },
        { "a number beyond a double", R"({"route":{"shape":{"shapePoints":[1e999,9.5,47.2,9.6]}}})", QString() },
    };
    // The cases include [47.1,9.5,47.2], whose three numbers make one position and fail, along
    // with coordinates past ±90 or ±180 and a number too large for a double.
    for (const auto& c : cases) {
        // The shape starts with one point, so the empty check below proves it is cleared on
        // failure.
        std::vector<MapCore::GeoPoint> shape { MapCore::GeoPoint(1, 1) };
        QString message = QStringLiteral("old");
        EXPECT_FALSE(readDirectionsRoute(c.body, shape, message)) << c.name;
        EXPECT_TRUE(shape.empty()) << c.name;
        // The cases without info must turn "old" into an empty message.
        EXPECT_EQ(message.toStdString(), c.message.toStdString()) << c.name;
    }
}

} // namespace
