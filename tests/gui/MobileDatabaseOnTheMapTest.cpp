// What the mobile database manager hands to the map, edited there in the track editor and
// the editing stopped without saving, through the real main window, manager and editor:
// the manager's list, its exports, its waypoint dialog and the database keep what was
// stored.

#include "dialogs/MobileTrackManagerDialog.h"
#include "dialogs/TracksListWidget.h"
#include "dialogs/WaypointEditDialog.h"
#include "gui/CustMapViewWidget.h"
#include "mapview/ListOverlay.h"
#include "mapview/MapViewPosition.h"
#include "mapview/Marker.h"
#include "mapview/Polyline.h"
#include "tests/dialogs/ModalAnswer.h"
#include "tests/gui/MainWindowRun.h"
#include "tests/gui/WidgetTesting.h"
#include "tests/trackreader/TrackDatabaseFixtures.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace WidgetTesting;
using namespace MainWindowRun;
using MapTrack::GpsTrack;
using MapTrack::TrackWayPoint;

namespace {

const char* const STORED_NAME = "Vaduz Städtle";
constexpr double STORED_LATITUDE = 47.1395;
constexpr double STORED_LONGITUDE = 9.5215;

class MobileDatabaseOnTheMapTest : public Fixture {
protected:
    // A database of its own, of one track "Vaduz walk": three points and the waypoint
    // "Vaduz Städtle"; the window starts on the map about it, close enough for its marker to
    // be drawn.
    void seed(const std::string& name)
    {
        databasePath = folder.file(name);
        MapTrack::TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(databasePath));
        auto track = TrackDatabaseFixtures::makeTrack("Vaduz walk", 0, 1, 3);
        auto waypoint = std::make_shared<TrackWayPoint>(
            STORED_LATITUDE, STORED_LONGITUDE, 455.0f, 0, STORED_NAME, "Main street", -1, true);
        track->waypoints.push_back(waypoint);
        ASSERT_GE(writer.addTrackToDB(track, false, false), 0);
        store({ { "positionIsDefined", true }, { "mapLatitude", STORED_LATITUDE },
            { "mapLongitude", STORED_LONGITUDE }, { "mapZoom", 15 } });
    }

    const std::string& database() const { return databasePath; }

    // The manager from the Tools menu, over the database opened through "Open file", the
    // track's row clicked and its waypoint listed.
    MobileTrackManagerDialog* openManager()
    {
        form()->actionMobile_track_manager->trigger();
        MobileTrackManagerDialog* manager = window->getMobileTrackManager();
        if (!manager)
            return nullptr;
        FileChoice choice(QString::fromStdString(database()));
        QTest::mousePress(manager->findChild<QPushButton*>(QStringLiteral("btnOpenFile")), Qt::LeftButton);
        EXPECT_TRUE(choice.answered());
        clickListRow(managerList(manager, "listTracks"), 0);
        return manager;
    }

    static TracksListWidget* managerList(MobileTrackManagerDialog* manager, const char* name)
    {
        return manager->findChild<TracksListWidget*>(QString::fromLatin1(name));
    }

    static void clickListRow(QListWidget* list, int row)
    {
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(row)).center());
    }

    // Right-clicks the row and picks the entry of the menu that opens.
    static void chooseFromMenu(QListWidget* list, int row, const QString& entry)
    {
        PopupWatcher popup(entry);
        QTest::mousePress(list->viewport(), Qt::RightButton, Qt::NoModifier,
            list->visualItemRect(list->item(row)).center());
        EXPECT_TRUE(waitFor([&] { return popup.opened; })) << entry.toStdString();
    }

    // In the editor: the waypoint renamed through its row, then dragged on the map from the
    // centre, where it stands, to a place below and to the right.
    void renameAndDragTheEditedWaypoint()
    {
        TracksListWidget* rows = form()->editWaypointListWidget;
        ASSERT_EQ(rows->count(), 1);
        {
            ModalAnswer<WaypointEditDialog> rename([](WaypointEditDialog* box) {
                box->findChild<QLineEdit*>(QStringLiteral("edtName"))
                    ->setText(QStringLiteral("EDITOR CHANGE"));
                QTest::mouseClick(
                    box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
            const QPoint at = rows->visualItemRect(rows->item(0)).center();
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            ASSERT_TRUE(rename.answered());
        }
        ASSERT_EQ(rows->item(0)->text(), QStringLiteral("EDITOR CHANGE"));

        const auto edited = map()->getTrackManager()->editedTrack;
        ASSERT_TRUE(edited && edited->waypoints.size() == 1u);
        const QPoint centre(map()->width() / 2, map()->height() / 2);
        dragWithLeftButton(map(), centre - QPoint(0, 4), QPoint(80, 60));
        ASSERT_LT(edited->waypoints[0]->latitude, STORED_LATITUDE - 1e-4) << "the waypoint was dragged";
        ASSERT_GT(edited->waypoints[0]->longitude, STORED_LONGITUDE + 1e-4);
    }

    // "Stop editing", answered Yes.
    void stopEditing()
    {
        BoxAnswers answers({ QMessageBox::Yes });
        QTest::mouseClick(form()->btnCancelCreateTrack, Qt::LeftButton);
        ASSERT_EQ(answers.shown.size(), 1u);
        EXPECT_EQ(answers.shown[0].text, QStringLiteral("Do you really want to cancel track editing?"));
        ASSERT_TRUE(form()->dockWidgetTrackEdit->isHidden());
    }

    // The waypoint as a track manager of its own reads it from the database.
    std::shared_ptr<TrackWayPoint> storedWaypoint() const
    {
        MapTrack::TrackManager reader(nullptr);
        std::vector<std::shared_ptr<GpsTrack>> tracks;
        std::vector<std::shared_ptr<TrackWayPoint>> waypoints;
        if (!reader.initializeDatabase(database()) || !reader.getListOfTracksFromDB(tracks)
            || tracks.size() != 1 || !reader.getWaypointsFromDB(waypoints, false, tracks[0]->dbRowId)
            || waypoints.size() != 1)
            return nullptr;
        return waypoints[0];
    }

    TestSupport::TempDir folder;
    std::string databasePath;
};

} // namespace

// Shown through "Show selected waypoints in map" or "Show selected tracks in map", the
// waypoint is edited in the track editor (renamed and dragged) and the editing stopped:
// the manager still exports and shows the waypoint as stored, and its dialog's OK after only
// a description typed stores the stored name and place with that description; the exported
// track keeps its points.
TEST_F(MobileDatabaseOnTheMapTest, AnEditStoppedInTheMapLeavesTheManagerAndTheDatabaseAsStored)
{
    const struct {
        const char* button;
        const char* listedOnMap;
    } cases[] = {
        { "btnShowWaypointsInMap", "Waypoints" },
        { "btnShowTracksInMap", "Vaduz walk" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const std::string prefix = c.button;
        ASSERT_NO_FATAL_FAILURE(seed(prefix + ".sqlite"));
        start(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), TestSupport::WORK_TIMEOUT_MS));
        MobileTrackManagerDialog* manager = openManager();
        ASSERT_TRUE(manager);
        TracksListWidget* tracks = managerList(manager, "listTracks");
        TracksListWidget* waypoints = managerList(manager, "listWaypoints");
        ASSERT_EQ(waypoints->count(), 1);
        clickListRow(waypoints, 0);

        QTest::mousePress(manager->findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
        ASSERT_FALSE(manager->isVisible());
        TracksListWidget* shown = form()->tracksListWidget;
        ASSERT_EQ(shown->count(), 1);
        EXPECT_EQ(shown->item(0)->text(), QString::fromUtf8(c.listedOnMap));
        clickListRow(shown, 0);
        chooseFromMenu(shown, 0, QStringLiteral("Edit track and waypoints"));
        ASSERT_FALSE(form()->dockWidgetTrackEdit->isHidden());
        ASSERT_NO_FATAL_FAILURE(renameAndDragTheEditedWaypoint());
        // In the track's case one of its points goes too.
        TracksListWidget* points = form()->editTrackListWidget;
        if (points->count() == 3) {
            points->setCurrentRow(0);
            QTest::keyClick(points, Qt::Key_Delete);
            ASSERT_EQ(points->count(), 2);
        }
        ASSERT_NO_FATAL_FAILURE(stopEditing());

        form()->actionMobile_track_manager->trigger();
        ASSERT_TRUE(manager->isVisible());
        ASSERT_EQ(waypoints->count(), 1);
        EXPECT_EQ(waypoints->item(0)->text(), QString::fromUtf8(STORED_NAME));

        const QString waypointFile = QString::fromStdString(folder.file(prefix + "-waypoints.gpx"));
        {
            FileChoice choice(waypointFile);
            chooseFromMenu(waypoints, 0, QStringLiteral("Export selected..."));
            ASSERT_TRUE(choice.answered());
        }
        const auto exported = MapTrack::TrackManager::openFile(QFile::encodeName(waypointFile).toStdString());
        ASSERT_TRUE(exported && exported->waypoints.size() == 1u);
        EXPECT_EQ(exported->waypoints[0]->name, STORED_NAME);
        EXPECT_NEAR(exported->waypoints[0]->latitude, STORED_LATITUDE, 1e-9);
        EXPECT_NEAR(exported->waypoints[0]->longitude, STORED_LONGITUDE, 1e-9);

        const QString trackFile = QString::fromStdString(folder.file(prefix + "-track.gpx"));
        {
            FileChoice choice(trackFile);
            chooseFromMenu(tracks, 0, QStringLiteral("Export selected..."));
            ASSERT_TRUE(choice.answered());
        }
        const auto exportedTrack
            = MapTrack::TrackManager::openFile(QFile::encodeName(trackFile).toStdString());
        ASSERT_TRUE(
            exportedTrack && exportedTrack->segments.size() == 1u && exportedTrack->waypoints.size() == 1u);
        EXPECT_EQ(exportedTrack->segments[0]->points.size(), 3u);
        EXPECT_EQ(exportedTrack->waypoints[0]->name, STORED_NAME);
        EXPECT_NEAR(exportedTrack->waypoints[0]->latitude, STORED_LATITUDE, 1e-9);

        QStringList offered;
        {
            ModalAnswer<WaypointEditDialog> edit([&](WaypointEditDialog* box) {
                for (const char* field : { "edtName", "edtLat", "edtLng" })
                    offered << box->findChild<QLineEdit*>(QString::fromLatin1(field))->text();
                QTest::keyClicks(box->findChild<QLineEdit*>(QStringLiteral("edtDescription")), " and square");
                QTest::mouseClick(
                    box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
            chooseFromMenu(waypoints, 0, QStringLiteral("Edit waypoint"));
            ASSERT_TRUE(edit.answered());
        }
        EXPECT_EQ(offered.join(QStringLiteral(" | ")).toStdString(),
            std::string(STORED_NAME) + " | 47.13950000 | 9.52150000");
        const auto stored = storedWaypoint();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name, STORED_NAME);
        EXPECT_EQ(stored->description, "Main street and square");
        EXPECT_NEAR(stored->latitude, STORED_LATITUDE, 1e-9);
        EXPECT_NEAR(stored->longitude, STORED_LONGITUDE, 1e-9);
        EXPECT_EQ(stored->altitude, 455.0f);
        stop();
    }
}

// A Show button whose read the database refuses (another program holds it), or whose
// waypoints another program removed, adds nothing to the map or its track list and leaves
// the manager open; one box says why.
TEST_F(MobileDatabaseOnTheMapTest, AShowWhoseReadFailsAddsNothingToTheMap)
{
    ASSERT_NO_FATAL_FAILURE(seed("held.sqlite"));
    start(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), TestSupport::WORK_TIMEOUT_MS));
    MobileTrackManagerDialog* manager = openManager();
    ASSERT_TRUE(manager);
    manager->setDatabaseBusyTimeout(20);
    TracksListWidget* waypoints = managerList(manager, "listWaypoints");
    ASSERT_EQ(waypoints->count(), 1);
    clickListRow(waypoints, 0);

    // Presses the button; the one box it brought.
    auto pressing = [&](const char* button) {
        BoxAnswers boxes;
        QTest::mousePress(manager->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        EXPECT_EQ(boxes.shown.size(), 1u);
        return boxes.shown.empty() ? QString() : boxes.shown[0].text;
    };
    auto nothingAdded = [&] {
        EXPECT_TRUE(manager->isVisible());
        EXPECT_EQ(form()->tracksListWidget->count(), 0);
        EXPECT_TRUE(map()->getTrackManager()->shownTracks.empty());
    };
    TrackDatabaseFixtures::RawDatabase other(database());
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
    for (const char* button : { "btnShowWaypointsInMap", "btnShowTracksInMap" }) {
        SCOPED_TRACE(button);
        EXPECT_EQ(pressing(button),
            "The database \"" + QDir::toNativeSeparators(QString::fromStdString(database()))
                + "\" could not be read. It is in use by another program.");
        nothingAdded();
    }
    ASSERT_TRUE(other.run("ROLLBACK"));

    ASSERT_TRUE(other.run("DELETE FROM POI"));
    EXPECT_EQ(pressing("btnShowWaypointsInMap"),
        "No longer in the database: the waypoint \"" + QString::fromUtf8(STORED_NAME) + "\".");
    nothingAdded();
    stop();
}

// A track of 300 points, one of whose latitudes another program set to '47.3 N', and of two
// waypoints, one with a NULL latitude: "Show selected tracks in map" draws the 299 points and
// the readable waypoint, and then, over the main window, one box says what was left out.
TEST_F(MobileDatabaseOnTheMapTest, PointsThatCannotBeReadAreLeftOutOfTheMapAndSaidOnceItShowsTheRest)
{
    databasePath = folder.file("unreadable.sqlite");
    {
        MapTrack::TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(databasePath));
        ASSERT_GE(writer.addTrackToDB(TrackDatabaseFixtures::makeTrack("Ride", 2, 1, 300), false, true), 0);
    }
    TrackDatabaseFixtures::RawDatabase otherProgram(databasePath);
    ASSERT_TRUE(otherProgram.run("UPDATE TRACK_POINT SET tp_lat='47.3 N' WHERE tp_id=(SELECT min(tp_id)+149 "
                                 "FROM TRACK_POINT);"
                                 "UPDATE POI SET poi_lat=NULL WHERE poi_name='Ride waypoint 1'"));
    start(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), TestSupport::WORK_TIMEOUT_MS));
    MobileTrackManagerDialog* manager = openManager();
    ASSERT_TRUE(manager);

    // What the map held while the box was open: the points its lines run through and the
    // names of its markers; and whether the read had ended (another program could lock).
    size_t drawnPoints = 0;
    QStringList markers;
    bool managerShown = true;
    const QWidget* over = nullptr;
    QString lockable;
    EveryMessageBox boxes([&](QMessageBox* box) {
        over = box->parentWidget();
        managerShown = manager->isVisible();
        for (const auto& [track, overlay] : map()->getTrackManager()->shownTracks) {
            for (const auto& item : overlay->m_items) {
                if (const auto line = std::dynamic_pointer_cast<MapGenerator::Polyline>(item))
                    drawnPoints += line->m_chain->m_points.size();
                const auto marker = std::dynamic_pointer_cast<MapGenerator::Marker>(item);
                if (const auto waypoint
                    = marker ? std::dynamic_pointer_cast<TrackWayPoint>(marker->m_payload) : nullptr)
                    markers.append(QString::fromStdString(waypoint->name));
            }
        }
        TrackDatabaseFixtures::RawDatabase locker(databasePath);
        locker.connection().setBusyTimeout(0);
        lockable = locker.run("BEGIN EXCLUSIVE TRANSACTION") && locker.run("ROLLBACK") ? "lockable" : "held";
    });
    QTest::mousePress(manager->findChild<QPushButton*>(QStringLiteral("btnShowTracksInMap")), Qt::LeftButton);
    EXPECT_EQ(boxes.texts(),
        QStringList { "Points and waypoints that could not be read were left out: 1 point and 1 waypoint of "
                      "\"Ride\"." });
    EXPECT_FALSE(managerShown);
    EXPECT_EQ(over, window.get());
    EXPECT_EQ(drawnPoints, 299u);
    EXPECT_EQ(markers, QStringList { "Ride waypoint 0" });
    EXPECT_EQ(lockable, "lockable");
    ASSERT_EQ(form()->tracksListWidget->count(), 1);
    EXPECT_EQ(form()->tracksListWidget->item(0)->text(), "Ride");
    stop();
}
