#include "TrackFixtures.h"

#include "core/CNumbers.h"
#include "trackreader/GPXFileHandler.h"
#include "trackreader/KMLFileHandler.h"
#include "trackreader/TrackManager.h"
#include "trackreader/TrackTextWriter.h"
#include "trackreader/TrackXmlReading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>
#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace MapTrack;
using TrackFixtures::allPoints;
using TrackFixtures::openText;

#ifdef __linux__
// Every umask() call of this program comes here first (a definition in the executable takes
// precedence over the C library's), so a test can see whether saving touches the umask,
// which is shared by all threads: a file another thread creates in the meantime would get
// the wrong permissions. The call is passed on unchanged.
static std::atomic<int> umaskCalls { 0 };

extern "C" mode_t umask(mode_t mask) noexcept
{
    ++umaskCalls;
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}
#endif

// Every tmpfile() call of this program comes here first, in the same way, so a test can
// stand for a system temporary folder that is full: the call then fails as it would.
static std::atomic<bool> temporaryFolderFull { false };
static std::atomic<int> tmpfileCalls { 0 };

extern "C" FILE* tmpfile() noexcept
{
    ++tmpfileCalls;
    if (temporaryFolderFull) {
        errno = ENOSPC;
        return nullptr;
    }
    return ::tmpfile64();
}

namespace {

const char* const COMPLETE_GPX = "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>";
const char* const COMPLETE_KML
    = "<kml><Placemark><LineString><coordinates>2,1,0</coordinates></LineString></Placemark>";

const std::string BILLION_LAUGHS
    = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n"
      " <!ENTITY lol \"lol\">\n"
      " <!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
      " <!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">\n"
      " <!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
      " <!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">\n"
      " <!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">\n"
      " <!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">\n"
      " <!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">\n"
      " <!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">\n"
      " <!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">\n"
      "]>\n";

// Writes `repeat` copies of piece after head and before tail, a block at a time.
bool writeRepeated(const std::string& path, const std::string& head, const std::string& piece, size_t repeat,
    const std::string& tail)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    std::string block;
    for (size_t i = 0; i < 65536 / piece.size(); ++i)
        block += piece;
    const size_t perBlock = block.size() / piece.size();
    bool ok = std::fwrite(head.data(), 1, head.size(), file.get()) == head.size();
    for (size_t written = 0; ok && written < repeat; written += perBlock) {
        const size_t count = std::min(perBlock, repeat - written) * piece.size();
        ok = std::fwrite(block.data(), 1, count, file.get()) == count;
    }
    return ok && std::fwrite(tail.data(), 1, tail.size(), file.get()) == tail.size();
}

} // namespace

// Broken files never crash: they give no track, or the complete parts read before the break;
// either way the damage is told, so that a file cut before anything was complete is not
// taken for one that could not be opened.
TEST(BadTrackFilesTest, MalformedDocuments)
{
    TestSupport::TempDir dir;
    struct Case {
        const char* name;
        std::string gpx;
        std::string kml;
        size_t expectedPoints; // with a track; SIZE_MAX: no track at all
    };
    const Case cases[] = {
        { "an empty file", "", "", SIZE_MAX },
        { "no XML", "GPX 1.1 lat=1 lon=2\n", "\x89PNG\r\n\x1a\n\0\0\0", SIZE_MAX },
        { "only white space", "   \n\n", "\t", SIZE_MAX },
        { "cut off before anything complete", "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"",
            "<kml><Placemark><LineString><coordinates>2,1,0", SIZE_MAX },
        { "cut off after a complete part", std::string(COMPLETE_GPX) + "<trk><trkseg><trkpt lat=\"3\"",
            std::string(COMPLETE_KML) + "<Placemark><LineString><coordinates>4,3,0", 1 },
        { "garbage after a complete part", std::string(COMPLETE_GPX) + "<<<>>>&&&",
            std::string(COMPLETE_KML) + "</a>", 1 },
        { "mismatched end tags", "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"></trkseg></trkpt></gpx>",
            "<kml><Placemark><LineString></Placemark></LineString></kml>", SIZE_MAX },
        { "a billion laughs",
            BILLION_LAUGHS + "<gpx><wpt lat=\"1\" lon=\"2\"><name>&lol9;</name></wpt></gpx>",
            BILLION_LAUGHS + "<kml><Placemark><name>&lol9;</name></Placemark></kml>", SIZE_MAX },
        { "an external entity",
            "<!DOCTYPE gpx [<!ENTITY x SYSTEM \"/etc/passwd\">]><gpx><wpt lat=\"1\" "
            "lon=\"2\"><name>&x;</name></wpt></gpx>",
            "<!DOCTYPE kml [<!ENTITY x SYSTEM "
            "\"/etc/passwd\">]><kml><Placemark><name>&x;</name></Placemark></kml>",
            SIZE_MAX },
        { "an undeclared entity after a complete part",
            std::string(COMPLETE_GPX) + "<trk><name>&nope;</name></trk></gpx>",
            std::string(COMPLETE_KML) + "<Placemark><name>&nope;</name></Placemark></kml>", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, text] :
            { std::make_pair("bad.gpx", c.gpx), std::make_pair("bad.kml", c.kml) }) {
            SCOPED_TRACE(name);
            TrackFileDamage damage;
            const auto track = openText(dir, name, text, &damage);
            EXPECT_TRUE(damage.damaged);
            EXPECT_FALSE(damage.reason.empty());
            EXPECT_GT(damage.line, 0u);
            if (c.expectedPoints == SIZE_MAX) {
                EXPECT_EQ(track, nullptr);
            } else {
                ASSERT_NE(track, nullptr);
                const auto points = allPoints(*track);
                ASSERT_EQ(points.size(), c.expectedPoints);
                EXPECT_EQ(points[0]->latitude, 1);
                EXPECT_EQ(points[0]->longitude, 2);
            }
        }
    }
}

// A file that breaks off, as a logger leaves it when its power fails, keeps what it gave
// inside the segment, route or line open at the break: every GPX point whose end tag was
// read, every KML tuple followed by a separator, with their values. The point or tuple at
// the break is left out (a cut may have shortened its last number), and the damage is
// told.
TEST(BadTrackFilesTest, AFileCutInsideItsOpenPartKeepsWhatWasComplete)
{
    const std::string trackStart = "<trk><name>Logger</name><trkseg>";
    const std::string gpxPoints = "<gpx version=\"1.1\">\n" + trackStart + "\n"
                                  "<trkpt lat=\"47.1\" lon=\"9.5\"><ele>450.5</ele>"
                                  "<time>2014-07-14T06:00:10Z</time></trkpt>\n"
                                  "<trkpt lat=\"47.2\" lon=\"9.6\"><ele>461.8</ele>"
                                  "<time>2014-07-14T06:00:20Z</time></trkpt>\n";
    std::string routePoints = gpxPoints;
    routePoints.replace(routePoints.find(trackStart), trackStart.size(), "<rte><name>Plan</name>");
    for (size_t at; (at = routePoints.find("trkpt")) != std::string::npos;)
        routePoints.replace(at, 5, "rtept");
    const std::string kmlTuples = "<kml><Document><Placemark><name>Logger</name>\n<LineString><coordinates>\n"
                                  "9.5,47.1,450.5 9.6,47.2,461.8\n";
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        const char* trackName;
        bool timed;
    };
    const Case cases[] = {
        { "GPX cut inside a point of the open trkseg", "log.gpx", gpxPoints + "<trkpt lat=\"47.3\" lon=\"9.", "Logger",
            true },
        { "GPX cut inside a time", "log.gpx",
            gpxPoints + "<trkpt lat=\"47.3\" lon=\"9.7\"><ele>470</ele><time>2014-07-14T06:0", "Logger", true },
        { "GPX cut inside a rte", "plan.gpx", routePoints + "<rtept lat=\"47.3\" lon=\"9.7\"><e", "Plan", true },
        { "KML cut after its LineString", "log.kml", kmlTuples + "</coordinates></LineString>\n", "log.kml", false },
        { "KML cut inside a number of the coordinates", "log.kml", kmlTuples + "9.7,47.3,47", "log.kml", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        TrackFileDamage damage;
        const auto track = openText(dir, c.file, c.text, &damage);
        EXPECT_TRUE(damage.damaged);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->name, c.trackName);
        ASSERT_EQ(track->segments.size(), 1u);
        const auto& points = track->segments[0]->points;
        ASSERT_EQ(points.size(), 2u);
        const double latitudes[] = { 47.1, 47.2 };
        const double longitudes[] = { 9.5, 9.6 };
        const float altitudes[] = { 450.5f, 461.8f };
        const int64_t times[] = { 1405317610, 1405317620 };
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(points[i]->latitude, latitudes[i]);
            EXPECT_EQ(points[i]->longitude, longitudes[i]);
            EXPECT_EQ(points[i]->altitude, altitudes[i]);
            EXPECT_EQ(points[i]->time, c.timed ? times[i] : 0);
        }
        if (std::string(c.file) == "log.kml") {
            EXPECT_EQ(track->segments[0]->name, "Logger") << "the open Placemark's name";
        }
    }
}

// A folder under a track name, and a file in another encoding.
TEST(BadTrackFilesTest, FoldersAndEncodings)
{
    TestSupport::TempDir dir;
    std::filesystem::create_directory(dir.file("folder.gpx"));
    std::filesystem::create_directory(dir.file("folder.kml"));
    std::filesystem::create_directory(dir.file("folder.kmz"));
    EXPECT_EQ(TrackManager::openFile(dir.file("folder.gpx")), nullptr);
    EXPECT_EQ(TrackManager::openFile(dir.file("folder.kml")), nullptr);
    EXPECT_EQ(TrackManager::openFile(dir.file("folder.kmz")), nullptr);
    GpsTrack track;
    EXPECT_FALSE(TrackManager::exportTrackToFile(dir.file("folder.gpx"), &track));
    EXPECT_FALSE(TrackManager::exportTrackToFile(dir.file("folder.kmz"), &track));

    const auto latin1 = openText(dir, "latin1.gpx",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx><wpt lat=\"1\" "
        "lon=\"2\"><name>Caf\xE9</name></wpt></gpx>");
    ASSERT_NE(latin1, nullptr);
    ASSERT_EQ(latin1->waypoints.size(), 1u);
    EXPECT_EQ(latin1->waypoints[0]->name, "Caf\xC3\xA9") << "names come back as UTF-8";
}

// Deeply nested elements stop the parse at a stated depth: memory and time stay bounded
// whatever the file's size, and what was complete before stands.
TEST(BadTrackFilesTest, DeepNestingIsBounded)
{
    TestSupport::TempDir dir;
    const size_t repeat = 4 << 20; // 4 Mi open elements, about 20 MB
    struct Case {
        const char* name;
        std::string head;
        std::string piece;
    };
    const Case cases[] = {
        { "unknown elements in GPX", std::string(COMPLETE_GPX) + "<trk>", "<ext>" },
        { "known elements in GPX", std::string(COMPLETE_GPX), "<trk><rte><trkseg><name>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("deep.gpx");
        ASSERT_TRUE(writeRepeated(path, c.head, c.piece, repeat, "</gpx>"));
        GPXFileHandler handler;
        TrackXml::Parser parser(handler);
        EXPECT_EQ(parser.parseFile(path), TrackXml::ParseResult::Broken);
        EXPECT_LE(handler.elementStack.size(), size_t(TrackXml::MAX_ELEMENT_DEPTH));
        EXPECT_EQ(handler.parseState.depth, TrackXml::MAX_ELEMENT_DEPTH);
        const auto track = TrackManager::openFile(path);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(allPoints(*track).size(), 1u);
    }
    const std::string kmlPath = dir.file("deep.kml");
    ASSERT_TRUE(writeRepeated(kmlPath, COMPLETE_KML, "<Folder><Placemark>", repeat, "</kml>"));
    KMLFileHandler handler;
    TrackXml::Parser parser(handler);
    EXPECT_EQ(parser.parseFile(kmlPath), TrackXml::ParseResult::Broken);
    EXPECT_LE(handler.elementStack.size(), size_t(TrackXml::MAX_ELEMENT_DEPTH));
    EXPECT_EQ(handler.track->segments.size(), 1u);
}

// A text beyond the stated length keeps its first MAX_TEXT_LENGTH bytes, cut at a
// character boundary.
TEST(BadTrackFilesTest, HugeTextIsCut)
{
    TestSupport::TempDir dir;
    const std::string path = dir.file("long.gpx");
    ASSERT_TRUE(writeRepeated(path, "<gpx><wpt lat=\"1\" lon=\"2\"><name>x", "\xC3\xA9",
        2 * TrackXml::MAX_TEXT_LENGTH,
        "</name></wpt><wpt lat=\"3\" lon=\"4\"><name>next</name></wpt></gpx>"));
    const auto track = TrackManager::openFile(path);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->waypoints.size(), 2u);
    EXPECT_EQ(track->waypoints[1]->name, "next") << "the next text is read in full again";
    const std::string& name = track->waypoints[0]->name;
    EXPECT_LE(name.size(), TrackXml::MAX_TEXT_LENGTH);
    EXPECT_GE(name.size(), TrackXml::MAX_TEXT_LENGTH - 1);
    EXPECT_EQ(name.size() % 2, 1u) << "\"x\" and whole two-byte characters";
    EXPECT_EQ(name.substr(name.size() - 2), "\xC3\xA9");
}

// Writing touches the chosen file only, and a failed write is reported.
TEST(BadTrackFilesTest, WritersStayInTheChosenFile)
{
    TestSupport::TempDir dir;
    GpsTrack track;
    track.name = "../../escape";
    auto segment = std::make_shared<TrackSegment>();
    segment->name = "/etc/passwd";
    segment->points.push_back(std::make_shared<TrackPoint>(1, 2, 3, 4, 5, 6, 7, -1));
    track.segments.push_back(segment);
    for (const char* name : { "a.gpx", "b.kml", "c.kmz" })
        ASSERT_TRUE(TrackManager::exportTrackToFile(dir.file(name), &track)) << name;
    size_t files = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(dir.path())) {
        EXPECT_TRUE(item.path().filename() == "a.gpx" || item.path().filename() == "b.kml"
            || item.path().filename() == "c.kmz")
            << item.path();
        ++files;
    }
    EXPECT_EQ(files, 3u);

    // A full device: the write fails and says so.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(GPXFileHandler::saveTrackToFile("/dev/full", &track));
        EXPECT_FALSE(KMLFileHandler::saveTrackToFile("/dev/full", &track));
    }
}

// A new file gets the permissions open() gives under the process's umask, and saving
// never changes the umask, not even for a moment.
TEST(BadTrackFilesTest, NewFilesFollowTheUmaskWithoutChangingIt)
{
#ifndef __linux__
    GTEST_SKIP() << "watching umask calls needs the Linux system call";
#else
    TestSupport::TempDir dir;
    GpsTrack track;
    auto segment = std::make_shared<TrackSegment>();
    segment->points.push_back(std::make_shared<TrackPoint>(47.1, 9.5, 600, 0, -1, -1, 0, -1));
    track.segments.push_back(segment);

    const mode_t original = ::umask(022);
    for (const mode_t mask : { mode_t(022), mode_t(077), mode_t(002) }) {
        ::umask(mask);
        umaskCalls = 0;
        char octal[8];
        std::snprintf(octal, sizeof octal, "%03o", static_cast<unsigned>(mask));
        for (const char* name : { "new.gpx", "new.kml", "new.kmz" }) {
            SCOPED_TRACE(std::string(name) + " under umask " + octal);
            const std::string path = dir.file(octal + std::string(name));
            ASSERT_TRUE(TrackManager::exportTrackToFile(path, &track));
            struct stat made;
            ASSERT_EQ(::stat(path.c_str(), &made), 0);
            EXPECT_EQ(made.st_mode & 07777, 0666u & ~mask);
        }
        EXPECT_EQ(umaskCalls.load(), 0);
    }
    ::umask(original);
#endif
}

// A KMZ gathers its text beside the target, not in the system's temporary folder (which
// TMPDIR does not move for tmpfile()): a full /tmp does not stop the save, and nothing is
// left beside the archive.
TEST(BadTrackFilesTest, KmzTextIsStagedBesideTheTarget)
{
    TestSupport::TempDir dir;
    GpsTrack track;
    auto segment = std::make_shared<TrackSegment>();
    segment->name = "Leg";
    for (int i = 0; i < 100; ++i)
        segment->points.push_back(std::make_shared<TrackPoint>(47.1 + 0.001 * i, 9.5, 600, 0, -1, -1, 0, -1));
    track.segments.push_back(segment);

    temporaryFolderFull = true;
    tmpfileCalls = 0;
    const std::string path = dir.file("trip.kmz");
    const bool saved = TrackManager::exportTrackToFile(path, &track);
    temporaryFolderFull = false;
    ASSERT_TRUE(saved);
    EXPECT_EQ(tmpfileCalls.load(), 0);
    const auto back = TrackManager::openFile(path);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->segments.size(), 1u);
    EXPECT_EQ(back->segments[0]->points.size(), 100u);
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir.path()))
        names.push_back(item.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "trip.kmz" });
}

// Saving over a file: the old file stays whole until the new one is written, keeps its
// permissions, and no temporary file is left behind, whether the save succeeds or fails.
TEST(BadTrackFilesTest, SavingOverAFileKeepsItUntilTheNewOneIsWritten)
{
    TestSupport::TempDir dir;
    GpsTrack track;
    track.name = "New content";
    auto segment = std::make_shared<TrackSegment>();
    segment->points.push_back(std::make_shared<TrackPoint>(47.1, 9.5, 600, 0, -1, -1, 0, -1));
    track.segments.push_back(segment);

    const auto listing = [&dir]() {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(dir.path()))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    for (const char* name : { "old.gpx", "old.kml", "old.kmz" }) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        ASSERT_TRUE(TestSupport::writeFile(path, "old content"));
        ::chmod(path.c_str(), 0640);
        struct stat before;
        ASSERT_EQ(::stat(path.c_str(), &before), 0);

        // While the writer runs, the target still holds the old bytes.
        {
            TrackTextWriter out;
            ASSERT_TRUE(std::string(name).find(".kmz") != std::string::npos ? out.openZipEntry(path, "doc.kml")
                                                                              : out.openFile(path));
            out.text("new content");
            EXPECT_EQ(TestSupport::readFile(path), "old content");
            // Destroyed without close: the save is abandoned and the old file stays.
        }
        EXPECT_EQ(TestSupport::readFile(path), "old content");

        ASSERT_TRUE(TrackManager::exportTrackToFile(path, &track));
        const auto reread = TrackManager::openFile(path);
        ASSERT_NE(reread, nullptr);
        ASSERT_EQ(allPoints(*reread).size(), 1u);
        struct stat after;
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
    }
    EXPECT_EQ(listing(), (std::vector<std::string> { "old.gpx", "old.kml", "old.kmz" }));

    // A link is followed: the file it names gets the content, the link stays a link.
    const std::string target = dir.file("target.gpx");
    ASSERT_TRUE(TestSupport::writeFile(target, "old content"));
    std::filesystem::create_symlink(target, dir.file("link.gpx"));
    ASSERT_TRUE(TrackManager::exportTrackToFile(dir.file("link.gpx"), &track));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.gpx")));
    EXPECT_NE(TestSupport::readFile(target).find("New content"), std::string::npos);

    // A file without any write bit is kept as it is, in each format, directly and through a
    // link, whoever saves: the save fails and makes nothing beside it.
    for (const char* name : { "kept.gpx", "kept.kml", "kept.kmz" }) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        ASSERT_TRUE(TestSupport::writeFile(path, "old content"));
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        const std::string link = dir.file(std::string("link-") + name);
        std::filesystem::create_symlink(path, link);
        const auto before = listing();
        EXPECT_FALSE(TrackManager::exportTrackToFile(path, &track));
        EXPECT_FALSE(TrackManager::exportTrackToFile(link, &track));
        EXPECT_EQ(TestSupport::readFile(path), "old content");
        EXPECT_EQ(listing(), before);
    }
}

// A track saves under any name the file system takes, up to its limit of 255 bytes, in
// each format: the files made beside it while it is written fit the limit too, and none is
// left behind.
TEST(BadTrackFilesTest, TracksSaveUnderNamesUpToTheNameLimit)
{
    GpsTrack track;
    track.name = "Long name";
    auto segment = std::make_shared<TrackSegment>();
    segment->points.push_back(std::make_shared<TrackPoint>(47.1, 9.5, 600, 0, -1, -1, 0, -1));
    track.segments.push_back(segment);
    for (const char* extension : { ".gpx", ".kml", ".kmz" }) {
        for (size_t length : { 248, 255 }) {
            const std::string name = std::string(length - 4, 't') + extension;
            SCOPED_TRACE(std::to_string(length) + " bytes, " + extension);
            TestSupport::TempDir dir;
            ASSERT_TRUE(TrackManager::exportTrackToFile(dir.file(name), &track));
            const auto reread = TrackManager::openFile(dir.file(name));
            ASSERT_NE(reread, nullptr);
            EXPECT_EQ(allPoints(*reread).size(), 1u);
            std::vector<std::string> names;
            for (const auto& item : std::filesystem::directory_iterator(dir.path()))
                names.push_back(item.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string> { name });
        }
    }
}

// A saved file is written through the descriptor of the file made for it beside the target:
// a link put in that file's place before anything is written is never written through, and
// never takes the target's place. The target becomes a regular file holding what was saved
// (with the old file's permissions where one was replaced).
TEST(BadTrackFilesTest, ALinkSwappedInBeforeTheFileIsWrittenIsNotWrittenThrough)
{
    TestSupport::TempDir elsewhere;
    const std::string victim = elsewhere.file("victim.txt");
    const std::string kml = std::string(COMPLETE_KML) + "</kml>";
    const struct {
        const char* name;
        bool archive;
        bool replacing;
    } cases[] = {
        { "new.kmz", true, false },
        { "old.kmz", true, true },
        { "new.kml", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TestSupport::writeFile(victim, "keep me"));
        TestSupport::TempDir dir;
        const std::string path = dir.file(c.name);
        if (c.replacing) {
            ASSERT_TRUE(TestSupport::writeFile(path, "old content"));
            ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        }
        {
            TrackTextWriter out;
            ASSERT_TRUE(c.archive ? out.openZipEntry(path, "doc.kml") : out.openFile(path));
            out.text(kml);
            ASSERT_EQ(TestSupport::swapHiddenFilesForLinks(dir.path(), victim), 1);
            EXPECT_TRUE(out.close());
        }
        EXPECT_EQ(TestSupport::readFile(victim), "keep me") << "written through the link";
        struct stat saved;
        ASSERT_EQ(::lstat(path.c_str(), &saved), 0);
        ASSERT_TRUE(S_ISREG(saved.st_mode)) << "the target is no regular file";
        if (c.replacing) {
            EXPECT_EQ(saved.st_mode & 07777, 0640u);
        }
        const auto back = TrackManager::openFile(path);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(allPoints(*back).size(), 1u);
    }
}

// A coordinate is read only from text that is wholly one number: a point or waypoint whose
// latitude or longitude is missing, empty, text, a decimal comma or hexadecimal is left
// out, instead of standing at 0 or at the number its text begins with. The middle of three
// points takes each text as its latitude, then as its longitude; the segment keeps the
// points that remain, and its distance runs through them alone. In KML white space parts
// the tuples, so a blank inside a tuple breaks it.
TEST(BadTrackFilesTest, CoordinatesThatAreNoWholeNumberGiveNoPoint)
{
    TestSupport::TempDir dir;
    // nullptr stands for an attribute or value that is missing.
    struct Case {
        const char* text;
        bool keptInGpx;
        bool keptInKml;
        double value;
    };
    const Case cases[] = {
        { "", false, false, 0 },
        { nullptr, false, false, 0 },
        { "undefined", false, false, 0 },
        { "47,14", false, false, 0 },
        { "0x10", false, false, 0 },
        { "4.7e1", true, true, 47.0 },
        { " 47.1 ", true, false, 47.1 },
        { "nan", false, false, 0 },
    };
    const double first[] = { 47.00, 9.50 };
    const double middle[] = { 47.01, 9.52 };
    const double last[] = { 47.02, 9.54 };
    const auto gpxPoint = [](const std::string& element, const std::string& lat, const std::string& lon) {
        return "<" + element + lat + lon + "><ele>455</ele></" + element + ">";
    };
    for (const Case& c : cases) {
        for (const bool inLatitude : { true, false }) {
            const std::string shown = c.text ? std::string("\"") + c.text + "\"" : "missing";
            SCOPED_TRACE(shown + (inLatitude ? " as latitude" : " as longitude"));
            const std::string given = c.text ? c.text : "";
            const std::string other = MapCore::CNumbers::formatDouble(middle[inLatitude ? 1 : 0], 2);

            // The attributes of a trkpt and a wpt.
            const auto attribute = [&](const char* name, bool isGiven, const std::string& value) {
                return isGiven && !c.text ? std::string() : " " + std::string(name) + "=\"" + value + "\"";
            };
            const std::string lat = attribute("lat", inLatitude, inLatitude ? given : other);
            const std::string lon = attribute("lon", !inLatitude, inLatitude ? other : given);
            const std::string gpx = "<gpx>" + gpxPoint("wpt", lat, lon) + "<trk><trkseg>"
                + gpxPoint("trkpt", " lat=\"47.00\"", " lon=\"9.50\"") + gpxPoint("trkpt", lat, lon)
                + gpxPoint("trkpt", " lat=\"47.02\"", " lon=\"9.54\"") + "</trkseg></trk></gpx>";

            // The tuple "longitude,latitude,altitude"; a missing value leaves the other alone.
            const std::string tuple = !c.text ? other
                : inLatitude                  ? other + "," + given + ",455"
                                              : given + "," + other + ",455";
            const std::string kml = "<kml><Placemark><LineString><coordinates>9.50,47.00,455 " + tuple
                + " 9.54,47.02,455</coordinates></LineString></Placemark></kml>";

            for (const bool isGpx : { true, false }) {
                SCOPED_TRACE(isGpx ? "GPX" : "KML");
                const bool kept = isGpx ? c.keptInGpx : c.keptInKml;
                const auto track = openText(dir, isGpx ? "Test.gpx" : "Test.kml", isGpx ? gpx : kml);
                ASSERT_NE(track, nullptr);
                ASSERT_EQ(track->segments.size(), 1u);

                TrackSegment expected;
                const auto add = [&expected](double latitude, double longitude) {
                    expected.points.push_back(
                        std::make_shared<TrackPoint>(latitude, longitude, 455.0f, 0, -1.0f, -1, 0.0f, -1));
                };
                add(first[0], first[1]);
                if (kept)
                    add(inLatitude ? c.value : middle[0], inLatitude ? middle[1] : c.value);
                add(last[0], last[1]);
                expected.calculateTrackMetrics(false, false);

                TrackSegment& read = *track->segments[0];
                ASSERT_EQ(read.points.size(), expected.points.size());
                for (size_t i = 0; i < read.points.size(); ++i) {
                    EXPECT_DOUBLE_EQ(read.points[i]->latitude, expected.points[i]->latitude) << i;
                    EXPECT_DOUBLE_EQ(read.points[i]->longitude, expected.points[i]->longitude) << i;
                    EXPECT_EQ(read.points[i]->altitude, 455.0f) << i;
                }
                read.calculateTrackMetrics(false, false);
                EXPECT_FLOAT_EQ(read.distance, expected.distance);
                if (isGpx) {
                    ASSERT_EQ(track->waypoints.size(), kept ? 1u : 0u);
                    if (kept) {
                        EXPECT_DOUBLE_EQ(track->waypoints[0]->latitude, expected.points[1]->latitude);
                        EXPECT_DOUBLE_EQ(track->waypoints[0]->longitude, expected.points[1]->longitude);
                    }
                }
            }
        }
    }
}
