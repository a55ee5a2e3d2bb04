/*
 * Tests how KML files and KMZ archives are read and written through KMLFileHandler and
 * TrackManager, by checking the GpsTrack that comes back or the exact bytes the writer produces.
 * The helpers kml, placemark and line wrap a fragment in a Document, a Placemark or a LineString,
 * so each case spells out only the part it tests. Most tests are tables of cases run in one loop
 * under SCOPED_TRACE; openText writes the case text into a temporary directory and loads it.
 * Out-parameters such as noLine and noKml, and the passedOver record on the track, show what the
 * reader left unread or could not find.
 */
#include "TrackFixtures.h"

#include "core/ZipArchive.h"
#include "tests/support/ZipFixtures.h"
#include "tests/trackreader/ForeignDocuments.h"
#include "trackreader/KMLFileHandler.h"
#include "trackreader/TrackXmlReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace MapTrack;
using TrackFixtures::allPoints;
using TrackFixtures::openText;
using ZipFixtures::file;

namespace {

// Puts the body inside an XML declaration, a kml root with the KML 2.2 namespace and a single
// Document, and ends with a newline, so every case that uses it reads as a complete, well-formed
// file.
std::string kml(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml "
           "xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>"
        + body + "</Document></kml>\n";
}

std::string placemark(const std::string& inner)
{
    return "<Placemark>" + inner + "</Placemark>";
}

// Builds one LineString whose coordinates element holds the text exactly as given, so cases
// control separators, white space and empty content; line("") still yields the element, and the
// reader keeps it as a segment with no points.
std::string line(const std::string& coordinates)
{
    return "<LineString><coordinates>" + coordinates + "</coordinates></LineString>";
}

} // namespace

// Each Case pairs a named KML text with a check that runs on the loaded track. All cases share one
// TempDir and rewrite the same Test.kml, so no case may depend on the file a previous case left
// behind.
TEST(KmlFileTest, ReadingTable)
{
    TestSupport::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        // An ASSERT inside this lambda returns only from the lambda, so a failed case ends its own
        // checks and the loop goes on to the next case.
        std::function<void(const GpsTrack&)> check;
    };
    const Case cases[] = {
        { "a point placemark beside lines adds no segment",
            kml("<name>Doc</name><Folder><name>Folder</name>"
                + placemark("<name>A</name>" + line("10.5,47.2,500 10.6,47.3,510"))
                + placemark("<name>Stop</name><Point><coordinates>1,2,3</coordinates></Point>")
                + placemark(line("1,2,3")) + "</Folder>"),
            [](const GpsTrack& t) {
                EXPECT_EQ(t.name, "Folder") << "the first Folder's name, not the document's";
                // Three Placemarks give two segments, because the Point placemark adds none. The
                // unnamed third line is the second line read, so its default name carries the
                // index 1.
                ASSERT_EQ(t.segments.size(), 2u);
                EXPECT_EQ(t.segments[0]->name, "A");
                EXPECT_EQ(t.segments[1]->name, "Segment 1") << "numbered by its place among the lines";
                ASSERT_EQ(t.segments[0]->points.size(), 2u);
                EXPECT_EQ(t.segments[1]->points.size(), 1u);
                // KML tuples put longitude first, so "10.6,47.3,510" gives latitude 47.3 and
                // longitude 10.6. KML carries no time, speed or course, so these keep the values
                // 0, -1 and -1.
                const TrackPoint& p = *t.segments[0]->points[1];
                EXPECT_EQ(p.latitude, 47.3);
                EXPECT_EQ(p.longitude, 10.6);
                EXPECT_EQ(p.altitude, 510);
                EXPECT_EQ(p.time, 0);
                EXPECT_EQ(p.speed, -1);
                EXPECT_EQ(p.course, -1);
            } },
        { "coordinate tuples: without altitude, joined by a comma, one per line, tabs, commas at the ends "
          "(one before a tuple leaves its longitude empty)",
            kml(placemark(line("9.5,47.1 9.6,47.2,300,9.7,47.3,310\n   9.8,47.4,320\n\t9.9,47.5,330\t  ,1,2 "
                               "4,5,6, 7,8 1,2,3,4 1,2,3,4,5")
                + line("\n        1.5,2.5,3.5\n        4.5,5.5,6.5\n      "))),
            [](const GpsTrack& t) {
                // Trace of the first line: the six comma-joined values "9.6,47.2,300,9.7,47.3,310"
                // become two points. ",1,2" has an empty longitude, and "1,2,3,4" and "1,2,3,4,5"
                // hold four and five values; none of these three gives a point. The trailing comma
                // in "4,5,6," is harmless. That leaves seven points, and the indented second line
                // adds two more, nine in all.
                ASSERT_EQ(t.segments.size(), 2u);
                std::vector<std::vector<double>> got;
                for (const auto& p : allPoints(t))
                    got.push_back({ p->longitude, p->latitude, p->altitude });
                // A tuple of two values has no elevation.
                const std::vector<std::vector<double>> expected {
                    { 9.5, 47.1, NAN },
                    { 9.6, 47.2, 300 },
                    { 9.7, 47.3, 310 },
                    { 9.8, 47.4, 320 },
                    { 9.9, 47.5, 330 },
                    { 4, 5, 6 },
                    { 7, 8, NAN },
                    { 1.5, 2.5, 3.5 },
                    { 4.5, 5.5, 6.5 },
                };
                ASSERT_EQ(got.size(), expected.size());
                for (size_t i = 0; i < got.size(); ++i) {
                    EXPECT_EQ(got[i][0], expected[i][0]) << i;
                    EXPECT_EQ(got[i][1], expected[i][1]) << i;
                    // NaN never compares equal, even to itself, so a missing elevation is checked
                    // with isnan and the other elevations with a small tolerance.
                    if (std::isnan(expected[i][2]))
                        EXPECT_TRUE(std::isnan(got[i][2])) << i;
                    else
                        EXPECT_NEAR(got[i][2], expected[i][2], 1e-4) << i;
                }
            } },
        { "as a converter writes a GPX of two segments and a route",
            kml("<Folder>"
                + placemark("<name>pt-0</name><Point><coordinates>9.1,47.1,400</coordinates></Point>")
                + placemark("<name>Path</name><description>drive</description><MultiGeometry>"
                    + line("\n9.1,47.1,400\n9.2,47.2,410\n9.3,47.3,420\n") + line("9.6,47.6,600 9.7,47.7,610")
                    + "</MultiGeometry>")
                + "</Folder><Folder>"
                + placemark("<name>RPT001</name><Point><coordinates>9.4,47.4</coordinates></Point>")
                + placemark("<name>Path</name>" + line("\n9.4,47.4\n9.5,47.5\n")) + "</Folder>"),
            [](const GpsTrack& t) {
                // The Points pt-0 and RPT001 add no segment. The MultiGeometry holds two lines,
                // which give two segments sharing the Placemark's name and description. The second
                // Folder's line gives the third segment, with 3, 2 and 2 points.
                ASSERT_EQ(t.segments.size(), 3u);
                const size_t counts[] = { 3, 2, 2 };
                for (size_t s = 0; s < 3; ++s) {
                    EXPECT_EQ(t.segments[s]->name, "Path") << s;
                    EXPECT_EQ(t.segments[s]->points.size(), counts[s]) << s;
                }
                // The Placemark's description is copied onto every line of its MultiGeometry; the
                // third Placemark has none, so its segment's description stays empty.
                EXPECT_EQ(t.segments[0]->description, "drive");
                EXPECT_EQ(t.segments[1]->description, "drive");
                EXPECT_EQ(t.segments[2]->description, "");
                EXPECT_EQ(t.segments[1]->points[0]->latitude, 47.6) << "the second line starts afresh";
                EXPECT_EQ(t.segments[0]->points[2]->altitude, 420);
                EXPECT_EQ(t.segments[2]->points[1]->latitude, 47.5);
                EXPECT_EQ(t.segments[2]->points[1]->longitude, 9.5);
                EXPECT_TRUE(std::isnan(t.segments[2]->points[1]->altitude)) << "no altitude given";
            } },
        { "a name after the lines, lines numbered in document order, an empty line kept",
            kml(placemark(line("1,2,3")) + placemark(line("4,5,6") + line("") + "<name>Late</name>")
                + placemark("<MultiGeometry>" + line("7,8,9")
                    + "<Point><coordinates>1,1</coordinates></Point>" + line("10,11,12")
                    + "</MultiGeometry>")),
            [](const GpsTrack& t) {
                // Trace: the first Placemark's line is index 0. The second Placemark's two lines
                // both take "Late", even though the name follows them, and the empty line keeps 0
                // points. The MultiGeometry's two lines are indexes 3 and 4; the Point between
                // them neither counts nor breaks the numbering.
                std::vector<std::string> names;
                std::vector<size_t> counts;
                for (const auto& s : t.segments) {
                    names.push_back(s->name);
                    counts.push_back(s->points.size());
                }
                EXPECT_EQ(names,
                    (std::vector<std::string> { "Segment 0", "Late", "Late", "Segment 3", "Segment 4" }));
                EXPECT_EQ(counts, (std::vector<size_t> { 1, 1, 0, 1, 1 }));
            } },
        { "names: CDATA markers as text, real CDATA, entities, an unknown child",
            kml(placemark("<name>&lt;![CDATA[Morning run]]&gt;</name><description><![CDATA[<b>Fish</b> & "
                          "Chips]]></description>"
                    + line("1,2,3"))
                + placemark("<name>Caf&#233; &amp; Bar</name>" + line("1,2,3"))
                + placemark("<ExtendedData><name>Inner</name></ExtendedData>" + line("1,2,3"))
                + placemark("<name>plain ]] text</name>" + line("1,2,3"))),
            [](const GpsTrack& t) {
                // The first name arrives as entity-escaped CDATA markers. Once the entities are
                // resolved the text is a CDATA wrapper around all of it, so the wrapper is
                // removed. A real CDATA description keeps its tags and bare ampersand as plain
                // text.
                ASSERT_EQ(t.segments.size(), 4u);
                EXPECT_EQ(t.segments[0]->name, "Morning run");
                EXPECT_EQ(t.segments[0]->description, "<b>Fish</b> & Chips");
                EXPECT_EQ(t.segments[1]->name, "Caf\xC3\xA9 & Bar");
                EXPECT_EQ(t.segments[2]->name, "Segment 2")
                    << "the name inside an unknown child is not the line's";
                EXPECT_EQ(t.segments[3]->name, "plain ]] text") << "no marker: unchanged";
            } },
        { "element names in any case, MultiGeometry of two lines",
            kml("<PLACEMARK><NAME>Up</NAME><multigeometry>" + line("1,2,3")
                + "<LINESTRING><COORDINATES>4,5,6</COORDINATES>"
                  "</LINESTRING></multigeometry></PLACEMARK>"),
            [](const GpsTrack& t) {
                // Element names are matched without regard to case, so mixed spellings still form
                // a Placemark with a two-line MultiGeometry, and both segments take its name.
                ASSERT_EQ(t.segments.size(), 2u);
                for (const auto& segment : t.segments) {
                    EXPECT_EQ(segment->name, "Up");
                    EXPECT_EQ(segment->points.size(), 1u);
                }
            } },
        { "invalid coordinates dropped, valid ones kept",
            kml(placemark(line("nan,1,1 1,inf,1 1e999,1,1 1,90.5,1 181,1,1 1,1,nan 2,2,1e999 3,3,3"))),
            [](const GpsTrack& t) {
                // Eight tuples, traced: a NaN or infinite longitude or latitude, a value beyond
                // the range of a double, latitude 90.5 and longitude 181 are all dropped.
                // "1,1,nan" and "2,2,1e999" are kept with no elevation, and "3,3,3" keeps 3, which
                // makes three points.
                const auto points = allPoints(t);
                ASSERT_EQ(points.size(), 3u);
                EXPECT_TRUE(std::isnan(points[0]->altitude)) << "an altitude that is no number is none";
                EXPECT_TRUE(std::isnan(points[1]->altitude));
                EXPECT_EQ(points[2]->altitude, 3);
            } },
        { "a file that breaks off inside a placemark keeps its complete line",
            "<kml><Document>" + placemark(line("1,2,3 4,5,6")) + "<Placemark>" + line("7,8,9") + "<name>cut",
            [](const GpsTrack& t) {
                // The text stops inside an unclosed name, with Placemark, Document and kml never
                // closed. The line that was complete before the break is still kept.
                ASSERT_EQ(t.segments.size(), 2u);
                EXPECT_EQ(t.segments[0]->points.size(), 2u);
                ASSERT_EQ(t.segments[1]->points.size(), 1u);
                EXPECT_EQ(t.segments[1]->points[0]->latitude, 8);
                EXPECT_EQ(t.segments[1]->name, "Segment 1") << "the name at the break is not complete";
            } },
    };
    // SCOPED_TRACE adds the case name to every failure message raised while that case runs,
    // including failures inside its check lambda.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto track = openText(dir, "Test.kml", c.text);
        // This ASSERT ends the whole test at the first case whose file cannot be loaded, because
        // its check would need a track.
        ASSERT_NE(track, nullptr);
        c.check(*track);
    }
}

// A CDATA wrapper that reached a name or description as text goes only where it wraps all of
// the text, white space around it aside, as one section; any other text keeps its markers.
TEST(KmlFileTest, ACDataWrapperGoesOnlyAroundAllOfTheText)
{
    // Pairs of input and expected stripCData result. Outer white space goes with the wrapper, but
    // white space inside the section stays, so " \n\t<![CDATA[ Morning run ]]>\r\n " gives "
    // Morning run ". In "<![CDATA[a]]]>" the section ends at the final "]]>", which leaves "a]".
    // Text with two sections, text outside the section, or an unclosed marker comes back
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "<![CDATA[Morning run]]>", "Morning run" },
        { " \n\t<![CDATA[ Morning run ]]>\r\n ", " Morning run " },
        { "<![CDATA[]]>", "" },
        { "<![CDATA[a]]]>", "a]" },
        { "Intro <![CDATA[inner]]> tail", "Intro <![CDATA[inner]]> tail" },
        { "Use <![CDATA[ sections]]> like this", "Use <![CDATA[ sections]]> like this" },
        { "<![CDATA[a]]> and <![CDATA[b]]>", "<![CDATA[a]]> and <![CDATA[b]]>" },
        { "<![CDATA[a]]> tail", "<![CDATA[a]]> tail" },
        { "<![CDATA[not closed", "<![CDATA[not closed" },
        { "<![CDATA[no bracket]]", "<![CDATA[no bracket]]" },
        { "<![CDATA[]]", "<![CDATA[]]" },
        { "plain ]]> text", "plain ]]> text" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripCData(c.first), c.second) << c.first;
}

// A document whose Placemarks give no line the reader reads is told, so that a file of only
// those can be told from one that holds no Placemark at all (an empty track as the writer
// writes it) and from one whose lines hold no point (an empty segment as the writer writes
// it).
// A tuple's third value is its elevation when it is wholly one number; a tuple of two
// values, or one whose third value is anything else, has none, never 0 m.
TEST(KmlFileTest, AnElevationIsOneWholeNumberOrNone)
{
    // Each tuple becomes the only line of a freshly written elevation.kml. "1e300" is a finite
    // double yet still gives no elevation, as do "0x10" and the unit suffix in "12m". "1e3" counts
    // as a whole number and gives 1000.
    TestSupport::TempDir dir;
    const struct {
        const char* tuple;
        float altitude;
    } cases[] = {
        { "9.5,47.1", NO_ELEVATION },
        { "9.5,47.1,", NO_ELEVATION },
        { "9.5,47.1,,", NO_ELEVATION },
        { "9.5,47.1,12m", NO_ELEVATION },
        { "9.5,47.1,nan", NO_ELEVATION },
        { "9.5,47.1,1e999", NO_ELEVATION },
        { "9.5,47.1,1e300", NO_ELEVATION },
        { "9.5,47.1,0x10", NO_ELEVATION },
        { "9.5,47.1,0", 0.0f },
        { "9.5,47.1,-12.5", -12.5f },
        { "9.5,47.1,1e3", 1000.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tuple);
        const auto track = openText(dir, "elevation.kml", kml(placemark(line(c.tuple))));
        ASSERT_NE(track, nullptr);
        const auto points = allPoints(*track);
        ASSERT_EQ(points.size(), 1u);
        // The latitude check shows the point itself is kept whatever happens to its elevation.
        EXPECT_EQ(points[0]->latitude, 47.1);
        // NaN compares unequal to everything, so when the expected value is NaN the loop switches
        // to an isnan check.
        if (std::isnan(c.altitude))
            EXPECT_TRUE(std::isnan(points[0]->altitude)) << points[0]->altitude;
        else
            EXPECT_EQ(points[0]->altitude, c.altitude);
    }
}

// Beside what stands inside a value, a Placemark, Folder or Document anywhere inside a
// Placemark and a line or MultiGeometry inside a line are not read: the Placemark keeps its
// name and every point of its own line, and what was not read is one of its details. A
// Folder inside a Document's name names no track and is other content of the file.
TEST(KmlFileTest, WhatStandsInsideAPlacemarkOrLineIsNotRead)
{
    TestSupport::TempDir dir;
    // "own" holds the Placemark's two real tuples, while "other" is a line at longitude 9.61. A
    // point read from the nested content would therefore show up in the longitudes list.
    const std::string own = "9.51,47.11,450 9.52,47.12,460";
    const std::string other = line("9.61,47.21,900");
    const struct {
        const char* name;
        std::string text;
        const char* trackName;
        // The exact passedOver kinds bitmask expected once the case is read.
        unsigned kinds;
    } cases[] = {
        { "a line directly inside a line",
            kml(placemark("<name>Outer</name><LineString>" + other + "<coordinates>" + own
                + "</coordinates></LineString>")),
            "Test.kml", PASSED_OVER_DETAILS },
        { "a MultiGeometry inside a line",
            kml(placemark("<name>Outer</name><LineString><coordinates>9.51,47.11,450</coordinates><MultiGeometry>"
                + other + "</MultiGeometry><coordinates>9.52,47.12,460</coordinates></LineString>")),
            "Test.kml", PASSED_OVER_DETAILS },
        { "a Placemark in the extended data of a Placemark",
            kml(placemark("<name>Outer</name><ExtendedData>" + placemark("<name>Inner</name>" + other)
                + "</ExtendedData>" + line(own))),
            "Test.kml", PASSED_OVER_EXTENSIONS },
        { "a Document with a Folder inside a Placemark",
            kml(placemark("<name>Outer</name><Document><Folder><name>Inner folder</name>"
                + placemark("<name>Inner</name>" + other) + "</Folder></Document>" + line(own))),
            "Test.kml", PASSED_OVER_DETAILS },
        { "a Folder inside the Document's name",
            kml("<name><Folder><name>Inner folder</name>" + placemark("<name>Inner</name>" + other)
                + "</Folder></name>" + placemark("<name>Outer</name>" + line(own))),
            "Test.kml", PASSED_OVER_OTHER },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written directly and loaded through KMLFileHandler::loadFile, so the noLine
        // out-parameter is reached. It starts as true, so the EXPECT_FALSE below proves the reader
        // cleared it.
        ASSERT_TRUE(TestSupport::writeFile(dir.file("Test.kml"), c.text));
        bool noLine = true;
        const auto read = KMLFileHandler::loadFile(dir.file("Test.kml"), nullptr, &noLine);
        ASSERT_NE(read, nullptr);
        EXPECT_FALSE(noLine);
        // None of these Placemarks stands in a Folder that names the track, so in every case the
        // track keeps the file's name.
        EXPECT_EQ(read->name, c.trackName);
        ASSERT_EQ(read->segments.size(), 1u);
        EXPECT_EQ(read->segments[0]->name, "Outer");
        std::vector<double> longitudes;
        for (const auto& point : allPoints(*read))
            longitudes.push_back(point->longitude);
        EXPECT_EQ(longitudes, (std::vector<double> { 9.51, 9.52 }));
        // Equality rather than has(), so each case must set exactly the one expected kind and no
        // other.
        EXPECT_EQ(read->passedOver.kinds, c.kinds);
    }
}

// A Placemark's first name and description that hold something are the line's own; a
// further one is passed over, and one of white space only changes nothing.
TEST(KmlFileTest, APlacemarkKeepsItsFirstNameAndDescription)
{
    TestSupport::TempDir dir;
    const struct {
        const char* name;
        std::string inner;
        const char* lineName;
        const char* lineDescription;
        unsigned kinds;
    } cases[] = {
        { "one of each", "<name>A</name><description>d</description>", "A", "d", 0 },
        { "a second name and description",
            "<name>A</name><description>d</description><name>B</name><description>e</description>", "A", "d",
            PASSED_OVER_DETAILS },
        { "a second after the line", "<name>A</name>" + line("1,2,3") + "<name>B</name>", "A", "", PASSED_OVER_DETAILS },
        { "a blank second", "<name>A</name><description>d</description><name> </name><description>\n</description>",
            "A", "d", 0 },
        { "a blank first gives way", "<name> </name><name>B</name>", "B", "", 0 },
        { "a second alike once trimmed",
            "<name>A</name><description>d</description><name> A\n</name><description>d</description>", "A", "d", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A line is appended unless the case already has one, so in "a second after the line" the
        // name B keeps its place after that line.
        const std::string inner = c.inner.find("<LineString>") == std::string::npos ? c.inner + line("1,2,3") : c.inner;
        // Trace of two cases: " A\n" equals A once trimmed, so it changes nothing and leaves kinds
        // at 0. A first name of white space only is not kept, so the later B becomes the line's
        // name.
        const auto track = openText(dir, "names.kml", kml(placemark(inner)));
        ASSERT_NE(track, nullptr);
        ASSERT_EQ(track->segments.size(), 1u);
        EXPECT_EQ(track->segments[0]->name, c.lineName);
        EXPECT_EQ(track->segments[0]->description, c.lineDescription);
        EXPECT_EQ(track->passedOver.kinds, c.kinds);
    }
}

// noLine is true only when Placemarks exist but none gives a line the reader reads. Text that
// never reaches the KML reader leaves it false.
TEST(KmlFileTest, NoLineInPlacemarksIsTold)
{
    TestSupport::TempDir dir;
    // Saves a track with the given number of empty segments through the KML writer and returns the
    // written text, so the reader is checked against the writer's own output for an empty track
    // and an empty segment.
    const auto written = [&dir](size_t segments) {
        GpsTrack track;
        track.name = "written";
        for (size_t i = 0; i < segments; ++i)
            track.segments.push_back(std::make_shared<TrackSegment>());
        EXPECT_TRUE(KMLFileHandler::saveTrackToFile(dir.file("written.kml"), &track));
        return TestSupport::readFile(dir.file("written.kml"));
    };
    // As Google Earth and phone loggers write a recorded track.
    const std::string gxTrack = placemark(
        "<name>Run</name><gx:Track><when>2024-05-01T06:00:00Z</when><when>2024-05-01T06:00:10Z</when>"
        "<gx:coord>9.52 47.14 455</gx:coord><gx:coord>9.53 47.15 460</gx:coord></gx:Track>");
    const std::string stop = placemark("<Point><coordinates>9.52,47.14,455</coordinates></Point>");
    struct Case {
        const char* name;
        std::string text;
        bool noLine;
        size_t segments;
    };
    // Trace: "1,2,3,4 nan,1,1" holds text but no usable tuple, so it still gives one segment while
    // noLine stays true. An empty LineString, or coordinates of white space only, count as real
    // empty lines, so noLine is false and both segments are kept.
    const Case cases[] = {
        { "a gx:Track", kml(gxTrack), true, 0 },
        { "points only", kml("<Folder>" + stop + stop + "</Folder>"), true, 0 },
        { "a polygon",
            kml(placemark("<Polygon><outerBoundaryIs><LinearRing><coordinates>1,2,0 3,4,0 5,6,0 1,2,0"
                          "</coordinates></LinearRing></outerBoundaryIs></Polygon>")),
            true, 0 },
        { "a line of no usable tuple", kml(placemark(line("1,2,3,4 nan,1,1"))), true, 1 },
        { "a line of no coordinate", kml(placemark(line("no,no,0 -122.364152,no,0"))), true, 1 },
        { "a line beside a point and a gx:Track", kml(placemark(line("1,2,3")) + stop + gxTrack), false, 1 },
        { "lines only", kml(placemark(line("1,2,3")) + placemark(line("4,5,6"))), false, 2 },
        { "the writer's empty track", written(0), false, 0 },
        { "the writer's empty segment", written(1), false, 1 },
        { "lines without coordinates beside a point",
            kml(placemark("<LineString/>") + placemark(line(" \n ")) + stop), false, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // noLine starts as the opposite of the expected value, so a reader that never writes it
        // fails the check.
        bool noLine = !c.noLine;
        const auto track = openText(dir, "Test.kml", c.text, nullptr, &noLine);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(noLine, c.noLine);
        EXPECT_EQ(track->segments.size(), c.segments);
        // Whenever no line is reported, the track must also hold neither points nor waypoints.
        EXPECT_FALSE(holdsPointsOrWaypoints(*track) && c.noLine);
    }
    // GPX has no placemarks; a KML that cannot be read tells nothing.
    bool noLine = true;
    // A GPX file and a missing KML file both leave noLine false, because neither reaches the check
    // for lines in Placemarks.
    EXPECT_NE(openText(dir, "Test.gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>", nullptr, &noLine), nullptr);
    EXPECT_FALSE(noLine);
    noLine = true;
    EXPECT_EQ(TrackManager::openFile(dir.file("missing.kml"), nullptr, &noLine), nullptr);
    EXPECT_FALSE(noLine);
}

// Coordinates split at a read-block boundary are read whole, without a lost or extra point.
TEST(KmlFileTest, CoordinatesAcrossReadBlocks)
{
    TestSupport::TempDir dir;
    std::string coordinates;
    // Tuple i reads "9.1xxxxx,47.2xxxxx,1d". For example, i = 7 gives "9.100007,47.200007,17". A
    // newline follows every third tuple, at i = 0, 3, 6 and so on, and a space follows the rest.
    for (int i = 0; i < 20000; ++i)
        coordinates += "9." + std::to_string(100000 + i) + ",47." + std::to_string(200000 + i) + ",1"
            + std::to_string(i % 10) + (i % 3 ? " " : "\n");
    // The coordinates are longer than TrackXml::READ_BLOCK_SIZE, so at least one read-block
    // boundary falls inside the coordinate text.
    ASSERT_GT(coordinates.size(), TrackXml::READ_BLOCK_SIZE);
    const auto track = openText(dir, "Long.kml", kml(placemark(line(coordinates))));
    ASSERT_NE(track, nullptr);
    const auto points = allPoints(*track);
    ASSERT_EQ(points.size(), 20000u);
    for (int i = 0; i < 20000; ++i) {
        // The expected values are computed as 9.1 + i * 1e-6 rather than parsed, so
        // ASSERT_DOUBLE_EQ allows for rounding. ASSERT stops at the first bad point instead of
        // reporting thousands of failures.
        ASSERT_DOUBLE_EQ(points[i]->longitude, 9.1 + i * 1e-6) << i;
        ASSERT_DOUBLE_EQ(points[i]->latitude, 47.2 + i * 1e-6) << i;
        ASSERT_EQ(points[i]->altitude, 10 + i % 10) << i;
    }
}

TEST(KmlFileTest, WriterBytes)
{
    TestSupport::TempDir dir;
    // The fixed start the writer emits for every track, before the track's own name. The expected
    // texts show that the Folder opens right after it.
    const std::string head
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://earth.google.com/kml/2.1\">\n"
          "<Document>\n<name>tessalinemap.org</name>\n<Folder>\n";
    struct Case {
        const char* name;
        std::function<void(GpsTrack&)> build;
        std::string expected;
    };
    const Case cases[] = {
        { "no segments: a folder without placemark",
            [](GpsTrack& t) {
                // A track with waypoints but no segments: the waypoint is not written, and the
                // Folder closes right away with no Placemark.
                t.waypoints.push_back(
                    std::make_shared<TrackWayPoint>(1, 2, 3, 4, "not written", "", -1, true));
            },
            head + "</Folder>\n</Document>\n</kml>" },
        { "names escaped, one segment of two points, one empty segment",
            [](GpsTrack& t) {
                // The expected text shows &, < and > escaped in names and descriptions. Each tuple
                // is written longitude first with eight decimals, with the altitude in its
                // shortest form, such as 500 and -0.25, and followed by a space.
                t.name = "Ski & <Snow>";
                t.description = "d > c";
                auto s = std::make_shared<TrackSegment>();
                s->name = "Morning & run";
                s->description = "<i>";
                s->points.push_back(std::make_shared<TrackPoint>(47.2, 10.5, 500.0f, 99, 3.0f, 7, 1.0f, -1));
                s->points.push_back(
                    std::make_shared<TrackPoint>(-47.3, -10.6, -0.25f, 0, -1.0f, -1, 0.0f, -1));
                t.segments.push_back(s);
                // A segment with no name and no points still gets a Placemark, holding an empty
                // coordinates element and no name element.
                t.segments.push_back(std::make_shared<TrackSegment>());
            },
            head
                + "<name>Ski &amp; &lt;Snow&gt;</name>\n<description>d &gt; c</description>\n"
                  "<Placemark>\n<name>Morning &amp; run</name>\n<description>&lt;i&gt;</description>\n"
                  "<MultiGeometry>\n<LineString>\n<coordinates>10.50000000,47.20000000,500 "
                  "-10.60000000,-47.30000000,-0.25 "
                  "</coordinates>\n</LineString>\n</MultiGeometry>\n</Placemark>\n"
                  "<Placemark>\n<MultiGeometry>\n<LineString>\n<coordinates></coordinates>\n</LineString>\n"
                  "</MultiGeometry>\n</Placemark>\n</Folder>\n</Document>\n</kml>" },
        { "a point without an elevation is a tuple of two values",
            [](GpsTrack& t) {
                // The first point has no elevation and is written as two values, while the second
                // is written with ",0", so the file keeps a missing elevation apart from 0 m.
                t.segments.push_back(TrackFixtures::noElevationThenZero(47.2, 10.5, 47.3, 10.6));
            },
            head
                + "<Placemark>\n<MultiGeometry>\n<LineString>\n<coordinates>10.50000000,47.20000000 "
                  "10.60000000,47.30000000,0 "
                  "</coordinates>\n</LineString>\n</MultiGeometry>\n</Placemark>\n"
                  "</Folder>\n</Document>\n</kml>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpsTrack track;
        c.build(track);
        const std::string path = dir.file("out.kml");
        // exportTrackToFile takes the format from the path's ending; here ".kml" selects the KML
        // writer checked above.
        ASSERT_TRUE(TrackManager::exportTrackToFile(path, &track));
        EXPECT_EQ(TestSupport::readFile(path), c.expected);
    }
}

// KML and KMZ (a ZIP archive holding the same KML as "doc.kml") read back what was written.
TEST(KmlFileTest, RoundTripsThroughKmlAndKmz)
{
    TestSupport::TempDir dir;
    GpsTrack track;
    track.name = "Fish & Chips";
    // Three segments of four points each. Names holding <&> test escaping on the way out and back,
    // and each segment has its own longitude so a mix-up between segments shows.
    for (int s = 0; s < 3; ++s) {
        auto segment = std::make_shared<TrackSegment>();
        segment->name = "Leg " + std::to_string(s) + " <&>";
        for (int i = 0; i < 4; ++i)
            segment->points.push_back(std::make_shared<TrackPoint>(
                47.1 + 0.0012345678 * i, -9.5 + 0.0087654321 * s, 500.25f + i, 0, -1.0f, -1, 0.0f, -1));
        track.segments.push_back(segment);
    }
    // "TRIP.KMZ" checks that an upper-case ending also gives a KMZ.
    for (const char* name : { "trip.kml", "trip.kmz", "TRIP.KMZ" }) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        ASSERT_TRUE(TrackManager::exportTrackToFile(path, &track));
        const auto back = TrackManager::openFile(path);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->segments.size(), track.segments.size());
        for (size_t s = 0; s < track.segments.size(); ++s)
            EXPECT_EQ(back->segments[s]->name, track.segments[s]->name);
        const auto before = allPoints(track);
        const auto after = allPoints(*back);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            // The writer keeps eight decimals, so a step like 0.0012345678 * i loses at most half
            // a unit in the eighth place, which is 5e-9. The altitudes 500.25 + i survive exactly.
            EXPECT_NEAR(after[i]->latitude, before[i]->latitude, 5e-9) << i;
            EXPECT_NEAR(after[i]->longitude, before[i]->longitude, 5e-9) << i;
            EXPECT_EQ(after[i]->altitude, before[i]->altitude) << i;
        }
    }
    // The KMZ is a real ZIP archive whose one entry is doc.kml, holding the KML text.
    MapCore::ZipArchiveReader archive;
    ASSERT_TRUE(archive.open(dir.file("trip.kmz")));
    EXPECT_EQ(archive.entryCount(), 1u);
    MapCore::ZipArchiveReader::EntryStat entry;
    ASSERT_TRUE(archive.entryStat(0, entry));
    EXPECT_EQ(entry.name, "doc.kml");
    std::string document;
    ASSERT_TRUE(archive.extractToMemory(0, document, 1 << 20));
    // The archive's doc.kml is byte for byte the same text the plain KML export wrote.
    EXPECT_EQ(document, TestSupport::readFile(dir.file("trip.kml")));
}

// A KMZ of ordinary size holds no ZIP64 records, which readers without ZIP64 refuse; the
// unzip tool reads it as well as we do.
TEST(KmlFileTest, KmzWithoutZip64Records)
{
    TestSupport::TempDir dir;
    GpsTrack track;
    auto segment = std::make_shared<TrackSegment>();
    segment->name = "Leg";
    for (int i = 0; i < 1000; ++i)
        segment->points.push_back(std::make_shared<TrackPoint>(
            47.1 + 0.0001 * i, 9.5 + 0.0002 * i, 500.0f + i % 7, 0, -1.0f, -1, 0.0f, -1));
    track.segments.push_back(segment);
    const std::string kmz = dir.file("plain.kmz");
    ASSERT_TRUE(TrackManager::exportTrackToFile(kmz, &track));
    ASSERT_TRUE(TrackManager::exportTrackToFile(dir.file("plain.kml"), &track));
    // An empty result from zip64RecordsIn means the written archive holds no ZIP64 record.
    EXPECT_EQ(ZipFixtures::zip64RecordsIn(TestSupport::readFile(kmz)), "");

    const auto back = TrackManager::openFile(kmz);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->segments.size(), 1u);
    EXPECT_EQ(back->segments[0]->points.size(), 1000u);

    // The tool check runs after the reader has been tested, so a missing unzip skips only the
    // outside check.
    if (std::system("command -v unzip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the unzip tool is not installed (scripts/setup installs it)";
    const std::string unpacked = dir.file("unpacked.kml");
    // unzip -p writes the doc.kml entry to standard output, which is redirected into a file and
    // compared with the plain export.
    ASSERT_EQ(std::system(("unzip -p '" + kmz + "' doc.kml > '" + unpacked + "'").c_str()), 0);
    EXPECT_EQ(TestSupport::readFile(unpacked), TestSupport::readFile(dir.file("plain.kml")));
}

// A KMZ is read from its KML document: the first entry whose name ends in ".kml", or the one
// named "doc.kml" where there are several, whatever comes before it. An archive without
// one is told apart from one that cannot be read.
TEST(KmlFileTest, KmzArchives)
{
    TestSupport::TempDir dir;
    const std::string first = kml(placemark("<name>first</name>" + line("1,2,3")));
    const std::string second = kml(placemark("<name>second</name>" + line("4,5,6")));
    const std::string png = "\x89PNG\r\n\x1a\n";
    struct Case {
        const char* name;
        std::vector<ZipFixtures::Entry> entries;
        const char* expectedName; // null: no track
        // Whether the reader reports that the archive holds no KML entry at all.
        bool noKml;
    };
    // Trace: "an empty KML entry" has doc.kml, which is chosen but cannot be read, so there is no
    // track and no "no KML" report, and other.kml is not tried. A folder entry named old.kml/ is
    // skipped. "route.kml.txt" does not end in ".kml".
    const Case cases[] = {
        { "an image first, then the KML", { file("files/icon.png", png), file("route.kml", first) }, "first", false },
        { "doc.kml after another KML", { file("a/first.kml", first), file("doc.kml", second) }, "second", false },
        { "doc.kml in any case", { file("other.kml", first), file("Doc.KML", second) }, "second", false },
        { "the first KML where none is doc.kml", { file("first.kml", first), file("b/doc.kml", second) }, "first", false },
        { "an ending in upper case", { file("readme.txt", "text"), file("ROUTE.KML", first) }, "first", false },
        { "a folder named like a KML", { ZipFixtures::folder("old.kml/"), file("route.kml", first) }, "first", false },
        { "an entry name holding \"..\" is read in memory only", { file("../../escape.kml", first) }, "first", false },
        { "no KML entry", { file("files/icon.png", png), file("route.kml.txt", first) }, nullptr, true },
        { "an empty archive", {}, nullptr, true },
        { "an empty KML entry", { file("doc.kml", ""), file("other.kml", second) }, nullptr, false },
        { "a KML entry that is no XML", { file("doc.kml", "PK\x03\x04 not xml") }, nullptr, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir inner;
        const std::string path = inner.file("archive.kmz");
        ASSERT_TRUE(ZipFixtures::writeZip(path, c.entries));
        // noKml starts as the opposite of the expected value, so a reader that never writes it
        // fails the check.
        bool noKml = !c.noKml;
        const auto track = TrackManager::openFile(path, nullptr, nullptr, &noKml);
        EXPECT_EQ(noKml, c.noKml);
        if (!c.expectedName) {
            EXPECT_EQ(track, nullptr);
        } else {
            ASSERT_NE(track, nullptr);
            ASSERT_EQ(track->segments.size(), 1u);
            EXPECT_EQ(track->segments[0]->name, c.expectedName);
            // The Placemark stands in no Folder, so the track is named after the archive file.
            EXPECT_EQ(track->name, "archive.kmz");
        }
        // Reading never unpacks anything to disk.
        size_t files = 0;
        // Each case has its own inner TempDir, so the only regular file there should be
        // archive.kmz itself.
        for (const auto& item : std::filesystem::recursive_directory_iterator(inner.path()))
            files += item.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1u);
    }
    // A file that is no ZIP archive, KML text under a .kmz name among them.
    ASSERT_TRUE(TestSupport::writeFile(dir.file("plain.kmz"), first));
    bool noKml = true;
    EXPECT_EQ(TrackManager::openFile(dir.file("plain.kmz"), nullptr, nullptr, &noKml), nullptr);
    EXPECT_FALSE(noKml) << "not an archive at all";
    EXPECT_EQ(openText(dir, "empty.kmz", ""), nullptr);
    EXPECT_EQ(TrackManager::openFile(dir.file("missing.kmz")), nullptr);
}

// The Folder that holds the first Placemark with a line names and describes the track, as
// the writer writes them, also when its name follows the line; where that Placemark stands
// in no Folder the track keeps its file's name, and in one without a name it keeps its
// file's name and takes the Folder's description. Every other
// Folder's name and description is passed over. A document without a line is named by
// its first Folder.
TEST(KmlFileTest, TheFolderOfTheFirstLineNamesTheTrack)
{
    TestSupport::TempDir dir;
    // One Placemark holding one line of one point, reused as the line in every case below.
    const std::string path = placemark(line("1,2,3"));
    const std::string stop = placemark("<Point><coordinates>1,2,3</coordinates></Point>");
    struct Case {
        const char* name;
        std::string text;
        const char* trackName;
        const char* description;
        bool foldersPassedOver;
    };
    const Case cases[] = {
        { "as a converter writes it", ForeignDocuments::CONVERTED_KML, "Ridge <north> & back", "Two hours",
            true },
        { "a Folder of photos before the Folder of the line",
            kml("<Folder><name>Photos</name><description>12 pictures</description>" + stop
                + "</Folder><Folder><name>Ride</name>" + path + "</Folder>"),
            "Ride", "", true },
        { "the name and description of the line's Folder, the document's aside and a Folder inside after",
            kml("<name>Doc</name><description>of the file</description><Folder><name> Alps &amp; more </name>"
                "<description><![CDATA[<b>Three</b> days]]></description>"
                + path + "<Folder><name>Day 1</name></Folder></Folder>"),
            "Alps & more", "<b>Three</b> days", true },
        { "the name after the line, a second name passed over",
            kml("<Folder>" + path
                + "<name>Late</name><description>d</description><name>Later</name></Folder>"),
            "Late", "d", true },
        { "only the first line counts",
            kml("<Folder>" + path + "</Folder><Folder><name>Second</name>" + path + "</Folder>"), "first.kml",
            "", true },
        { "a line in no Folder, a Folder after it",
            kml(path + "<Folder><name>Stops</name>" + stop + "</Folder>"), "first.kml", "", true },
        { "a Folder with an empty name: the file's name, the Folder's description",
            kml("<Folder><name></name><description>d</description>" + path + "</Folder>"), "first.kml", "d",
            false },
        { "a Folder with an empty name and no description", kml("<Folder><name></name>" + path + "</Folder>"),
            "first.kml", "", false },
        { "no line: the first Folder's, the second passed over",
            kml("<Folder><name>First</name><description>d</description></Folder>"
                "<Folder><name>Second</name></Folder>"),
            "First", "d", true },
        { "cut off inside the Folder of the line",
            "<kml><Document><Folder><name>Cut</name>" + path + "<Folder><name>Day 1</name>", "Cut", "",
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is named first.kml, so wherever the track keeps its file's name the result is
        // "first.kml".
        const auto track = openText(dir, "first.kml", c.text);
        // Trace of "only the first line counts": the first line's Folder has no name element, so
        // the track keeps the file's name, and the second Folder's name, Second, is passed over.
        ASSERT_TRUE(track);
        EXPECT_EQ(track->name, c.trackName);
        EXPECT_EQ(track->description, c.description);
        EXPECT_EQ(track->passedOver.has(PASSED_OVER_FOLDERS), c.foldersPassedOver);
    }
}

// A save over a KMZ archive writes its KML document alone: the other files it holds are
// passed over, counted and the first three named; folder entries hold nothing. An entry
// whose name cannot be read (an empty one) is counted as such.
TEST(KmlFileTest, OtherFilesOfAnArchiveArePassedOver)
{
    TestSupport::TempDir dir;
    const std::string document = kml(placemark(line("1,2,3")));
    struct Case {
        const char* name;
        std::vector<ZipFixtures::Entry> entries;
        size_t count;
        std::vector<std::string> names;
        // How many entries without a readable name are expected; it defaults to 0 for cases that
        // give none.
        size_t unreadable = 0;
    };
    // Trace of "five others": a.png, b.png, c.kml, d.png and e.png are counted, but only the first
    // three are named. An unnamed entry is counted without being named, so a.png, "" and b.png
    // give a count of 3, two names and one unreadable entry. The folder entry "files/" is not
    // counted.
    const Case cases[] = {
        { "the document alone", { file("doc.kml", document) }, 0, {} },
        { "a picture beside it, in a folder",
            { ZipFixtures::folder("files/"), file("doc.kml", document), file("files/photo.png", "png") }, 1,
            { "files/photo.png" } },
        { "five others",
            { file("a.png", "a"), file("doc.kml", document), file("b.png", "b"), file("c.kml", document),
                file("d.png", "d"), file("e.png", "e") },
            5, { "a.png", "b.png", "c.kml" } },
        { "one without a name", { file("doc.kml", document), file("", "x") }, 1, {}, 1 },
        { "two named, one without a name between them",
            { file("doc.kml", document), file("a.png", "a"), file("", "x"), file("b.png", "b") }, 3,
            { "a.png", "b.png" }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own archive, named after the case, inside the shared directory.
        const std::string path = dir.file(std::string(c.name) + ".kmz");
        ASSERT_TRUE(ZipFixtures::writeZip(path, c.entries));
        const auto track = TrackManager::openFile(path);
        ASSERT_TRUE(track);
        // The archive-files flag is set exactly when at least one other entry was passed over.
        EXPECT_EQ(track->passedOver.has(PASSED_OVER_ARCHIVE_FILES), c.count > 0);
        EXPECT_EQ(track->passedOver.archiveFileCount, c.count);
        EXPECT_EQ(track->passedOver.archiveFileNames, c.names);
        EXPECT_EQ(track->passedOver.unreadableArchiveNames, c.unreadable);
    }
}
