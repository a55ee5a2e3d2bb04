// The main window's track list through the real window under the offscreen platform:
// track files opened from the menu, the dock and the recent tracks, their rows, colours
// and widths, removal, the context menu, the statistics window and the remembered tracks.

#include "core/MapSettings.h"
#include "core/ZipArchive.h"
#include "dialogs/MobileTrackManagerDialog.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/TrackStatisticsDialog.h"
#include "dialogs/TracksListWidget.h"
#include "graphics/AGGPaint.h"
#include "mapview/ListOverlay.h"
#include "mapview/MapViewPosition.h"
#include "mapview/Polyline.h"
#include "renderer/MapJobProcessor.h"
#include "tests/gui/MainWindowRun.h"
#include "tests/gui/WidgetTesting.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/trackreader/ForeignDocuments.h"
#include "tests/trackreader/TrackDatabaseFixtures.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <QAction>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace WidgetTesting;
using namespace MainWindowRun;

namespace {

// A short walk through Vaduz.
const char* const WALK_GPX = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
  <trk><name>walk</name><trkseg>
    <trkpt lat="47.1380" lon="9.5180"><ele>455</ele></trkpt>
    <trkpt lat="47.1400" lon="9.5200"><ele>460</ele></trkpt>
    <trkpt lat="47.1420" lon="9.5230"><ele>470</ele></trkpt>
  </trkseg></trk>
</gpx>
)";

// A climb from Triesenberg towards Malbun, starting away from the walk.
const char* const CLIMB_GPX = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
  <trk><name>climb</name><trkseg>
    <trkpt lat="47.1180" lon="9.5440"><ele>880</ele></trkpt>
    <trkpt lat="47.1150" lon="9.5600"><ele>1100</ele></trkpt>
  </trkseg></trk>
</gpx>
)";

QStringList listedNames(const TracksListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// The colour the paint strokes lines with.
QColor lineColourOf(MapGenerator::AGGPaint& paint)
{
    const auto colour = paint.m_agg2d.lineColor();
    return QColor(colour.r, colour.g, colour.b, colour.a);
}

// What a column of the picture shows of a horizontal line on a plain background, probed
// 15 pixels above and below the row where the line should run: how many pixels show the
// line's colour itself, and the line's width as the sum of each pixel's share of the line's
// colour against the background (edge pixels are partly covered).
struct LineAcross {
    int inColour = 0;
    double width = 0;
};

LineAcross lineAcross(const QImage& picture, int x, int row, QRgb background, const QColor& colour)
{
    // The share is read from the channel in which colour and background differ most.
    const int line[3] = { colour.red(), colour.green(), colour.blue() };
    const int ground[3] = { qRed(background), qGreen(background), qBlue(background) };
    int channel = 0;
    for (int c = 1; c < 3; ++c)
        if (std::abs(line[c] - ground[c]) > std::abs(line[channel] - ground[channel]))
            channel = c;
    LineAcross across;
    for (int y = row - 15; y <= row + 15; ++y) {
        const QRgb pixel = picture.pixel(x, y);
        if (pixel == colour.rgb())
            ++across.inColour;
        const int shown[3] = { qRed(pixel), qGreen(pixel), qBlue(pixel) };
        const double share
            = double(shown[channel] - ground[channel]) / double(line[channel] - ground[channel]);
        across.width += std::clamp(share, 0.0, 1.0);
    }
    return across;
}

class TrackListTest : public Fixture {
protected:
    // A GPX file of the walk, or of the given track, in the test's folder.
    QString writeWalk(const QString& name, const char* gpx = WALK_GPX)
    {
        const QString path = QString::fromStdString(folder.path()) + "/" + name;
        EXPECT_TRUE(TestSupport::writeFile(QFile::encodeName(path).toStdString(), gpx));
        return path;
    }

    QPoint centreOfRow(int row) const { return list()->visualItemRect(list()->item(row)).center(); }

    TracksListWidget* list() const { return form()->tracksListWidget; }

    // The names of the tracks whose lines the map strokes in the selected colour, in the
    // order of the shown tracks: read from the lines of each track's overlay, which are
    // what the map draws.
    QStringList drawnAsSelected() const
    {
        QStringList names;
        const auto& overlays = map()->getTrackManager()->shownTracks;
        for (const auto& track : window->getShownTracks()) {
            const auto overlay = overlays.find(track);
            if (overlay == overlays.end())
                continue;
            for (const auto& item : overlay->second->m_items) {
                const auto line = std::dynamic_pointer_cast<MapGenerator::Polyline>(item);
                if (line && lineColourOf(*line->m_paint) == settings()->selectedTrackColor) {
                    names << QString::fromStdString(track->name);
                    break;
                }
            }
        }
        return names;
    }

    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, centreOfRow(row));
    }

    TestSupport::TempDir folder;
};

// The three real track files from the menu, the dock's button and the recent submenu are
// listed and drawn; the next start shows the map and the three tracks again.
TEST_F(TrackListTest, RealTrackFilesAreListedDrawnAndRememberedAcrossRuns)
{
    TESSALINE_REQUIRE_TESTDATA();
    const QString gpx = testData("tracks/malbun-drive.gpx");
    const QString kml = testData("tracks/malbun-drive.kml");
    const QString kmz = testData("tracks/malbun-drive.kmz");
    store({ { "recentTracks", QStringList { kmz } }, { "lastMapType", 1 },
        { "lastMapDir", testData("real/liechtenstein.map") } });
    start(true);
    ASSERT_TRUE(waitUntilSettled(*map()));
    {
        FileChoice choice(gpx);
        form()->actionOpenTrack->trigger();
        EXPECT_EQ(choice.caption, QStringLiteral("Open GPS Track/Waypoints"));
        EXPECT_EQ(choice.filters,
            QStringList(
                { "GPS track file (*.gpx *.kml *.kmz)", "GPX (*.gpx)", "KML (*.kml)", "KMZ (*.kmz)" }));
    }
    {
        FileChoice choice(kml);
        QTest::mousePress(form()->btnLoadTrackFromFile, Qt::LeftButton);
        EXPECT_TRUE(choice.answered()) << "the button acts when it goes down";
        QTest::mouseRelease(form()->btnLoadTrackFromFile, Qt::LeftButton);
    }
    // The submenu now lists kml, gpx, kmz.
    form()->menuRecent_tracks->actions().at(2)->trigger();

    EXPECT_EQ(listedNames(list()), QStringList({ "malbun-drive", "malbun-drive", "malbun-drive" }));
    ASSERT_EQ(window->getShownTracks().size(), 3u);
    EXPECT_EQ(window->getTrackPaints().size(), 3u);
    EXPECT_EQ(map()->getTrackManager()->shownTracks.size(), 3u) << "three track objects, three overlays";
    EXPECT_EQ(settings()->loadedTracks, QStringList({ gpx, kml, kmz }));
    EXPECT_EQ(settings()->recentTracks, QStringList({ kmz, kml, gpx }));
    EXPECT_EQ(settings()->lastTrackDir, kmz);
    EXPECT_EQ(openStore().value("loadedTracks").toStringList(), settings()->loadedTracks) << "saved";

    stop();
    start(true);
    ASSERT_TRUE(waitUntilSettled(*map()));
    EXPECT_EQ(listedNames(list()), QStringList({ "malbun-drive", "malbun-drive", "malbun-drive" }));
    EXPECT_EQ(map()->getTrackManager()->shownTracks.size(), 3u);
    EXPECT_EQ(settings()->loadedTracks, QStringList({ gpx, kml, kmz })) << "reopened, not added again";
    EXPECT_EQ(QString::fromStdString(map()->getMapPath()), testData("real/liechtenstein.map"));

    // Centred on the start, the lines are drawn there: the middle of the picture changes
    // when they are removed.
    list()->setCurrentRow(0);
    window->gotoTrackStart();
    ASSERT_TRUE(waitUntilSettled(*map()));
    const QImage withTracks = grabbed(map());
    for (int i = 0; i < 3; ++i) {
        list()->setCurrentRow(0);
        window->tracksListViewRemoveSelectedTrack();
    }
    ASSERT_TRUE(waitUntilSettled(*map()));
    const QImage withoutTracks = grabbed(map());
    int changed = 0;
    for (int y = withTracks.height() / 2 - 10; y <= withTracks.height() / 2 + 10; ++y)
        for (int x = withTracks.width() / 2 - 10; x <= withTracks.width() / 2 + 10; ++x)
            changed += withTracks.pixel(x, y) != withoutTracks.pixel(x, y) ? 1 : 0;
    EXPECT_GT(changed, 10) << "the lines pass the middle";
    EXPECT_TRUE(map()->getTrackManager()->shownTracks.empty());
    EXPECT_TRUE(settings()->loadedTracks.isEmpty());
}

// Names drop the folder and the last ending only; endings in capitals and non-ASCII
// folders open; the same file twice is listed and remembered twice.
TEST_F(TrackListTest, NamesEndingsAndTheSameFileTwice)
{
    start(false);
    ASSERT_TRUE(QDir(QString::fromStdString(folder.path())).mkdir(QStringLiteral("Wege Ünterland")));
    struct Case {
        QString file;
        QString listed;
    };
    const Case cases[] = {
        { "walk.2016.gpx", "walk.2016" },
        { "LOUD.GPX", "LOUD" },
        { QStringLiteral("Wege Ünterland/Schaan–Vaduz.gpx"), QStringLiteral("Schaan–Vaduz") },
    };
    QStringList expected;
    for (const Case& c : cases) {
        const QString path = writeWalk(c.file);
        BoxAnswers boxes;
        EXPECT_TRUE(window->openTrackFile(path, true, true)) << c.file.toStdString();
        EXPECT_TRUE(boxes.shown.empty());
        expected << c.listed;
    }
    const QString twice = writeWalk("twice.gpx");
    EXPECT_TRUE(window->openTrackFile(twice, true, true));
    EXPECT_TRUE(window->openTrackFile(twice, true, true));
    expected << "twice"
             << "twice";
    EXPECT_EQ(listedNames(list()), expected);
    EXPECT_EQ(settings()->loadedTracks.count(twice), 2);
    EXPECT_EQ(settings()->recentTracks.count(twice), 1);
    EXPECT_EQ(settings()->recentTracks.front(), twice);
    EXPECT_EQ(window->getShownTracks().size(), 5u);
}

// Writes a ZIP archive holding text as its one entry: by default a KMZ's document.
void writeKmz(const std::string& path, const std::string& text, const char* entry = "doc.kml")
{
    MapCore::ZipFileWriter zip;
    ASSERT_TRUE(zip.open(path) && zip.beginEntry(entry, text.size()) && zip.write(text.data(), text.size())
        && zip.close());
}

// Files that are empty, broken, of another kind or gone: told so, nothing listed, the
// settings as they were; at start-up they are skipped without a word. An empty or cut XML
// file is a damaged one, said with the line where it ends; a KMZ archive without a KML
// document is said as such.
TEST_F(TrackListTest, BadTrackFiles)
{
    ASSERT_TRUE(TestSupport::writeFile(folder.file("empty.gpx"), ""));
    ASSERT_TRUE(TestSupport::writeFile(folder.file("broken.gpx"), "<gpx><trk><trkseg><trkpt lat=\"47"));
    ASSERT_TRUE(TestSupport::writeFile(folder.file("broken.kmz"), "PK\x03\x04 not really"));
    writeKmz(folder.file("icons.kmz"), "\x89PNG\r\n\x1a\n", "files/icon.png");
    ASSERT_TRUE(TestSupport::writeFile(folder.file("notes.txt"), WALK_GPX));
    const QString good = writeWalk("good.gpx");
    store({ { "loadedTracks", QStringList { QString::fromStdString(folder.file("empty.gpx")), good } } });
    {
        BoxAnswers boxes;
        start(true);
        EXPECT_TRUE(boxes.shown.empty()) << "the start-up skips what it cannot read";
    }
    EXPECT_EQ(listedNames(list()), QStringList({ "good" }));
    const QStringList loaded = settings()->loadedTracks;

    const QString loadError = QStringLiteral("Error loading track!");
    const QString damaged
        = QStringLiteral("The track file \"%1\" is damaged and nothing in it could be read: %2");
    struct Case {
        const char* name;
        QString title;
        QString text;
    };
    const Case cases[] = {
        { "empty.gpx", "Warning", damaged.arg("empty.gpx", "no element found at line 1.") },
        { "broken.gpx", "Warning", damaged.arg("broken.gpx", "unclosed token at line 1.") },
        { "broken.kmz", "Error", loadError },
        { "icons.kmz", "Error", "The KMZ file \"icons.kmz\" holds no KML document." },
        { "notes.txt", "Error", loadError },
        { "removed.gpx", "Error",
            QStringLiteral("The track file \"%1\" could not be opened: the file does not exist.")
                .arg(QDir::toNativeSeparators(QString::fromStdString(folder.file("removed.gpx")))) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxAnswers boxes;
        EXPECT_FALSE(window->openTrackFile(QString::fromStdString(folder.file(c.name)), true, true));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, c.title);
        EXPECT_EQ(boxes.shown[0].text, c.text);
        EXPECT_EQ(list()->count(), 1);
        EXPECT_EQ(settings()->loadedTracks, loaded);
        EXPECT_TRUE(settings()->recentTracks.isEmpty());
    }

    // Without remembering, the next start opens none of them.
    stop();
    store({ { "rememberLoadedTracks", false } });
    start(true);
    EXPECT_EQ(list()->count(), 0);
    EXPECT_EQ(settings()->loadedTracks, loaded) << "kept for a later start that remembers";
}

// The lines of a track file holding `count` track lines of three points, one element to a
// line of text: GPX, or KML with a Placemark per track line. starts receives the index of
// the text line where each track line begins.
std::vector<std::string> trackLinesFile(bool kml, int count, std::vector<size_t>& starts)
{
    std::vector<std::string> lines { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        kml ? "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
            : "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">" };
    if (!kml)
        lines.push_back("<trk><name>log</name>");
    starts.clear();
    for (int s = 0; s < count; ++s) {
        starts.push_back(lines.size());
        lines.push_back(kml ? "<Placemark><LineString><coordinates>" : "<trkseg>");
        for (int p = 0; p < 3; ++p) {
            const std::string lat = std::to_string(47.13 + s * 0.01 + p * 0.001);
            const std::string lon = std::to_string(9.51 + s * 0.01 + p * 0.001);
            lines.push_back(
                kml ? lon + "," + lat + ",450" : "<trkpt lat=\"" + lat + "\" lon=\"" + lon + "\"/>");
        }
        lines.push_back(kml ? "</coordinates></LineString></Placemark>" : "</trkseg>");
    }
    lines.push_back(kml ? "</Document></kml>" : "</trk>");
    if (!kml)
        lines.push_back("</gpx>");
    return lines;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A damaged track file, cut short or with garbage in its first, a middle or its last track
// line, is said in a box that names the file and the line. What was read before the damage
// is listed, drawn and remembered, the complete first point of a line the file is cut in
// too; a file with garbage in its first or only line has nothing before the damage, is said
// so and is neither listed nor remembered. An intact file shows no box. The same through the
// recent tracks; the next start reloads them silently.
TEST_F(TrackListTest, DamagedTrackFilesAreSaidAndListedInPart)
{
    struct Case {
        const char* name; // the file's name without its ending
        const char* damage; // "cut", "garbage" or "intact"
        int lines; // track lines the whole file holds
        int damagedLine; // the track line the damage lies in
    };
    const Case cases[] = {
        { "cut", "cut", 3, 2 },
        { "cut-middle", "cut", 3, 1 },
        { "cut-first", "cut", 3, 0 },
        { "cut-only", "cut", 1, 0 },
        { "garbage", "garbage", 3, 2 },
        { "garbage-middle", "garbage", 3, 1 },
        { "garbage-first", "garbage", 3, 0 },
        { "intact", "intact", 3, 0 },
    };
    start(false);
    QStringList paths;
    QString lastPartlyRead;
    for (const char* ending : { ".gpx", ".kml", ".kmz" }) {
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + ending;
            SCOPED_TRACE(name);
            const bool kml = std::string(ending) != ".gpx";
            std::vector<size_t> starts;
            std::vector<std::string> lines = trackLinesFile(kml, c.lines, starts);
            const size_t start = starts.at(static_cast<size_t>(c.damagedLine));
            int damagedTextLine = 0;
            if (std::string(c.damage) == "cut") {
                // Inside the track line's second point.
                lines.resize(start + 3);
                lines.back() = lines.back().substr(0, 6);
                damagedTextLine = static_cast<int>(start + 3);
            } else if (std::string(c.damage) == "garbage") {
                lines.insert(lines.begin() + static_cast<long>(start), "\x01\x02 <<&");
                damagedTextLine = static_cast<int>(start + 1);
            }
            std::string text = joined(lines);
            if (std::string(c.damage) == "cut")
                text.pop_back();
            const QString path = QString::fromStdString(folder.file(name));
            if (std::string(ending) == ".kmz")
                writeKmz(folder.file(name), text);
            else
                ASSERT_TRUE(TestSupport::writeFile(folder.file(name), text));

            const QStringList loadedBefore = settings()->loadedTracks;
            BoxAnswers boxes;
            {
                FileChoice choice(path);
                form()->actionOpenTrack->trigger();
                ASSERT_TRUE(choice.answered());
            }
            const bool cut = std::string(c.damage) == "cut";
            const size_t listedLines = damagedTextLine == 0
                ? static_cast<size_t>(c.lines)
                : static_cast<size_t>(c.damagedLine) + (cut ? 1 : 0);
            if (damagedTextLine == 0) {
                EXPECT_TRUE(boxes.shown.empty());
            } else {
                ASSERT_EQ(boxes.shown.size(), 1u);
                const ModalAnswers::ShownMessage& box = boxes.shown[0];
                EXPECT_EQ(box.title, QStringLiteral("Warning"));
                EXPECT_EQ(box.icon, QMessageBox::Warning);
                const QString said = listedLines > 0 ? QStringLiteral("was only partly read")
                                                     : QStringLiteral("nothing in it could be read");
                EXPECT_TRUE(box.text.startsWith(QStringLiteral("The track file \"%1\" is damaged and %2: ")
                                                    .arg(path.section('/', -1), said)))
                    << box.text.toStdString();
                EXPECT_TRUE(box.text.endsWith(QStringLiteral(" at line %1.").arg(damagedTextLine)))
                    << box.text.toStdString();
            }
            if (listedLines == 0) {
                EXPECT_EQ(list()->count(), paths.size()) << "nothing to list";
                EXPECT_EQ(settings()->loadedTracks, loadedBefore);
                EXPECT_FALSE(settings()->recentTracks.contains(path));
                continue;
            }
            // What came before the damage is listed, drawn and remembered.
            paths << path;
            ASSERT_EQ(list()->count(), paths.size());
            EXPECT_EQ(list()->item(list()->count() - 1)->text(), path.section('/', -1).section('.', 0, 0));
            const auto& track = *window->getShownTracks().back();
            ASSERT_EQ(track.segments.size(), listedLines);
            for (size_t s = 0; s < listedLines; ++s)
                EXPECT_EQ(track.segments[s]->points.size(), cut && s + 1 == listedLines ? 1u : 3u);
            EXPECT_EQ(map()->getTrackManager()->shownTracks.count(window->getShownTracks().back()), 1u);
            EXPECT_EQ(settings()->loadedTracks, paths);
            if (damagedTextLine > 0)
                lastPartlyRead = path;
        }
    }

    // The recent tracks say it too.
    QAction* recent = nullptr;
    for (QAction* action : form()->menuRecent_tracks->actions()) {
        if (action->data().toString() == lastPartlyRead)
            recent = action;
    }
    ASSERT_TRUE(recent);
    {
        BoxAnswers boxes;
        recent->trigger();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("\"%1\" is damaged and was only partly read")
                                                     .arg(lastPartlyRead.section('/', -1))));
    }
    paths << lastPartlyRead;
    EXPECT_EQ(list()->count(), paths.size());

    // Remembered tracks come back without a word, damaged or not; a file that has become
    // unreadable since is passed over, also without a word.
    stop();
    ASSERT_TRUE(TestSupport::writeFile(folder.file("cut-only.gpx"), "<gpx><trk><trkseg><trkpt lat=\"47"));
    paths.removeAll(QString::fromStdString(folder.file("cut-only.gpx")));
    const QStringList remembered = QStringList(paths) << QString::fromStdString(folder.file("cut-only.gpx"));
    store({ { "loadedTracks", remembered } });
    BoxAnswers boxes;
    start(true);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(list()->count(), paths.size());
    EXPECT_EQ(settings()->loadedTracks, remembered) << "kept for a start that can read it again";
}

// A KML or KMZ whose placemarks hold no line the reader reads (a gx:Track as Google Earth
// and phone loggers write it, points only) is said in a box that names it, whether it is
// opened from the menu, the dock's button or the recent tracks, and is neither listed nor
// remembered. A GPX of waypoints only and an empty track as written here are listed without
// a word. The next start passes over what it cannot show without a word.
TEST_F(TrackListTest, FilesWithNoLineToShowAreSaidAndNotListed)
{
    const std::string gxTrack = R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2">
<Document><name>Morning run</name><Placemark><name>Morning run</name>
<gx:Track>
<when>2024-05-01T06:00:00Z</when><when>2024-05-01T06:00:10Z</when>
<gx:coord>9.5180 47.1380 455</gx:coord><gx:coord>9.5200 47.1400 460</gx:coord>
</gx:Track></Placemark></Document></kml>
)";
    const std::string points = R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document>
<Placemark><name>Start</name><Point><coordinates>9.5180,47.1380,455</coordinates></Point></Placemark>
<Placemark><name>End</name><Point><coordinates>9.5230,47.1420,470</coordinates></Point></Placemark>
</Document></kml>
)";
    const std::string waypoints = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="47.1380" lon="9.5180"><name>Start</name></wpt>
<wpt lat="47.1420" lon="9.5230"><name>End</name></wpt>
</gpx>
)";
    ASSERT_TRUE(TestSupport::writeFile(folder.file("run.kml"), gxTrack));
    writeKmz(folder.file("run.kmz"), gxTrack);
    ASSERT_TRUE(TestSupport::writeFile(folder.file("stops.kml"), points));
    ASSERT_TRUE(TestSupport::writeFile(folder.file("stops.gpx"), waypoints));
    MapTrack::GpsTrack empty;
    for (const char* name : { "empty.gpx", "empty.kml" })
        ASSERT_TRUE(MapTrack::TrackManager::exportTrackToFile(folder.file(name), &empty));

    struct Case {
        const char* name;
        const char* openedFrom; // "menu", "button" or "recent"
        bool listed;
        size_t waypoints;
    };
    const Case cases[] = {
        { "run.kml", "menu", false, 0 },
        { "run.kmz", "button", false, 0 },
        { "stops.kml", "recent", false, 0 },
        { "stops.gpx", "menu", true, 2 },
        { "empty.gpx", "recent", true, 0 },
        { "empty.kml", "button", true, 0 },
    };
    QStringList recent;
    for (const Case& c : cases) {
        if (std::string(c.openedFrom) == "recent")
            recent << QString::fromStdString(folder.file(c.name));
    }
    store({ { "recentTracks", recent } });
    start(false);
    QStringList listed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromStdString(folder.file(c.name));
        const std::string from = c.openedFrom;
        BoxAnswers boxes;
        if (from == "recent") {
            QAction* entry = nullptr;
            for (QAction* action : form()->menuRecent_tracks->actions()) {
                if (action->data().toString() == path)
                    entry = action;
            }
            ASSERT_TRUE(entry);
            entry->trigger();
        } else {
            FileChoice choice(path);
            if (from == "menu")
                form()->actionOpenTrack->trigger();
            else
                QTest::mousePress(form()->btnLoadTrackFromFile, Qt::LeftButton);
            ASSERT_TRUE(choice.answered());
        }
        if (c.listed) {
            EXPECT_TRUE(boxes.shown.empty());
            listed << path;
            ASSERT_EQ(list()->count(), listed.size());
            EXPECT_EQ(window->getShownTracks().back()->waypoints.size(), c.waypoints);
        } else {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Error"));
            EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);
            EXPECT_EQ(boxes.shown[0].text,
                QStringLiteral("The track file \"%1\" holds no track lines that can be shown.").arg(c.name));
            EXPECT_EQ(list()->count(), listed.size());
        }
        EXPECT_EQ(settings()->loadedTracks, listed);
        EXPECT_EQ(map()->getTrackManager()->shownTracks.size(), static_cast<size_t>(listed.size()));
    }

    stop();
    store({ { "loadedTracks", QStringList { QString::fromStdString(folder.file("run.kml")), listed[0] } } });
    BoxAnswers boxes;
    start(true);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(listedNames(list()), QStringList({ "stops" }));
}

// "Open track file" says of a file that is no track what it is instead, naming the file: a
// web page saved under a track's name holds no GPX (KML) data, a document written with
// namespace prefixes is not read, an encoding of several bytes a character is not
// supported. None is listed or remembered. A file in windows-1252 is listed with its names.
TEST_F(TrackListTest, FilesThatAreNoTrackAreSaidAndNotListed)
{
    using namespace ForeignDocuments;
    ASSERT_TRUE(TestSupport::writeFile(folder.file("signin.gpx"), XHTML_PAGE));
    ASSERT_TRUE(TestSupport::writeFile(folder.file("html5.gpx"), HTML5_PAGE));
    ASSERT_TRUE(TestSupport::writeFile(folder.file("html5.kml"), HTML5_PAGE_LOWER_CASE));
    ASSERT_TRUE(TestSupport::writeFile(folder.file("prefixed.gpx"), PREFIXED_GPX));
    writeKmz(folder.file("prefixed.kmz"), PREFIXED_KML);
    ASSERT_TRUE(TestSupport::writeFile(folder.file("tokyo.gpx"), gpxIn("Shift_JIS", "Tokyo")));
    ASSERT_TRUE(TestSupport::writeFile(folder.file("cafe.gpx"), gpxIn("windows-1252", CAFE_WINDOWS_1252)));
    const struct {
        const char* name;
        QString text; // empty: listed without a word
    } cases[] = {
        { "signin.gpx", "The file \"signin.gpx\" holds no GPX data." },
        { "html5.gpx", "The file \"html5.gpx\" holds no GPX data." },
        { "html5.kml", "The file \"html5.kml\" holds no KML data." },
        { "prefixed.gpx",
            "The file \"prefixed.gpx\" writes its elements with namespace prefixes (<gpx:gpx>), which this "
            "program does not read." },
        { "prefixed.kmz",
            "The file \"prefixed.kmz\" writes its elements with namespace prefixes (<kml:kml>), which this "
            "program does not read." },
        { "tokyo.gpx", "The file \"tokyo.gpx\" is written in the encoding \"Shift_JIS\", which is not supported." },
        { "cafe.gpx", QString() },
    };
    start(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromStdString(folder.file(c.name));
        BoxAnswers boxes;
        {
            FileChoice choice(path);
            form()->actionOpenTrack->trigger();
            ASSERT_TRUE(choice.answered());
        }
        if (c.text.isEmpty()) {
            EXPECT_TRUE(boxes.shown.empty());
            continue;
        }
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Error"));
        EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.shown[0].format, Qt::PlainText);
        EXPECT_EQ(boxes.shown[0].text, c.text);
        EXPECT_EQ(list()->count(), 0);
        EXPECT_TRUE(settings()->loadedTracks.isEmpty());
        EXPECT_TRUE(settings()->recentTracks.isEmpty());
    }
    ASSERT_EQ(listedNames(list()), QStringList { "cafe" });
    const auto& cafe = *window->getShownTracks().back();
    ASSERT_EQ(cafe.waypoints.size(), 1u);
    EXPECT_EQ(QString::fromStdString(cafe.waypoints[0]->name), QString::fromUtf8(CAFE_UTF8));
    EXPECT_EQ(QString::fromStdString(cafe.waypoints[0]->name), QStringLiteral(u"Caf\u00e9 M\u00fcller \u2013 S\u00fcd"));
    EXPECT_EQ(settings()->loadedTracks, QStringList { QString::fromStdString(folder.file("cafe.gpx")) });
}

// A remembered track file that is gone at start is forgotten, so that a file made later
// under its name is not opened unasked at the next start; the others still open.
TEST_F(TrackListTest, ARememberedFileGoneAtStartIsForgotten)
{
    const QString kept = writeWalk("kept.gpx"), gone = QString::fromStdString(folder.file("gone.gpx"));
    store({ { "loadedTracks", QStringList { gone, kept, gone } } });
    {
        BoxAnswers boxes;
        start(true);
        EXPECT_TRUE(boxes.shown.empty()) << "passed over without a word";
    }
    EXPECT_EQ(listedNames(list()), QStringList({ "kept" }));
    EXPECT_EQ(settings()->loadedTracks, QStringList({ kept }));
    stop();
    EXPECT_EQ(openStore().value("loadedTracks").toStringList(), QStringList({ kept }));

    // Another file under the forgotten name.
    writeWalk("gone.gpx", CLIMB_GPX);
    start(true);
    EXPECT_EQ(listedNames(list()), QStringList({ "kept" }));
    EXPECT_EQ(settings()->loadedTracks, QStringList({ kept }));
}

// Removing a track takes its own path out of the remembered tracks, whatever position it
// has there.
TEST_F(TrackListTest, RemovalTakesTheTracksOwnPath)
{
    const QString a = writeWalk("a.gpx"), gone = writeWalk("cut.gpx", "<gpx><trk><trkseg><trkpt lat=\"47"),
                  c = writeWalk("c.gpx");
    // The second remembered file cannot be read (and stays remembered): the list shows a
    // and c only.
    store({ { "loadedTracks", QStringList { a, gone } } });
    start(true);
    EXPECT_TRUE(window->openTrackFile(c, true, true));
    ASSERT_EQ(listedNames(list()), QStringList({ "a", "c" }));
    ASSERT_EQ(settings()->loadedTracks, QStringList({ a, gone, c }));

    const auto removed = window->getShownTracks()[1];
    list()->setCurrentRow(1);
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_EQ(listedNames(list()), QStringList({ "a" }));
    EXPECT_EQ(settings()->loadedTracks, QStringList({ a, gone })) << "c's entry, not the entry at row 1";
    EXPECT_EQ(window->getTrackPaints().size(), 1u);
    EXPECT_EQ(map()->getTrackManager()->shownTracks.count(removed), 0u);

    // The same file listed twice keeps one entry while one row remains.
    EXPECT_TRUE(window->openTrackFile(a, true, true));
    list()->setCurrentRow(1);
    window->tracksListViewRemoveSelectedTrack();
    EXPECT_EQ(settings()->loadedTracks, QStringList({ a, gone }));
    list()->setCurrentRow(0);
    window->tracksListViewRemoveSelectedTrack();
    EXPECT_EQ(settings()->loadedTracks, QStringList({ gone }));

    // No current row: nothing.
    list()->setCurrentRow(-1);
    window->tracksListViewRemoveSelectedTrack();
    window->gotoTrackStart();
    window->tracksListViewDoubleClicked(QModelIndex());
    EXPECT_EQ(list()->count(), 0);
}

// Tracks are drawn at "trackWidth" times the scale factor, when they are added as after any
// change of the current row and after the settings dialog; the current one in the selected
// colour.
TEST_F(TrackListTest, ColoursAndWidthsAtScaleFactorTwo)
{
    start(false);
    const float before = MapCore::MapSettings::getScaleFactor();
    MapCore::MapSettings::setScaleFactor(2.0f);
    for (const char* name : { "one.gpx", "two.gpx", "three.gpx" })
        ASSERT_TRUE(window->openTrackFile(writeWalk(name), false, false));
    const auto& paints = window->getTrackPaints();
    const float width = static_cast<float>(settings()->trackWidth);
    for (const auto& paint : paints) {
        EXPECT_EQ(paint->getStrokeWidth(), 2 * width);
        EXPECT_EQ(lineColourOf(*paint), settings()->trackColor);
    }
    const int rows[] = { 1, 2, -1 };
    for (int row : rows) {
        SCOPED_TRACE(row);
        list()->setCurrentRow(row);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(paints[i]->getStrokeWidth(), 2 * width);
            EXPECT_EQ(
                lineColourOf(*paints[i]), i == row ? settings()->selectedTrackColor : settings()->trackColor);
        }
    }

    // A cancelled settings dialog re-applies the settings of the moment to every track.
    list()->setCurrentRow(0);
    settings()->trackWidth = 6;
    settings()->trackColor = QColor(10, 200, 30, 255);
    ModalAnswer<SettingsDialog> cancel([](SettingsDialog* dialog) { dialog->reject(); });
    form()->actionSettings->trigger();
    EXPECT_TRUE(cancel.answered());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(paints[i]->getStrokeWidth(), 12.0f);
        EXPECT_EQ(lineColourOf(*paints[i]), i == 0 ? settings()->selectedTrackColor : settings()->trackColor);
    }
    MapCore::MapSettings::setScaleFactor(before);
}

// Two listed tracks on a plain online map, as the map shows them: first in the default
// track colour and width, then in the colour and width chosen in Settings, then, once the
// first row is clicked, that track in the selected colour while the other keeps the track
// colour.
TEST_F(TrackListTest, TheMapShowsTheTrackColourWidthAndSelection)
{
    const QRgb background = qRgb(200, 200, 200);
    TestSupport::LoopbackHttpServer server;
    ASSERT_NE(server.port(), 0);
    server.setHandler([tile = solidTile(background)](const TestSupport::LoopbackHttpServer::Request&) {
        return TestSupport::LoopbackHttpServer::Response::ok(tile);
    });
    store({ { "lastOnlineMapUrl", server.url(QStringLiteral("/tiles/%z/%x/%y.png")) },
        { "lastMapType", MapGenerator::MapJobProcessor::ONLINE_TILES }, { "positionIsDefined", true },
        { "mapLatitude", 47.14 }, { "mapLongitude", 9.52 }, { "mapZoom", 14 } });
    start(true);
    ASSERT_TRUE(waitUntilSettled(*map()));

    // Two east-west tracks 40 pixels above and below the middle, each 200 pixels long.
    const int middleX = map()->width() / 2, middleY = map()->height() / 2;
    const int rows[2] = { middleY - 40, middleY + 40 };
    for (int t = 0; t < 2; ++t) {
        QString points;
        for (int x : { middleX - 100, middleX, middleX + 100 }) {
            const MapCore::GeoPoint at
                = map()->getMapViewPosition()->getGeoPointForPosition(float(x), float(rows[t]), false);
            points += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"/>")
                          .arg(QString::number(at.latitude, 'f', 10), QString::number(at.longitude, 'f', 10));
        }
        const QString path = QString::fromStdString(folder.file("line" + std::to_string(t) + ".gpx"));
        ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(path).toStdString(),
            ("<gpx version=\"1.1\"><trk><trkseg>" + points + "</trkseg></trk></gpx>").toStdString()));
        ASSERT_TRUE(window->openTrackFile(path, true, true));
    }
    ASSERT_EQ(list()->currentRow(), -1);

    struct Shown {
        const char* what;
        QColor colours[2];
        double width;
    };
    const auto check = [&](const Shown& shown) {
        SCOPED_TRACE(shown.what);
        ASSERT_TRUE(waitUntilSettled(*map()));
        const QImage picture = grabbed(map());
        for (int t = 0; t < 2; ++t) {
            // Probed beside the middle point, where the line is straight.
            for (int x : { middleX - 50, middleX + 50 }) {
                const LineAcross across = lineAcross(picture, x, rows[t], background, shown.colours[t]);
                EXPECT_GE(across.inColour, int(shown.width) - 1) << "track " << t << " at x " << x;
                EXPECT_NEAR(across.width, shown.width, 0.5) << "track " << t << " at x " << x;
            }
        }
    };

    check({ "the defaults", { QColor(0, 0, 255), QColor(0, 0, 255) }, 4.0 });

    const QColor green(0, 150, 0);
    ModalAnswer<SettingsDialog> settingsAnswer([&](SettingsDialog* dialog) {
        ModalAnswer<QColorDialog> colourAnswer([&](QColorDialog* colours) {
            colours->setCurrentColor(green);
            colours->accept();
        });
        QTest::mousePress(dialog->findChild<QPushButton*>(QStringLiteral("btnTrackColor")), Qt::LeftButton);
        EXPECT_TRUE(colourAnswer.answered());
        auto* width = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("spnTrackWidth"));
        width->selectAll();
        QTest::keyClicks(width, width->locale().toString(9.0, 'f', 2));
        QTest::mouseClick(
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok),
            Qt::LeftButton);
    });
    form()->actionSettings->trigger();
    ASSERT_TRUE(settingsAnswer.answered());
    ASSERT_EQ(settings()->trackColor, green);
    ASSERT_EQ(settings()->trackWidth, 9.0);
    check({ "the colour and width from Settings", { green, green }, 9.0 });

    QTest::mouseClick(
        list()->viewport(), Qt::LeftButton, Qt::NoModifier, list()->visualItemRect(list()->item(0)).center());
    ASSERT_EQ(list()->currentRow(), 0);
    check({ "the first row selected", { QColor(255, 0, 0), green }, 9.0 });
}

// The context menu opens on a current row while the editor's dock is hidden; its entries
// centre the map on the start and remove the track. A double click shows the statistics.
TEST_F(TrackListTest, ContextMenuAndStatistics)
{
    TESSALINE_REQUIRE_TESTDATA();
    store({ { "lastMapType", 1 }, { "lastMapDir", testData("real/liechtenstein.map") } });
    start(true);
    ASSERT_TRUE(window->openTrackFile(writeWalk("walk.gpx"), true, true));
    const auto menus = [&] { return window->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly); };
    const int menusBefore = menus().size();

    list()->setCurrentRow(-1);
    window->trackListRightMouseButtonPressed(QPoint(10, 10));
    EXPECT_EQ(menus().size(), menusBefore) << "no current row, no menu";

    list()->setCurrentRow(0);
    form()->dockWidgetTrackEdit->show();
    window->trackListRightMouseButtonPressed(QPoint(10, 10));
    EXPECT_EQ(menus().size(), menusBefore) << "not while the editor is on";
    form()->dockWidgetTrackEdit->hide();

    emit list()->sig_rightMouseButtonPressed(QPoint(10, 10));
    ASSERT_EQ(menus().size(), menusBefore + 1);
    QMenu* menu = menus().back();
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    EXPECT_EQ(entries, QStringList({ "Edit track and waypoints", "Goto track start", "Remove from list" }));
    menu->actions().at(1)->trigger();
    menu->close();
    const auto centre = map()->getMapViewPosition()->getMapPosition()->geoPoint;
    EXPECT_NEAR(centre.latitude, 47.1380, 1e-6);
    EXPECT_NEAR(centre.longitude, 9.5180, 1e-6);

    // The statistics window, modal, with the window's flags less three hints.
    Qt::WindowFlags flags;
    QString title;
    ModalAnswer<TrackStatisticsDialog> statistics([&](TrackStatisticsDialog* dialog) {
        flags = dialog->windowFlags();
        dialog->reject();
    });
    window->tracksListViewDoubleClicked(list()->model()->index(0, 0));
    ASSERT_TRUE(statistics.answered());
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);

    emit list()->sig_rightMouseButtonPressed(QPoint(10, 10));
    menus().back()->actions().at(2)->trigger();
    EXPECT_EQ(list()->count(), 0);
    EXPECT_TRUE(settings()->loadedTracks.isEmpty());
}

// The menu acts on the row it was opened on: with the first of two tracks selected, every
// entry of the menu opened by a right click on the second acts on the second. A right click
// below the rows opens no menu and changes nothing.
TEST_F(TrackListTest, TheContextMenuActsOnTheRowItWasOpenedOn)
{
    TESSALINE_REQUIRE_TESTDATA();
    const QString walk = writeWalk("walk.gpx");
    const QString climb = writeWalk("climb.gpx", CLIMB_GPX);
    const auto centre = [&] { return map()->getMapViewPosition()->getMapPosition()->geoPoint; };
    struct Case {
        const char* entry;
        std::function<void()> check;
    };
    const Case cases[] = {
        { "Remove from list",
            [&] {
                EXPECT_EQ(listedNames(list()), QStringList({ "walk" }));
                ASSERT_EQ(window->getShownTracks().size(), 1u);
                EXPECT_EQ(window->getShownTracks()[0]->name, "walk");
                EXPECT_EQ(settings()->loadedTracks, QStringList({ walk })) << "the walk stays remembered";
            } },
        { "Goto track start",
            [&] {
                EXPECT_NEAR(centre().latitude, 47.1180, 1e-6);
                EXPECT_NEAR(centre().longitude, 9.5440, 1e-6);
                EXPECT_EQ(listedNames(list()), QStringList({ "walk", "climb" }));
            } },
        { "Edit track and waypoints",
            [&] {
                const auto edited = map()->getTrackManager()->editedTrack;
                ASSERT_TRUE(edited);
                EXPECT_EQ(edited->name, "climb");
                EXPECT_EQ(listedNames(list()), QStringList({ "walk" }));
                EXPECT_EQ(settings()->loadedTracks, QStringList({ walk }));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Stopped first: a window saves what it lists when it goes.
        stop();
        store({ { "lastMapType", 1 }, { "lastMapDir", testData("real/liechtenstein.map") },
            { "loadedTracks", QStringList() } });
        start(true);
        ASSERT_TRUE(window->openTrackFile(walk, true, true));
        ASSERT_TRUE(window->openTrackFile(climb, true, true));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, centreOfRow(0));
        ASSERT_EQ(list()->currentRow(), 0);

        PopupWatcher popup(QString::fromLatin1(c.entry));
        QTest::mousePress(list()->viewport(), Qt::RightButton, {}, centreOfRow(1));
        ASSERT_TRUE(waitFor([&] { return popup.opened; }));
        EXPECT_EQ(popup.entries,
            QStringList({ "Edit track and waypoints", "Goto track start", "Remove from list" }));
        c.check();
    }

    // Below the rows: no menu, the selection as it was.
    stop();
    store({ { "loadedTracks", QStringList() } });
    start(true);
    ASSERT_TRUE(window->openTrackFile(walk, true, true));
    ASSERT_TRUE(window->openTrackFile(climb, true, true));
    list()->setCurrentRow(1);
    const QPoint below = centreOfRow(1) + QPoint(0, 3 * list()->visualItemRect(list()->item(1)).height());
    ASSERT_TRUE(list()->viewport()->rect().contains(below));
    ASSERT_FALSE(list()->itemAt(below));
    const auto menus = [&] { return window->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly); };
    const int menusBefore = menus().size();
    QTest::mousePress(list()->viewport(), Qt::RightButton, {}, below);
    EXPECT_FALSE(QApplication::activePopupWidget());
    EXPECT_EQ(menus().size(), menusBefore);
    EXPECT_EQ(list()->currentRow(), 1);
    EXPECT_EQ(list()->selectedItems().size(), 1);
}

// "Goto track start" goes to the first point the map draws: past a first segment or a route
// that holds none, and past a segment in the extensions, which is no part of the track. A
// track without any point leaves the map where it is, also when the file holds a waypoint.
TEST_F(TrackListTest, GotoTrackStartGoesToTheFirstPointShown)
{
    TESSALINE_REQUIRE_TESTDATA();
    const char* const head = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
)";
    struct Case {
        const char* file;
        std::string body;
        bool moves;
        double latitude, longitude;
    };
    const Case cases[] = {
        { "empty-segment.gpx", R"(<trk><name>climb</name><trkseg></trkseg><trkseg>
    <trkpt lat="47.1180" lon="9.5440"/><trkpt lat="47.1150" lon="9.5600"/>
  </trkseg></trk>)",
            true, 47.1180, 9.5440 },
        { "empty-route.gpx", R"(<rte><name>planned</name></rte>
  <trk><trkseg><trkpt lat="47.1380" lon="9.5180"/><trkpt lat="47.1400" lon="9.5200"/></trkseg></trk>)",
            true, 47.1380, 9.5180 },
        { "no-points.gpx", R"(<wpt lat="47.0600" lon="9.5300"><name>hut</name></wpt>
  <trk><trkseg></trkseg></trk>)",
            false, 0, 0 },
        { "extension-segment.gpx", R"(<trk><name>ridge</name><extensions><trkseg>
    <trkpt lat="47.0600" lon="9.5300"/></trkseg></extensions><trkseg>
    <trkpt lat="47.1250" lon="9.5400"/><trkpt lat="47.1300" lon="9.5450"/>
  </trkseg></trk>)",
            true, 47.1250, 9.5400 },
    };
    store({ { "lastMapType", 1 }, { "lastMapDir", testData("real/liechtenstein.map") } });
    start(true);
    for (const Case& c : cases)
        ASSERT_TRUE(window->openTrackFile(writeWalk(c.file, (head + c.body + "\n</gpx>\n").c_str()), true, true));
    const MapCore::GeoPoint elsewhere(47.1650, 9.5000);
    for (size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.file);
        map()->getMapViewPosition()->setCenter(elsewhere);
        clickRow(static_cast<int>(row));
        PopupWatcher popup(QStringLiteral("Goto track start"));
        QTest::mousePress(list()->viewport(), Qt::RightButton, {}, centreOfRow(static_cast<int>(row)));
        ASSERT_TRUE(waitFor([&] { return popup.opened; }));
        const auto centre = map()->getMapViewPosition()->getMapPosition()->geoPoint;
        EXPECT_NEAR(centre.latitude, c.moves ? c.latitude : elsewhere.latitude, 1e-6);
        EXPECT_NEAR(centre.longitude, c.moves ? c.longitude : elsewhere.longitude, 1e-6);
    }
}

// The track the map draws as selected is the row the list highlights, or none: after a
// removal by the Delete key (the next row is highlighted), after a Ctrl+click has deselected
// the row (then Delete removes nothing), after "Stop editing" and after Save with Yes.
TEST_F(TrackListTest, TheMapDrawsTheHighlightedRowAsSelected)
{
    start(false);
    QStringList paths;
    for (const char* name : { "one.gpx", "two.gpx", "three.gpx" }) {
        paths << writeWalk(name);
        ASSERT_TRUE(window->openTrackFile(paths.back(), true, true));
    }
    EXPECT_EQ(drawnAsSelected(), QStringList());

    clickRow(0);
    EXPECT_EQ(drawnAsSelected(), QStringList({ "one" }));
    QTest::keyClick(list(), Qt::Key_Delete);
    ASSERT_EQ(listedNames(list()), QStringList({ "two", "three" }));
    EXPECT_EQ(list()->highlightedRow(), 0);
    EXPECT_EQ(drawnAsSelected(), QStringList({ "two" }));
    EXPECT_EQ(map()->getTrackManager()->shownTracks.size(), 2u);

    // Deselected by Ctrl+click: nothing is drawn as selected and Delete removes nothing.
    clickRow(0, Qt::ControlModifier);
    ASSERT_EQ(list()->currentRow(), 0);
    ASSERT_EQ(list()->highlightedRow(), -1);
    EXPECT_EQ(drawnAsSelected(), QStringList());
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_EQ(listedNames(list()), QStringList({ "two", "three" }));
    EXPECT_EQ(map()->getTrackManager()->shownTracks.size(), 2u);
    EXPECT_EQ(settings()->loadedTracks, QStringList({ paths[1], paths[2] }));
    clickRow(0, Qt::ControlModifier);
    EXPECT_EQ(drawnAsSelected(), QStringList({ "two" })) << "selected again";

    // The last row removed: the row before it is highlighted.
    clickRow(1);
    QTest::keyClick(list(), Qt::Key_Delete);
    ASSERT_EQ(listedNames(list()), QStringList({ "two" }));
    EXPECT_EQ(drawnAsSelected(), QStringList({ "two" }));

    // Edited from the context menu, the track leaves the list and the next row is drawn as
    // selected; "Stop editing" lists the track again at the end and keeps that row.
    ASSERT_TRUE(window->openTrackFile(paths[2], true, true));
    ASSERT_TRUE(window->openTrackFile(paths[0], true, true));
    const auto editFromMenu = [&](int row) {
        clickRow(row);
        PopupWatcher popup(QStringLiteral("Edit track and waypoints"));
        QTest::mousePress(list()->viewport(), Qt::RightButton, {}, centreOfRow(row));
        ASSERT_TRUE(waitFor([&] { return popup.opened; }));
        ASSERT_TRUE(map()->getTrackManager()->editedTrack);
    };
    editFromMenu(0);
    ASSERT_EQ(listedNames(list()), QStringList({ "three", "one" }));
    EXPECT_EQ(drawnAsSelected(), QStringList({ "three" }));
    {
        BoxAnswers boxes({ QMessageBox::Yes });
        QTest::mouseClick(form()->btnCancelCreateTrack, Qt::LeftButton);
        ASSERT_EQ(boxes.shown.size(), 1u);
    }
    ASSERT_EQ(listedNames(list()), QStringList({ "three", "one", "two" }));
    EXPECT_EQ(list()->highlightedRow(), 0);
    EXPECT_EQ(drawnAsSelected(), QStringList({ "three" }));

    // Saved with Yes: the saved file is listed at the end; the highlighted row stays drawn.
    editFromMenu(1);
    ASSERT_EQ(listedNames(list()), QStringList({ "three", "two" }));
    EXPECT_EQ(drawnAsSelected(), QStringList({ "two" }));
    {
        FileChoice choice(QString::fromStdString(folder.file("saved.gpx")));
        BoxAnswers boxes({ QMessageBox::Yes });
        QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
        ASSERT_TRUE(choice.answered());
        ASSERT_EQ(boxes.shown.size(), 1u);
    }
    ASSERT_FALSE(map()->getTrackManager()->editedTrack);
    ASSERT_EQ(listedNames(list()), QStringList({ "three", "two", "saved" }));
    EXPECT_EQ(list()->highlightedRow(), 1);
    EXPECT_EQ(drawnAsSelected(), QStringList({ "two" }));
}

// A recent track file that has been deleted or renamed: the box names the file and says
// what failed, and its entry leaves the submenu and the stored recent tracks. A recent file
// that is there but broken keeps its entry.
TEST_F(TrackListTest, ARecentTrackFileThatIsGoneLeavesTheRecentTracks)
{
    start(false);
    const QString gone = writeWalk("gone.gpx"), broken = writeWalk("broken.gpx"),
                  kept = writeWalk("kept.gpx");
    for (const QString& path : { gone, broken, kept })
        ASSERT_TRUE(window->openTrackFile(path, true, true));
    ASSERT_EQ(settings()->recentTracks, QStringList({ kept, broken, gone }));
    ASSERT_TRUE(QFile::remove(gone));
    ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(broken).toStdString(), "<gpx><trk>"));
    const auto entries = [&] {
        QStringList texts;
        for (QAction* action : form()->menuRecent_tracks->actions())
            texts << action->text();
        return texts;
    };
    ASSERT_EQ(entries(), QStringList({ "kept.gpx", "broken.gpx", "gone.gpx" }));

    {
        BoxAnswers boxes;
        form()->menuRecent_tracks->actions().at(2)->trigger();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Error"));
        EXPECT_EQ(boxes.shown[0].text,
            QStringLiteral("The track file \"%1\" could not be opened: the file does not exist.")
                .arg(QDir::toNativeSeparators(gone)));
    }
    EXPECT_EQ(settings()->recentTracks, QStringList({ kept, broken }));
    EXPECT_EQ(openStore().value("recentTracks").toStringList(), QStringList({ kept, broken })) << "stored";
    EXPECT_EQ(entries(), QStringList({ "kept.gpx", "broken.gpx" }));
    EXPECT_EQ(list()->count(), 3) << "the listed tracks stay";

    {
        BoxAnswers boxes;
        form()->menuRecent_tracks->actions().at(1)->trigger();
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    EXPECT_EQ(settings()->recentTracks, QStringList({ kept, broken }));
    EXPECT_EQ(entries(), QStringList({ "kept.gpx", "broken.gpx" }));
}

} // namespace

// The mobile database manager: made on first use, kept and shown modeless; what it hands
// over is shown on the map and listed, but enters neither the recent nor the loaded tracks.
TEST_F(TrackListTest, TheMobileDatabaseManagerIsKeptAndItsSelectionIsShownOnTheMap)
{
    const std::string database = folder.file("mobile.sqlite");
    {
        MapTrack::TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(database));
        for (const char* name : { "older", "newer" }) {
            auto track = MapTrack::TrackManager::openFile(
                QFile::encodeName(writeWalk(QString::fromLatin1(name) + ".gpx")).toStdString());
            ASSERT_TRUE(track);
            track->name = name;
            auto waypoint
                = std::make_shared<MapTrack::TrackWayPoint>(47.139, 9.519, 455.0f, 0, "Castle", "", -1, true);
            track->waypoints.push_back(waypoint);
            ASSERT_GE(writer.addTrackToDB(track, false, false), 0);
        }
    }
    start(false);
    EXPECT_FALSE(window->getMobileTrackManager());
    QAction* action = form()->actionMobile_track_manager;
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    MobileTrackManagerDialog* manager = window->getMobileTrackManager();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->isVisible());
    EXPECT_FALSE(manager->isModal());
    EXPECT_EQ(manager->parent(), window.get());
    EXPECT_EQ(manager->windowFlags(),
        window->windowFlags()
            & ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowMinimizeButtonHint));

    manager->openTessalineMapDatabase(QFile::decodeName(QByteArray::fromStdString(database)));
    auto* tracks = manager->findChild<QListWidget*>(QStringLiteral("listTracks"));
    ASSERT_EQ(tracks->count(), 2);
    tracks->selectAll();
    QTest::mouseClick(manager->findChild<QPushButton*>(QStringLiteral("btnShowTracksInMap")), Qt::LeftButton);
    EXPECT_FALSE(manager->isVisible());
    EXPECT_EQ(listedNames(list()), (QStringList { "newer", "older" }));
    ASSERT_EQ(window->getShownTracks().size(), 2u);
    EXPECT_EQ(window->getShownTracks()[0]->segments.front()->points.size(), 3u) << "the whole track";

    action->trigger();
    EXPECT_EQ(window->getMobileTrackManager(), manager) << "the same window again";
    EXPECT_TRUE(manager->isVisible());
    tracks->setCurrentRow(0);
    auto* waypoints = manager->findChild<QListWidget*>(QStringLiteral("listWaypoints"));
    ASSERT_EQ(waypoints->count(), 1);
    waypoints->selectAll();
    QTest::mouseClick(
        manager->findChild<QPushButton*>(QStringLiteral("btnShowWaypointsInMap")), Qt::LeftButton);
    EXPECT_EQ(listedNames(list()), (QStringList { "newer", "older", "Waypoints" }));
    ASSERT_EQ(window->getShownTracks().back()->waypoints.size(), 1u);
    EXPECT_EQ(window->getShownTracks().back()->waypoints[0]->name, "Castle");
    EXPECT_TRUE(settings()->loadedTracks.isEmpty());
    EXPECT_TRUE(settings()->recentTracks.isEmpty());
    EXPECT_EQ(window->findChildren<MobileTrackManagerDialog*>().size(), 1);
}

// A track of the database changed by hand (a latitude 'x', a NULL longitude, a time and an
// altitude as text, an altitude beyond a float's range) is shown as a file with those values
// would be: the map draws no line to the equator, and the statistics count the points that
// have a position and the elevation the one point gives.
TEST_F(TrackListTest, ATrackChangedByHandInTheDatabaseIsShownWithoutItsUnreadablePoints)
{
    const std::string database = folder.file("changed.sqlite");
    {
        MapTrack::TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(database));
        ASSERT_GE(writer.addTrackToDB(TrackDatabaseFixtures::makeTrack("changed", 0, 1, 5), false, true), 0);
        TrackDatabaseFixtures::RawDatabase raw(database);
        ASSERT_TRUE(
            raw.run("UPDATE TRACK_POINT SET tp_alt=1e39 WHERE tp_id=2;"
                    "UPDATE TRACK_POINT SET tp_lat='x' WHERE tp_id=3;"
                    "UPDATE TRACK_POINT SET tp_lon=NULL WHERE tp_id=4;"
                    "UPDATE TRACK_POINT SET tp_time='2013-08-03T07:30:10Z', tp_alt='high' WHERE tp_id=5;"));
    }
    start(false);
    form()->actionMobile_track_manager->trigger();
    MobileTrackManagerDialog* manager = window->getMobileTrackManager();
    ASSERT_TRUE(manager);
    manager->openTessalineMapDatabase(QFile::decodeName(QByteArray::fromStdString(database)));
    auto* tracks = manager->findChild<QListWidget*>(QStringLiteral("listTracks"));
    ASSERT_EQ(tracks->count(), 1);
    QTest::mouseClick(
        tracks->viewport(), Qt::LeftButton, {}, tracks->visualItemRect(tracks->item(0)).center());
    {
        BoxAnswers boxes;
        QTest::mouseClick(
            manager->findChild<QPushButton*>(QStringLiteral("btnShowTracksInMap")), Qt::LeftButton);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Points that could not be read were left out: 2 of \"changed\".");
    }
    ASSERT_EQ(listedNames(list()), QStringList { "changed" });

    // The lines the map draws run through the three points that have a position.
    const auto& overlays = map()->getTrackManager()->shownTracks;
    const auto overlay = overlays.find(window->getShownTracks().at(0));
    ASSERT_NE(overlay, overlays.end());
    std::vector<MapCore::GeoPoint> drawn;
    for (const auto& item : overlay->second->m_items) {
        if (const auto line = std::dynamic_pointer_cast<MapGenerator::Polyline>(item))
            drawn.insert(drawn.end(), line->m_chain->m_points.begin(), line->m_chain->m_points.end());
    }
    ASSERT_EQ(drawn.size(), 3u);
    for (const auto& point : drawn) {
        EXPECT_NEAR(point.latitude, 47.1, 0.001);
        EXPECT_NEAR(point.longitude, 9.5, 0.001);
    }

    // The statistics window, opened by a double click on the row.
    QStringList labels;
    QStringList values;
    ModalAnswer<TrackStatisticsDialog> statistics([&](TrackStatisticsDialog* dialog) {
        const auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("infoTableWidget"));
        for (int row = 0; table && row < table->rowCount(); ++row) {
            labels << (table->item(row, 0) ? table->item(row, 0)->text() : QString());
            values << (table->item(row, 1) ? table->item(row, 1)->text() : QString());
        }
        dialog->reject();
    });
    clickRow(0);
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, centreOfRow(0));
    ASSERT_TRUE(statistics.answered());
    const auto valueOf = [&](const char* label) { return values.value(labels.indexOf(label)); };
    // The number a value begins with, as the window shows it.
    const auto numberOf = [&](const char* label) { return valueOf(label).split(' ').value(0).toDouble(); };
    EXPECT_EQ(valueOf("Track-Points:"), "3");
    // Two steps of 0.0001 and 0.0003 degrees north and east, at 47.1 degrees north.
    EXPECT_NEAR(numberOf("Distance:"), 0.0538, 0.0005) << valueOf("Distance:").toStdString();
    EXPECT_EQ(valueOf("Min. altitude:"), "500.5m");
    EXPECT_EQ(valueOf("Max. altitude:"), "500.5m");
    // The one timed step, the first, of 10 seconds.
    EXPECT_EQ(valueOf("Duration:"), "00:00:10");
    EXPECT_NEAR(numberOf("Max. speed:"), 4.84, 0.02) << valueOf("Max. speed:").toStdString();
}

// The mobile database manager opened again from the Tools menu lists what another program
// stored while it was closed, with the track and waypoint highlighted before; the menu on
// the open window reads nothing. A lock held as it opens is said once, over the window,
// which keeps its lists.
TEST_F(TrackListTest, TheMobileDatabaseManagerReadsItsListsWhenOpenedAgainFromTheMenu)
{
    const std::string database = folder.file("phone.sqlite");
    MapTrack::TrackManager otherProgram(nullptr);
    ASSERT_TRUE(otherProgram.initializeDatabase(database));
    ASSERT_GE(otherProgram.addTrackToDB(TrackDatabaseFixtures::makeTrack("older", 1, 1, 2), false, false), 0);
    ASSERT_GE(otherProgram.addTrackToDB(TrackDatabaseFixtures::makeTrack("newer", 1, 1, 2), false, false), 0);
    start(false);
    QAction* action = form()->actionMobile_track_manager;
    action->trigger();
    MobileTrackManagerDialog* manager = window->getMobileTrackManager();
    ASSERT_TRUE(manager);
    {
        FileChoice choice(QString::fromStdString(database));
        QTest::mousePress(manager->findChild<QPushButton*>(QStringLiteral("btnOpenFile")), Qt::LeftButton);
        ASSERT_TRUE(choice.answered());
    }
    manager->setDatabaseBusyTimeout(20);
    auto* tracks = manager->findChild<TracksListWidget*>(QStringLiteral("listTracks"));
    auto* waypoints = manager->findChild<TracksListWidget*>(QStringLiteral("listWaypoints"));
    auto clickRow = [](QListWidget* rows, int row) {
        QTest::mouseClick(
            rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(row)).center());
    };
    auto* close = manager->findChild<QPushButton*>(QStringLiteral("btnClose"));
    ASSERT_EQ(listedNames(tracks), (QStringList { "newer", "older" }));
    clickRow(tracks, 1);
    ASSERT_EQ(listedNames(waypoints), QStringList { "older waypoint 0" });
    clickRow(waypoints, 0);

    BoxAnswers boxes;
    QTest::mousePress(close, Qt::LeftButton);
    ASSERT_FALSE(manager->isVisible());
    ASSERT_GE(
        otherProgram.addTrackToDB(TrackDatabaseFixtures::makeTrack("meanwhile", 0, 1, 2), false, false), 0);
    action->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(boxes.shown.empty());
    const QStringList listed { "meanwhile", "newer", "older" };
    EXPECT_EQ(listedNames(tracks), listed);
    EXPECT_EQ(tracks->highlightedRow(), 2);
    EXPECT_EQ(listedNames(waypoints), QStringList { "older waypoint 0" });
    EXPECT_EQ(waypoints->highlightedRow(), 0);

    // The menu on the open window.
    ASSERT_GE(
        otherProgram.addTrackToDB(TrackDatabaseFixtures::makeTrack("while open", 0, 1, 2), false, false), 0);
    action->trigger();
    QApplication::processEvents();
    EXPECT_EQ(listedNames(tracks), listed);

    // Opened under another program's lock.
    QTest::mousePress(close, Qt::LeftButton);
    TrackDatabaseFixtures::RawDatabase other(database);
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
    action->trigger();
    QApplication::processEvents();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(ModalAnswers::unwrapped(boxes.shown[0].text),
        "The database \"" + QDir::toNativeSeparators(QString::fromStdString(database))
            + "\" could not be read again: the lists show what it held before. It is in use by another "
              "program.");
    EXPECT_EQ(boxes.shown[0].parent, manager);
    EXPECT_TRUE(manager->isVisible());
    EXPECT_EQ(listedNames(tracks), listed);
    EXPECT_EQ(tracks->highlightedRow(), 2);
    EXPECT_EQ(listedNames(waypoints), QStringList { "older waypoint 0" });

    ASSERT_TRUE(other.run("ROLLBACK"));
    QTest::mousePress(close, Qt::LeftButton);
    action->trigger();
    QApplication::processEvents();
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(listedNames(tracks), (QStringList { "while open", "meanwhile", "newer", "older" }));
    EXPECT_EQ(other.texts("PRAGMA integrity_check"), std::vector<std::string> { "ok" });
}
