// The track editor of the main window through its real widgets under the offscreen
// platform: entering and leaving it, points added from the map and removed from the list,
// the distance in both unit systems, waypoints through the waypoint dialog, the context
// menus, saving (with the answers to its questions and a folder that cannot be written),
// closing the window while a track is edited, and, over liechtenstein.map, a track made by
// clicks and saved as GPX, KML and KMZ, and a real track edited and saved again.

#include "gui/MainWindow.h"

#include "core/CoreMutex.h"
#include "core/GlobalSettings.h"
#include "core/MapSettings.h"
#include "core/ZipArchive.h"
#include "dialogs/TrackStatisticsDialog.h"
#include "dialogs/TracksListWidget.h"
#include "dialogs/WaypointEditDialog.h"
#include "gui/CustMapViewWidget.h"
#include "gui/Ui_MainWindow.h"
#include "mapview/ListOverlay.h"
#include "mapview/MapViewPosition.h"
#include "mapview/MapViewProjection.h"
#include "mapview/PolygonalChain.h"
#include "mapview/Polyline.h"
#include "tests/dialogs/ModalAnswer.h"
#include "tests/gui/MainWindowRun.h"
#include "tests/gui/WidgetTesting.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/trackreader/TrackFixtures.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{' << texts.join(QStringLiteral(", ")).toStdString() << '}';
}

using namespace WidgetTesting;
using MapTrack::GpsTrack;
using MapTrack::TrackManager;
using MapTrack::TrackWayPoint;
using MainWindowRun::openStore;
using Server = TestSupport::LoopbackHttpServer;

namespace {

// The earth radius of the segment statistics' haversine distance, in kilometres.
constexpr double EARTH_RADIUS_KM = 6367.0;

// The head of a GPX file another program wrote.
const char* const OTHER_GPX_START
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"other\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";

QByteArray solidTile()
{
    return MainWindowRun::solidTile(qRgb(200, 220, 200));
}

// Answers the waypoint dialog: the name typed (when given) and OK, or Cancel.
void answerWaypointDialog(WaypointEditDialog* dialog, const QString& name, bool ok)
{
    if (!name.isNull()) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("edtName"));
        edit->selectAll();
        QTest::keyClicks(edit, name);
    }
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QTest::mouseClick(box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
}

// The question a save over the track's source file asks, naming what the file holds that the
// save will not write back.
QString overSourceQuestion(const QString& file, const QStringList& named)
{
    return QString("These will not be kept in \"%1\":\n\u2022 %2\n\nThe file the track was read from holds "
                   "these, and this program does not keep them. Save without them?")
        .arg(file, named.join(QStringLiteral("\n\u2022 ")));
}

class TrackEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.port(), 0);
        const QByteArray tile = solidTile();
        server.setHandler([tile](const Server::Request&) { return Server::Response::ok(tile); });
        delete CGlobalSettings::m_Settings;
        QSettings store = openStore();
        store.clear();
        // Online tiles come from the loopback server, never from outside.
        store.setValue(QStringLiteral("lastOnlineMapUrl"), server.url(QStringLiteral("/tiles/%z/%x/%y.png")));
        store.setValue(QStringLiteral("lastTrackDir"), QString::fromStdString(dir.path()));
        store.sync();
    }

    // "walk.gpx" in the test folder: a track "walk" of the first `points` of three points
    // in Vaduz. Its path, or an empty text when it could not be written.
    QString writeWalk(int points) const
    {
        static const char* const TRACK_POINTS[] = {
            "<trkpt lat=\"47.1380\" lon=\"9.5180\"><ele>455</ele></trkpt>\n",
            "<trkpt lat=\"47.1400\" lon=\"9.5200\"><ele>460</ele></trkpt>\n",
            "<trkpt lat=\"47.1420\" lon=\"9.5230\"><ele>470</ele></trkpt>\n",
        };
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                           "<trk><name>walk</name><trkseg>\n";
        for (int i = 0; i < points && i < 3; ++i)
            text += TRACK_POINTS[i];
        text += "</trkseg></trk></gpx>\n";
        const QString path = QString::fromStdString(dir.file("walk.gpx"));
        return TestSupport::writeFile(QFile::encodeName(path).toStdString(), text) ? path : QString();
    }

    void TearDown() override
    {
        window.reset();
        delete CGlobalSettings::m_Settings;
    }

    // A run of the application, with the last map when given.
    void start(const QString& map = QString())
    {
        if (!map.isEmpty()) {
            QSettings store = openStore();
            store.setValue(QStringLiteral("lastMapType"), 1);
            store.setValue(QStringLiteral("lastMapDir"), map);
            store.sync();
        }
        delete CGlobalSettings::m_Settings;
        window = std::make_unique<MainWindow>();
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), TestSupport::WORK_TIMEOUT_MS));
    }

    Ui_MainWindow* form() const { return window->getForm(); }
    CustMapViewWidget* map() const { return form()->mapView; }
    std::shared_ptr<TrackManager> tracks() const { return map()->getTrackManager(); }
    std::shared_ptr<GpsTrack> edited() const { return tracks()->editedTrack; }
    TracksListWidget* pointList() const { return form()->editTrackListWidget; }
    TracksListWidget* waypointList() const { return form()->editWaypointListWidget; }
    QString distance() const { return form()->lblTrackEditDistance->text(); }

    static QStringList rows(QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    // The points of the edited track's drawn line of a segment.
    std::vector<MapCore::GeoPoint> drawnLine(size_t segment = 0) const
    {
        auto line
            = std::dynamic_pointer_cast<MapGenerator::Polyline>(tracks()->editedOverlay->m_items.at(segment));
        if (!line)
            return {};
        MapCore::CoreMutexLocker locker(line->m_chain->m_mutex);
        return line->m_chain->m_points;
    }

    // Highlights the last listed track and starts editing it, as "Edit track and waypoints"
    // does; whether the editor holds a track then.
    bool editLastListed()
    {
        QListWidget* list = form()->tracksListWidget;
        list->setCurrentRow(list->count() - 1);
        window->editExistingTrack();
        return edited() != nullptr;
    }

    // The value the statistics window shows for the edited track beside the label; empty
    // without such a row.
    QString statisticsValue(const char* label)
    {
        TrackStatisticsDialog statistics(window.get());
        statistics.setTrack(edited());
        const auto* table = statistics.findChild<QTableWidget*>(QStringLiteral("infoTableWidget"));
        EXPECT_NE(table, nullptr);
        for (int row = 0; table && row < table->rowCount(); ++row) {
            if (table->item(row, 0) && table->item(row, 0)->text() == label)
                return table->item(row, 1) ? table->item(row, 1)->text() : QString();
        }
        return QString();
    }

    // Writes the content to the file, opens it as a track and starts editing it; whether
    // each step succeeded.
    bool editWritten(const std::string& source, const std::string& content)
    {
        return TestSupport::writeFile(source, content)
            && window->openTrackFile(QString::fromStdString(source), true, true) && editLastListed();
    }

    // Presses Delete in a list with the row current.
    static void deleteRow(QListWidget* list, int row)
    {
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Delete);
    }

    // Presses the Save button, answers the save panel with the path and the boxes that
    // follow with the buttons in turn; what the boxes said.
    QStringList saveAnswering(const QString& path, std::vector<QMessageBox::StandardButton> answers)
    {
        MainWindowRun::BoxAnswers boxes(std::move(answers));
        ModalAnswer<QFileDialog> panel([&](QFileDialog* d) { ModalAnswers::chooseFiles(d, { path }); });
        QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
        EXPECT_TRUE(panel.answered());
        QStringList texts;
        for (const auto& shown : boxes.shown)
            texts << shown.text;
        return texts;
    }

    // Saves the edited track over its source file, answering Yes to replacing it and No to
    // what follows: with nothing named the save goes ahead without a question; else the
    // question names exactly that, and No leaves the file byte for byte.
    void saveOverSourceNaming(const std::string& source, const QStringList& named)
    {
        const std::string before = TestSupport::readFile(source);
        const QString path = QString::fromStdString(source);
        const QStringList texts = saveAnswering(path, { QMessageBox::Yes, QMessageBox::No });
        ASSERT_EQ(texts.size(), 2);
        if (named.isEmpty()) {
            EXPECT_TRUE(texts[1].startsWith("Successfully saved")) << texts[1].toStdString();
        } else {
            EXPECT_EQ(texts[1], overSourceQuestion(QFileInfo(path).fileName(), named)) << texts[1].toStdString();
            EXPECT_EQ(TestSupport::readFile(source), before);
        }
    }

    // Presses the Save button and answers the save panel with the path, then the question
    // with the button; the message shown, if any, goes to shown.
    void save(const QString& path, QMessageBox::StandardButton answer, ModalAnswers::ShownMessage* shown = nullptr)
    {
        // Once the panel has closed, the window asks before it replaces a file: Yes to that.
        const bool exists = QFile::exists(path);
        MainWindowRun::BoxAnswers boxes(
            exists ? std::vector { QMessageBox::Yes, answer } : std::vector { answer });
        ModalAnswer<QFileDialog> panel([&](QFileDialog* d) { ModalAnswers::chooseFiles(d, { path }); });
        QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
        EXPECT_TRUE(panel.answered());
        ASSERT_EQ(boxes.shown.size(), exists ? 2u : 1u);
        if (exists) {
            EXPECT_EQ(boxes.shown[0].text, QFileInfo(path).fileName() + " already exists.\nDo you want to replace it?");
        }
        if (shown)
            *shown = boxes.shown.back();
    }

    // Presses "Stop editing" and answers the question.
    void cancel(QMessageBox::StandardButton answer)
    {
        ModalAnswers::ShownMessage shown;
        ModalAnswer<QMessageBox> box([&](QMessageBox* b) { ModalAnswers::pressButton(b, answer, &shown); });
        QTest::mouseClick(form()->btnCancelCreateTrack, Qt::LeftButton);
        ASSERT_TRUE(box.answered());
        EXPECT_EQ(shown.title, QStringLiteral("Question"));
        EXPECT_EQ(shown.text, QStringLiteral("Do you really want to cancel track editing?"));
    }

    enum class CloseWay { Button, Exit };
    // Closes the window by the title bar's close button or by File, Exit, answering the
    // question (if one comes) with the button and noting it in shown; whether it closed.
    bool closeWindow(CloseWay way, QMessageBox::StandardButton answer, ModalAnswers::ShownMessage& shown)
    {
        ModalAnswer<QMessageBox> box([&](QMessageBox* b) { ModalAnswers::pressButton(b, answer, &shown); });
        if (way == CloseWay::Button) {
            // What the window system sends when the close button is clicked.
            QCloseEvent event;
            QApplication::sendEvent(window->windowHandle(), &event);
            return event.isAccepted() && window->isHidden();
        }
        // Exit ends the event loop it is chosen in; one that goes on is ended with another
        // code.
        constexpr int STILL_RUNNING = 7;
        QTimer stillRunning;
        stillRunning.setSingleShot(true);
        QObject::connect(&stillRunning, &QTimer::timeout, [] { QApplication::exit(STILL_RUNNING); });
        QTimer::singleShot(0, [&] {
            form()->actionExit->trigger();
            stillRunning.start(100);
        });
        const int ended = QApplication::exec();
        EXPECT_TRUE(ended == 0 || ended == STILL_RUNNING) << ended;
        return ended == 0;
    }

    // Adds a waypoint as the map's "Add waypoint" does, answering the dialog.
    void addWaypoint(double lat, double lng, const QString& name, bool ok = true)
    {
        ModalAnswer<WaypointEditDialog> answer([&](WaypointEditDialog* d) { answerWaypointDialog(d, name, ok); });
        emit map()->sig_addWaypoint(lat, lng);
        EXPECT_TRUE(answer.answered());
    }

    TestSupport::TempDir dir;
    Server server;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(TrackEditorTest, EnteringAndLeavingTheEditor)
{
    start();
    EXPECT_TRUE(form()->dockWidgetTrackEdit->isHidden());
    EXPECT_TRUE(form()->actionTrack_Create->isEnabled());
    EXPECT_TRUE(form()->actionCreateRoute->isEnabled());

    form()->actionTrack_Create->trigger();
    EXPECT_TRUE(form()->dockWidgetTrackEdit->isVisible());
    EXPECT_EQ(distance(), QStringLiteral("-"));
    EXPECT_FALSE(form()->actionTrack_Create->isEnabled());
    EXPECT_FALSE(form()->actionCreateRoute->isEnabled());
    const auto track = edited();
    ASSERT_TRUE(track);
    ASSERT_EQ(track->segments.size(), 1u);
    EXPECT_TRUE(track->segments[0]->points.empty());
    EXPECT_TRUE(map()->isTrackEditing());

    // Entering again while editing changes nothing.
    window->actionCreateTrackPressed();
    EXPECT_EQ(edited(), track);

    emit map()->sig_addTrackpoint(47.1, 9.5);
    cancel(QMessageBox::No);
    EXPECT_EQ(edited(), track);
    EXPECT_EQ(pointList()->count(), 1);

    cancel(QMessageBox::Yes);
    EXPECT_TRUE(form()->dockWidgetTrackEdit->isHidden());
    EXPECT_EQ(edited(), nullptr);
    EXPECT_FALSE(map()->isTrackEditing());
    EXPECT_EQ(pointList()->count(), 0);
    EXPECT_TRUE(form()->actionTrack_Create->isEnabled());
    EXPECT_TRUE(form()->actionCreateRoute->isEnabled());
    EXPECT_TRUE(tracks()->shownTracks.empty()) << "a new track brings nothing back";

    // Outside the editor its operations do nothing.
    emit map()->sig_addTrackpoint(47.1, 9.5);
    window->createTrackListRemoveAllPointsPressed();
    window->updateTrackEditingStats();
    window->editWaypoint(std::make_shared<TrackWayPoint>(1, 2, 0, 0, "", "", -1, true), true);
    EXPECT_EQ(pointList()->count(), 0);
    EXPECT_EQ(edited(), nullptr);
}

TEST_F(TrackEditorTest, PointsAreListedRemovedAndMeasured)
{
    start();
    form()->actionTrack_Create->trigger();
    // Five points 1 km apart going north along 9.5 degrees east.
    const double kmLat = 180.0 / M_PI / EARTH_RADIUS_KM;
    for (int i = 0; i < 5; ++i)
        emit map()->sig_addTrackpoint(47.0 + i * kmLat, 9.5);
    ASSERT_EQ(pointList()->count(), 5);
    EXPECT_EQ(pointList()->item(0)->text(), QStringLiteral("Lon: 9.500000, Lat: 47.000000"));
    EXPECT_EQ(distance(), QStringLiteral("4.00 km"));
    EXPECT_EQ(drawnLine().size(), 5u);
    const auto& points = edited()->segments[0]->points;
    EXPECT_EQ(points[4]->course, -1);
    EXPECT_TRUE(std::isnan(points[4]->altitude));

    // Point 3 removed: row 2 becomes current, and the list, the segment and the line agree.
    deleteRow(pointList(), 3);
    EXPECT_EQ(pointList()->currentRow(), 2);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_DOUBLE_EQ(points[3]->latitude, 47.0 + 4 * kmLat);
    EXPECT_EQ(drawnLine().size(), 4u);
    EXPECT_DOUBLE_EQ(drawnLine()[3].latitude, 47.0 + 4 * kmLat);
    EXPECT_EQ(distance(), QStringLiteral("4.00 km"));

    // Point 0 removed: nothing before it to select; the list's own choice stands.
    deleteRow(pointList(), 0);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points[0]->latitude, 47.0 + kmLat);
    EXPECT_EQ(rows(pointList()).size(), 3);
    EXPECT_EQ(distance(), QStringLiteral("3.00 km"));

    // No current row, or the current one deselected by Ctrl+click: Delete does nothing.
    pointList()->setCurrentRow(-1);
    QTest::keyClick(pointList(), Qt::Key_Delete);
    EXPECT_EQ(points.size(), 3u);
    clickThenDeselect(pointList(), 1);
    ASSERT_EQ(pointList()->currentRow(), 1);
    QTest::keyClick(pointList(), Qt::Key_Delete);
    EXPECT_EQ(points.size(), 3u);
    EXPECT_EQ(pointList()->count(), 3);

    // The context menu's entries, in order, the one for the selected point off while no row
    // is highlighted; "Remove all track points" empties the segment.
    PopupWatcher popup(QStringLiteral("Remove all track points"));
    emit pointList()->sig_rightMouseButtonPressed(pointList()->mapToGlobal(QPoint(10, 10)));
    EXPECT_EQ(popup.entries,
        QStringList({ "Show track point in map (off)", "Get altitude from DEM for selected point (off)",
            "Get altitude from DEM for all points", "Remove track point (off)", "Remove all track points" }));
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(pointList()->count(), 0);
    EXPECT_TRUE(drawnLine().empty());
    EXPECT_EQ(distance(), QStringLiteral("0.00 km"));
}

// What the editor makes has no altitude until the elevation service or the user gives one: a
// point clicked on the map is listed without "Alt:", and the dialog of a waypoint added from
// the map's menu shows an empty altitude field. OK on the empty field keeps none; 0 typed is
// sea level.
TEST_F(TrackEditorTest, ClickedPointsAndWaypointsFromTheMapHaveNoAltitude)
{
    start();
    form()->actionTrack_Create->trigger();
    window->resize(1400, 900);
    ASSERT_TRUE(waitFor([this] { return map()->width() > 400 && map()->height() > 400; }))
        << map()->width() << " x " << map()->height();
    const QPoint middle(map()->width() / 2, map()->height() / 2);
    const MapCore::GeoPoint clicked
        = map()->getMapViewPosition()->getGeoPointForPosition(middle.x(), middle.y(), false);
    press(map(), middle);
    release(map(), middle);
    ASSERT_EQ(edited()->segments[0]->points.size(), 1u);
    EXPECT_TRUE(std::isnan(edited()->segments[0]->points[0]->altitude));
    EXPECT_EQ(rows(pointList()),
        QStringList({ QString::asprintf("Lon: %f, Lat: %f", clicked.longitude, clicked.latitude) }));

    const struct {
        QPoint place;
        const char* typed;
    } additions[] = { { middle + QPoint(-150, -100), "" }, { middle + QPoint(150, 100), "0" } };
    QStringList altitudesShown;
    for (const auto& addition : additions) {
        ModalAnswer<WaypointEditDialog> answer([&](WaypointEditDialog* d) {
            auto* altitude = d->findChild<QLineEdit*>(QStringLiteral("edtAltitude"));
            altitudesShown << altitude->text();
            QTest::keyClicks(altitude, QString::fromLatin1(addition.typed));
            answerWaypointDialog(d, QString(), true);
        });
        PopupWatcher popup(QStringLiteral("Add waypoint"));
        press(map(), addition.place, Qt::RightButton);
        release(map(), addition.place, Qt::RightButton);
        ASSERT_TRUE(waitFor([&] { return answer.answered(); }));
    }
    EXPECT_EQ(altitudesShown, QStringList({ QString(), QString() }));
    ASSERT_EQ(edited()->waypoints.size(), 2u);
    EXPECT_TRUE(std::isnan(edited()->waypoints[0]->altitude));
    EXPECT_EQ(edited()->waypoints[1]->altitude, 0.0f);
    EXPECT_EQ(pointList()->count(), 1) << "the menu adds no point";
    cancel(QMessageBox::Yes);
}

TEST_F(TrackEditorTest, TheDistanceFollowsTheUnitsAndCountsEverySegment)
{
    start();
    CGlobalSettings::getInstance()->mapSettings->useMetricUnits = false;
    form()->actionTrack_Create->trigger();
    const double lat = 16.09344 / EARTH_RADIUS_KM * 180.0 / M_PI;
    emit map()->sig_addTrackpoint(0.0, 9.5);
    emit map()->sig_addTrackpoint(lat, 9.5);
    EXPECT_EQ(distance(), QStringLiteral("10.00 miles"));

    // A second segment (from a track taken over) counts too, but is not listed.
    auto second = std::make_shared<MapTrack::TrackSegment>();
    second->points.push_back(std::make_shared<MapTrack::TrackPoint>(10.0, 9.5, 0, 0, -1, -1, 0, -1));
    second->points.push_back(std::make_shared<MapTrack::TrackPoint>(10.0 + lat, 9.5, 0, 0, -1, -1, 0, -1));
    edited()->segments.push_back(second);
    window->updateTrackEditingStats();
    EXPECT_EQ(distance(), QStringLiteral("20.00 miles"));
    EXPECT_EQ(pointList()->count(), 2);
    CGlobalSettings::getInstance()->mapSettings->useMetricUnits = true;
}

TEST_F(TrackEditorTest, WaypointsGoThroughTheWaypointDialog)
{
    start();
    form()->actionTrack_Create->trigger();

    // Cancel drops a new waypoint.
    addWaypoint(47.1, 9.5, QString(), false);
    EXPECT_TRUE(edited()->waypoints.empty());
    EXPECT_EQ(waypointList()->count(), 0);

    // OK with the proposed name, then with a name of its own.
    addWaypoint(47.1, 9.5, QString());
    addWaypoint(47.2, 9.6, QStringLiteral("Hut"));
    ASSERT_EQ(edited()->waypoints.size(), 2u);
    EXPECT_EQ(rows(waypointList()), QStringList({ "Waypoint", "Hut" }));
    EXPECT_EQ(edited()->waypoints[1]->latitude, 47.2);
    EXPECT_TRUE(std::isnan(edited()->waypoints[1]->altitude));
    EXPECT_EQ(tracks()->editedOverlay->m_items.size(), 3u) << "the line and two markers";

    // A double click edits the row's waypoint; the current row stays.
    waypointList()->setCurrentRow(1);
    {
        ModalAnswer<WaypointEditDialog> answer(
            [](WaypointEditDialog* d) { answerWaypointDialog(d, QStringLiteral("Alpine hut"), true); });
        const QRect rect = waypointList()->visualItemRect(waypointList()->item(1));
        QTest::mouseClick(waypointList()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QTest::mouseDClick(waypointList()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(rows(waypointList()), QStringList({ "Waypoint", "Alpine hut" }));
    EXPECT_EQ(waypointList()->currentRow(), 1);

    // A click on an edited waypoint on the map: Cancel changes nothing.
    {
        ModalAnswer<WaypointEditDialog> answer(
            [](WaypointEditDialog* d) { answerWaypointDialog(d, QStringLiteral("Ignored"), false); });
        emit map()->sig_editWaypoint(edited()->waypoints[0]);
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(edited()->waypoints[0]->name, "Waypoint");

    // The context menu's entries; "Remove waypoint" takes the current one.
    waypointList()->setCurrentRow(1);
    PopupWatcher popup(QStringLiteral("Remove waypoint"));
    emit waypointList()->sig_rightMouseButtonPressed(waypointList()->mapToGlobal(QPoint(10, 10)));
    EXPECT_EQ(popup.entries,
        QStringList({ "Show waypoint in map", "Get altitude from DEM for selected waypoint",
            "Get altitude from DEM for all waypoints", "Remove waypoint" }));
    EXPECT_EQ(rows(waypointList()), QStringList({ "Waypoint" }));
    EXPECT_EQ(waypointList()->currentRow(), 0);
    EXPECT_EQ(tracks()->editedOverlay->m_items.size(), 2u);

    // Deselected by Ctrl+click, the current row stays: Delete removes nothing.
    QTest::mouseClick(waypointList()->viewport(), Qt::LeftButton, Qt::ControlModifier,
        waypointList()->visualItemRect(waypointList()->item(0)).center());
    ASSERT_EQ(waypointList()->currentRow(), 0);
    QTest::keyClick(waypointList(), Qt::Key_Delete);
    EXPECT_EQ(edited()->waypoints.size(), 1u);

    deleteRow(waypointList(), 0);
    EXPECT_TRUE(edited()->waypoints.empty());
    EXPECT_EQ(waypointList()->count(), 0);
}

// Each menu entry for the selected point or waypoint is off while the list's current row is
// deselected (Ctrl+click), and acts on nothing; with the row selected again it acts on it.
TEST_F(TrackEditorTest, TheSelectedRowsEntriesActOnlyOnAHighlightedRow)
{
    start();
    form()->actionTrack_Create->trigger();
    for (int i = 0; i < 3; ++i)
        emit map()->sig_addTrackpoint(47.1 + 0.01 * i, 9.5);
    addWaypoint(46.9, 9.4, QStringLiteral("Hut"));
    addWaypoint(46.8, 9.3, QStringLiteral("Lake"));
    addWaypoint(46.7, 9.2, QStringLiteral("Pass"));
    const auto& points = edited()->segments[0]->points;
    const auto centre = [this] { return map()->getMapViewPosition()->getMapPosition()->geoPoint; };
    const auto pointLatitudes = [&] {
        std::vector<double> latitudes;
        for (const auto& point : points)
            latitudes.push_back(point->latitude);
        return latitudes;
    };
    const auto waypointNames = [this] { return rows(waypointList()); };

    struct Case {
        const char* entry;
        TracksListWidget* list;
        std::function<void()> acted;
    };
    const Case cases[] = {
        { "Show track point in map", pointList(),
            [&] {
                EXPECT_NEAR(centre().latitude, 47.11, 1e-6);
                EXPECT_NEAR(centre().longitude, 9.5, 1e-6);
            } },
        { "Remove track point", pointList(),
            [&] { EXPECT_EQ(pointLatitudes(), std::vector<double>({ 47.1, 47.1 + 0.01 * 2 })); } },
        { "Show waypoint in map", waypointList(),
            [&] {
                EXPECT_NEAR(centre().latitude, 46.8, 1e-6);
                EXPECT_NEAR(centre().longitude, 9.3, 1e-6);
            } },
        { "Remove waypoint", waypointList(),
            [&] { EXPECT_EQ(waypointNames(), QStringList({ "Hut", "Pass" })); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString entry = QString::fromLatin1(c.entry);
        clickThenDeselect(c.list, 1);
        ASSERT_EQ(c.list->currentRow(), 1);
        ASSERT_EQ(c.list->highlightedRow(), -1);
        const auto centreBefore = centre();
        const auto pointsBefore = pointLatitudes();
        const QStringList waypointsBefore = waypointNames();
        {
            PopupWatcher popup(entry);
            emit c.list->sig_rightMouseButtonPressed(c.list->mapToGlobal(QPoint(10, 10)));
            EXPECT_TRUE(popup.entries.contains(entry + QStringLiteral(" (off)"))) << popup.entries.join('|').toStdString();
        }
        EXPECT_DOUBLE_EQ(centre().latitude, centreBefore.latitude);
        EXPECT_DOUBLE_EQ(centre().longitude, centreBefore.longitude);
        EXPECT_EQ(pointLatitudes(), pointsBefore);
        EXPECT_EQ(waypointNames(), waypointsBefore);

        QTest::mouseClick(c.list->viewport(), Qt::LeftButton, Qt::ControlModifier,
            c.list->visualItemRect(c.list->item(1)).center());
        ASSERT_EQ(c.list->highlightedRow(), 1);
        {
            PopupWatcher popup(entry);
            emit c.list->sig_rightMouseButtonPressed(c.list->mapToGlobal(QPoint(10, 10)));
            EXPECT_TRUE(popup.entries.contains(entry)) << popup.entries.join('|').toStdString();
        }
        c.acted();
    }
}

// A waypoint added from the map's menu lists the waypoints anew: the row highlighted before
// stays the highlighted one, and a row deselected with Ctrl+click stays deselected.
TEST_F(TrackEditorTest, AWaypointAddedFromTheMapLeavesTheHighlightAsItWas)
{
    start();
    form()->actionTrack_Create->trigger();
    addWaypoint(46.9, 9.4, QStringLiteral("Hut"));
    addWaypoint(46.8, 9.3, QStringLiteral("Lake"));
    const struct {
        const char* name;
        bool deselected;
        int highlighted;
    } cases[] = { { "a highlighted row", false, 1 }, { "a row deselected with Ctrl+click", true, -1 } };
    int added = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint row = waypointList()->visualItemRect(waypointList()->item(1)).center();
        QTest::mouseClick(waypointList()->viewport(), Qt::LeftButton, Qt::NoModifier, row);
        if (c.deselected)
            QTest::mouseClick(waypointList()->viewport(), Qt::LeftButton, Qt::ControlModifier, row);
        {
            ModalAnswer<WaypointEditDialog> answer(
                [](WaypointEditDialog* d) { answerWaypointDialog(d, QStringLiteral("Added"), true); });
            PopupWatcher popup(QStringLiteral("Add waypoint"));
            press(map(), QPoint(300, 200), Qt::RightButton);
            EXPECT_TRUE(popup.opened);
            EXPECT_TRUE(answer.answered());
        }
        ASSERT_EQ(waypointList()->count(), 3 + added++);
        EXPECT_EQ(waypointList()->item(waypointList()->count() - 1)->text(), QStringLiteral("Added"));
        EXPECT_EQ(waypointList()->highlightedRow(), c.highlighted);
        EXPECT_EQ(waypointList()->selectedItems().size(), c.highlighted < 0 ? 0 : 1);
    }
}

TEST_F(TrackEditorTest, SavingAsksWhetherToStopAndReportsAFailure)
{
    start();
    form()->actionTrack_Create->trigger();
    emit map()->sig_addTrackpoint(47.1, 9.5);
    emit map()->sig_addTrackpoint(47.2, 9.6);
    addWaypoint(47.15, 9.55, QStringLiteral("Middle"));

    // A folder that cannot be written: an error, and the edited track is still there. A
    // superuser writes into any folder of ours, but into /proc not even one.
    const std::string locked = dir.file("locked");
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0500);
    const std::string folder = ::access(locked.c_str(), W_OK) == 0 ? "/proc" : locked;
    {
        ModalAnswers::ShownMessage shown;
        save(QString::fromStdString(folder + "/track.gpx"), QMessageBox::Ok, &shown);
        EXPECT_EQ(shown.title, QStringLiteral("Error"));
        EXPECT_EQ(shown.text, QStringLiteral("Error while saving track."));
        EXPECT_EQ(shown.icon, QMessageBox::Warning);
        EXPECT_TRUE(std::filesystem::is_empty(locked));
    }
    // A file without any write bit is the user's to keep, whoever runs the program: Yes to
    // the panel's question whether to replace it, and the box says it is write-protected.
    // The file stays as it was, and nothing is made beside it.
    {
        const std::string kept = dir.file("kept.gpx");
        ASSERT_TRUE(TestSupport::writeFile(kept, "<gpx version=\"1.1\"/>"));
        ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
        const auto before = std::distance(std::filesystem::directory_iterator(dir.path()), {});
        MainWindowRun::BoxAnswers boxes({ QMessageBox::Yes });
        {
            MainWindowRun::FileChoice choice(QString::fromStdString(kept));
            QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
            ASSERT_TRUE(choice.answered());
        }
        ASSERT_EQ(boxes.shown.size(), 2u) << "the question whether to replace it, then the refusal";
        EXPECT_EQ(boxes.shown[1].title, QStringLiteral("Error"));
        EXPECT_EQ(boxes.shown[1].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.shown[1].text, QStringLiteral("\"kept.gpx\" is write-protected."));
        EXPECT_EQ(TestSupport::readFile(kept), "<gpx version=\"1.1\"/>");
        struct stat info;
        ASSERT_EQ(::stat(kept.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0444u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), before);
    }
    ASSERT_TRUE(edited());
    EXPECT_EQ(edited()->segments[0]->points.size(), 2u);
    EXPECT_TRUE(form()->dockWidgetTrackEdit->isVisible());

    // No to the question: the file is written and editing goes on.
    const QString path = QString::fromStdString(dir.file("saved.gpx"));
    ModalAnswers::ShownMessage shown;
    save(path, QMessageBox::No, &shown);
    EXPECT_EQ(shown.title, QStringLiteral("Question"));
    EXPECT_EQ(shown.text,
        QStringLiteral("Successfully saved track to file. Do you want to close the track edit mode now?"));
    EXPECT_TRUE(edited());
    const auto saved = TrackManager::openFile(path.toStdString());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->segments.at(0)->points.size(), 2u);
    EXPECT_EQ(saved->waypoints.at(0)->name, "Middle");

    // Yes: editing ends.
    emit map()->sig_addTrackpoint(47.3, 9.7);
    save(path, QMessageBox::Yes);
    EXPECT_EQ(edited(), nullptr);
    EXPECT_TRUE(form()->dockWidgetTrackEdit->isHidden());
    EXPECT_EQ(TrackManager::openFile(path.toStdString())->segments.at(0)->points.size(), 3u);
}

// A name typed without a track file's suffix (gpx, kml or kmz, in any case) is saved with
// the first the panel's filter lists, or with the filter chosen in the panel; before it
// replaces a file, the window asks about that file by its full name.
TEST_F(TrackEditorTest, ANameWithoutATrackSuffixIsSavedWithOne)
{
    start();
    form()->actionTrack_Create->trigger();
    emit map()->sig_addTrackpoint(47.1, 9.5);
    emit map()->sig_addTrackpoint(47.2, 9.6);
    const QString folder = QString::fromStdString(dir.path());
    struct Case {
        const char* typed;
        int filterDowns; // presses of Down in the panel's list of filters
        const char* written;
    };
    const Case cases[] = {
        { "ride", 0, "ride.gpx" },
        { "ride.2024", 0, "ride.2024.gpx" },
        { "Loop.KMZ", 0, "Loop.KMZ" },
        { "line", 2, "line.kml" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QStringList filters;
        MainWindowRun::BoxAnswers boxes({ QMessageBox::No });
        ModalAnswer<QFileDialog> panel([&](QFileDialog* d) {
            filters = d->nameFilters();
            auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int down = 0; types && down < c.filterDowns; ++down)
                QTest::keyClick(types, Qt::Key_Down);
            ModalAnswers::chooseFiles(d, { folder + "/" + c.typed });
        });
        QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
        ASSERT_TRUE(panel.answered());
        EXPECT_EQ(filters,
            QStringList({ "GPS track file (*.gpx *.kml *.kmz)", "GPX (*.gpx)", "KML (*.kml)", "KMZ (*.kmz)" }));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
            QStringLiteral("Successfully saved track to file. Do you want to close the track edit mode now?"));
        const auto saved = TrackManager::openFile(QFile::encodeName(folder + "/" + c.written).toStdString());
        ASSERT_TRUE(saved) << c.written;
        EXPECT_EQ(saved->segments.at(0)->points.size(), 2u);
        if (QString(c.typed) != c.written) {
            EXPECT_FALSE(QFileInfo::exists(folder + "/" + c.typed));
        }
    }

    // "ride" again under the GPX filter, with ride.gpx there: the question names ride.gpx. No
    // keeps the file byte for byte and opens the panel again at ride.gpx with the filter
    // chosen, where another name is saved; Yes replaces the file.
    emit map()->sig_addTrackpoint(47.3, 9.7);
    const QString ride = folder + "/ride.gpx";
    const std::string kept = TestSupport::readFile(ride.toStdString());
    const auto typing = [&](const QString& typed, int filterDowns) {
        return [=](QFileDialog* d) {
            auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int down = 0; types && down < filterDowns; ++down)
                QTest::keyClick(types, Qt::Key_Down);
            ModalAnswers::chooseFiles(d, { typed });
        };
    };
    {
        MainWindowRun::BoxAnswers boxes({ QMessageBox::No, QMessageBox::No });
        FileDialogAnswers panels({ typing(folder + "/ride", 1), typing(folder + "/ride again", 0) });
        QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
        ASSERT_EQ(panels.shown.size(), 2u);
        EXPECT_EQ(QDir(panels.shown[1].directory).canonicalPath(), QDir(folder).canonicalPath());
        EXPECT_EQ(panels.shown[1].proposedName, QStringLiteral("ride.gpx"));
        EXPECT_EQ(panels.shown[1].selectedFilter, QStringLiteral("GPX (*.gpx)"));
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Save track"));
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("ride.gpx already exists.\nDo you want to replace it?"));
        EXPECT_EQ(boxes.shown[1].text,
            QStringLiteral(
                "Successfully saved track to file. Do you want to close the track edit mode now?"));
        EXPECT_EQ(TestSupport::readFile(ride.toStdString()), kept);
        const auto again
            = TrackManager::openFile(QFile::encodeName(folder + "/ride again.gpx").toStdString());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->segments.at(0)->points.size(), 3u);
    }
    {
        MainWindowRun::BoxAnswers boxes({ QMessageBox::Yes, QMessageBox::No });
        FileDialogAnswers panels({ typing(folder + "/ride", 0) });
        QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
        EXPECT_EQ(panels.shown.size(), 1u);
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(
            boxes.shown[0].text, QStringLiteral("ride.gpx already exists.\nDo you want to replace it?"));
        EXPECT_EQ(TrackManager::openFile(ride.toStdString())->segments.at(0)->points.size(), 3u);
    }
    EXPECT_TRUE(edited());
}

// The editor's Save proposes the track's own file for a track from a file, and for any
// other track its name in the folder of the last track file, never that file's name; after
// a save, the folder just used.
TEST_F(TrackEditorTest, SaveProposesWhatIsSavedAndStartsWhereTheLastSaveWent)
{
    start();
    const QString walk = writeWalk(2);
    ASSERT_TRUE(window->openTrackFile(walk, true, true));
    const QString folder = QDir(QString::fromStdString(dir.path())).canonicalPath();
    // Presses Save and Escape in the dialog; the path the dialog proposed.
    const auto proposed = [this] {
        ModalAnswers::ShownFileDialog shown;
        ModalAnswer<QFileDialog> panel([&](QFileDialog* d) {
            shown = ModalAnswers::shownIn(d);
            ModalAnswers::cancel(d);
        });
        QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
        EXPECT_TRUE(panel.answered());
        return QDir(shown.directory).canonicalPath() + "/" + shown.proposedName;
    };

    form()->actionTrack_Create->trigger();
    emit map()->sig_addTrackpoint(47.1, 9.5);
    EXPECT_EQ(proposed(), folder + "/Track.gpx");
    const QString elsewhere = QString::fromStdString(dir.file("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    save(elsewhere + "/new.gpx", QMessageBox::No);
    EXPECT_EQ(proposed(), QDir(elsewhere).canonicalPath() + "/Track.gpx");
    cancel(QMessageBox::Yes);
    EXPECT_TRUE(QFileInfo(walk).isFile());

    // The listed track of walk.gpx, and a track by its name alone (as from the track
    // database).
    QListWidget* list = form()->tracksListWidget;
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    window->editExistingTrack();
    ASSERT_TRUE(edited());
    EXPECT_EQ(proposed(), folder + "/walk.gpx");
    edited()->filePath.clear();
    edited()->name = "Evening / ride";
    EXPECT_EQ(proposed(), QDir(elsewhere).canonicalPath() + "/Evening _ ride.gpx");
}

// KML holds lines only: saving an edited track with waypoints as KML or KMZ asks first. No
// writes nothing and editing goes on without another box; Yes writes the line and then
// asks the usual question.
TEST_F(TrackEditorTest, SavingWaypointsAsKmlAsksFirstAndNoWritesNothing)
{
    start();
    form()->actionTrack_Create->trigger();
    emit map()->sig_addTrackpoint(47.1, 9.5);
    emit map()->sig_addTrackpoint(47.2, 9.6);
    addWaypoint(47.15, 9.55, QStringLiteral("Middle"));
    for (const char* name : { "kept.kml", "kept.kmz" }) {
        SCOPED_TRACE(name);
        const QString path = QString::fromStdString(dir.file(name));
        {
            MainWindowRun::BoxAnswers boxes({ QMessageBox::No });
            ModalAnswer<QFileDialog> panel([&](QFileDialog* d) { ModalAnswers::chooseFiles(d, { path }); });
            QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
            ASSERT_TRUE(panel.answered());
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Question"));
            EXPECT_EQ(boxes.shown[0].text,
                QString("These will not be kept in \"%1\":\n\u2022 the waypoint\n\nA KML file holds track lines "
                        "only. Save without it?")
                    .arg(name));
            EXPECT_FALSE(QFileInfo::exists(path));
            EXPECT_TRUE(edited());
        }
        MainWindowRun::BoxAnswers boxes({ QMessageBox::Yes, QMessageBox::No });
        ModalAnswer<QFileDialog> panel([&](QFileDialog* d) { ModalAnswers::chooseFiles(d, { path }); });
        QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
        ASSERT_TRUE(panel.answered());
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text,
            QStringLiteral("Successfully saved track to file. Do you want to close the track edit mode now?"));
        const auto saved = TrackManager::openFile(path.toStdString());
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->segments.at(0)->points.size(), 2u);
        EXPECT_TRUE(saved->waypoints.empty());
        EXPECT_EQ(edited()->waypoints.size(), 1u) << "the edited track keeps its waypoint";
    }
}

// KML keeps no time either: saving a timed track without waypoints as KML or KMZ names the
// times first; No writes nothing, Yes writes the line. A track of waypoints alone leaves
// nothing a KML file keeps: that is said, and nothing is written.
TEST_F(TrackEditorTest, SavingATimedTrackAsKmlNamesTheTimesFirst)
{
    const std::string timed = dir.file("timed.gpx");
    ASSERT_TRUE(TestSupport::writeFile(timed,
        "<gpx version=\"1.1\" creator=\"test\"><trk><trkseg>"
        "<trkpt lat=\"47.1380\" lon=\"9.5180\"><time>2024-05-01T10:00:00Z</time></trkpt>"
        "<trkpt lat=\"47.1400\" lon=\"9.5200\"><time>2024-05-01T10:00:10Z</time></trkpt>"
        "<trkpt lat=\"47.1420\" lon=\"9.5230\"/>"
        "</trkseg></trk></gpx>"));
    start();
    ASSERT_TRUE(window->openTrackFile(QString::fromStdString(timed), true, true));
    form()->tracksListWidget->setCurrentRow(0);
    window->editExistingTrack();
    ASSERT_TRUE(edited());
    for (const char* name : { "timed.kml", "timed.kmz" }) {
        SCOPED_TRACE(name);
        const QString path = QString::fromStdString(dir.file(name));
        for (const auto answer : { QMessageBox::No, QMessageBox::Yes }) {
            MainWindowRun::BoxAnswers boxes({ answer, QMessageBox::No });
            ModalAnswer<QFileDialog> panel([&](QFileDialog* d) { ModalAnswers::chooseFiles(d, { path }); });
            QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
            ASSERT_TRUE(panel.answered());
            ASSERT_EQ(boxes.shown.size(), answer == QMessageBox::Yes ? 2u : 1u);
            EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Question"));
            EXPECT_EQ(boxes.shown[0].text,
                QString("These will not be kept in \"%1\":\n\u2022 the times of 2 points\n\nA KML file holds "
                        "track lines only. Save without them?")
                    .arg(name));
            EXPECT_EQ(boxes.shown[0].buttons, QStringList({ "&Yes", "&No" }));
            EXPECT_TRUE(edited());
            if (answer == QMessageBox::No) {
                EXPECT_FALSE(QFileInfo::exists(path));
                continue;
            }
            const auto saved = TrackManager::openFile(QFile::encodeName(path).toStdString());
            ASSERT_TRUE(saved);
            EXPECT_EQ(saved->segments.at(0)->points.size(), 3u);
        }
    }
    cancel(QMessageBox::Yes);

    // Waypoints without a point.
    form()->actionTrack_Create->trigger();
    addWaypoint(47.15, 9.55, QStringLiteral("Middle"));
    const QString path = QString::fromStdString(dir.file("places.kml"));
    MainWindowRun::BoxAnswers boxes;
    ModalAnswer<QFileDialog> panel([&](QFileDialog* d) { ModalAnswers::chooseFiles(d, { path }); });
    QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
    ASSERT_TRUE(panel.answered());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
        "There is nothing to save in \"places.kml\": a KML file holds track lines only, and there is no track "
        "point, only waypoints.");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(edited()->waypoints.size(), 1u);
}

// A track read from a file that held more than the track keeps: saving it over that file
// names what would be lost after the replace question. No leaves the file byte for byte,
// Yes writes the track; the file then holds no more than the track, and the next save over
// it asks nothing more. Saved elsewhere, nothing is asked.
TEST_F(TrackEditorTest, SavingOverTheSourceFileNamesWhatItHeldBeyondTheTrack)
{
    const std::string source = dir.file("watch.gpx");
    const std::string content
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<gpx version=\"1.1\" creator=\"watch\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
          "xmlns:tpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">\n"
          "<rte><name>Planned</name><rtept lat=\"47.13\" lon=\"9.51\"/><rtept lat=\"47.131\" lon=\"9.511\"/></rte>\n"
          "<trk><name>Run</name><trkseg>\n"
          "<trkpt lat=\"47.1380\" lon=\"9.5180\"><ele>455</ele><time>2024-05-01T10:00:00Z</time>"
          "<extensions><tpx:TrackPointExtension><tpx:hr>121</tpx:hr></tpx:TrackPointExtension></extensions>"
          "</trkpt>\n"
          "<trkpt lat=\"47.1400\" lon=\"9.5200\"><ele>460</ele><time>2024-05-01T10:00:10Z</time>"
          "<extensions><tpx:TrackPointExtension><tpx:hr>124</tpx:hr></tpx:TrackPointExtension></extensions>"
          "</trkpt>\n"
          "</trkseg></trk></gpx>\n";
    ASSERT_TRUE(TestSupport::writeFile(source, content));
    start();
    ASSERT_TRUE(window->openTrackFile(QString::fromStdString(source), true, true));
    form()->tracksListWidget->setCurrentRow(0);
    window->editExistingTrack();
    ASSERT_TRUE(edited());
    const QString path = QString::fromStdString(source);
    const QString question = "These will not be kept in \"watch.gpx\":\n\u2022 a route, merged into the track\n"
                             "\u2022 names and descriptions of tracks and routes\n\u2022 heart rate and other "
                             "extensions\n\nThe file the track was read from holds these, and this program does not "
                             "keep them. Save without them?";
    const QString success = "Successfully saved track to file. Do you want to close the track edit mode now?";

    // No to the question, and Escape: the file as it was.
    QStringList texts = saveAnswering(path, { QMessageBox::Yes, QMessageBox::No });
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains("already exists")) << texts[0].toStdString();
    EXPECT_EQ(texts[1], question);
    EXPECT_EQ(TestSupport::readFile(source), content);
    {
        ModalAnswer<QMessageBox> replace([](QMessageBox* b) { ModalAnswers::pressButton(b, QMessageBox::Yes); });
        std::optional<ModalAnswer<QMessageBox>> escape;
        ModalAnswer<QFileDialog> panel([&](QFileDialog* d) {
            ModalAnswers::chooseFiles(d, { path });
            escape.emplace([](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); });
        });
        QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
        EXPECT_TRUE(panel.answered() && replace.answered() && escape && escape->answered());
    }
    EXPECT_EQ(TestSupport::readFile(source), content);
    EXPECT_TRUE(edited());

    // Elsewhere: the usual question only.
    EXPECT_EQ(saveAnswering(QString::fromStdString(dir.file("copy.gpx")), { QMessageBox::No }),
        QStringList { success });

    // Yes: written, and the next save asks only the usual questions.
    texts = saveAnswering(path, { QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No });
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[1], question);
    EXPECT_EQ(texts[2], success);
    const auto saved = TrackManager::openFile(source);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->segments.size(), 2u);
    EXPECT_TRUE(saved->passedOver.empty());
    EXPECT_EQ(TestSupport::readFile(source).find("hr>"), std::string::npos);
    texts = saveAnswering(path, { QMessageBox::Yes, QMessageBox::No });
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], success);
}

// The list names a track after its file, and a save over that file writes that name: a name
// of the file's own track is named in the question, unless it is the one a save wrote there.
TEST_F(TrackEditorTest, SavingOverTheSourceFileNamesTheTrackNameItDrops)
{
    start();
    struct Case {
        const char* file;
        const char* trackName;
        bool asked;
    };
    const Case cases[] = {
        { "morning.gpx", "<name>Morning ride</name>", true },
        { "written.gpx", "<name>written</name>", false },
        { "unnamed.gpx", "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string source = dir.file(c.file);
        const std::string content = std::string("<gpx version=\"1.1\" creator=\"test\"><trk>") + c.trackName
            + "<trkseg><trkpt lat=\"47.1380\" lon=\"9.5180\"/><trkpt lat=\"47.1400\" lon=\"9.5200\"/>"
              "</trkseg></trk></gpx>";
        ASSERT_TRUE(TestSupport::writeFile(source, content));
        ASSERT_TRUE(window->openTrackFile(QString::fromStdString(source), true, true));
        ASSERT_TRUE(editLastListed());
        // Yes to replacing, No to whatever comes next: the question, or "stop editing?".
        QStringList texts;
        {
            MainWindowRun::BoxAnswers boxes({ QMessageBox::Yes, QMessageBox::No });
            ModalAnswer<QFileDialog> panel(
                [&](QFileDialog* d) { ModalAnswers::chooseFiles(d, { QString::fromStdString(source) }); });
            QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
            ASSERT_TRUE(panel.answered());
            for (const auto& shown : boxes.shown)
                texts << shown.text;
        }
        ASSERT_EQ(texts.size(), 2);
        if (c.asked) {
            EXPECT_EQ(texts[1],
                QString("These will not be kept in \"%1\":\n\u2022 names and descriptions of tracks and routes\n\n"
                        "The file the track was read from holds these, and this program does not keep them. "
                        "Save without them?")
                    .arg(c.file));
            EXPECT_EQ(TestSupport::readFile(source), content);
        } else {
            EXPECT_TRUE(texts[1].startsWith("Successfully saved")) << texts[1].toStdString();
        }
        cancel(QMessageBox::Yes);
        ASSERT_FALSE(edited());
    }
}

// A name or description of a track or route of white space only shows nothing, and a save
// over the file loses nothing a reader would see: saved over itself, the file asks nothing,
// and a description of the track stays that of the track.
TEST_F(TrackEditorTest, SavingOverTheSourceFileAsksNothingForBlankNames)
{
    start();
    const std::string points
        = "<trkpt lat=\"47.1380\" lon=\"9.5180\"/><trkpt lat=\"47.1400\" lon=\"9.5200\"/>";
    struct Case {
        const char* file;
        std::string tracks;
        const char* description; // what the saved file describes the track as; null: nothing
    };
    const Case cases[] = {
        { "blank.gpx", "<trk><name> </name><trkseg>" + points + "</trkseg></trk>", nullptr },
        { "blanks.gpx", "<trk><name>\n\t</name><desc>  </desc><trkseg>" + points + "</trkseg></trk>",
            nullptr },
        { "route.gpx",
            "<trk><name>route</name><desc>Walk</desc><trkseg>" + points
                + "</trkseg></trk><rte><name> </name><desc>\r\n</desc></rte>",
            "Walk" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string source = dir.file(c.file);
        ASSERT_TRUE(
            TestSupport::writeFile(source, "<gpx version=\"1.1\" creator=\"test\">" + c.tracks + "</gpx>"));
        ASSERT_TRUE(window->openTrackFile(QString::fromStdString(source), true, true));
        ASSERT_TRUE(editLastListed());
        saveOverSourceNaming(source, {});
        const auto saved = TrackManager::openFile(source);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->description, c.description ? c.description : "");
        cancel(QMessageBox::Yes);
        ASSERT_FALSE(edited());
    }
}

// A time is read only when its whole text names a date and time that exist. Saved over
// itself, a file with a time that does not exist, with text after its zone, a blank before
// the zone or blanks inside its fields names the time as not readable, and No leaves the file
// byte for byte; a fraction after a comma is named as a fraction. A time with an offset, a
// fraction of zero or white space around it is read as the instant it names and written back
// as that instant without a question.
TEST_F(TrackEditorTest, SavingOverTheSourceFileNamesTimesThatCannotBeRead)
{
    start();
    const char* const unreadable = "times before 1970 or not readable";
    struct Case {
        const char* time;
        const char* named; // null: nothing is asked
    };
    const Case cases[] = {
        { "2013-02-30T12:00:00Z", unreadable },
        { "2024-13-01T10:00:00Z", unreadable },
        { "2020-05-01T25:00:00Z", unreadable },
        { "2016-12-31T23:59:60Z", unreadable },
        { "2013-05-01T12:00:01Z (GPS)", unreadable },
        { "2013-05-01T12:00:00 +02:00", unreadable },
        { "2013- 5- 1T 1: 2: 3Z", unreadable },
        { "2013-05-01T12:00:00,5Z", "fractions of a second in times" },
        { " 2013-05-01T12:00:00+02:00\n", nullptr },
        { "2013-05-01T05:30:00,000-04:30", nullptr },
        { "2013-05-01t10:00:00z", nullptr },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.time);
        const std::string file = "time" + std::to_string(i) + ".gpx";
        const std::string source = dir.file(file);
        ASSERT_TRUE(TestSupport::writeFile(source,
            std::string("<gpx version=\"1.1\" creator=\"test\"><trk><trkseg>"
                        "<trkpt lat=\"47.1380\" lon=\"9.5180\"><time>")
                + c.time + "</time></trkpt><trkpt lat=\"47.1400\" lon=\"9.5200\"/></trkseg></trk></gpx>"));
        ASSERT_TRUE(window->openTrackFile(QString::fromStdString(source), true, true));
        ASSERT_TRUE(editLastListed());
        saveOverSourceNaming(source, c.named ? QStringList { c.named } : QStringList());
        if (!c.named) {
            EXPECT_NE(
                TestSupport::readFile(source).find("<time>2013-05-01T10:00:00Z</time>"), std::string::npos);
        }
        cancel(QMessageBox::Yes);
        ASSERT_FALSE(edited());
    }
}

// Files of other programs hold more around their track than a save writes back: the file's
// own description, recorded speeds, a KML document's name, styles, overlays, links, views and
// shapes beside the line, the other files of a KMZ archive, what follows a break; and what the
// reader leaves out: times before 1970 or not readable, points, waypoints and tuples without a
// readable position, a point that one nested in it took the place of, an altitude a KML line
// cut inside its coordinates gave lines before the break. Saved over
// itself, each is named in the question; No leaves the file byte for byte. Yes writes the
// track, and the next save over the file asks nothing more.
TEST_F(TrackEditorTest, SavingOverTheSourceFileNamesWhatTheFileHeldAroundTheTrack)
{
    start();
    const std::string gpxStart = OTHER_GPX_START;
    const auto trackOf
        = [](const std::string& points) { return "<trk><trkseg>\n" + points + "</trkseg></trk>\n"; };
    const std::string twoPoints
        = "<trkpt lat=\"47.1380\" lon=\"9.5180\"/><trkpt lat=\"47.1400\" lon=\"9.5200\"/>\n";
    std::string timedPoints;
    for (int i = 0; i < 3; ++i)
        timedPoints += "<trkpt lat=\"47.1" + std::to_string(38 + i)
            + "\" lon=\"9.518\"><time>2024-05-01T10:00:" + std::to_string(i) + "0Z</time><speed>"
            + std::to_string(i + 1) + ".2</speed></trkpt>\n";
    // The least 32-bit time, which some devices write for a point without a fix.
    std::string noFixPoints;
    for (int i = 0; i < 5; ++i)
        noFixPoints += "<trkpt lat=\"47.1" + std::to_string(38 + i)
            + "\" lon=\"9.518\"><time>1901-12-13T20:45:52.2073437Z</time></trkpt>\n";
    const std::string kmlLine = "<LineString><coordinates>9.518,47.138 9.52,47.14</coordinates></LineString>";
    const std::string photoKml
        = "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><name>Pass</name>"
          "<description>&lt;img src=\"files/photo.png\"&gt;</description>"
        + kmlLine + "</Placemark></Document></kml>";
    {
        MapCore::ZipFileWriter zip;
        const std::string picture = "\x89PNG\r\n\x1a\n";
        ASSERT_TRUE(zip.open(dir.file("photo.kmz")) && zip.beginEntry("doc.kml", photoKml.size())
            && zip.write(photoKml.data(), photoKml.size()) && zip.beginEntry("files/", 0)
            && zip.beginEntry("files/photo.png", picture.size()) && zip.write(picture.data(), picture.size())
            && zip.close());
        // An entry without a name, which cannot be read as one.
        MapCore::ZipFileWriter nameless;
        ASSERT_TRUE(nameless.open(dir.file("nameless.kmz")) && nameless.beginEntry("doc.kml", photoKml.size())
            && nameless.write(photoKml.data(), photoKml.size()) && nameless.beginEntry("", 1)
            && nameless.write("x", 1) && nameless.close());
    }
    struct Case {
        const char* file;
        std::string content; // empty: written already
        QStringList named;
    };
    const Case cases[] = {
        { "metadata.gpx",
            gpxStart
                + "<metadata><name>metadata</name><desc>Three days</desc><author><name>Anna</name></author>"
                  "<copyright author=\"Anna\"><license>https://127.0.0.1/by</license></copyright>"
                  "<bounds minlat=\"47.1\" minlon=\"9.5\" maxlat=\"47.2\" maxlon=\"9.6\"/></metadata>\n"
                + trackOf(twoPoints)
                + "<extensions><x:area xmlns:x=\"urn:x\">Alps</x:area></extensions>\n</gpx>\n",
            { "the file's description, author, copyright and extensions" } },
        { "speeds.gpx", gpxStart + trackOf(timedPoints) + "</gpx>\n", { "recorded speeds and courses" } },
        { "tour.kml",
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><name>Alps 2024</name>"
            "<LookAt><range>5000</range></LookAt>"
            "<Style id=\"red\"><LineStyle><color>ff0000ff</color></LineStyle></Style>"
            "<GroundOverlay><Icon><href>map.png</href></Icon></GroundOverlay><ScreenOverlay/>"
            "<NetworkLink><Link><href>https://127.0.0.1/live.kml</href></Link></NetworkLink>"
            "<Placemark><styleUrl>#red</styleUrl><MultiGeometry>"
                + kmlLine
                + "<Point><coordinates>9.52,47.14</coordinates></Point></MultiGeometry></Placemark>"
                  "</Document></kml>\n",
            { "the file's name", "styles", "ground and screen overlays", "network links", "views",
                "points and shapes beside the lines" } },
        { "photo.kmz", std::string(), { "1 other file of the archive: files/photo.png" } },
        { "nameless.kmz", std::string(), { "1 other file of the archive, whose name cannot be read" } },
        { "broken.gpx",
            gpxStart + trackOf(twoPoints)
                + "<wpt lat=\"47.14\" lon=\"9.52\"><name>Fish & chips</name></wpt>\n" + trackOf(twoPoints)
                + "</gpx>\n",
            { "what follows line 6, which could not be read" } },
        { "nofix.gpx", gpxStart + trackOf(noFixPoints) + "</gpx>\n",
            { "times before 1970 or not readable" } },
        { "medieval.gpx",
            gpxStart + "<wpt lat=\"47.14\" lon=\"9.52\"><time>1234-12-12T08:00:00.123Z</time></wpt>\n"
                + trackOf(twoPoints) + "</gpx>\n",
            { "times before 1970 or not readable" } },
        { "sixties.gpx",
            gpxStart
                + trackOf("<trkpt lat=\"47.138\" lon=\"9.518\"><time>1965-05-01T10:00:00Z</time></trkpt>"
                          "<trkpt lat=\"47.139\" lon=\"9.518\"><time>1969-12-31T23:59:59Z</time></trkpt>"
                          "<trkpt lat=\"47.14\" lon=\"9.518\"><time>1970-01-01T00:00:00Z</time></trkpt>"
                          "<trkpt lat=\"47.141\" lon=\"9.518\"><time>yesterday</time></trkpt>\n")
                + "</gpx>\n",
            { "times before 1970 or not readable" } },
        { "nowhere.gpx",
            gpxStart + "<wpt lat=\"\" lon=\"9.52\"><name>Inn</name><time>2024-05-01T10:00:00Z</time></wpt>\n"
                + trackOf(twoPoints
                    + "<trkpt lat=\"47,12\" lon=\"9.52\"><ele>455</ele></trkpt>"
                      "<trkpt lat=\"undefined\" lon=\"9.52\"/><trkpt lat=\"95.0\" lon=\"9.52\"/>\n")
                + "</gpx>\n",
            { "points and waypoints without a readable position" } },
        { "tuples.kml",
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><LineString><coordinates>"
            "9.518,47.138 9.52,95.0 9.52,47.14</coordinates></LineString></Placemark></Document></kml>\n",
            { "points and waypoints without a readable position" } },
        { "nested.gpx",
            gpxStart
                + trackOf("<trkpt lat=\"47.137\" lon=\"9.517\"><ele>455<trkpt lat=\"47.138\" lon=\"9.518\"/>"
                          "</ele></trkpt><trkpt lat=\"47.14\" lon=\"9.52\"/>\n")
                + "</gpx>\n",
            { "other content of the file" } },
        { "cut.kml",
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><LineString><coordinates>\n"
            "9.518,47.138,abc\n9.519,47.139,456\n9.52,47.14,460\n9.521,47.1",
            { "what follows line 5, which could not be read", "elevations not readable" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string source = dir.file(c.file);
        if (!c.content.empty()) {
            ASSERT_TRUE(TestSupport::writeFile(source, c.content));
        }
        const QString path = QString::fromStdString(source);
        {
            // The broken file is said to be damaged as it opens.
            MainWindowRun::BoxAnswers warning;
            ASSERT_TRUE(window->openTrackFile(path, true, true));
        }
        ASSERT_TRUE(editLastListed());

        saveOverSourceNaming(source, c.named);

        if (std::string(c.file) == "broken.gpx") {
            // Written: the file is whole again, and holds nothing more to name.
            QStringList texts = saveAnswering(path, { QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No });
            ASSERT_EQ(texts.size(), 3);
            EXPECT_EQ(texts[1], overSourceQuestion(QString::fromLatin1(c.file), c.named)) << texts[1].toStdString();
            EXPECT_TRUE(texts[2].startsWith("Successfully saved")) << texts[2].toStdString();
            MapTrack::TrackFileDamage damage;
            const auto saved = TrackManager::openFile(source, &damage);
            ASSERT_TRUE(saved);
            EXPECT_FALSE(damage.damaged);
            EXPECT_TRUE(saved->passedOver.empty());
            texts = saveAnswering(path, { QMessageBox::Yes, QMessageBox::No });
            ASSERT_EQ(texts.size(), 2);
            EXPECT_TRUE(texts[1].startsWith("Successfully saved")) << texts[1].toStdString();
        }
        cancel(QMessageBox::Yes);
        ASSERT_FALSE(edited());
    }
}

// Names in the save question come from files: each is shown on one line, cut short, so two
// names of 4,000 characters in an archive (one holding line breaks that read as kinds and a
// question) and a line break in the file's own name leave a question that fits a small
// screen, with every kind and the question itself shown whole. An entry whose name cannot
// be read is counted as such.
TEST_F(TrackEditorTest, NamesInTheSaveQuestionAreShownOnOneLineAndCut)
{
    start();
    std::string panorama;
    while (panorama.size() < 4000)
        panorama += "Summit panorama ";
    panorama.resize(4000);
    std::string lure = "photo.png\n\u2022 nothing else\n\nThis file was written by this program. Save";
    lure += std::string(4000 - QString::fromStdString(lure).size(), 'x');
    const std::string document
        = "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><name>Alps</name><Style id=\"red\"/>"
          "<Placemark><LineString><coordinates>9.518,47.138 9.52,47.14</coordinates></LineString></Placemark>"
          "</Document></kml>";
    const std::string source = dir.file("ride\nover the pass.kmz");
    {
        MapCore::ZipFileWriter zip;
        ASSERT_TRUE(zip.open(source) && zip.beginEntry("doc.kml", document.size())
            && zip.write(document.data(), document.size()) && zip.beginEntry(panorama, 1) && zip.write("a", 1)
            && zip.beginEntry(lure, 1) && zip.write("b", 1) && zip.beginEntry("", 1) && zip.write("c", 1)
            && zip.close());
    }
    const std::string before = TestSupport::readFile(source);
    const QString path = QString::fromStdString(source);
    ASSERT_TRUE(window->openTrackFile(path, true, true));
    ASSERT_TRUE(editLastListed());

    ModalAnswers::ShownMessage box;
    {
        MainWindowRun::BoxAnswers boxes({ QMessageBox::Yes, QMessageBox::No });
        ModalAnswer<QFileDialog> panel([&](QFileDialog* d) { ModalAnswers::chooseFiles(d, { path }); });
        QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
        ASSERT_TRUE(panel.answered());
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[0].text,
            QStringLiteral("ride over the pass.kmz already exists.\nDo you want to replace it?"))
            << boxes.shown[0].text.toStdString();
        box = boxes.shown[1];
    }
    const QString cut = QStringLiteral("\u2026");
    const QString expected = QStringLiteral("These will not be kept in \"ride over the pass.kmz\":\n"
                                            "\u2022 the file's name\n\u2022 styles\n"
                                            "\u2022 3 other files of the archive: ")
        + QString::fromStdString(panorama).left(60) + cut + QStringLiteral(", ")
        + QStringLiteral("photo.png \u2022 nothing else  This file was written by this program. Save")
              .left(60)
        + cut
        + QStringLiteral(
            " and 1 whose name cannot be read\n\nThe file the track was read from holds these, and "
            "this program does not keep them. Save without them?");
    EXPECT_EQ(box.text, expected) << box.text.toStdString();
    EXPECT_EQ(box.screen.size(), QSize(800, 600));
    EXPECT_TRUE(box.screen.contains(box.frame)) << box.frame.width() << "x" << box.frame.height();
    ASSERT_EQ(box.buttonRects.size(), 2);
    for (const QRect& button : box.buttonRects)
        EXPECT_TRUE(box.screen.contains(button));
    EXPECT_EQ(TestSupport::readFile(source), before) << "No writes nothing";
    cancel(QMessageBox::Yes);
    ASSERT_FALSE(edited());
}

// A GPX, a KML and a KMZ this program wrote for a track listed under its file's name hold
// nothing beyond the track: saved over themselves, they ask nothing more, and the track's
// name and description stay in the file.
TEST_F(TrackEditorTest, SavingOverAFileThisProgramWroteAsksNothingMore)
{
    start();
    for (const char* file : { "own.gpx", "own.kml", "own.kmz" }) {
        SCOPED_TRACE(file);
        GpsTrack own;
        own.name = "own";
        own.description = "Three days in the Alps";
        if (std::string(file) == "own.gpx")
            own.waypoints.push_back(
                std::make_shared<TrackWayPoint>(47.139, 9.519, 458.0f, 1714557605, "Inn", "Lunch", -1, true));
        auto segment = std::make_shared<MapTrack::TrackSegment>();
        for (int i = 0; i < 3; ++i)
            segment->points.push_back(std::make_shared<MapTrack::TrackPoint>(
                47.138 + i * 0.001, 9.518 + i * 0.0013, 455.0f + i, 1714557600 + 7 * i, -1.0f, -1, 0.0f, -1));
        segment->calculateTrackMetrics(true, true);
        own.segments.push_back(segment);
        const std::string source = dir.file(file);
        ASSERT_TRUE(TrackManager::exportTrackToFile(source, &own));
        const QString path = QString::fromStdString(source);
        ASSERT_TRUE(window->openTrackFile(path, true, true));
        ASSERT_TRUE(editLastListed());
        const QStringList texts = saveAnswering(path, { QMessageBox::Yes, QMessageBox::No });
        ASSERT_EQ(texts.size(), 2);
        EXPECT_TRUE(texts[1].startsWith("Successfully saved")) << texts[1].toStdString();
        const auto saved = TrackManager::openFile(source);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->description, own.description);
        EXPECT_TRUE(saved->passedOver.empty());
        cancel(QMessageBox::Yes);
        ASSERT_FALSE(edited());
    }
}

// A save writes back equal what these files hold, so saved over itself each asks nothing:
// elements that hold nothing, a track without a name but with a description as the KML
// writer writes it, and the files the editor wrote under another name than the
// one their track was read from (the name, the speeds of a recording with coordinates of 15
// decimals and of one with a (0, 0) fix). The track keeps the name of the file it is in.
TEST_F(TrackEditorTest, SavingOverAFileAsksNothingAboutWhatItWritesBackEqual)
{
    start();
    const std::string gpxStart = OTHER_GPX_START;
    const std::string track
        = "<trk><trkseg><trkpt lat=\"47.138\" lon=\"9.518\"/><trkpt lat=\"47.14\" lon=\"9.52\"/>"
          "</trkseg></trk>\n";
    const auto kml = [](const std::string& document, const std::string& placemark) {
        return "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>" + document + "<Placemark>"
            + placemark
            + "<LineString><coordinates>9.518,47.138 9.52,47.14</coordinates></LineString></Placemark>"
              "</Document></kml>\n";
    };
    // Fixes a second apart at 0.3 to 1.4 m/s, with coordinates of 15 decimals.
    std::string walk;
    double latitude = 47.138012345678912;
    double longitude = 9.518012345678912;
    for (int i = 0; i < 300; ++i) {
        const double metres = 0.3 + 1.1 * ((i * 37) % 100) / 100.0;
        latitude += metres * std::cos(i * 0.7) / 111200.0;
        longitude += metres * std::sin(i * 0.7) / 75800.0;
        walk += QString("<trkpt lat=\"%1\" lon=\"%2\"><time>%3</time></trkpt>\n")
                    .arg(latitude, 0, 'f', 15)
                    .arg(longitude, 0, 'f', 15)
                    .arg(QDateTime::fromSecsSinceEpoch(1714557600 + i, Qt::UTC).toString(Qt::ISODate))
                    .toStdString();
    }
    const std::string noFix
        = "<trkpt lat=\"47.1\" lon=\"9.5\"><time>2024-05-01T10:00:00Z</time></trkpt>"
          "<trkpt lat=\"0\" lon=\"0\"><time>2024-05-01T10:00:01Z</time></trkpt>"
          "<trkpt lat=\"47.1001\" lon=\"9.5\"><time>2024-05-01T10:00:02Z</time></trkpt>\n";
    // A track without a name but with a description, as the KML writer writes it.
    std::string unnamed;
    {
        GpsTrack track;
        track.description = "Three days in the Alps";
        auto segment = std::make_shared<MapTrack::TrackSegment>();
        segment->points.push_back(
            std::make_shared<MapTrack::TrackPoint>(47.138, 9.518, 455.0f, 0, -1.0f, -1, 0.0f, -1));
        track.segments.push_back(segment);
        const std::string written = dir.file("written.kml");
        ASSERT_TRUE(TrackManager::exportTrackToFile(written, &track));
        unnamed = TestSupport::readFile(written);
        ASSERT_NE(unnamed.find("<Folder>\n<description>"), std::string::npos) << unnamed;
    }
    struct Case {
        const char* file;
        std::string content;
        const char* copy; // saved under this name first, then over it; null: saved over itself
    };
    const Case cases[] = {
        { "snippet.kml", kml("<Snippet/>", ""), nullptr },
        { "placemarks.kml", kml("<Placemark/><Placemark><name></name> <!-- none --> </Placemark>", ""),
            nullptr },
        { "unnamed.kml", unnamed, nullptr },
        { "extendeddata.kml", kml("", "<ExtendedData>\n</ExtendedData>"), nullptr },
        { "metadata.gpx", gpxStart + "<metadata><extensions></extensions></metadata>\n" + track + "</gpx>\n",
            nullptr },
        { "waypoint.gpx",
            gpxStart + "<wpt lat=\"47.139\" lon=\"9.519\"><extensions><!-- none --></extensions></wpt>\n"
                + track + "</gpx>\n",
            nullptr },
        { "route.gpx", gpxStart + track + "<rte></rte>\n</gpx>\n", nullptr },
        { "second.gpx", gpxStart + track + "<trk></trk>\n</gpx>\n", nullptr },
        { "m.gpx", gpxStart + "<trk><name>m</name><trkseg>" + noFix + "</trkseg></trk>\n</gpx>\n",
            "m-copy.gpx" },
        { "fix15.gpx", gpxStart + "<trk><trkseg>" + walk + "</trkseg></trk>\n</gpx>\n", "fix15-saved.gpx" },
    };
    QListWidget* list = form()->tracksListWidget;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string source = dir.file(c.file);
        ASSERT_TRUE(editWritten(source, c.content));
        QString path = QString::fromStdString(source);
        if (c.copy) {
            // Saved under another name, and listed from there.
            path = QString::fromStdString(dir.file(c.copy));
            const QStringList texts = saveAnswering(path, { QMessageBox::Yes });
            ASSERT_EQ(texts.size(), 1);
            EXPECT_TRUE(texts[0].startsWith("Successfully saved")) << texts[0].toStdString();
            ASSERT_FALSE(edited());
            EXPECT_EQ(list->item(list->count() - 1)->text(), QFileInfo(path).completeBaseName());
            ASSERT_TRUE(editLastListed());
        }
        const QStringList texts = saveAnswering(path, { QMessageBox::Yes, QMessageBox::No });
        ASSERT_EQ(texts.size(), 2);
        EXPECT_TRUE(texts[1].startsWith("Successfully saved")) << texts[1].toStdString();
        if (c.copy) {
            // The file holds the track under the name it is listed by.
            const auto saved = TrackManager::openFile(QFile::encodeName(path).toStdString());
            ASSERT_TRUE(saved);
            EXPECT_EQ(QString::fromStdString(saved->name), QFileInfo(path).completeBaseName());
            EXPECT_TRUE(saved->passedOver.empty());
        }
        cancel(QMessageBox::Yes);
        ASSERT_FALSE(edited());
    }
}

// A track of the track database with courses in whole degrees, exported under its own name
// as the database manager proposes it: saved over itself, the file asks nothing; saved as
// KML, the courses are named with the times.
TEST_F(TrackEditorTest, ADatabaseTrackWithCoursesSavedOverItsExportAsksNothing)
{
    start();
    MapTrack::TrackManager database { nullptr };
    ASSERT_TRUE(database.initializeDatabase(dir.file("tracks.sqlite")));
    auto stored = std::make_shared<GpsTrack>();
    stored->name = "Ridge";
    auto segment = std::make_shared<MapTrack::TrackSegment>();
    for (int i = 0; i < 4; ++i)
        segment->addTrackPoint(std::make_shared<MapTrack::TrackPoint>(47.138 + i * 0.0001, 9.518, 455.0f,
            1714557600 + 5 * i, -1.0f, static_cast<int16_t>(90 * i), 0.0f, -1));
    stored->segments.push_back(segment);
    const int64_t id = database.addTrackToDB(stored, false, true);
    ASSERT_GT(id, 0);
    const std::string exported = dir.file("Ridge.gpx");
    ASSERT_TRUE(database.exportTrackFromDatabaseToFile(exported, id));

    const QString path = QString::fromStdString(exported);
    ASSERT_TRUE(window->openTrackFile(path, true, true));
    ASSERT_TRUE(editLastListed());
    QStringList texts = saveAnswering(path, { QMessageBox::Yes, QMessageBox::No });
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].startsWith("Successfully saved")) << texts[1].toStdString();
    std::vector<int> courses;
    for (const auto& point : TrackFixtures::allPoints(*TrackManager::openFile(exported)))
        courses.push_back(point->course);
    EXPECT_EQ(courses, (std::vector<int> { 0, 90, 180, 270 }));

    const QString kmlPath = QString::fromStdString(dir.file("Ridge.kml"));
    texts = saveAnswering(kmlPath, { QMessageBox::No });
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0],
        "These will not be kept in \"Ridge.kml\":\n\u2022 the times of 4 points\n"
        "\u2022 the courses of 4 points\n\n"
        "A KML file holds track lines only. Save without them?");
    EXPECT_FALSE(QFile::exists(kmlPath));
    cancel(QMessageBox::Yes);
}

// Values a save would not write back as the file gives them: elevations and KML altitudes
// that are no number or beyond a float's range, and courses and speeds with an attribute, a
// child element or a second time in one point. Saved over itself, each file's question names
// them and No leaves the file byte for byte; an empty KML altitude is none, and asks nothing.
TEST_F(TrackEditorTest, SavingOverTheSourceFileNamesValuesItCannotWriteBack)
{
    start();
    const std::string gpxStart = OTHER_GPX_START;
    // A track of two points, the first holding the content.
    const auto trackWith = [&](const std::string& content) {
        return gpxStart + "<trk><trkseg>\n<trkpt lat=\"47.138\" lon=\"9.518\">" + content
            + "</trkpt>\n<trkpt lat=\"47.14\" lon=\"9.52\"/>\n</trkseg></trk>\n</gpx>\n";
    };
    const auto waypointWith = [&](const std::string& content) {
        return gpxStart + "<wpt lat=\"47.139\" lon=\"9.519\">" + content
            + "</wpt>\n<trk><trkseg><trkpt lat=\"47.138\" lon=\"9.518\"/></trkseg></trk>\n</gpx>\n";
    };
    const auto kmlWith = [](const std::string& tuples) {
        return "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><LineString><coordinates>"
            + tuples + "</coordinates></LineString></Placemark></Document></kml>\n";
    };
    // The speed this program writes for a step, given in knots.
    std::string knots;
    {
        GpsTrack track;
        track.name = "knots";
        auto segment = std::make_shared<MapTrack::TrackSegment>();
        for (int i = 0; i < 2; ++i)
            segment->points.push_back(std::make_shared<MapTrack::TrackPoint>(
                47.138 + i * 0.001, 9.518, 455.0f, 1714557600 + 10 * i, -1.0f, -1, 0.0f, -1));
        segment->calculateTrackMetrics(true, true);
        track.segments.push_back(segment);
        const std::string written = dir.file("knots.gpx");
        ASSERT_TRUE(TrackManager::exportTrackToFile(written, &track));
        knots = TestSupport::readFile(written);
        const size_t speed = knots.find("<speed>");
        ASSERT_NE(speed, std::string::npos) << knots;
        knots.insert(speed + 6, " unit=\"knots\"");
    }
    const QString elevations = QStringLiteral("elevations not readable");
    const QString speeds = QStringLiteral("recorded speeds and courses");
    struct Case {
        const char* file;
        std::string content;
        QStringList named; // empty: nothing is asked
    };
    const Case cases[] = {
        { "metres.gpx", trackWith("<ele>1234 m</ele>"), { elevations } },
        { "comma.gpx", waypointWith("<ele>812,5</ele>"), { elevations } },
        { "route.gpx",
            gpxStart
                + "<rte><rtept lat=\"47.138\" lon=\"9.518\"><ele>2 000</ele></rtept>"
                  "<rtept lat=\"47.14\" lon=\"9.52\"/></rte>\n</gpx>\n",
            { "a route, merged into the track", elevations } },
        { "high.gpx", trackWith("<ele>1e999</ele>"), { elevations } },
        { "deep.gpx", waypointWith("<ele>-1e400</ele>"), { elevations } },
        { "abc.kml", kmlWith("9.518,47.138,abc 9.52,47.14,460"), { elevations } },
        { "high.kml", kmlWith("9.518,47.138,455 9.52,47.14,1e999"), { elevations } },
        { "empty.kml", kmlWith("9.518,47.138,, 9.52,47.14,"), {} },
        { "radians.gpx", trackWith("<course unit=\"rad\">1</course>"), { speeds } },
        { "value.gpx", trackWith("<course><value>45.7</value></course>"), { speeds } },
        { "twice.gpx", trackWith("<course>10</course><course>20</course>"), { speeds } },
        { "knots.gpx", knots, { speeds } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string source = dir.file(c.file);
        ASSERT_TRUE(editWritten(source, c.content));
        saveOverSourceNaming(source, c.named);
        cancel(QMessageBox::Yes);
        ASSERT_FALSE(edited());
    }
}

// A point or waypoint keeps the first value of each field that is not blank, text inside an
// element the reader does not know is no value of what is around it, and an element inside
// a value is no part of it. Saved over itself, a file with a second value, with such text or
// with such an element that holds something names what the save would not write back, and
// No leaves it byte for byte; the editor holds the first value. A blank second value, one
// given alike, and a file of single values ask nothing.
TEST_F(TrackEditorTest, SavingOverTheSourceFileNamesValuesItDoesNotTake)
{
    start();
    const std::string gpxStart = OTHER_GPX_START;
    const std::string ten = "<time>2024-05-01T10:00:00Z</time>";
    const std::string eleven = "<time>2024-05-01T11:00:00Z</time>";
    const int64_t tenAt = 1714557600;
    // A waypoint of its own content, and a track of two points, the first holding the content.
    const auto gpxWith = [&](const std::string& waypoint, const std::string& point) {
        return gpxStart + "<wpt lat=\"47.139\" lon=\"9.519\">" + waypoint
            + "</wpt>\n<trk><trkseg>\n<trkpt lat=\"47.138\" lon=\"9.518\">" + point
            + "</trkpt>\n<trkpt lat=\"47.14\" lon=\"9.52\"/>\n</trkseg></trk>\n</gpx>\n";
    };
    const auto first
        = [&]() -> const MapTrack::TrackPoint& { return *edited()->segments.at(0)->points.at(0); };
    const auto waypoint = [&]() -> const TrackWayPoint& { return *edited()->waypoints.at(0); };
    const QString details = QStringLiteral("other details of points, waypoints, tracks and placemarks");
    struct Case {
        const char* file;
        std::string content;
        QStringList named; // empty: nothing is asked
        std::function<void()> check; // of the edited track
    };
    const Case cases[] = {
        { "elevations.gpx", gpxWith("", "<ele>500</ele><ele>505</ele>"), { details },
            [&] { EXPECT_EQ(first().altitude, 500); } },
        { "times.gpx", gpxWith("", ten + eleven), { details }, [&] { EXPECT_EQ(first().time, tenAt); } },
        { "names.gpx", gpxWith("<name>First</name><name>Second</name>", ""), { details },
            [&] { EXPECT_EQ(waypoint().name, "First"); } },
        { "blank.gpx",
            gpxWith("<name>Inn</name><ele>4</ele><name> </name><ele>\n</ele>",
                "<ele>500</ele>" + ten + "<ele> </ele><time> </time>"),
            {},
            [&] {
                EXPECT_EQ(first().altitude, 500);
                EXPECT_EQ(first().time, tenAt);
                EXPECT_EQ(waypoint().name, "Inn");
                EXPECT_EQ(waypoint().altitude, 4);
            } },
        { "courses.gpx", gpxWith("", "<course>10</course><course>20</course>"),
            { QStringLiteral("recorded speeds and courses") }, [&] { EXPECT_EQ(first().course, 10); } },
        { "single.gpx",
            gpxWith("<name>Inn</name><desc>Open</desc><ele>4</ele>" + ten,
                "<ele>500</ele>" + ten + "<course>10</course>")
                .insert(
                    gpxStart.size(), "<wpt lat=\"47.1\" lon=\"9.5\"><name>Hut</name>" + eleven + "</wpt>\n"),
            {},
            [&] {
                ASSERT_EQ(edited()->waypoints.size(), 2u);
                EXPECT_EQ(edited()->waypoints[1]->name, "Inn");
                EXPECT_EQ(edited()->waypoints[1]->time, tenAt);
            } },
        { "source.gpx", gpxWith("", "<ele>455</ele>" + ten + "<src><ele>12</ele></src>"), { details },
            [&] { EXPECT_EQ(first().altitude, 455); } },
        { "extensions.gpx", gpxWith("", "<ele>455</ele>" + ten + "<extensions>" + eleven + "</extensions>"),
            { QStringLiteral("heart rate and other extensions") },
            [&] {
                EXPECT_EQ(first().altitude, 455);
                EXPECT_EQ(first().time, tenAt);
            } },
        { "unknown.kml",
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><foo><name>x</name></foo>"
            "<LineString><coordinates>9.518,47.138,455 9.52,47.14,460</coordinates></LineString></Placemark>"
            "</Document></kml>\n",
            { details }, [&] { EXPECT_NE(edited()->segments.at(0)->name, "x"); } },
        { "names.kml",
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><name>First</name>"
            "<name>Second</name><LineString><coordinates>9.518,47.138,455 9.52,47.14,460</coordinates>"
            "</LineString></Placemark></Document></kml>\n",
            { details }, [&] { EXPECT_EQ(edited()->segments.at(0)->name, "First"); } },
        // An element inside a value is no part of it, and is named where it holds something.
        { "inside.gpx",
            gpxWith("<name>Hut<src>ten</src></name><desc>Open <b>daily</b><br/>except Monday</desc>",
                "<ele>512<src>3</src></ele>"),
            { details },
            [&] {
                EXPECT_EQ(first().altitude, 512);
                EXPECT_EQ(waypoint().name, "Hut");
                EXPECT_EQ(waypoint().description, "Open  except Monday");
            } },
        { "unit.gpx", gpxWith("", "<ele>7<x:q xmlns:x=\"urn:x\" unit=\"ft\"/></ele>"), { details },
            [&] { EXPECT_EQ(first().altitude, 7); } },
        { "parted.gpx", gpxWith("", "<ele>5<br/>20</ele>"), { QStringLiteral("elevations not readable") },
            [&] { EXPECT_TRUE(std::isnan(first().altitude)); } },
        { "inner.gpx", gpxWith("", "<ele><b>5</b></ele><ele>7</ele>"), { details },
            [&] { EXPECT_EQ(first().altitude, 7); } },
        { "inside.kml",
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><name>Out<foo>er</foo></name>"
            "<description>Start at <b>Vaduz</b><br/>then up to Malbun</description><LineString><coordinates>"
            "9.54,47.12,5<foo>20</foo> 9.55,47.13,600</coordinates></LineString></Placemark></Document></kml>\n",
            { details },
            [&] {
                EXPECT_EQ(first().altitude, 5);
                EXPECT_EQ(edited()->segments.at(0)->name, "Out");
                EXPECT_EQ(edited()->segments.at(0)->description, "Start at  then up to Malbun");
            } },
        { "F ld.kml",
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Folder><name>F<b>o</b>ld</name><Placemark>"
            "<LineString><coordinates>9.518,47.138,455 9.52,47.14,460</coordinates></LineString></Placemark>"
            "</Folder></Document></kml>\n",
            { QStringLiteral("other content of the file") }, [&] { EXPECT_EQ(edited()->name, "F ld"); } },
        // A value given twice alike is written back as it stood.
        { "alike.gpx",
            gpxWith("<name>A</name><name>A</name><ele>610</ele><ele>610.0</ele>",
                "<ele>7</ele><ele>7</ele><time>2024-05-01T10:00:10Z</time><time>2024-05-01T10:00:10.000Z</time>"
                "<course>10</course><course>10</course>"),
            {},
            [&] {
                EXPECT_EQ(waypoint().altitude, 610);
                EXPECT_EQ(first().time, tenAt + 10);
                EXPECT_EQ(first().course, 10);
            } },
        { "alike.kml",
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><name>A</name><name>A</name>"
            "<LineString><coordinates>9.518,47.138,455 9.52,47.14,460</coordinates></LineString></Placemark>"
            "</Document></kml>\n",
            {}, [&] { EXPECT_EQ(edited()->segments.at(0)->name, "A"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string source = dir.file(c.file);
        ASSERT_TRUE(editWritten(source, c.content));
        c.check();
        saveOverSourceNaming(source, c.named);
        cancel(QMessageBox::Yes);
        ASSERT_FALSE(edited());
    }
}

// A track, segment, point or waypoint that stands where the format puts none (in extensions,
// in a value) is not read. The editor and its statistics hold only the file's own points and
// waypoints, each with its own values; saved over itself, the file names what held the one not
// read, and No leaves it byte for byte.
TEST_F(TrackEditorTest, SavingOverTheSourceFileNamesPointsItDoesNotRead)
{
    start();
    const std::string gpxStart = OTHER_GPX_START;
    const std::string first = "<trkpt lat=\"47.138\" lon=\"9.518\"><ele>455</ele></trkpt>\n";
    const std::string second = "<trkpt lat=\"47.14\" lon=\"9.52\"><ele>460</ele></trkpt>\n";
    const std::string elsewhere = "<trkpt lat=\"46.5\" lon=\"1.5\"><ele>1</ele></trkpt>";
    const auto track = [&](const std::string& content) {
        return "<trk><trkseg>\n" + first + content + second + "</trkseg></trk>\n";
    };
    const QString extensions = QStringLiteral("heart rate and other extensions");
    const QString other = QStringLiteral("other content of the file");
    struct Case {
        const char* file;
        std::string content;
        QStringList named;
        QStringList waypoints; // as the editor lists them
        float waypointElevation;
    };
    const Case cases[] = {
        { "segment.gpx", gpxStart + track("<extensions>" + elsewhere + "</extensions>\n") + "</gpx>\n",
            { extensions }, {}, 0 },
        { "waypoint.gpx",
            gpxStart
                + "<wpt lat=\"47.1\" lon=\"9.52\"><name>Outer</name><extensions>"
                  "<wpt lat=\"46.0\" lon=\"2.0\"><name>Inner</name></wpt></extensions><ele>700</ele></wpt>\n"
                + track("") + "</gpx>\n",
            { extensions }, { "Outer" }, 700 },
        { "track.gpx",
            gpxStart + "<trk><extensions><trkseg>" + elsewhere + "</trkseg></extensions><trkseg>\n" + first
                + second + "</trkseg></trk>\n</gpx>\n",
            { extensions }, {}, 0 },
        { "elevation.gpx",
            gpxStart + "<trk><trkseg>\n<trkpt lat=\"47.138\" lon=\"9.518\"><ele>455" + elsewhere
                + "</ele></trkpt>\n" + second + "</trkseg></trk>\n</gpx>\n",
            { other }, {}, 0 },
        { "name.gpx",
            gpxStart
                + "<wpt lat=\"47.1\" lon=\"9.52\"><ele>700</ele><name>Outer<wpt lat=\"46.0\" lon=\"2.0\"/>"
                  "</name></wpt>\n"
                + track("") + "</gpx>\n",
            { other }, {}, 700 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string source = dir.file(c.file);
        ASSERT_TRUE(editWritten(source, c.content));

        EXPECT_EQ(pointList()->count(), 2);
        std::vector<std::pair<double, float>> points;
        for (const auto& point : TrackFixtures::allPoints(*edited()))
            points.emplace_back(point->latitude, point->altitude);
        EXPECT_EQ(points, (std::vector<std::pair<double, float>> { { 47.138, 455.0f }, { 47.14, 460.0f } }));
        if (!c.waypoints.isEmpty()) {
            EXPECT_EQ(rows(waypointList()), c.waypoints);
        }
        if (c.waypointElevation != 0) {
            ASSERT_EQ(edited()->waypoints.size(), 1u);
            EXPECT_EQ(edited()->waypoints[0]->latitude, 47.1);
            EXPECT_EQ(edited()->waypoints[0]->altitude, c.waypointElevation);
        }
        EXPECT_EQ(statisticsValue("Track-Points:"), "2");
        // The one step through Vaduz, not one to France.
        EXPECT_LT(statisticsValue("Distance:").split(' ').value(0).toDouble(), 1.0)
            << statisticsValue("Distance:").toStdString();

        saveOverSourceNaming(source, c.named);
        cancel(QMessageBox::Yes);
        ASSERT_FALSE(edited());
    }
}

// A Placemark, a Folder or a line that stands inside a value of a KML Placemark (its name,
// description or coordinates) or directly inside the Placemark is not read: the Placemark
// keeps its name, description and every point of its own line, the track keeps its file's
// name, and the save over the file names what was not read as a detail of the Placemark.
TEST_F(TrackEditorTest, SavingOverAKmlFileNamesWhatStoodInsideAPlacemark)
{
    start();
    const std::string inner = "<Placemark><name>Inner</name><LineString><coordinates>9.61,47.21,900 "
                              "9.62,47.22,910</coordinates></LineString></Placemark>";
    // The outer Placemark, with content in its name, after its description, among its
    // coordinates and before its line.
    const auto outer = [](const std::string& inName, const std::string& inDescription,
                           const std::string& inCoordinates, const std::string& beforeLine = "") {
        return "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><name>Outer" + inName
            + "</name><description>Along the river" + inDescription + "</description>" + beforeLine
            + "<LineString><coordinates>9.51,47.11,450 9.52,47.12,460 " + inCoordinates
            + " 9.53,47.13,470</coordinates></LineString></Placemark></Document></kml>\n";
    };
    struct Case {
        const char* file;
        std::string content;
    };
    const Case cases[] = {
        { "coordinates.kml", outer("", "", inner) },
        { "name.kml", outer(inner, "", "") },
        { "description.kml", outer("", inner, "") },
        { "line.kml",
            outer("", "", "<LineString><coordinates>9.61,47.21,900 9.62,47.22,910</coordinates></LineString>") },
        { "folder.kml", outer("", "<Folder><name>Inner folder</name>" + inner + "</Folder>", "") },
        { "placemark.kml", outer("", "", "", inner) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string source = dir.file(c.file);
        ASSERT_TRUE(editWritten(source, c.content));

        ASSERT_EQ(edited()->segments.size(), 1u);
        EXPECT_EQ(edited()->segments[0]->name, "Outer");
        EXPECT_EQ(edited()->segments[0]->description, "Along the river");
        EXPECT_EQ(edited()->name, QFileInfo(c.file).completeBaseName().toStdString());
        std::vector<std::pair<double, float>> points;
        for (const auto& point : TrackFixtures::allPoints(*edited()))
            points.emplace_back(point->longitude, point->altitude);
        EXPECT_EQ(points,
            (std::vector<std::pair<double, float>> { { 9.51, 450.0f }, { 9.52, 460.0f }, { 9.53, 470.0f } }));
        EXPECT_EQ(pointList()->count(), 3);

        saveOverSourceNaming(
            source, { QStringLiteral("other details of points, waypoints, tracks and placemarks") });
        cancel(QMessageBox::Yes);
        ASSERT_FALSE(edited());
    }
}

// An element that stands between two pieces of a KML coordinate tuple makes no value of the
// text on its two sides, and no point of the text after it: a cut longitude or latitude
// leaves the tuple without a position, a cut altitude leaves the point without an elevation.
// The statistics count only the file's own points and elevations; the save over the file
// names what was not read.
TEST_F(TrackEditorTest, SavingOverAKmlFileNamesTuplesCutByAnElement)
{
    start();
    const auto kml = [](const std::string& coordinates) {
        return "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><LineString><coordinates>"
            + coordinates + "</coordinates></LineString></Placemark></Document></kml>\n";
    };
    const QString position = QStringLiteral("points and waypoints without a readable position");
    struct Case {
        const char* file;
        std::string content;
        std::vector<std::array<double, 3>> points; // longitude, latitude, elevation (NaN: none)
        double kilometres; // the distance of those points
        const char* lowest; // as the statistics show it
        QString named;
    };
    const Case cases[] = {
        { "longitude.kml", kml("9.50,47.10,500 9.5<x/>1,47.11,510 9.52,47.12,520"),
            { { { 9.50, 47.10, 500 } }, { { 9.52, 47.12, 520 } } }, 2.69, "500m", position },
        { "latitude.kml", kml("9.51,47.11,510 9.53,47.<y/>13,530 9.52,47.12,520"),
            { { { 9.51, 47.11, 510 } }, { { 9.52, 47.12, 520 } } }, 1.35, "510m", position },
        { "altitude.kml", kml("9.5,47.1,5<x/>10 9.51,47.11,510"),
            { { { 9.5, 47.1, NAN } }, { { 9.51, 47.11, 510 } } }, 1.35, "510m",
            QStringLiteral("elevations not readable") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string source = dir.file(c.file);
        ASSERT_TRUE(editWritten(source, c.content));

        const auto points = TrackFixtures::allPoints(*edited());
        EXPECT_EQ(points.size(), c.points.size());
        for (size_t i = 0; i < std::min(points.size(), c.points.size()); ++i) {
            EXPECT_EQ(points[i]->longitude, c.points[i][0]) << i;
            EXPECT_EQ(points[i]->latitude, c.points[i][1]) << i;
            if (std::isnan(c.points[i][2]))
                EXPECT_TRUE(std::isnan(points[i]->altitude)) << i;
            else
                EXPECT_EQ(points[i]->altitude, c.points[i][2]) << i;
        }
        EXPECT_EQ(statisticsValue("Track-Points:"), "2");
        EXPECT_NEAR(statisticsValue("Distance:").split(' ').value(0).toDouble(), c.kilometres, 0.01)
            << statisticsValue("Distance:").toStdString();
        EXPECT_EQ(statisticsValue("Min. altitude:"), c.lowest);

        saveOverSourceNaming(source, { c.named });
        cancel(QMessageBox::Yes);
        ASSERT_FALSE(edited());
    }
}

// A CDATA wrapper that reached a KML name or description as text is removed only where it
// wraps all of the text; any other text that holds the markers is kept as it stands, and a
// save over the file writes it back, asking nothing.
TEST_F(TrackEditorTest, SavingOverAKmlFileKeepsTextsAroundCDataMarkers)
{
    start();
    const std::string source = dir.file("markers.kml");
    const auto placemark = [](const std::string& name, const std::string& description) {
        return "<Placemark><name>" + name + "</name><description>" + description
            + "</description><LineString><coordinates>9.518,47.138,455 9.52,47.14,460</coordinates>"
              "</LineString></Placemark>";
    };
    ASSERT_TRUE(editWritten(source,
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
            + placemark("&lt;![CDATA[Morning run]]&gt;", "Intro &lt;![CDATA[inner]]&gt; tail")
            + placemark("Evening", "Use &lt;![CDATA[ sections]]&gt; like this") + "</Document></kml>\n"));
    const auto texts = [&] {
        std::vector<std::string> read;
        for (const auto& segment : edited()->segments) {
            read.push_back(segment->name);
            read.push_back(segment->description);
        }
        return read;
    };
    const std::vector<std::string> expected { "Morning run", "Intro <![CDATA[inner]]> tail", "Evening",
        "Use <![CDATA[ sections]]> like this" };
    EXPECT_EQ(texts(), expected);

    saveOverSourceNaming(source, {});
    const std::string saved = TestSupport::readFile(source);
    EXPECT_NE(saved.find("<description>Intro &lt;![CDATA[inner]]&gt; tail</description>"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<description>Use &lt;![CDATA[ sections]]&gt; like this</description>"), std::string::npos)
        << saved;
    cancel(QMessageBox::Yes);
    ASSERT_TRUE(editWritten(source, saved));
    EXPECT_EQ(texts(), expected);
    cancel(QMessageBox::Yes);
}

// What the editor saves is listed when opened again, in every format: a new track without a
// point, and a track of an empty and a full segment. Each is saved with "Yes", so the saved
// file joins the list straight after the question, without another box.
TEST_F(TrackEditorTest, WhatIsSavedIsListedAgainInEveryFormat)
{
    const std::string twoSegments = dir.file("source.gpx");
    ASSERT_TRUE(TestSupport::writeFile(twoSegments,
        "<gpx version=\"1.1\" creator=\"test\"><trk><trkseg/><trkseg>"
        "<trkpt lat=\"47.1380\" lon=\"9.5180\"/><trkpt lat=\"47.1400\" lon=\"9.5200\"/>"
        "</trkseg></trk></gpx>"));
    start();
    QListWidget* list = form()->tracksListWidget;
    // Saves the edited track under the name, answers "Yes" and gives the listed track
    // that came of it, or null when the list did not grow.
    const auto saveAndStop = [&](const std::string& name) -> std::shared_ptr<GpsTrack> {
        const int before = list->count();
        MainWindowRun::BoxAnswers boxes({ QMessageBox::Yes });
        ModalAnswer<QFileDialog> panel([&](QFileDialog* d) {
            ModalAnswers::chooseFiles(d, { QString::fromStdString(dir.file(name)) });
        });
        QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
        EXPECT_TRUE(panel.answered());
        EXPECT_EQ(edited(), nullptr);
        std::string texts;
        for (const auto& shown : boxes.shown)
            texts += shown.text.toStdString() + "\n";
        EXPECT_EQ(texts, "Successfully saved track to file. Do you want to close the track edit mode now?\n");
        if (list->count() != before + 1)
            return nullptr;
        EXPECT_EQ(list->item(before)->text(), QFileInfo(QString::fromStdString(name)).completeBaseName());
        return window->getShownTracks().back();
    };
    const auto pointCounts = [](const GpsTrack& track) {
        std::vector<size_t> counts;
        for (const auto& segment : track.segments)
            counts.push_back(segment->points.size());
        return counts;
    };
    for (const char* format : { ".gpx", ".kml", ".kmz" }) {
        SCOPED_TRACE(format);
        form()->actionTrack_Create->trigger();
        auto saved = saveAndStop(std::string("new") + format);
        ASSERT_TRUE(saved);
        EXPECT_EQ(pointCounts(*saved), std::vector<size_t> { 0 });

        ASSERT_TRUE(window->openTrackFile(QString::fromStdString(twoSegments), false, false));
        ASSERT_TRUE(editLastListed());
        ASSERT_EQ(pointCounts(*edited()), (std::vector<size_t> { 0, 2 }));
        saved = saveAndStop(std::string("two") + format);
        ASSERT_TRUE(saved);
        EXPECT_EQ(pointCounts(*saved), (std::vector<size_t> { 0, 2 }));
        EXPECT_DOUBLE_EQ(saved->segments[1]->points[1]->latitude, 47.14);
    }
    EXPECT_EQ(list->count(), 6);
}

namespace {

// Whether two tracks hold the same points and waypoints (coordinates to the eight
// decimals the files keep).
void expectSameContent(const GpsTrack& expected, const GpsTrack& actual, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(actual.waypoints.size(), expected.waypoints.size());
    for (size_t i = 0; i < expected.waypoints.size(); ++i) {
        EXPECT_EQ(actual.waypoints[i]->name, expected.waypoints[i]->name);
        EXPECT_NEAR(actual.waypoints[i]->latitude, expected.waypoints[i]->latitude, 1e-8);
        EXPECT_NEAR(actual.waypoints[i]->longitude, expected.waypoints[i]->longitude, 1e-8);
    }
    ASSERT_EQ(actual.segments.size(), expected.segments.size());
    for (size_t s = 0; s < expected.segments.size(); ++s) {
        const auto& want = expected.segments[s]->points;
        const auto& got = actual.segments[s]->points;
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(got[i]->latitude, want[i]->latitude, 1e-8) << i;
            EXPECT_NEAR(got[i]->longitude, want[i]->longitude, 1e-8) << i;
            // A point without an altitude reads back without one.
            EXPECT_TRUE(TrackFixtures::sameElevation(got[i]->altitude, want[i]->altitude, 1e-3f)) << i;
        }
    }
}

} // namespace

// Over the real map: a track made by 20 clicks, two waypoints added from the map's menu
// and edited, saved as GPX, KML and KMZ, each read back whole; a screenshot of the editor.
TEST_F(TrackEditorTest, ATrackClickedOnTheRealMapIsSavedInEveryFormat)
{
    TESSALINE_REQUIRE_TESTDATA();
    start(QString::fromStdString(TestSupport::testDataPath("real/liechtenstein.map")));
    ASSERT_TRUE(map()->getMapViewPosition());
    map()->getMapViewPosition()->setZoomLevel(14);
    map()->getMapViewPosition()->setCenter(MapCore::GeoPoint(47.14, 9.525));
    form()->actionTrack_Create->trigger();
    // Room for the map beside the three docks.
    window->resize(1800, 1000);
    ASSERT_TRUE(waitFor([this] { return map()->width() > 600 && map()->height() > 400; }))
        << map()->width() << " x " << map()->height();

    ASSERT_TRUE(waitUntilSettled(*map()));

    // A zigzag of 20 clicks across the middle of the map.
    const QPoint origin(map()->width() / 2 - 200, map()->height() / 2);
    std::vector<MapCore::GeoPoint> clicked;
    for (int i = 0; i < 20; ++i) {
        const QPoint at = origin + QPoint(i * 20, (i % 2 ? -40 : 40) + i * 3);
        clicked.push_back(map()->getMapViewPosition()->getGeoPointForPosition(at.x(), at.y(), false));
        press(map(), at);
        release(map(), at);
    }
    ASSERT_EQ(pointList()->count(), 20);
    ASSERT_EQ(edited()->segments[0]->points.size(), 20u);
    for (size_t i = 0; i < clicked.size(); ++i) {
        EXPECT_DOUBLE_EQ(edited()->segments[0]->points[i]->latitude, clicked[i].latitude) << i;
        EXPECT_DOUBLE_EQ(edited()->segments[0]->points[i]->longitude, clicked[i].longitude) << i;
    }
    EXPECT_EQ(drawnLine().size(), 20u);
    EXPECT_TRUE(distance().endsWith(QStringLiteral(" km"))) << distance().toStdString();
    EXPECT_GT(distance().section(QLatin1Char(' '), 0, 0).toDouble(), 0.3);

    // Two waypoints from the map's context menu, named in the dialog.
    const QString names[] = { QStringLiteral("Castle"), QStringLiteral("Bridge") };
    const QPoint places[] = { origin + QPoint(60, -120), origin + QPoint(300, 120) };
    for (int i = 0; i < 2; ++i) {
        ModalAnswer<WaypointEditDialog> answer([&](WaypointEditDialog* d) { answerWaypointDialog(d, names[i], true); });
        PopupWatcher popup(QStringLiteral("Add waypoint"));
        press(map(), places[i], Qt::RightButton);
        release(map(), places[i], Qt::RightButton);
        ASSERT_TRUE(waitFor([&] { return answer.answered(); }));
    }
    ASSERT_EQ(rows(waypointList()), QStringList({ "Castle", "Bridge" }));
    // The first edited again through a click on its marker: renamed and moved north.
    ASSERT_TRUE(waitUntilSettled(*map()));
    {
        ModalAnswer<WaypointEditDialog> answer([](WaypointEditDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("edtLat"))->setText(QStringLiteral("47.145"));
            answerWaypointDialog(d, QStringLiteral("Castle Vaduz"), true);
        });
        // The marker stands on its position: click a little above it.
        const QPoint marker = places[0] - QPoint(0, 10);
        press(map(), marker);
        release(map(), marker);
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(rows(waypointList()), QStringList({ "Castle Vaduz", "Bridge" }));
    EXPECT_EQ(edited()->waypoints[0]->latitude, 47.145);
    EXPECT_EQ(pointList()->count(), 20) << "a click on a waypoint adds no point";

    ASSERT_TRUE(waitUntilSettled(*map()));
    QDir().mkpath(QStringLiteral(TESSALINE_SCREENSHOT_DIR));
    const QString shot = QStringLiteral(TESSALINE_SCREENSHOT_DIR "/track-editor.png");
    EXPECT_TRUE(window->grab().save(shot));

    const auto track = edited();
    for (const char* name : { "clicked.gpx", "clicked.kml", "clicked.kmz" }) {
        const QString path = QString::fromStdString(dir.file(name));
        const bool gpx = std::string(name).find(".gpx") != std::string::npos;
        {
            // KML keeps the line, not the waypoints, and says so first: Yes, then No to
            // stopping.
            MainWindowRun::BoxAnswers boxes(gpx ? std::vector { QMessageBox::No }
                                                : std::vector { QMessageBox::Yes, QMessageBox::No });
            ModalAnswer<QFileDialog> panel([&](QFileDialog* d) { ModalAnswers::chooseFiles(d, { path }); });
            QTest::mouseClick(form()->btnSaveTrack, Qt::LeftButton);
            ASSERT_TRUE(panel.answered());
            EXPECT_EQ(boxes.shown.size(), gpx ? 1u : 2u);
        }
        const auto reread = TrackManager::openFile(path.toStdString());
        ASSERT_TRUE(reread) << name;
        if (gpx) {
            expectSameContent(*track, *reread, name);
        } else {
            GpsTrack linesOnly;
            linesOnly.segments = track->segments;
            expectSameContent(linesOnly, *reread, name);
        }
    }
    EXPECT_EQ(edited(), track) << "No keeps the editor open";
}

// At zoom 2 the view shows blank space above, below and beside the world: a click there
// adds no point, and the map menu there offers nothing, not even the waypoint dialog; a
// click on the map still adds its point.
TEST_F(TrackEditorTest, AClickOutsideTheWorldAddsNothing)
{
    start();
    form()->actionTrack_Create->trigger();
    ASSERT_TRUE(edited());
    // Room for the map beside the three docks, laid out before its pixels are chosen.
    window->resize(1400, 900);
    ASSERT_TRUE(waitFor([this] { return map()->width() > 400 && map()->height() > 400; }))
        << map()->width() << " x " << map()->height();
    const auto position = map()->getMapViewPosition();
    const int width = map()->width();
    const int height = map()->height();
    const QPoint middle(width / 2, height / 2);
    const struct {
        const char* name;
        MapCore::GeoPoint centre;
        QPoint outside;
    } cases[] = {
        { "above", MapCore::GeoPoint(80, 0), QPoint(width / 2, 5) },
        { "below", MapCore::GeoPoint(-80, 0), QPoint(width / 2, height - 5) },
        { "west", MapCore::GeoPoint(0, -170), QPoint(5, height / 2) },
        { "east", MapCore::GeoPoint(0, 170), QPoint(width - 5, height / 2) },
    };
    const QStringList offMenu({ "No position here: outside the world (off)", "Add waypoint (off)",
        "What is here? (off)", "Get geo position (off)", "Center here (off)", "Open in OpenStreetMap website (off)" });
    size_t points = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        position->setZoomLevel(2);
        position->setCenter(c.centre);
        ASSERT_FALSE(position->getGeoPointOnMap(c.outside.x(), c.outside.y())) << "the view shows beyond the world";

        press(map(), c.outside);
        release(map(), c.outside);
        EXPECT_EQ(edited()->segments[0]->points.size(), points);
        EXPECT_EQ(pointList()->count(), int(points));
        {
            ModalAnswer<WaypointEditDialog> dialog([](WaypointEditDialog* d) { d->reject(); });
            PopupWatcher popup(QStringLiteral("Add waypoint"));
            press(map(), c.outside, Qt::RightButton);
            release(map(), c.outside, Qt::RightButton);
            EXPECT_EQ(popup.entries, offMenu);
            QTest::qWait(20);
            EXPECT_FALSE(dialog.answered());
        }
        EXPECT_TRUE(edited()->waypoints.empty());
        EXPECT_EQ(position->getMapPosition()->geoPoint, c.centre);

        const MapCore::GeoPoint inside = position->getGeoPointForPosition(middle.x(), middle.y(), false);
        press(map(), middle);
        release(map(), middle);
        ++points;
        ASSERT_EQ(edited()->segments[0]->points.size(), points);
        EXPECT_EQ(pointList()->count(), int(points));
        EXPECT_DOUBLE_EQ(edited()->segments[0]->points.back()->latitude, inside.latitude);
        EXPECT_DOUBLE_EQ(edited()->segments[0]->points.back()->longitude, inside.longitude);
    }
    cancel(QMessageBox::Yes);
}

// A real track taken into the editor: ten points removed through the list and the file
// saved over itself keeps every other point and the waypoints.
TEST_F(TrackEditorTest, EditingARealTrackKeepsEveryPointNotRemoved)
{
    TESSALINE_REQUIRE_TESTDATA();
    // The editor lists the first segment; the file's route, read as the first segment,
    // is left out of the copy so that the drive's first segment is listed.
    std::string text = TestSupport::readFile(TestSupport::testDataPath("tracks/malbun-drive.gpx"));
    const size_t route = text.find("<rte>");
    const size_t routeEnd = text.find("</rte>");
    ASSERT_TRUE(route != std::string::npos && routeEnd != std::string::npos);
    text.erase(route, routeEnd + 6 - route);
    const std::string copy = dir.file("malbun-drive.gpx");
    ASSERT_TRUE(TestSupport::writeFile(copy, text));
    const auto original = TrackManager::openFile(copy);
    ASSERT_TRUE(original);
    ASSERT_EQ(original->segments.size(), 2u);
    ASSERT_GT(original->segments[0]->points.size(), 30u);
    const auto expected = TrackManager::openFile(copy);

    start();
    window->editTrack(original);
    ASSERT_EQ(edited()->segments, original->segments) << "the same segment objects";
    ASSERT_EQ(static_cast<size_t>(pointList()->count()), original->segments[0]->points.size());
    EXPECT_EQ(rows(waypointList()).size(), static_cast<int>(original->waypoints.size()));
    EXPECT_NE(distance(), QStringLiteral("-"));

    // Ten points: the first, the last, and eight from the middle.
    auto& want = expected->segments[0]->points;
    const int removals[] = { 0, static_cast<int>(want.size()) - 2, 10, 10, 10, 20, 5, 7, 15, 1 };
    for (const int row : removals) {
        deleteRow(pointList(), row);
        want.erase(want.begin() + row);
    }
    ASSERT_EQ(pointList()->count(), static_cast<int>(want.size()));
    EXPECT_EQ(drawnLine().size(), want.size());
    for (int i = 0; i < pointList()->count(); ++i)
        EXPECT_EQ(pointList()->item(i)->text(),
            QString::asprintf("Lon: %f, Lat: %f, Alt: %0.2f", want[i]->longitude, want[i]->latitude,
                double(want[i]->altitude)));

    // The save panel starts at the track's own file; saving over it.
    save(QString::fromStdString(copy), QMessageBox::Yes);
    EXPECT_EQ(edited(), nullptr);
    const auto reread = TrackManager::openFile(copy);
    ASSERT_TRUE(reread);
    expectSameContent(*expected, *reread, "saved over its file");
    // Nothing but the file itself is left in the folder.
    size_t files = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir.path()))
        files += item.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

// The first point of a segment has no speed. Once the editor removes the first point, an
// untimed one or an ordinary one, the new first point keeps nothing of the step that led to
// it: its saved point has no <speed>, and the speed curve of the edited track begins with
// the step after it.
TEST_F(TrackEditorTest, TheNewFirstPointAfterARemovalHasNoSpeed)
{
    // Four points 100 m apart going north, the last three a minute apart: 6 km/h.
    const double step = 0.1 * 180.0 / M_PI / EARTH_RADIUS_KM;
    start();
    for (const bool firstTimed : { false, true }) {
        SCOPED_TRACE(firstTimed ? "an ordinary first point" : "a first point without a time");
        std::string text = "<gpx version=\"1.1\" creator=\"test\"><trk><name>walk</name><trkseg>\n";
        for (int i = 0; i < 4; ++i) {
            text += "<trkpt lat=\"" + std::to_string(47.1 + i * step) + "\" lon=\"9.5\"><ele>455</ele>";
            if (firstTimed || i > 0)
                text += "<time>2013-08-03T07:3" + std::to_string(i) + ":00Z</time>";
            text += "</trkpt>\n";
        }
        text += "</trkseg></trk></gpx>";
        const std::string path = dir.file("walk.gpx");
        ASSERT_TRUE(TestSupport::writeFile(path, text));
        ASSERT_TRUE(window->openTrackFile(QString::fromStdString(path), false, false));
        form()->tracksListWidget->setCurrentRow(form()->tracksListWidget->count() - 1);
        window->editExistingTrack();
        ASSERT_NE(edited(), nullptr);
        ASSERT_EQ(pointList()->count(), 4);
        const auto& points = edited()->segments[0]->points;
        EXPECT_NEAR(points[1]->speed, firstTimed ? 6 : 0, 0.01) << "the step to the second point";

        deleteRow(pointList(), 0);
        ASSERT_EQ(points.size(), 3u);

        const QString saved = QString::fromStdString(dir.file("saved.gpx"));
        save(saved, QMessageBox::No);
        // A speed on the first point fails the check; the two steps carry theirs.
        const std::string written = TestSupport::readFile(QFile::encodeName(saved).toStdString());
        EXPECT_EQ(TrackFixtures::expectSpeedsInMetresPerSecond(written), 2u);

        TrackStatisticsDialog statistics(window.get());
        statistics.setTrack(edited());
        const auto* plot = statistics.findChild<QwtPlot*>(QStringLiteral("plotWidget"));
        ASSERT_NE(plot, nullptr);
        std::vector<QPointF> speeds;
        for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
            auto* curve = static_cast<QwtPlotCurve*>(item);
            if (curve->title().text() == QLatin1String("Speed")) {
                for (size_t i = 0; i < curve->dataSize(); ++i)
                    speeds.push_back(curve->sample(static_cast<int>(i)));
            }
        }
        ASSERT_EQ(speeds.size(), 2u);
        for (size_t i = 0; i < speeds.size(); ++i) {
            EXPECT_NEAR(speeds[i].x(), 0.1 * (i + 1), 1e-4) << i;
            EXPECT_NEAR(speeds[i].y(), 6, 0.01) << i;
        }
        cancel(QMessageBox::Yes);
    }
}

// A listed track leaves the list while it is edited; stopping returns it as its file holds
// it, and a track saved with "Yes" joins the list from the file it was saved to.
TEST_F(TrackEditorTest, ListedTracksLeaveTheListWhileEditedAndComeBack)
{
    TESSALINE_REQUIRE_TESTDATA();
    const std::string copy = dir.file("drive.gpx");
    ASSERT_TRUE(TestSupport::writeFile(copy, TestSupport::readFile(TestSupport::testDataPath("tracks/malbun-drive.gpx"))));
    start();
    QListWidget* tracks = form()->tracksListWidget;
    ASSERT_TRUE(window->openTrackFile(QString::fromStdString(copy), false, false));
    ASSERT_EQ(tracks->count(), 1);
    tracks->setCurrentRow(0);

    window->editExistingTrack();
    ASSERT_NE(edited(), nullptr);
    EXPECT_EQ(tracks->count(), 0) << "the edited track is off the list";
    cancel(QMessageBox::Yes);
    EXPECT_EQ(edited(), nullptr);
    ASSERT_EQ(tracks->count(), 1) << "stopping returns the track from its file";

    tracks->setCurrentRow(0);
    window->editExistingTrack();
    ASSERT_NE(edited(), nullptr);
    const QString saved = QString::fromStdString(dir.file("saved.gpx"));
    save(saved, QMessageBox::Yes);
    EXPECT_EQ(edited(), nullptr);
    ASSERT_EQ(tracks->count(), 1) << "the saved file is listed";
    EXPECT_EQ(window->getShownTracks().at(0)->filePath, QFile::encodeName(saved).toStdString());
}

// A track opened from a file, edited from the list's context menu and the editing
// cancelled is listed again and remembered: "loadedTracks" holds its path once, and the
// next start lists it.
TEST_F(TrackEditorTest, ACancelledEditKeepsTheTrackRememberedForTheNextStart)
{
    const QString path = writeWalk(2);
    ASSERT_FALSE(path.isEmpty());
    const auto settings = [] { return CGlobalSettings::getInstance(); };
    start();
    QListWidget* list = form()->tracksListWidget;
    {
        MainWindowRun::FileChoice choice(path);
        form()->actionOpenTrack->trigger();
        ASSERT_TRUE(choice.answered());
    }
    ASSERT_EQ(rows(list), QStringList({ "walk" }));
    ASSERT_EQ(settings()->loadedTracks, QStringList({ path }));

    // A click makes the row current; the right button opens the menu.
    const QPoint row = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    QTest::mousePress(list->viewport(), Qt::RightButton, Qt::NoModifier, row);
    const auto menus = window->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(menus.isEmpty());
    QMenu* menu = menus.back();
    ASSERT_TRUE(menu->isVisible());
    QAction* edit = menu->actions().value(0);
    ASSERT_TRUE(edit && edit->text() == QStringLiteral("Edit track and waypoints"));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(edit).center());
    ASSERT_NE(edited(), nullptr);
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(settings()->loadedTracks.isEmpty()) << "off the list, not remembered";

    cancel(QMessageBox::Yes);
    EXPECT_EQ(edited(), nullptr);
    EXPECT_EQ(rows(list), QStringList({ "walk" }));
    EXPECT_EQ(settings()->loadedTracks, QStringList({ path }));
    EXPECT_EQ(openStore().value(QStringLiteral("loadedTracks")).toStringList(), QStringList({ path }));
    EXPECT_EQ(settings()->recentTracks, QStringList({ path })) << "not added to the recent tracks again";

    window.reset();
    start();
    EXPECT_EQ(rows(list = form()->tracksListWidget), QStringList({ "walk" }));
    EXPECT_EQ(settings()->loadedTracks, QStringList({ path })) << "reopened, not added again";
}

// Closing the window while the editor holds a track asks the editor's own question, by the
// window's close button and by File → Exit alike. No keeps the window, the editor and the
// points; Yes leaves the editor as "Stop editing" does, then closes: a new track brings
// nothing back, a listed track being edited is listed and remembered again, and the next
// start lists it.
TEST_F(TrackEditorTest, ClosingWhileEditingAsksWhatStopEditingAsks)
{
    const QString path = writeWalk(3);
    ASSERT_FALSE(path.isEmpty());
    const auto settings = [] { return CGlobalSettings::getInstance(); };
    const auto remembered = [] { return openStore().value(QStringLiteral("loadedTracks")).toStringList(); };

    for (const CloseWay way : { CloseWay::Button, CloseWay::Exit }) {
        for (const bool listed : { false, true }) {
            SCOPED_TRACE(std::string(way == CloseWay::Exit ? "File, Exit" : "close button")
                + (listed ? ", a listed track" : ", a new track"));
            {
                QSettings store = openStore();
                store.setValue(QStringLiteral("loadedTracks"), QStringList());
                store.sync();
            }
            start();
            QListWidget* list = form()->tracksListWidget;
            if (listed) {
                ASSERT_TRUE(window->openTrackFile(path, true, true));
                ASSERT_EQ(settings()->loadedTracks, QStringList({ path }));
                list->setCurrentRow(0);
                window->editExistingTrack();
                ASSERT_EQ(list->count(), 0);
                ASSERT_TRUE(settings()->loadedTracks.isEmpty());
            } else {
                form()->actionTrack_Create->trigger();
                for (const QPoint at : { QPoint(100, 100), QPoint(160, 130), QPoint(220, 110) }) {
                    press(map(), at);
                    release(map(), at);
                }
            }
            // The file's three points, or three clicked.
            const size_t points = 3;
            ASSERT_NE(edited(), nullptr);
            ASSERT_EQ(pointList()->count(), int(points));

            ModalAnswers::ShownMessage shown;
            EXPECT_FALSE(closeWindow(way, QMessageBox::No, shown));
            EXPECT_EQ(shown.title, QStringLiteral("Question"));
            EXPECT_EQ(shown.text, QStringLiteral("Do you really want to cancel track editing?"));
            EXPECT_EQ(shown.buttons, QStringList({ "&Yes", "&No" }));
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(form()->dockWidgetTrackEdit->isVisible());
            ASSERT_NE(edited(), nullptr);
            EXPECT_EQ(edited()->segments[0]->points.size(), points);
            EXPECT_EQ(pointList()->count(), int(points));
            EXPECT_EQ(list->count(), 0);

            shown = {};
            EXPECT_TRUE(closeWindow(way, QMessageBox::Yes, shown));
            EXPECT_EQ(shown.text, QStringLiteral("Do you really want to cancel track editing?"));
            EXPECT_EQ(edited(), nullptr);
            EXPECT_TRUE(form()->dockWidgetTrackEdit->isHidden());
            const QStringList expected = listed ? QStringList({ path }) : QStringList();
            EXPECT_EQ(rows(list), listed ? QStringList({ "walk" }) : QStringList());
            EXPECT_EQ(settings()->loadedTracks, expected);
            window.reset();
            EXPECT_EQ(remembered(), expected);

            start();
            EXPECT_EQ(rows(form()->tracksListWidget), listed ? QStringList({ "walk" }) : QStringList());
            // Without a track in the editor, closing asks nothing.
            shown = {};
            EXPECT_TRUE(closeWindow(way, QMessageBox::No, shown));
            EXPECT_EQ(shown.text, QString());
            window.reset();
        }
    }
}

// A file whose first route, segment or line holds no point, before a walk of four points
// 100 m apart: the editor lists the walk, a point clicked on the map joins it, the distance
// and Delete act on it, and the save writes the empty segment first, then the walk with the
// added point as one segment.
TEST_F(TrackEditorTest, TheEditorWorksOnTheFirstSegmentThatHoldsAPoint)
{
    const double step = 0.1 * 180.0 / M_PI / EARTH_RADIUS_KM;
    std::vector<MapCore::GeoPoint> walk;
    QStringList walkRows;
    std::string trackPoints;
    std::string tuples;
    for (int i = 0; i < 4; ++i) {
        walk.emplace_back(47.1 + i * step, 9.5);
        walkRows << QString::asprintf("Lon: 9.500000, Lat: %f, Alt: 455.00", walk.back().latitude);
        const std::string lat = QString::number(walk.back().latitude, 'f', 8).toStdString();
        trackPoints += "<trkpt lat=\"" + lat + "\" lon=\"9.5\"><ele>455</ele></trkpt>\n";
        tuples += "9.5," + lat + ",455 ";
    }
    const std::string gpx
        = "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        { "empty-route.gpx",
            gpx + "<rte></rte>\n<trk><name>walk</name><trkseg>\n" + trackPoints + "</trkseg></trk></gpx>\n" },
        { "empty-segment.gpx",
            gpx + "<trk><name>walk</name><trkseg></trkseg>\n<trkseg>\n" + trackPoints
                + "</trkseg></trk></gpx>\n" },
        { "empty-line.kml",
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
            "<Placemark><LineString><coordinates></coordinates></LineString></Placemark>"
            "<Placemark><name>walk</name><LineString><coordinates>"
                + tuples + "</coordinates></LineString></Placemark></Document></kml>\n" },
    };
    start();
    window->resize(1400, 900);
    ASSERT_TRUE(waitFor([this] { return map()->width() > 400 && map()->height() > 400; }))
        << map()->width() << " x " << map()->height();
    const auto position = map()->getMapViewPosition();
    ASSERT_TRUE(position);
    position->setZoomLevel(17);
    // Where the walk would go on: 100 m north of its end.
    const MapCore::GeoPoint next(47.1 + 4 * step, 9.5);
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = dir.file(file.name);
        ASSERT_TRUE(TestSupport::writeFile(path, file.text));
        ASSERT_TRUE(window->openTrackFile(QString::fromStdString(path), false, false));
        ASSERT_TRUE(editLastListed());
        ASSERT_EQ(edited()->segments.size(), 2u);
        const auto empty = edited()->segments[0];
        const auto points = edited()->segments[1];
        EXPECT_EQ(rows(pointList()), walkRows);
        EXPECT_EQ(distance(), QStringLiteral("0.30 km"));

        // A click on the pixel of that place, within a metre of it at this zoom level.
        position->setCenter(next);
        const auto pixel = map()->getProjection()->toPixels(next, nullptr);
        ASSERT_TRUE(pixel);
        const QPoint at(qRound(pixel->x), qRound(pixel->y));
        const MapCore::GeoPoint clicked = position->getGeoPointForPosition(at.x(), at.y(), false);
        press(map(), at);
        release(map(), at);
        EXPECT_TRUE(empty->points.empty());
        ASSERT_EQ(points->points.size(), 5u);
        EXPECT_DOUBLE_EQ(points->points[4]->latitude, clicked.latitude);
        EXPECT_DOUBLE_EQ(points->points[4]->longitude, clicked.longitude);
        EXPECT_EQ(pointList()->count(), 5);
        EXPECT_EQ(pointList()->item(4)->text(),
            QString::asprintf("Lon: %f, Lat: %f", clicked.longitude, clicked.latitude));
        EXPECT_EQ(drawnLine(1).size(), 5u);
        EXPECT_TRUE(drawnLine(0).empty());
        EXPECT_EQ(distance(), QStringLiteral("0.40 km"));

        const QString saved = QString::fromStdString(dir.file(std::string("saved-") + file.name + ".gpx"));
        save(saved, QMessageBox::No);
        const auto reread = TrackManager::openFile(QFile::encodeName(saved).toStdString());
        ASSERT_TRUE(reread);
        ASSERT_EQ(reread->segments.size(), 2u);
        EXPECT_TRUE(reread->segments[0]->points.empty());
        const auto& written = reread->segments[1]->points;
        ASSERT_EQ(written.size(), 5u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(written[i]->latitude, walk[i].latitude, 1e-8) << i;
        EXPECT_NEAR(written[4]->latitude, clicked.latitude, 1e-8);

        // Delete takes the walk's first point from the list, the segment and its line.
        deleteRow(pointList(), 0);
        ASSERT_EQ(points->points.size(), 4u);
        EXPECT_NEAR(points->points[0]->latitude, walk[1].latitude, 1e-8);
        EXPECT_EQ(pointList()->count(), 4);
        EXPECT_EQ(drawnLine(1).size(), 4u);
        EXPECT_EQ(distance(), QStringLiteral("0.30 km"));
        cancel(QMessageBox::Yes);
    }
}

// Once the listed points are all removed, the editor goes on with the next segment that
// holds points, listed and acted on as the first was; with none left, clicks go to the first
// segment again.
TEST_F(TrackEditorTest, EmptyingTheListedSegmentListsTheNextThatHoldsPoints)
{
    start();
    auto track = std::make_shared<GpsTrack>();
    for (const double latitude : { 47.0, 48.0 }) {
        auto segment = std::make_shared<MapTrack::TrackSegment>();
        for (const double north : { 0.0, 0.01 })
            segment->points.push_back(std::make_shared<MapTrack::TrackPoint>(
                latitude + north, 9.5, MapTrack::NO_ELEVATION, 0, -1.0f, int16_t(-1), 0.0f, -1));
        track->segments.push_back(segment);
    }
    const auto first = track->segments[0];
    const auto second = track->segments[1];
    window->editTrack(track);
    ASSERT_EQ(
        rows(pointList()), QStringList({ "Lon: 9.500000, Lat: 47.000000", "Lon: 9.500000, Lat: 47.010000" }));

    deleteRow(pointList(), 1);
    deleteRow(pointList(), 0);
    EXPECT_TRUE(first->points.empty());
    EXPECT_TRUE(drawnLine(0).empty());
    ASSERT_EQ(
        rows(pointList()), QStringList({ "Lon: 9.500000, Lat: 48.000000", "Lon: 9.500000, Lat: 48.010000" }));
    deleteRow(pointList(), 0);
    ASSERT_EQ(second->points.size(), 1u);
    EXPECT_DOUBLE_EQ(second->points[0]->latitude, 48.01);
    EXPECT_EQ(drawnLine(1).size(), 1u);
    EXPECT_EQ(rows(pointList()), QStringList({ "Lon: 9.500000, Lat: 48.010000" }));

    window->createTrackListRemoveAllPointsPressed();
    EXPECT_TRUE(second->points.empty());
    EXPECT_EQ(pointList()->count(), 0);
    emit map()->sig_addTrackpoint(46.0, 9.5);
    EXPECT_EQ(first->points.size(), 1u);
    EXPECT_TRUE(second->points.empty());
    EXPECT_EQ(drawnLine(0).size(), 1u);
    EXPECT_EQ(rows(pointList()), QStringList({ "Lon: 9.500000, Lat: 46.000000" }));
    EXPECT_EQ(distance(), QStringLiteral("0.00 km"));
}
