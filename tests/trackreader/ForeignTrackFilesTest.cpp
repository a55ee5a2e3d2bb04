// Files that are no track of their format, and track files in encodings other than UTF-8:
// refused whole with the reason, or read with their characters and saved as UTF-8.

#include "TrackFixtures.h"

#include "core/ZipArchive.h"
#include "tests/trackreader/ForeignDocuments.h"
#include "trackreader/TrackManager.h"

#include <gtest/gtest.h>

#include <string>

using namespace MapTrack;
using namespace ForeignDocuments;
using Refusal = TrackFileDamage::Refusal;
using TrackFixtures::openText;

namespace {

// Writes the text as the archive's doc.kml.
bool writeKmz(const std::string& path, const std::string& text)
{
    MapCore::ZipFileWriter zip;
    return zip.open(path) && zip.beginEntry("doc.kml", text.size()) && zip.write(text.data(), text.size())
        && zip.close();
}

std::shared_ptr<GpsTrack> openDocument(
    const TestSupport::TempDir& dir, const std::string& name, const std::string& text, TrackFileDamage* damage)
{
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".kmz") == 0)
        return writeKmz(dir.file(name), text) ? TrackManager::openFile(dir.file(name), damage) : nullptr;
    return openText(dir, name, text, damage);
}

} // namespace

// The reader decides at the root element: a document of another kind is refused as holding
// no data of the format, also when its XML breaks later; the format's root with a prefix is
// refused as a file whose namespace prefixes are not read. Nothing of either is read. A real
// document without content is read as before, and so is a KML container or feature that
// stands alone without the kml element.
TEST(ForeignTrackFilesTest, AFileIsRefusedAtARootElementThatIsNotItsFormats)
{
    TestSupport::TempDir dir;
    const std::string longName(300, 'a');
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        Refusal refusal;
        std::string refusedName;
    };
    const Case cases[] = {
        { "a well-formed XHTML page", "page.gpx", XHTML_PAGE, Refusal::NoGpxData, "html" },
        { "a well-formed XHTML page as KML", "page.kml", XHTML_PAGE, Refusal::NoKmlData, "html" },
        { "an HTML5 page that breaks after its root", "html5.gpx", HTML5_PAGE, Refusal::NoGpxData, "html" },
        { "an HTML5 page that is no XML", "lower.gpx", HTML5_PAGE_LOWER_CASE, Refusal::NoGpxData, "html" },
        { "an HTML5 page that is no XML, as KML", "lower.kml", HTML5_PAGE_LOWER_CASE, Refusal::NoKmlData,
            "html" },
        { "a feed cut off after its root", "feed.gpx", "<rss version=\"2.0\"><channel><item><title>x",
            Refusal::NoGpxData, "rss" },
        { "a KML document under a GPX name", "line.gpx", kmlIn("UTF-8", "line"), Refusal::NoGpxData, "kml" },
        { "a GPX document under a KML name", "walk.kml", gpxIn("UTF-8", "walk"), Refusal::NoKmlData, "gpx" },
        { "a prefixed GPX document", "prefixed.gpx", PREFIXED_GPX, Refusal::NamespacePrefixes, "gpx:gpx" },
        { "a prefixed KML document", "prefixed.kml", PREFIXED_KML, Refusal::NamespacePrefixes, "kml:kml" },
        { "an XHTML page in a KMZ", "page.kmz", XHTML_PAGE, Refusal::NoKmlData, "html" },
        { "a prefixed KML document in a KMZ", "prefixed.kmz", PREFIXED_KML, Refusal::NamespacePrefixes,
            "kml:kml" },
        { "a root of 300 letters", "long.gpx", "<" + longName + "/>", Refusal::NoGpxData,
            std::string(64, 'a') + "\xE2\x80\xA6" },
        { "an empty GPX document", "empty.gpx", "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"/>", Refusal::None,
            "" },
        { "an empty KML document", "empty.kml", "<kml xmlns=\"http://www.opengis.net/kml/2.2\"></kml>",
            Refusal::None, "" },
        { "a root in upper case", "upper.gpx", "<GPX><WPT lat=\"1\" lon=\"2\"/></GPX>", Refusal::None, "" },
        { "a KML Folder standing alone", "folder.kml", "<Folder><Placemark><name>a</name></Placemark></Folder>",
            Refusal::None, "" },
        { "a prefixed KML Placemark standing alone", "placemark.kml",
            "<k:Placemark xmlns:k=\"http://www.opengis.net/kml/2.2\"/>", Refusal::NamespacePrefixes,
            "k:Placemark" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackFileDamage damage;
        const auto track = openDocument(dir, c.file, c.text, &damage);
        EXPECT_EQ(damage.refusal, c.refusal);
        EXPECT_EQ(damage.refusedName, c.refusedName);
        EXPECT_FALSE(damage.damaged) << "refused, not damaged";
        if (c.refusal != Refusal::None) {
            EXPECT_EQ(track, nullptr);
        } else {
            ASSERT_NE(track, nullptr);
            EXPECT_TRUE(track->segments.empty());
        }
    }
}

// A file declared in an encoding of one byte a character that Qt's codecs know is read with
// its characters, a byte the encoding leaves undefined as U+FFFD; a save writes them as
// UTF-8, and the saved file reads back with the same names.
TEST(ForeignTrackFilesTest, SingleByteEncodingsAreReadWithTheirCharactersAndSavedAsUtf8)
{
    TestSupport::TempDir dir;
    struct Case {
        const char* encoding;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        { "windows-1252", CAFE_WINDOWS_1252, CAFE_UTF8 },
        { "cp1252", CAFE_WINDOWS_1252, CAFE_UTF8 },
        { "ISO-8859-2", "\xB3\xF3" "d\xBC", "\xC5\x82\xC3\xB3" "d\xC5\xBA" },
        { "KOI8-R", "\xED\xCF\xD3\xCB\xD7\xC1", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0" },
        { "ISO-8859-7", "A\xAE" "B", "A\xEF\xBF\xBD" "B" },
        { "ISO-8859-1", "Caf\xE9", "Caf\xC3\xA9" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        const auto gpx = openText(dir, "named.gpx", gpxIn(c.encoding, c.bytes));
        ASSERT_NE(gpx, nullptr);
        EXPECT_EQ(gpx->name, c.utf8);
        ASSERT_EQ(gpx->waypoints.size(), 1u);
        EXPECT_EQ(gpx->waypoints[0]->name, c.utf8);
        ASSERT_EQ(gpx->segments.size(), 1u);
        EXPECT_EQ(gpx->segments[0]->points.size(), 2u);

        const auto kml = openText(dir, "named.kml", kmlIn(c.encoding, c.bytes));
        ASSERT_NE(kml, nullptr);
        ASSERT_EQ(kml->segments.size(), 1u);
        EXPECT_EQ(kml->segments[0]->name, c.utf8);
        EXPECT_EQ(kml->segments[0]->points.size(), 2u);

        for (const char* saved : { "saved.gpx", "saved.kml" }) {
            SCOPED_TRACE(saved);
            GpsTrack* track = std::string(saved) == "saved.gpx" ? gpx.get() : kml.get();
            ASSERT_TRUE(TrackManager::exportTrackToFile(dir.file(saved), track));
            const std::string text = TestSupport::readFile(dir.file(saved));
            EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u);
            EXPECT_NE(text.find(c.utf8), std::string::npos);
            const auto again = TrackManager::openFile(dir.file(saved));
            ASSERT_NE(again, nullptr);
            ASSERT_FALSE(again->segments.empty());
            EXPECT_EQ(std::string(saved) == "saved.gpx" ? again->waypoints.at(0)->name : again->segments[0]->name,
                c.utf8);
        }
    }
}

// An encoding of several bytes a character other than UTF-8 and UTF-16, one that keeps a
// state between its bytes, one that moves the characters XML is written in, and a name no
// codec knows: refused, naming the encoding as declared, nothing read.
TEST(ForeignTrackFilesTest, OtherEncodingsAreRefusedNamingThem)
{
    TestSupport::TempDir dir;
    for (const char* encoding : { "Shift_JIS", "GBK", "Big5", "ISO-2022-JP", "IBM037", "x-no-such-encoding" }) {
        SCOPED_TRACE(encoding);
        for (const auto& [file, text] : { std::make_pair("named.gpx", gpxIn(encoding, "Tokyo")),
                 std::make_pair("named.kml", kmlIn(encoding, "Tokyo")),
                 std::make_pair("named.kmz", kmlIn(encoding, "Tokyo")) }) {
            SCOPED_TRACE(file);
            TrackFileDamage damage;
            EXPECT_EQ(openDocument(dir, file, text, &damage), nullptr);
            EXPECT_EQ(damage.refusal, Refusal::UnsupportedEncoding);
            EXPECT_EQ(damage.refusedName, encoding);
            EXPECT_FALSE(damage.damaged);
        }
    }
    // The encodings the parser reads itself stay as they were.
    std::u16string utf16 = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><gpx><wpt lat=\"1\" lon=\"2\">"
                           u"<name>Caf\u00E9 \u2013 \u6771\u4EAC</name></wpt></gpx>";
    const auto track = openText(
        dir, "utf16.gpx", std::string(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2));
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->waypoints.size(), 1u);
    EXPECT_EQ(track->waypoints[0]->name, "Caf\xC3\xA9 \xE2\x80\x93 \xE6\x9D\xB1\xE4\xBA\xAC");
}
