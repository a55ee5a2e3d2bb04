// The readers of the geocoding service's replies: the shapes the service sends, and every
// other shape a server might send, which is refused or yields no place, and never an
// exception. A place is what the service said or nothing: never a position it did not give.

#include "gui/LocationQueryProcessor.h"

#include <gtest/gtest.h>

#include <string>

using MapAddons::LocationQueryItems;
using MapAddons::LocationQueryProcessor;

namespace {

// One expected result: the name and the coordinates the service gave.
struct Place {
    std::string name;
    double latitude;
    double longitude;
};

// An ASSERT inside a void helper returns only from the helper, so a wrong count skips the element
// checks for that case while the calling loop goes on to the next one.
void expectPlaces(const LocationQueryItems& items, const std::vector<Place>& expected, const char* name)
{
    ASSERT_EQ(items.size(), expected.size()) << name;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(items[i]->name, expected[i].name) << name << " #" << i;
        EXPECT_DOUBLE_EQ(items[i]->position.latitude, expected[i].latitude) << name << " #" << i;
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so the text "47.1410303" must
        // parse to the same double as the literal.
        EXPECT_DOUBLE_EQ(items[i]->position.longitude, expected[i].longitude) << name << " #" << i;
    }
}

// parses is the value the parser must return; places is what the list must hold afterwards,
// whatever that value is.
struct Case {
    const char* name;
    const char* reply;
    bool parses;
    std::vector<Place> places;
};

} // namespace

TEST(LocationQueryProcessor, SearchRepliesOfEveryShape)
{
    // In the edge case "9e1" reads as 90, exactly on the globe's edge, so it is accepted, while
    // "123.4" or -180.5 lie outside it and the place is dropped.
    const Case cases[] = {
        { "two places in reply order",
            R"([{"place_id":1,"display_name":"Vaduz, Liechtenstein","lat":"47.1410303","lon":"9.5209277"},
               {"display_name":"Vaduz Castle","lat":"47.1396","lon":"9.5248","class":"historic"}])",
            true,
            { { "Vaduz, Liechtenstein", 47.1410303, 9.5209277 }, { "Vaduz Castle", 47.1396, 9.5248 } } },
        { "no places", "[]", true, {} },
        { "UTF-8 name kept as bytes", R"([{"display_name":"Zürich \u00e9","lat":"47.37","lon":"8.54"}])",
            true, { { "Z\xc3\xbcrich \xc3\xa9", 47.37, 8.54 } } },
        { "comments allowed", "/* recorded */ [{\"display_name\":\"A\",\"lat\":\"1\",\"lon\":\"2\"}]", true,
            { { "A", 1, 2 } } },
        { "an empty name is still a name", R"([{"display_name":"","lat":"47","lon":"9"}])", true,
            { { "", 47, 9 } } },
        { "numbers as JSON numbers", R"([{"display_name":"A","lat":47.5,"lon":-9.25}])", true,
            { { "A", 47.5, -9.25 } } },
        { "the globe's edges and white space around the numbers",
            R"([{"display_name":"A","lat":" -90 ","lon":"180.0"},{"display_name":"B","lat":"9e1","lon":-180}])",
            true, { { "A", -90, 180 }, { "B", 90, -180 } } },
        // Each of these places is left out; the good one beside them stays.
        { "no name", R"([{"lat":"47","lon":"9"},{"display_name":"B","lat":"1","lon":"2"}])", true,
            { { "B", 1, 2 } } },
        { "names that are no text", R"([{"display_name":42,"lat":"47","lon":"9"},
               {"display_name":null,"lat":"47","lon":"9"},{"display_name":["A"],"lat":"47","lon":"9"},
               {"display_name":{"en":"A"},"lat":"47","lon":"9"},{"display_name":"B","lat":"1","lon":"2"}])",
            true, { { "B", 1, 2 } } },
        { "no lat", R"([{"display_name":"A","lon":"9.5"},{"display_name":"B","lat":"1","lon":"2"}])", true,
            { { "B", 1, 2 } } },
        { "no lon", R"([{"display_name":"A","lat":"47"}])", true, {} },
        { "decimal comma", R"([{"display_name":"A","lat":"47,14","lon":"9.5"}])", true, {} },
        { "latitude off the globe", R"([{"display_name":"A","lat":"123.4","lon":"9"}])", true, {} },
        { "longitude off the globe", R"([{"display_name":"A","lat":"47","lon":-180.5}])", true, {} },
        { "longitude without a number", R"([{"display_name":"A","lat":"47","lon":"east"}])", true, {} },
        { "number with text after it", R"([{"display_name":"A","lat":"47N","lon":"9"}])", true, {} },
        { "empty text", R"([{"display_name":"A","lat":"","lon":"9"}])", true, {} },
        { "hexadecimal, nan, infinite", R"([{"display_name":"A","lat":"0x10","lon":"9"},
               {"display_name":"B","lat":"nan","lon":"9"},{"display_name":"C","lat":"1e999","lon":"9"}])",
            true, {} },
        { "coordinates of other types", R"([{"display_name":"A","lat":[47],"lon":{"v":9}},
               {"display_name":"B","lat":true,"lon":null}])", true, {} },
        { "elements that are no objects",
            R"([1, "two", null, [3], {"display_name":"B","lat":"1","lon":"2"}])", true, { { "B", 1, 2 } } },
        // Not the service's answer at all.
        { "an object where an array belongs", R"({"display_name":"A","lat":"47","lon":"9"})", false, {} },
        { "the service's error object", R"({"error":"Unable to geocode"})", false, {} },
        { "a bare number", "17", false, {} },
        { "empty body", "", false, {} },
        { "HTML error page", "<html><body>502 Bad Gateway</body></html>", false, {} },
        { "truncated", R"([{"display_name":"A","lat":"4)", false, {} },
    };
    // A new list and a new processor for each case, because parsing appends to the list and
    // results would otherwise pile up from case to case.
    for (const Case& c : cases) {
        LocationQueryItems items;
        EXPECT_EQ(LocationQueryProcessor().parseNominatimSearchQueryJSON(c.reply, items), c.parses) << c.name;
        expectPlaces(items, c.places, c.name);
    }
}

// Unlike search, the reverse reader accepts the service's error object as a reply that holds no
// place: it returns true and adds nothing.
TEST(LocationQueryProcessor, ReverseRepliesOfEveryShape)
{
    // The name is split after the escape because a \x escape takes in every hex digit that
    // follows, and "\xa4d" would be read as one character.
    const Case cases[] = {
        { "the service's reply",
            R"({"place_id":1,"display_name":"Städtle 1, Vaduz","lat":"47.139","lon":"9.522","address":{}})",
            true,
            { { "St\xc3\xa4"
                "dtle 1, Vaduz",
                47.139, 9.522 } } },
        // The service's answer where it knows no place.
        { "the service's error object", R"({"error":"Unable to geocode"})", true, {} },
        { "no coordinates", R"({"display_name":"Somewhere"})", true, {} },
        { "decimal comma", R"({"display_name":"Somewhere","lat":"47,14","lon":"9.5"})", true, {} },
        { "off the globe", R"({"display_name":"Somewhere","lat":"47","lon":"190"})", true, {} },
        { "name not a text", R"({"display_name":["A"],"lat":"1","lon":"2"})", true, {} },
        { "an array where an object belongs", R"([{"display_name":"A","lat":"1","lon":"2"}])", false, {} },
        { "null", "null", false, {} },
        { "empty body", "", false, {} },
        { "not JSON", "Service unavailable", false, {} },
    };
    for (const Case& c : cases) {
        LocationQueryItems items;
        EXPECT_EQ(LocationQueryProcessor().parseNominatimReverseJSON(c.reply, items), c.parses) << c.name;
        expectPlaces(items, c.places, c.name);
    }
}

// The reply goes in as a bare pointer with no length, so the bytes after the embedded NUL are
// never read and "garbage" cannot spoil the parse.
TEST(LocationQueryProcessor, AppendsToWhatIsThereAndReadsUpToTheFirstNul)
{
    LocationQueryItems items;
    // An item already in the list must stay at the front, ahead of the place the reply adds.
    items.push_back(std::make_shared<MapAddons::LocationQueryItem>("kept"));
    const std::string reply = std::string(R"([{"display_name":"A","lat":"1","lon":"2"}])") + '\0' + "garbage";
    EXPECT_TRUE(LocationQueryProcessor().parseNominatimSearchQueryJSON(reply.data(), items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->name, "kept");
    EXPECT_EQ(items[1]->name, "A");
}

TEST(LocationQueryProcessor, DeepNestingIsAFailureNotACrash)
{
    // One hundred thousand nested arrays; both readers must refuse them by returning false instead
    // of overflowing the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    LocationQueryItems items;
    EXPECT_FALSE(LocationQueryProcessor().parseNominatimSearchQueryJSON(deep.c_str(), items));
    EXPECT_FALSE(LocationQueryProcessor().parseNominatimReverseJSON(deep.c_str(), items));
    // Neither refusal leaves a partial result behind.
    EXPECT_TRUE(items.empty());
}
