// The mobile database manager through its real widgets over track databases in temporary
// folders: the form and its states, imports (unreadable, empty and oversized files among
// them), exports to a file and to a folder, renaming, removing, the bookmarks, the hand-over
// to the map, and the commands that act on the selected rows.

#include "dialogs/EditOnlineMapsDBDialog.h"
#include "dialogs/WaypointEditDialog.h"
#include "mapview/MapViewPosition.h"
#include "tests/dialogs/FolderSnapshot.h"
#include "tests/dialogs/MobileManagerFixture.h"
#include "tests/gui/OpenedUrls.h"
#include "tests/mapview/TestMapView.h"
#include "tests/trackreader/ForeignDocuments.h"
#include "tests/trackreader/TrackDatabaseFixtures.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QSignalSpy>

#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <tuple>

using DialogWidgets::child;
using DialogWidgets::press;
using namespace MobileManager;

namespace {

// How often the part stands in the text.
int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Runs the action whenever a statement whose text holds the part begins to run on a
// connection the process opens while it lives. One at a time.
class StatementsRun {
public:
    StatementsRun(std::string part, std::function<void()> action)
    {
        s_part = std::move(part);
        s_action = std::move(action);
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watch));
    }
    ~StatementsRun()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&watch));
        s_action = nullptr;
    }
    StatementsRun(const StatementsRun&) = delete;
    StatementsRun& operator=(const StatementsRun&) = delete;

private:
    static int watch(sqlite3* connection, char**, const sqlite3_api_routines*)
    {
        sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &begun, nullptr);
        return SQLITE_OK;
    }
    static int begun(unsigned, void*, void* statement, void*)
    {
        const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (s_action && text && std::string(text).find(s_part) != std::string::npos)
            s_action();
        return 0;
    }
    static inline std::string s_part;
    static inline std::function<void()> s_action;
};

class MobileTrackManagerDialogTest : public Fixture {
protected:
    // A database of named tracks, stored in this order (so listed the other way round), each
    // with two waypoints and a segment of three points.
    QString seeded(const std::vector<std::string>& names, int64_t time = 1375515000)
    {
        const QString database = path("seeded.sqlite");
        MapTrack::TrackManager writer(nullptr);
        EXPECT_TRUE(writer.initializeDatabase(database.toStdString()));
        for (const std::string& name : names) {
            auto track = TrackDatabaseFixtures::makeTrack(name, 2, 1, 3);
            track->time = time;
            EXPECT_GE(writer.addTrackToDB(track, false, true), 0);
        }
        return database;
    }

    // Answers the text input dialog with the text; its title, label and flags.
    struct Asked {
        QString title;
        QString label;
        QString offered;
        Qt::WindowFlags flags;
    };
    Asked typing(const QString& text, const std::function<void()>& action)
    {
        Asked asked;
        ModalAnswer<QInputDialog> input([&](QInputDialog* box) {
            asked = { box->windowTitle(), box->labelText(), box->textValue(), box->windowFlags() };
            box->setTextValue(text);
            box->accept();
        });
        action();
        EXPECT_TRUE(input.answered());
        return asked;
    }

    // The action opens no waypoint dialog.
    void notEditing(const std::function<void()>& action)
    {
        ModalAnswer<WaypointEditDialog> edit([](WaypointEditDialog* box) { box->reject(); });
        action();
        EXPECT_FALSE(edit.answered());
    }

    // Answers the waypoint dialog with a new name and OK.
    void renamingWaypoint(const QString& name, const std::function<void()>& action)
    {
        ModalAnswer<WaypointEditDialog> edit([&](WaypointEditDialog* box) {
            EXPECT_EQ(box->windowFlags(),
                dialog->windowFlags()
                    & ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint
                        | Qt::WindowMinimizeButtonHint));
            child<QLineEdit>(*box, "edtName")->setText(name);
            box->handleAcceptInternal();
        });
        action();
        EXPECT_TRUE(edit.answered());
    }

    // Exports from the list's row through "Export selected..." into the file chosen in the
    // save dialog, which has the title; the track read back from the file, null without one.
    std::shared_ptr<MapTrack::GpsTrack> exportedThroughSaveDialog(
        QListWidget* list, int row, const char* title, const QString& file)
    {
        ModalAnswer<QFileDialog> saver([&](QFileDialog* files) {
            EXPECT_EQ(files->windowTitle(), title);
            EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
            ModalAnswers::chooseFiles(files, { file });
        });
        rightClick(list, "Export selected...", row);
        EXPECT_TRUE(saver.answered());
        return MapTrack::TrackManager::openFile(QFile::encodeName(file).toStdString());
    }

    // Selects exactly the rows, leaving the current row where the clicks put it.
    void select(QListWidget* list, const std::vector<int>& rowsToSelect)
    {
        list->clearSelection();
        for (int row : rowsToSelect)
            list->item(row)->setSelected(true);
    }
};

} // namespace

TEST_F(MobileTrackManagerDialogTest, FormStartsWithoutDatabaseAndOpensOne)
{
    MobileTrackManagerDialog& window = open();
    EXPECT_EQ(window.windowTitle(), "Mobile Database Manager");
    EXPECT_EQ(MobileTrackManagerDialog(nullptr, nullptr).size(), QSize(640, 480));
    const std::vector<std::pair<const char*, const char*>> buttons { { "btnOpenFile", "Open file" },
        { "btnCreateNewDB", "Create new" }, { "btnInfo", "Info" }, { "btnClose", "Close" },
        { "btnOnlineMaps", "Manage online maps" }, { "btnImportTrack", "Import track from file" },
        { "btnShowTracksInMap", "Show selected tracks in map" },
        { "btnImportWaypoints", "Import waypoints from GPX file" },
        { "btnShowWaypointsInMap", "Show selected waypoints in map" } };
    for (const auto& [name, text] : buttons)
        EXPECT_EQ(child<QPushButton>(window, name)->text(), text);
    EXPECT_EQ(child<QCheckBox>(window, "cbxShowBookmarks")->text(), "Show global waypoints (\"Bookmarks\")");
    EXPECT_EQ(child<QGroupBox>(window, "groupBoxWaypoints")->title(), "Waypoints/Bookmarks");
    EXPECT_EQ(tracks()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(waypoints()->selectionMode(), QAbstractItemView::ExtendedSelection);
    for (const char* group : { "groupBoxOptions", "groupBoxTracks", "groupBoxWaypoints" })
        EXPECT_FALSE(child<QGroupBox>(window, group)->isEnabled()) << group;

    const QString database = seeded({ "first", "second" });
    chooseIn("btnOpenFile", { database });
    for (const char* group : { "groupBoxOptions", "groupBoxTracks", "groupBoxWaypoints" })
        EXPECT_TRUE(child<QGroupBox>(window, group)->isEnabled()) << group;
    EXPECT_EQ(rows(tracks()), (QStringList { "second", "first" })) << "newest first";
    EXPECT_TRUE(rows(waypoints()).isEmpty()) << "no track is current";
    EXPECT_EQ(SettingsStore::value("lastMobileDatabaseFile").toString(), database);

    // A current track lists its waypoints; each item carries its index into the vector.
    clickRow(tracks(), 1);
    EXPECT_EQ(rows(waypoints()), (QStringList { "first waypoint 0", "first waypoint 1" }));
    EXPECT_EQ(tracks()->item(1)->data(Qt::UserRole).toULongLong(), 1u);
    EXPECT_EQ(tracks()->item(1)->data(Qt::UserRole).type(), QVariant::ULongLong);

    // Close only hides the window; it keeps its lists.
    press(window, "btnClose");
    EXPECT_FALSE(window.isVisible());
    window.show();
    EXPECT_EQ(rows(tracks()), (QStringList { "second", "first" }));
}

// On an account without a documents folder, "Open file" and "Create new" open in the home
// folder and propose no name: Return on what they propose makes no database named after
// the folder.
TEST_F(MobileTrackManagerDialogTest, DatabaseDialogsOpenInTheHomeFolderWhenTheDocumentsFolderIsMissing)
{
    TestSupport::TempDir home;
    const TestSupport::HomeScope scope(home.path());
    const QString homePath = QString::fromStdString(home.path());
    ASSERT_EQ(SettingsStore::reload()->lastMobileDatabaseFile, homePath + "/Documents");
    open();
    for (const char* button : { "btnOpenFile", "btnCreateNewDB" }) {
        SCOPED_TRACE(button);
        ModalAnswers::ShownFileDialog shown;
        ModalAnswer<QFileDialog> chooser(
            [&](QFileDialog* files) { ModalAnswers::acceptProposal(files, &shown); });
        // A folder's name taken as a database's would bring an error box.
        ModalAnswer<QMessageBox> error(
            [](QMessageBox* box) { ModalAnswers::pressButton(box, QMessageBox::Ok); });
        press(*dialog, button);
        ASSERT_TRUE(chooser.answered());
        EXPECT_FALSE(error.answered());
        EXPECT_EQ(QDir(shown.directory).canonicalPath(), QDir(homePath).canonicalPath());
        EXPECT_EQ(shown.proposedName, QString());
    }
    // The hidden folders of the toolkit's test mode aside, the home folder stays empty.
    EXPECT_EQ(QDir(homePath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// "Create new" with a name typed without a suffix that "Open file" lists (one of another
// kind counts as none) makes the database under the first it lists; a name with a listed
// suffix, in any case, stays as typed.
TEST_F(MobileTrackManagerDialogTest, CreateNewGivesANameWithoutSuffixTheDatabaseSuffix)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "mydb", "mydb.sqlite" },
        { "alps.2024", "alps.2024.sqlite" },
        { "phone.db", "phone.db" },
        { "Phone.DB", "Phone.DB" },
        { "tracks.sqlite", "tracks.sqlite" },
    };
    for (const auto& [typed, made] : cases) {
        SCOPED_TRACE(typed);
        createOn(path(typed));
        EXPECT_TRUE(QFileInfo(path(made)).isFile());
        if (typed != made) {
            EXPECT_FALSE(QFileInfo::exists(path(typed)));
        }
        EXPECT_TRUE(child<QGroupBox>(*dialog, "groupBoxTracks")->isEnabled()) << "the database is open";
        EXPECT_EQ(SettingsStore::value("lastMobileDatabaseFile").toString(), path(made));
    }
}

// "Create new" on a database that is there opens it as it is: nothing asks whether to
// replace it, which it would not do.
TEST_F(MobileTrackManagerDialogTest, CreateNewOnAnExistingDatabaseOpensItWithoutAskingToReplaceIt)
{
    const QString database = seeded({ "walk" });
    ModalAnswers::ShownMessage shown;
    ModalAnswer<QMessageBox> box([&](QMessageBox* b) { ModalAnswers::pressButton(b, QMessageBox::Yes, &shown); });
    createOn(database);
    EXPECT_FALSE(box.answered()) << shown.text.toStdString();
    EXPECT_EQ(rows(tracks()), QStringList { "walk" });
}

// With victim.gpx the last track file opened, every save dialog starts in its folder under the
// name of what it saves (a track's name made safe for a file name, "Waypoints" for waypoints):
// Return on the proposal writes that file and leaves victim.gpx as it was. After a save, the
// next dialog starts in the folder just used.
TEST_F(MobileTrackManagerDialogTest, SaveDialogsProposeWhatIsSavedBesideTheLastTrackFile)
{
    const QString tracksFolder = path("tracks");
    ASSERT_TRUE(QDir().mkpath(tracksFolder));
    const QString victim = tracksFolder + "/victim.gpx";
    ASSERT_TRUE(TestSupport::writeFile(victim.toStdString(), gpxTrack("victim", 3)));
    // What opening it left in the settings.
    SettingsStore::write({ { "lastTrackDir", victim } });
    openOn(seeded({ "andorra-ride", " .hidden/ride ", "" }));
    ASSERT_EQ(rows(tracks()), (QStringList { "", " .hidden/ride ", "andorra-ride" }));

    // Presses Return on what the save dialog that the list's menu opens proposes; where it
    // proposed.
    auto proposal = [&](QListWidget* list, int row) {
        ModalAnswers::ShownFileDialog shown;
        // A proposal of an existing file brings the dialog's own question first: No to it.
        ModalAnswer<QMessageBox> replace([](QMessageBox* box) { ModalAnswers::pressButton(box, QMessageBox::No); });
        ModalAnswer<QFileDialog> saver([&](QFileDialog* files) { ModalAnswers::acceptProposal(files, &shown); });
        rightClick(list, "Export selected...", row);
        EXPECT_TRUE(saver.answered());
        EXPECT_FALSE(replace.answered()) << "an existing file was proposed";
        return QDir(shown.directory).canonicalPath() + "/" + shown.proposedName;
    };
    const QString folder = QDir(tracksFolder).canonicalPath();
    const std::vector<std::pair<int, QString>> trackProposals {
        { 2, "andorra-ride.gpx" },
        { 1, "hidden_ride.gpx" },
        { 0, "Track.gpx" },
    };
    for (const auto& [row, name] : trackProposals) {
        SCOPED_TRACE(name.toStdString());
        clickRow(tracks(), row);
        EXPECT_EQ(proposal(tracks(), row), folder + "/" + name);
        const auto written = MapTrack::TrackManager::openFile(QFile::encodeName(folder + "/" + name).toStdString());
        ASSERT_TRUE(written);
        EXPECT_EQ(written->segments.at(0)->points.size(), 3u);
    }
    EXPECT_EQ(TestSupport::readFile(victim.toStdString()), gpxTrack("victim", 3)) << "victim.gpx untouched";

    clickRow(tracks(), 2);
    clickRow(waypoints(), 0);
    EXPECT_EQ(proposal(waypoints(), 0), folder + "/Waypoints.gpx");
    EXPECT_TRUE(QFileInfo(folder + "/Waypoints.gpx").isFile());

    // Saved elsewhere: the next dialog, also at the next start, starts there.
    const QString elsewhere = path("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(exportedThroughSaveDialog(tracks(), 2, "Save track to file", elsewhere + "/ride.gpx"));
    EXPECT_EQ(SettingsStore::value("lastTrackDir").toString(), elsewhere + "/ride.gpx");
    EXPECT_EQ(proposal(waypoints(), 0), QDir(elsewhere).canonicalPath() + "/Waypoints.gpx");
}

// A name typed in an export's save dialog without a track file's suffix (gpx, kml or kmz,
// in any case; "ride.2024" has none) is written with the first its filter lists. Before a
// file is replaced, the question names the file written.
TEST_F(MobileTrackManagerDialogTest, ExportedNamesWithoutATrackSuffixGetOne)
{
    openOn(seeded({ "walk" }));
    clickRow(tracks(), 0);
    clickRow(waypoints(), 0);
    struct Case {
        QListWidget* list;
        const char* title;
        std::string typed;
        std::string written;
    };
    const Case cases[] = {
        { tracks(), "Save track to file", "ride", "ride.gpx" },
        { tracks(), "Save track to file", "ride.2024", "ride.2024.gpx" },
        { tracks(), "Save track to file", "Ride.GPX", "Ride.GPX" },
        { waypoints(), "Save waypoints to file", "places", "places.gpx" },
        { waypoints(), "Save waypoints to file", "places.v2", "places.v2.gpx" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QStringList filters;
        ModalAnswers::ShownMessage message;
        ModalAnswer<QMessageBox> box([&](QMessageBox* shown) {
            ModalAnswers::pressButton(
                shown, shown->button(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No, &message);
        });
        ModalAnswer<QFileDialog> saver([&](QFileDialog* files) {
            EXPECT_EQ(files->windowTitle(), c.title);
            filters = files->nameFilters();
            ModalAnswers::chooseFiles(files, { path(c.typed) });
        });
        rightClick(c.list, "Export selected...", 0);
        ASSERT_TRUE(saver.answered());
        EXPECT_FALSE(box.answered()) << message.text.toStdString();
        EXPECT_EQ(filters,
            QStringList({ "GPS track file (*.gpx *.kml *.kmz)", "GPX (*.gpx)", "KML (*.kml)", "KMZ (*.kmz)" }));
        const auto written = MapTrack::TrackManager::openFile(folder.file(c.written));
        ASSERT_TRUE(written);
        if (c.list == tracks()) {
            EXPECT_EQ(written->segments.at(0)->points.size(), 3u);
        } else {
            ASSERT_EQ(written->waypoints.size(), 1u);
            EXPECT_EQ(written->waypoints[0]->name, "walk waypoint 0");
        }
        if (c.typed != c.written) {
            EXPECT_FALSE(QFileInfo::exists(path(c.typed)));
        }
    }

    // Again over a file that is there: No keeps it as it was and goes back to the dialog at
    // that file, where another name is written; Yes replaces it.
    const struct {
        QListWidget* list;
        const char* title;
        const char* typed;
        std::string existing;
        const char* other;
    } again[] = {
        { tracks(), "Save track to file", "ride", "ride.gpx", "ride 2.gpx" },
        { waypoints(), "Save waypoints to file", "places", "places.gpx", "places 2.gpx" },
    };
    for (const auto& a : again) {
        SCOPED_TRACE(a.existing);
        write(a.existing, "old content");
        const QString question
            = QString::fromStdString(a.existing) + " already exists.\nDo you want to replace it?";
        {
            FileDialogAnswers savers(
                { [&](QFileDialog* files) { ModalAnswers::chooseFiles(files, { path(a.typed) }); },
                    [&](QFileDialog* files) { ModalAnswers::chooseFiles(files, { path(a.other) }); } });
            const auto asked
                = answering(QMessageBox::No, [&] { rightClick(a.list, "Export selected...", 0); });
            ASSERT_EQ(savers.shown.size(), 2u);
            EXPECT_EQ(QDir(savers.shown[1].directory).canonicalPath(),
                QDir(QString::fromStdString(folder.path())).canonicalPath());
            EXPECT_EQ(savers.shown[1].proposedName, QString::fromStdString(a.existing));
            EXPECT_EQ(asked.title, a.title);
            EXPECT_EQ(asked.text, question);
        }
        EXPECT_EQ(TestSupport::readFile(folder.file(a.existing)), "old content");
        EXPECT_TRUE(MapTrack::TrackManager::openFile(folder.file(a.other)));

        const auto asked = answering(
            QMessageBox::Yes, [&] { exportedThroughSaveDialog(a.list, 0, a.title, path(a.typed)); });
        EXPECT_EQ(asked.text, question);
        EXPECT_NE(TestSupport::readFile(folder.file(a.existing)), "old content");
    }
    const auto replaced = MapTrack::TrackManager::openFile(folder.file("ride.gpx"));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->name, "walk");
}

// A track read from a file without a name of its own is named after the file ("ride.gpx"):
// its export proposes that name, not "ride.gpx.gpx", and a folder export without times to
// name the files by writes it under that name too. A name such as "v1.2" keeps its ".2".
TEST_F(MobileTrackManagerDialogTest, ATrackNamedAfterItsFileIsProposedWithoutASecondSuffix)
{
    const QString out = path("out");
    ASSERT_TRUE(QDir().mkpath(out));
    SettingsStore::write({ { "lastTrackDir", out } });
    createOn(path("imported.sqlite"));
    const auto untimed = [](const std::string& name) {
        return "<gpx version=\"1.1\" creator=\"test\"><trk>" + name
            + "<trkseg><trkpt lat=\"47.13\" lon=\"9.51\"/><trkpt lat=\"47.14\" lon=\"9.52\"/></trkseg></trk></gpx>";
    };
    chooseIn("btnImportTrack", { write("ride.gpx", untimed("")), write("version.gpx", untimed("<name>v1.2</name>")) });
    ASSERT_EQ(rows(tracks()), (QStringList { "v1.2", "ride.gpx" }));

    for (const auto& [row, name] : std::vector<std::pair<int, QString>> { { 1, "ride.gpx" }, { 0, "v1.2.gpx" } }) {
        SCOPED_TRACE(name.toStdString());
        clickRow(tracks(), row);
        ModalAnswers::ShownFileDialog shown;
        ModalAnswer<QFileDialog> saver([&](QFileDialog* files) { ModalAnswers::acceptProposal(files, &shown); });
        rightClick(tracks(), "Export selected...", row);
        ASSERT_TRUE(saver.answered());
        EXPECT_EQ(shown.proposedName, name);
        const auto written = MapTrack::TrackManager::openFile(QFile::encodeName(out + "/" + name).toStdString());
        ASSERT_TRUE(written);
        EXPECT_EQ(written->segments.at(0)->points.size(), 2u);
    }

    const QString all = path("all");
    ASSERT_TRUE(QDir().mkpath(all));
    rightClick(tracks(), "Select all");
    ModalAnswer<QFileDialog> chooser([&](QFileDialog* files) { ModalAnswers::chooseFiles(files, { all }); });
    rightClick(tracks(), "Export selected...");
    ASSERT_TRUE(chooser.answered());
    EXPECT_EQ(QDir(all).entryList(QDir::Files, QDir::Name), (QStringList { "ride.gpx", "v1.2.gpx" }));
}

// KML holds lines only: saving a track with times, courses and waypoints as KML or KMZ
// names them first; No writes nothing, Yes writes the line without them. Waypoints alone
// leave nothing a KML file keeps: that is said, and nothing is written.
TEST_F(MobileTrackManagerDialogTest, ExportAsKmlAsksBeforeDroppingTimesAndWaypoints)
{
    openOn(seeded({ "walk" }));
    clickRow(tracks(), 0);
    for (const char* name : { "walk.kml", "walk.kmz" }) {
        SCOPED_TRACE(name);
        const QString file = path(name);
        const auto shown = answering(QMessageBox::No,
            [&] { EXPECT_FALSE(exportedThroughSaveDialog(tracks(), 0, "Save track to file", file)); });
        EXPECT_EQ(shown.title, "Question");
        EXPECT_EQ(shown.text,
            QString("These will not be kept in \"%1\":\n\u2022 the times of 3 points\n"
                    "\u2022 the courses of 3 points\n\u2022 the 2 waypoints\n\n"
                    "A KML file holds track lines only. Save without them?")
                .arg(name));
        EXPECT_FALSE(QFileInfo::exists(file));

        std::shared_ptr<MapTrack::GpsTrack> written;
        answering(QMessageBox::Yes,
            [&] { written = exportedThroughSaveDialog(tracks(), 0, "Save track to file", file); });
        ASSERT_TRUE(written);
        EXPECT_EQ(written->segments.at(0)->points.size(), 3u);
        EXPECT_TRUE(written->waypoints.empty());
    }

    clickRow(waypoints(), 1);
    ModalAnswers::ShownMessage shown;
    ModalAnswer<QMessageBox> box([&](QMessageBox* message) {
        ModalAnswers::pressButton(message, QMessageBox::NoButton, &shown);
        QTest::keyClick(message, Qt::Key_Escape);
    });
    exportedThroughSaveDialog(waypoints(), 1, "Save waypoints to file", path("places.kml"));
    ASSERT_TRUE(box.answered());
    EXPECT_EQ(shown.text,
        "There is nothing to save in \"places.kml\": a KML file holds track lines only, and there is no track "
        "point, only waypoints.");
    EXPECT_EQ(shown.buttons, QStringList { "OK" });
    EXPECT_FALSE(QFileInfo::exists(path("places.kml")));
}

// After a track is deleted the next row is highlighted, and the waypoint list shows its
// waypoints.
TEST_F(MobileTrackManagerDialogTest, AfterADeletionTheWaypointsOfTheHighlightedRowAreListed)
{
    openOn(seeded({ "c", "b", "a" }));
    clickRow(tracks(), 0);
    ASSERT_EQ(rows(waypoints()), (QStringList { "a waypoint 0", "a waypoint 1" }));
    answering(QMessageBox::Yes, [&] { QTest::keyClick(tracks(), Qt::Key_Delete); });
    EXPECT_EQ(rows(tracks()), (QStringList { "b", "c" }));
    EXPECT_EQ(selectedRows(tracks()), std::vector<int> { 0 });
    EXPECT_EQ(tracks()->currentRow(), 0);
    EXPECT_EQ(rows(waypoints()), (QStringList { "b waypoint 0", "b waypoint 1" }));
}

TEST_F(MobileTrackManagerDialogTest, ImportAsksOnceForAnUnreadableFileAndYesStopsIt)
{
    for (const QMessageBox::StandardButton answer : { QMessageBox::No, QMessageBox::Yes }) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
        const QString database = path(answer == QMessageBox::Yes ? "yes.sqlite" : "no.sqlite");
        createOn(database);
        ASSERT_TRUE(tracks()->isEnabled());
        const QStringList files { write("first.gpx", gpxTrack("first", 3)),
            write("broken.v2.gpx", "<gpx><trk><trkseg><trkpt lat="),
            write("third.kml",
                "<kml><Document><Placemark><name>third</name><LineString><coordinates>9.5,47.1,400 "
                "9.51,47.11,410</coordinates></LineString></Placemark></Document></kml>") };
        int questions = 0;
        ModalAnswers::ShownMessage shown;
        ModalAnswer<QMessageBox> question([&](QMessageBox* box) {
            ++questions;
            ModalAnswers::pressButton(box, answer, &shown);
        });
        chooseIn("btnImportTrack", files);
        // Newest first, under the names the readers give.
        QStringList stored { QString::fromStdString(
            MapTrack::TrackManager::openFile(files[0].toStdString())->name) };
        if (answer == QMessageBox::No)
            stored.prepend(
                QString::fromStdString(MapTrack::TrackManager::openFile(files[2].toStdString())->name));
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(shown.title, "Error");
        EXPECT_EQ(shown.text, "Error while loading file: broken. Do you want to cancel the import now?");
        EXPECT_EQ(rows(tracks()), stored) << "the list is reloaded";
        EXPECT_EQ(storedTrackNames(database), stored);
    }
}

TEST_F(MobileTrackManagerDialogTest, EmptyBrokenHugeAndPointlessTrackFilesAreReportedAndStoreNothing)
{
    const QString database = seeded({ "kept" });
    const std::string before = TestSupport::readFile(database.toStdString());
    openOn(database);

    const QString huge = path("huge.gpx");
    {
        // Sparse: larger than the import takes, without writing the bytes.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write(QByteArray::fromStdString(gpxTrack("huge", 2))) > 0);
        ASSERT_TRUE(file.resize(MobileTrackManagerDialog::MAX_IMPORT_FILE_BYTES + 1));
    }
    const std::vector<std::pair<QString, QString>> cases { { write("empty.gpx", ""), "empty" },
        { write("broken.kml", "<kml><Placemark><LineString><coordinates>9,47"), "broken" },
        { write("notzip.kmz", "PK not really"), "notzip" }, { huge, "huge" },
        { write("pointless.gpx", "<gpx version=\"1.1\"><trk><name>none</name><trkseg/></trk></gpx>"),
            "pointless" },
        { write("track.txt", gpxTrack("other ending", 3)), "track" },
        { write("recorded.kml",
              "<kml xmlns:gx=\"http://www.google.com/kml/ext/2.2\"><Placemark><gx:Track>"
              "<when>2024-05-01T06:00:00Z</when><gx:coord>9.52 47.14 455</gx:coord>"
              "</gx:Track></Placemark></kml>"),
            "recorded" },
        { write("stops.kml",
              "<kml><Placemark><Point><coordinates>9.52,47.14</coordinates></Point></Placemark></kml>"),
            "stops" } };
    for (const auto& [file, baseName] : cases) {
        SCOPED_TRACE(baseName.toStdString());
        const auto shown = answering(QMessageBox::No, [&] { chooseIn("btnImportTrack", { file }); });
        EXPECT_EQ(
            shown.text, "Error while loading file: " + baseName + ". Do you want to cancel the import now?");
        EXPECT_EQ(rows(tracks()), QStringList { "kept" });
    }
    EXPECT_EQ(TestSupport::readFile(database.toStdString()), before)
        << "the database is byte for byte unchanged";
}

// "Import track" and "Import waypoints" give the reason a file that is no track is refused
// for, as opening it does, in the question whether to cancel the import; nothing of it is
// stored. A file in windows-1252 is imported with its names.
TEST_F(MobileTrackManagerDialogTest, ImportOfAFileThatIsNoTrackSaysWhyAndStoresNothing)
{
    using namespace ForeignDocuments;
    const QString database = seeded({ "kept" });
    openOn(database);
    const std::vector<std::pair<QString, QString>> cases {
        { write("signin.gpx", XHTML_PAGE), "The file \"signin.gpx\" holds no GPX data." },
        { write("html5.gpx", HTML5_PAGE), "The file \"html5.gpx\" holds no GPX data." },
        { write("prefixed.gpx", PREFIXED_GPX),
            "The file \"prefixed.gpx\" writes its elements with namespace prefixes (<gpx:gpx>), which this "
            "program does not read." },
        { write("tokyo.gpx", gpxIn("Shift_JIS", "Tokyo")),
            "The file \"tokyo.gpx\" is written in the encoding \"Shift_JIS\", which is not supported." },
    };
    for (const char* button : { "btnImportTrack", "btnImportWaypoints" }) {
        SCOPED_TRACE(button);
        clickRow(tracks(), 0);
        for (const auto& [file, reason] : cases) {
            SCOPED_TRACE(file.toStdString());
            const auto shown = answering(QMessageBox::No, [&] { chooseIn(button, { file }); });
            EXPECT_EQ(shown.title, "Error");
            EXPECT_EQ(shown.text, reason + " Do you want to cancel the import now?");
            EXPECT_EQ(rows(tracks()), QStringList { "kept" });
            EXPECT_EQ(rows(waypoints()), (QStringList { "kept waypoint 0", "kept waypoint 1" }));
        }
    }

    const QString cafe = write("cafe.gpx", gpxIn("windows-1252", CAFE_WINDOWS_1252));
    for (const char* button : { "btnImportTrack", "btnImportWaypoints" }) {
        SCOPED_TRACE(button);
        ModalAnswer<QMessageBox> none([](QMessageBox* box) { ModalAnswers::pressButton(box, QMessageBox::No); });
        chooseIn(button, { cafe });
        EXPECT_FALSE(none.answered()) << "imported without a word";
        if (std::string(button) == "btnImportTrack") {
            EXPECT_EQ(rows(tracks()), (QStringList { QString::fromUtf8(CAFE_UTF8), "kept" }));
            clickRow(tracks(), 1);
        }
    }
    EXPECT_EQ(rows(waypoints()), (QStringList { "kept waypoint 0", "kept waypoint 1", QString::fromUtf8(CAFE_UTF8) }));
}

// A damaged file that still gives something is imported as far as it was read, and said in
// a warning naming the file and the line; an intact one beside it is imported in silence.
TEST_F(MobileTrackManagerDialogTest, ImportOfADamagedFileSaysSoAndStoresWhatWasRead)
{
    const QString database = path("damaged.sqlite");
    createOn(database);
    // The whole track, then garbage on the line before the end.
    std::string damaged = gpxTrack("partial", 4, true);
    damaged.insert(damaged.rfind("</gpx>"), "\x01\n");
    const int damagedLine = static_cast<int>(std::count(damaged.begin(), damaged.end(), '\n')) - 1;
    const QStringList files { write("partial.gpx", damaged), write("whole.gpx", gpxTrack("whole", 3)) };

    std::vector<ModalAnswers::ShownMessage> shown;
    ModalAnswer<QMessageBox> box([&](QMessageBox* warning) {
        shown.emplace_back();
        ModalAnswers::pressButton(warning, QMessageBox::Ok, &shown.back());
    });
    chooseIn("btnImportTrack", files);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Warning");
    EXPECT_EQ(shown[0].icon, QMessageBox::Warning);
    EXPECT_EQ(shown[0].buttons, QStringList { "OK" });
    EXPECT_TRUE(
        shown[0].text.startsWith("The track file \"partial.gpx\" is damaged and was only partly read: "))
        << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.endsWith(QStringLiteral(" at line %1.").arg(damagedLine)))
        << shown[0].text.toStdString();
    EXPECT_EQ(rows(tracks()), (QStringList { "whole", "partial" }));
    const auto stored = storedTracks(database);
    ASSERT_EQ(stored.size(), 2u);
    MapTrack::TrackManager reader(nullptr);
    ASSERT_TRUE(reader.initializeDatabase(QFile::encodeName(database).toStdString()));
    const auto partial = reader.getFullTrackFromDB(stored[1]->dbRowId);
    ASSERT_TRUE(partial);
    ASSERT_EQ(partial->segments.size(), 1u);
    EXPECT_EQ(partial->segments[0]->points.size(), 4u);
    EXPECT_EQ(partial->waypoints.size(), 2u);

    // The waypoints of a damaged file come with the same warning.
    clickRow(tracks(), 0);
    ModalAnswer<QMessageBox> again([&](QMessageBox* warning) {
        shown.emplace_back();
        ModalAnswers::pressButton(warning, QMessageBox::Ok, &shown.back());
    });
    chooseIn("btnImportWaypoints", { files[0] });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, shown[0].text);
    EXPECT_EQ(rows(waypoints()), (QStringList { "Castle", "Fish & Chips" }));
}

// A file cut inside its only segment, as a logger leaves it when its power fails, is
// imported with the points completed before the cut, as opening it lists them, and the
// damage is said.
TEST_F(MobileTrackManagerDialogTest, ImportOfAFileCutInsideItsOnlySegmentStoresThePointsBeforeTheCut)
{
    const QString database = path("cut.sqlite");
    createOn(database);
    std::string cut = gpxTrack("logger", 5);
    // Inside the fifth point's elevation.
    cut.resize(cut.rfind("<ele>") + 6);

    std::vector<ModalAnswers::ShownMessage> shown;
    ModalAnswer<QMessageBox> box([&](QMessageBox* message) {
        shown.emplace_back();
        ModalAnswers::pressButton(
            message, message->button(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No, &shown.back());
    });
    chooseIn("btnImportTrack", { write("logger.gpx", cut) });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith("The track file \"logger.gpx\" is damaged and was only partly read: "))
        << shown[0].text.toStdString();
    EXPECT_EQ(rows(tracks()), QStringList { "logger" });

    const auto logger = onlyStoredTrack(database);
    ASSERT_TRUE(logger);
    ASSERT_EQ(logger->segments.size(), 1u);
    const auto& points = logger->segments[0]->points;
    ASSERT_EQ(points.size(), 4u);
    for (size_t p = 0; p < points.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_NEAR(points[p]->latitude, 47.13 + p * 0.001, 1e-9);
        EXPECT_NEAR(points[p]->longitude, 9.51 + p * 0.001, 1e-9);
        EXPECT_EQ(points[p]->altitude, 450.0f + p);
        // 07:00:00 UTC of 3 August 2013, then one a minute.
        EXPECT_EQ(points[p]->time, 1375513200 + 60 * static_cast<int64_t>(p));
    }
}

// A file that gives some points no position, as one phone app writes "undefined", is
// imported without them: no point or waypoint is stored at 0,0. A file of nothing else is
// reported as one without points.
TEST_F(MobileTrackManagerDialogTest, ImportStoresNoPointWithoutACoordinate)
{
    const QString database = path("undefined.sqlite");
    createOn(database);
    const std::string recorded = R"(<gpx version="1.1" creator="phone">
<wpt lat="undefined" lon="undefined"><name>Lost</name></wpt>
<wpt lat="47.14" lon="9.52"><name>Castle</name></wpt>
<trk><name>recorded</name><trkseg>
<trkpt lat="47.138" lon="9.518"><ele>455</ele></trkpt>
<trkpt lat="undefined" lon="undefined"><ele>0</ele></trkpt>
<trkpt lat="47.142" lon="9.523"><ele>470</ele></trkpt>
</trkseg></trk></gpx>)";
    chooseIn("btnImportTrack", { write("recorded.gpx", recorded) });
    ASSERT_EQ(rows(tracks()), QStringList { "recorded" });
    const auto track = onlyStoredTrack(database);
    ASSERT_TRUE(track);
    ASSERT_EQ(track->segments.size(), 1u);
    const auto& points = track->segments[0]->points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0]->latitude, 47.138);
    EXPECT_EQ(points[1]->latitude, 47.142);
    ASSERT_EQ(track->waypoints.size(), 1u);
    EXPECT_EQ(track->waypoints[0]->name, "Castle");

    const std::string nothing = R"(<gpx version="1.1"><trk><name>none</name><trkseg>
<trkpt lat="undefined" lon="undefined"/><trkpt lat="undefined" lon="undefined"/>
</trkseg></trk></gpx>)";
    const auto shown
        = answering(QMessageBox::No, [&] { chooseIn("btnImportTrack", { write("nothing.gpx", nothing) }); });
    EXPECT_EQ(shown.text, "Error while loading file: nothing. Do you want to cancel the import now?");
    EXPECT_EQ(storedTrackNames(database), QStringList { "recorded" });
}

// A KML track is stored under the name of the Folder that holds its line, not under that of
// the document's first Folder, which holds its waypoints.
TEST_F(MobileTrackManagerDialogTest, ImportNamesAKmlTrackAfterTheFolderOfItsLine)
{
    const QString database = path("converted.sqlite");
    createOn(database);
    chooseIn("btnImportTrack", { write("ridge.kml", ForeignDocuments::CONVERTED_KML) });
    ASSERT_EQ(rows(tracks()), QStringList { "Ridge <north> & back" });
    const auto track = onlyStoredTrack(database);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->name, "Ridge <north> & back");
    EXPECT_EQ(track->description, "Two hours");
}

// A segment whose first point has no time is stored as the statistics window shows it: it
// starts at its first time, and its average speed counts only the steps that have a
// duration (2.69 km in 12 minutes, not the kilometre walked before the first time too).
TEST_F(MobileTrackManagerDialogTest, ImportStoresASegmentFromItsFirstTimeAndItsTimedSteps)
{
    const QString database = path("untimed-start.sqlite");
    createOn(database);
    const double degreesPerKm = 180.0 / M_PI / 6367.0;
    const double kilometres[] = { 0, 1, 2.345, 3.69 };
    const char* const times[]
        = { nullptr, "2013-08-03T07:30:00Z", "2013-08-03T07:36:00Z", "2013-08-03T07:42:00Z" };
    std::string text = "<gpx version=\"1.1\" creator=\"logger\"><trk><name>walk</name><trkseg>\n";
    for (size_t i = 0; i < std::size(kilometres); ++i) {
        text += "<trkpt lat=\"" + std::to_string(47.0 + kilometres[i] * degreesPerKm) + "\" lon=\"9.5\">";
        if (times[i])
            text += std::string("<time>") + times[i] + "</time>";
        text += "</trkpt>\n";
    }
    text += "</trkseg></trk></gpx>";
    chooseIn("btnImportTrack", { write("walk.gpx", text) });
    ASSERT_EQ(rows(tracks()), QStringList { "walk" });

    TrackDatabaseFixtures::RawDatabase raw(QFile::encodeName(database).toStdString());
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM TRACK_SEGMENT"), 1);
    EXPECT_EQ(raw.integer("SELECT seg_time FROM TRACK_SEGMENT"), 1375515000);
    EXPECT_EQ(raw.integer("SELECT seg_duration FROM TRACK_SEGMENT"), 720);
    EXPECT_NEAR(raw.number("SELECT seg_distance FROM TRACK_SEGMENT"), 3.69, 1e-4);
    EXPECT_NEAR(raw.number("SELECT seg_avgspeed FROM TRACK_SEGMENT"), 2.69 / 0.2, 1e-3);
}

TEST_F(MobileTrackManagerDialogTest, WaypointImportStoresOnlyWaypointsUnderTheHighlightedTrack)
{
    const QString database = seeded({ "target" });
    openOn(database);
    // Without a highlighted track there is no target: said so, and no file asked for.
    EXPECT_EQ(onlySaid([&] { press(*dialog, "btnImportWaypoints"); }).text, "Select one track.");

    clickRow(tracks(), 0);
    ASSERT_EQ(rows(waypoints()).size(), 2);
    // A file of a track alone: nothing stored, nothing said.
    {
        ModalAnswer<QMessageBox> noMessage(
            [](QMessageBox* box) { ModalAnswers::pressButton(box, QMessageBox::Yes); });
        chooseIn("btnImportWaypoints", { write("only-track.gpx", gpxTrack("walk", 4)) });
        EXPECT_FALSE(noMessage.answered());
    }
    EXPECT_EQ(rows(waypoints()).size(), 2);

    chooseIn("btnImportWaypoints", { write("places.gpx", gpxTrack("walk", 4, true)) });
    EXPECT_EQ(rows(waypoints()),
        (QStringList { "target waypoint 0", "target waypoint 1", "Castle", "Fish & Chips" }));
    EXPECT_EQ(storedTrackNames(database), QStringList { "target" }) << "the file's track is not stored";
}

// A folder export names each file after its track's time, else after the first time the
// track's points hold (in any segment), else after the track's name; a name already taken is
// numbered, so no file is overwritten.
TEST_F(MobileTrackManagerDialogTest, FolderExportNamesFilesForTheirTracksAndNeverOverwrites)
{
    const QString database = path("times.sqlite");
    const int64_t own = 1401603300;
    const int64_t firstPointTime = 1375515000;
    {
        MapTrack::TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(database.toStdString()));
        // Name, time of the track, the times of its two segments' two points each.
        const std::vector<std::tuple<std::string, int64_t, std::vector<int64_t>>> stored {
            { "own time", own, { 0, 0, firstPointTime, firstPointTime + 10 } },
            { "points' time", -1, { 0, 0, firstPointTime, firstPointTime + 10 } },
            { "Evening ride", -1, { 0, 0, 0, 0 } },
            { "Evening ride", -1, { 0, 0, 0, 0 } },
        };
        for (const auto& [name, time, pointTimes] : stored) {
            auto track = TrackDatabaseFixtures::makeTrack(name, 0, 2, 2);
            track->time = time;
            for (size_t p = 0; p < pointTimes.size(); ++p)
                track->segments[p / 2]->points[p % 2]->time = pointTimes[p];
            ASSERT_GE(writer.addTrackToDB(track, false, false), 0);
        }
    }
    openOn(database);
    const QString target = path("export");
    ASSERT_TRUE(QDir().mkpath(target));
    auto nameOf = [](int64_t time) {
        return QDateTime::fromMSecsSinceEpoch(time * 1000).toString("yyyy-MM-dd hh_mm_ss");
    };
    // A file there before the export stays as it was.
    ASSERT_TRUE(TestSupport::writeFile((target + "/" + nameOf(own) + ".gpx").toStdString(), "older file"));

    rightClick(tracks(), "Select all");
    ASSERT_EQ(selectedRows(tracks()).size(), 4u);
    ModalAnswer<QFileDialog> chooser([&](QFileDialog* files) {
        EXPECT_EQ(files->windowTitle(), "Select a target folder");
        EXPECT_TRUE(files->testOption(QFileDialog::ShowDirsOnly)) << "folders only";
        ModalAnswers::chooseFiles(files, { target });
    });
    rightClick(tracks(), "Export selected...");
    ASSERT_TRUE(chooser.answered());

    const QStringList exported { nameOf(own) + " (2).gpx", nameOf(firstPointTime) + ".gpx", "Evening ride.gpx",
        "Evening ride (2).gpx" };
    QStringList expected = exported;
    expected.append(nameOf(own) + ".gpx");
    expected.sort();
    EXPECT_EQ(QDir(target).entryList(QDir::Files, QDir::Name), expected);
    EXPECT_EQ(TestSupport::readFile((target + "/" + nameOf(own) + ".gpx").toStdString()), "older file");
    for (const QString& name : exported) {
        const auto read
            = MapTrack::TrackManager::openFile(QFile::encodeName(target + "/" + name).toStdString());
        ASSERT_TRUE(read) << name.toStdString();
        ASSERT_EQ(read->segments.size(), 2u);
        EXPECT_EQ(read->segments[1]->points.size(), 2u);
    }
    // The next folder export starts in the folder just written to.
    QString startedIn;
    ModalAnswer<QFileDialog> again([&](QFileDialog* files) {
        startedIn = files->directory().absolutePath();
        ModalAnswers::cancel(files);
    });
    rightClick(tracks(), "Export selected...");
    ASSERT_TRUE(again.answered());
    EXPECT_EQ(QDir(startedIn).canonicalPath(), QDir(target).canonicalPath());
}

// A track time that is not wholly a number (a date as text, a number followed by a note)
// is no time: the file is named by the first time the track's points hold.
TEST_F(MobileTrackManagerDialogTest, FolderExportNamesTracksWhoseTimeIsTextByTheirPoints)
{
    const QString database = path("text times.sqlite");
    const std::vector<std::pair<std::string, int64_t>> stored {
        { "2013-08-03T07:30:10Z", 1375515000 + 3600 },
        { "1375515000 (local)", 1375515000 + 7200 },
    };
    {
        MapTrack::TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(database.toStdString()));
        TrackDatabaseFixtures::RawDatabase raw(database.toStdString());
        for (const auto& [time, firstPointTime] : stored) {
            auto track = TrackDatabaseFixtures::makeTrack(time, 0, 1, 2);
            for (size_t p = 0; p < 2; ++p)
                track->segments[0]->points[p]->time = firstPointTime + int64_t(p) * 10;
            ASSERT_GE(writer.addTrackToDB(track, false, false), 0);
            ASSERT_TRUE(raw.run("UPDATE TRACKS SET track_time='" + time
                + "' WHERE track_id=" + std::to_string(track->dbRowId)));
        }
    }
    openOn(database);
    const QString target = path("export");
    ASSERT_TRUE(QDir().mkpath(target));
    rightClick(tracks(), "Select all");
    ASSERT_EQ(selectedRows(tracks()).size(), 2u);
    ModalAnswer<QFileDialog> chooser(
        [&](QFileDialog* files) { ModalAnswers::chooseFiles(files, { target }); });
    rightClick(tracks(), "Export selected...");
    ASSERT_TRUE(chooser.answered());

    QStringList expected;
    for (const auto& entry : stored)
        expected.append(
            QDateTime::fromMSecsSinceEpoch(entry.second * 1000).toString("yyyy-MM-dd hh_mm_ss") + ".gpx");
    expected.sort();
    EXPECT_EQ(QDir(target).entryList(QDir::Files, QDir::Name), expected);
}

namespace {

// The process's local time zone for one test.
class LocalTimeZone {
public:
    explicit LocalTimeZone(const char* zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST_F(MobileTrackManagerDialogTest, FolderExportNamesTracksWithACorruptTimeByNameOrRow)
{
    // West of Greenwich the earliest second whose milliseconds fit in 64 bits has no local
    // date.
    LocalTimeZone newYork("America/New_York");
    const int64_t earliest = -(std::numeric_limits<int64_t>::max() / 1000);
    const QString database = path("corrupt.sqlite");
    std::vector<int64_t> rowIds;
    {
        MapTrack::TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(database.toStdString()));
        const std::vector<std::pair<std::string, int64_t>> stored {
            { "Night ride", std::numeric_limits<int64_t>::max() },
            { "", std::numeric_limits<int64_t>::min() },
            { "../up/and away", earliest },
            { "..", earliest },
        };
        for (const auto& [name, time] : stored) {
            auto track = TrackDatabaseFixtures::makeTrack(name, 0, 1, 2);
            track->time = time;
            // Nor do the points hold a time to name the file by.
            for (const auto& point : track->segments[0]->points)
                point->time = 0;
            rowIds.push_back(writer.addTrackToDB(track, false, false));
            ASSERT_GE(rowIds.back(), 0);
        }
    }
    openOn(database);
    const QString target = path("export");
    ASSERT_TRUE(QDir().mkpath(target));
    rightClick(tracks(), "Select all");
    ModalAnswer<QFileDialog> chooser(
        [&](QFileDialog* files) { ModalAnswers::chooseFiles(files, { target }); });
    ModalAnswers::ShownMessage error;
    ModalAnswer<QMessageBox> failure(
        [&](QMessageBox* box) { ModalAnswers::pressButton(box, QMessageBox::Ok, &error); });
    rightClick(tracks(), "Export selected...");
    ASSERT_TRUE(chooser.answered());
    EXPECT_FALSE(failure.answered()) << error.text.toStdString();

    // Named after the track where it has a name that can be one, else after its row.
    QStringList expected { "Night ride.gpx", QString::number(rowIds[1]) + ".gpx", "_up_and away.gpx",
        QString::number(rowIds[3]) + ".gpx" };
    expected.sort();
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    EXPECT_EQ(QDir(QString::fromStdString(folder.path())).entryList(QDir::Files | QDir::Hidden),
        QStringList { "corrupt.sqlite" })
        << "nothing written outside the folder chosen";
    for (const QString& name : expected) {
        const auto read
            = MapTrack::TrackManager::openFile(QFile::encodeName(target + "/" + name).toStdString());
        ASSERT_TRUE(read) << name.toStdString();
        EXPECT_EQ(read->segments.size(), 1u);
    }
}

TEST_F(MobileTrackManagerDialogTest, WaypointExportWritesTheSelectedWaypointsOrSaysItCouldNot)
{
    openOn(seeded({ "walk" }));
    clickRow(tracks(), 0);
    ASSERT_EQ(rows(waypoints()), (QStringList { "walk waypoint 0", "walk waypoint 1" }));
    // Row 0 current, row 1 the only selected one.
    clickRow(waypoints(), 0);
    select(waypoints(), { 1 });

    const auto exported
        = exportedThroughSaveDialog(waypoints(), 1, "Save waypoints to file", path("places.gpx"));
    ASSERT_TRUE(exported);
    EXPECT_TRUE(exported->segments.empty());
    ASSERT_EQ(exported->waypoints.size(), 1u);
    EXPECT_EQ(exported->waypoints[0]->name, "walk waypoint 1");
    EXPECT_NEAR(exported->waypoints[0]->latitude, 47.141, 1e-9);

    // A folder that is not there cannot be written into: said so, and no file appears.
    const QString unwritable = path("missing/places.gpx");
    ModalAnswers::ShownMessage failure;
    std::optional<ModalAnswer<QMessageBox>> failed;
    ModalAnswer<QFileDialog> chooser([&](QFileDialog* files) {
        ModalAnswers::chooseFiles(files, { unwritable });
        failed.emplace([&](QMessageBox* box) { ModalAnswers::pressButton(box, QMessageBox::Ok, &failure); });
    });
    rightClick(waypoints(), "Export selected...", 1);
    ASSERT_TRUE(chooser.answered());
    ASSERT_TRUE(failed && failed->answered());
    EXPECT_EQ(failure.title, "Error");
    EXPECT_EQ(failure.text, "Error while exporting waypoints to " + unwritable);
    EXPECT_EQ(failure.icon, QMessageBox::Warning);
    EXPECT_FALSE(QFileInfo::exists(unwritable));
}

// After the list was read, another program renames one waypoint and deletes the other:
// the export, the waypoint dialog and the map take the waypoints as the database holds them
// now; one that is gone is named, left out of the export and the map, and its dialog does
// not open.
TEST_F(MobileTrackManagerDialogTest, ExportEditAndTheMapTakeTheWaypointsAsStoredNow)
{
    const QString database = seeded({ "walk" });
    openOn(database);
    clickRow(tracks(), 0);
    ASSERT_EQ(rows(waypoints()), (QStringList { "walk waypoint 0", "walk waypoint 1" }));
    rightClick(waypoints(), "Select all");
    TrackDatabaseFixtures::RawDatabase(database.toStdString())
        .run("UPDATE POI SET poi_name='renamed', poi_lat=47.5 WHERE poi_name='walk waypoint 0'; "
             "DELETE FROM POI WHERE poi_name='walk waypoint 1';");

    // The one that is gone is said, and the lists are read anew with no track highlighted.
    std::shared_ptr<MapTrack::GpsTrack> exported;
    {
        EveryMessageBox boxes;
        exported = exportedThroughSaveDialog(waypoints(), 0, "Save waypoints to file", path("places.gpx"));
        EXPECT_EQ(
            boxes.texts(), QStringList { "No longer in the database: the waypoint \"walk waypoint 1\"." });
    }
    ASSERT_TRUE(exported);
    ASSERT_EQ(exported->waypoints.size(), 1u);
    EXPECT_EQ(exported->waypoints[0]->name, "renamed");
    EXPECT_EQ(exported->waypoints[0]->latitude, 47.5);
    EXPECT_EQ(tracks()->highlightedRow(), -1);
    EXPECT_TRUE(rows(waypoints()).isEmpty());
    clickRow(tracks(), 0);
    ASSERT_EQ(rows(waypoints()), (QStringList { "renamed" }));

    TrackDatabaseFixtures::RawDatabase(database.toStdString())
        .run("UPDATE POI SET poi_name='renamed again' WHERE poi_name='renamed'");
    rightClick(waypoints(), "Select all");
    const auto shown = dialog->getSelectedWaypoints();
    ASSERT_EQ(shown->waypoints.size(), 1u);
    EXPECT_EQ(shown->waypoints[0]->name, "renamed again");
    // What the map does to it stays there.
    shown->waypoints[0]->name = "changed on the map";
    EXPECT_EQ(dialog->getSelectedWaypoints()->waypoints.at(0)->name, "renamed again");

    QString offered;
    {
        ModalAnswer<WaypointEditDialog> edit([&](WaypointEditDialog* box) {
            offered = child<QLineEdit>(*box, "edtName")->text();
            box->reject();
        });
        clickRow(waypoints(), 0);
        rightClick(waypoints(), "Edit waypoint", 0);
        EXPECT_TRUE(edit.answered());
    }
    EXPECT_EQ(offered, "renamed again");

    // The deleted waypoint's dialog does not open: the user is told, and the lists are read
    // anew with no track highlighted.
    TrackDatabaseFixtures::RawDatabase(database.toStdString()).run("DELETE FROM POI");
    {
        EveryMessageBox boxes;
        notEditing([&] { rightClick(waypoints(), "Edit waypoint", 0); });
        EXPECT_EQ(boxes.texts(), QStringList { "No longer in the database: the waypoint \"renamed\"." });
    }
    EXPECT_EQ(tracks()->highlightedRow(), -1);
    EXPECT_TRUE(rows(waypoints()).isEmpty());
}

// A waypoint edited in the window and stored, whose list could not be read anew afterwards
// (another program held the file), is listed as stored (a double quote as a single quote):
// its removal then removes it, without taking the window's own edit for another program's.
TEST_F(MobileTrackManagerDialogTest, AWaypointEditedByTheWindowIsNotTakenForAChangeOfAnotherProgram)
{
    const QString database = seeded({ "walk" });
    openOn(database);
    dialog->setDatabaseBusyTimeout(20);
    clickRow(tracks(), 0);
    clickRow(waypoints(), 0);
    TrackDatabaseFixtures::RawDatabase other(database.toStdString());
    {
        EveryMessageBox boxes;
        ModalAnswer<WaypointEditDialog> edit([](WaypointEditDialog* box) {
            child<QLineEdit>(*box, "edtName")->setText("Say \"cheese\"");
            QTest::mouseClick(
                child<QDialogButtonBox>(*box, "buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        // The waypoint is read, then written, and its list is read anew on the third
        // connection, which finds the file held.
        TrackDatabaseFixtures::OpenedConnections connections;
        connections.onOpening(3, [&] { EXPECT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION")); });
        rightClick(waypoints(), "Edit waypoint", 0);
        EXPECT_TRUE(edit.answered());
        EXPECT_EQ(boxes.texts(),
            QStringList { "The database \"" + QDir::toNativeSeparators(database)
                + "\" could not be read again: the lists show what it held before. It is in use by another "
                  "program." });
    }
    ASSERT_TRUE(other.run("ROLLBACK"));
    EXPECT_EQ(other.texts("SELECT poi_name FROM POI WHERE track_id=1 ORDER BY poi_id"),
        (std::vector<std::string> { "Say 'cheese'", "walk waypoint 1" }));
    EXPECT_EQ(rows(waypoints()), (QStringList { "Say 'cheese'", "walk waypoint 1" }));

    clickRow(waypoints(), 0);
    {
        EveryMessageBox boxes;
        QTest::keyClick(waypoints(), Qt::Key_Delete);
        EXPECT_EQ(boxes.texts(),
            QStringList { "Do you really want to delete the selected waypoints? This cannot be undone." });
    }
    EXPECT_EQ(other.texts("SELECT poi_name FROM POI WHERE track_id=1"),
        std::vector<std::string> { "walk waypoint 1" });
    EXPECT_EQ(rows(waypoints()), QStringList { "walk waypoint 1" });
}

// A database written by the program and then changed by hand: NULL or text in a number
// column is none, as in a file. The exports write no point without a coordinate, no time of
// 1970, no elevation of 0 m or of the largest float; the waypoint dialog shows no altitude,
// and its OK leaves poi_visible as it was stored.
TEST_F(MobileTrackManagerDialogTest, ValuesChangedByHandAreExportedAndEditedAsNone)
{
    const QString database = path("changed.sqlite");
    {
        MapTrack::TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(database.toStdString()));
        ASSERT_GT(writer.addTrackToDB(TrackDatabaseFixtures::makeTrack("changed", 2, 1, 5), false, true), 0);
    }
    TrackDatabaseFixtures::RawDatabase raw(database.toStdString());
    ASSERT_TRUE(raw.run("UPDATE TRACK_POINT SET tp_time='2013-08-03T07:30:10Z', tp_alt='high' WHERE tp_id=2;"
                        "UPDATE TRACK_POINT SET tp_lat='x' WHERE tp_id=3;"
                        "UPDATE TRACK_POINT SET tp_lon=NULL WHERE tp_id=4;"
                        "UPDATE TRACK_POINT SET tp_alt=1e39 WHERE tp_id=5;"
                        "UPDATE POI SET poi_time='2013-08-03T07:30:10Z', poi_alt='high', poi_visible=NULL "
                        "WHERE poi_id=1;"
                        "UPDATE POI SET poi_alt=1e39, poi_visible=7 WHERE poi_id=2;"));
    ASSERT_EQ(raw.texts("SELECT typeof(tp_lat) || typeof(tp_lon) || typeof(tp_alt) || typeof(tp_time) "
                        "FROM TRACK_POINT ORDER BY tp_id"),
        (std::vector<std::string> { "realrealrealinteger", "realrealtexttext", "textrealrealinteger",
            "realnullrealinteger", "realrealrealinteger" }));
    openOn(database);
    ASSERT_EQ(rows(tracks()), QStringList { "changed" });

    const QString trackFile = path("changed.gpx");
    {
        EveryMessageBox boxes;
        ASSERT_TRUE(exportedThroughSaveDialog(tracks(), 0, "Save track to file", trackFile));
        EXPECT_EQ(
            boxes.texts(), QStringList { "Points that could not be read were left out: 2 of \"changed\"." });
    }
    const std::string track = TestSupport::readFile(trackFile.toStdString());
    EXPECT_EQ(occurrences(track, "<trkpt "), 3) << track;
    EXPECT_EQ(occurrences(track, "<ele>"), 1) << track;
    EXPECT_EQ(occurrences(track, "<time>"), 3) << "a waypoint and two points: " << track;
    EXPECT_EQ(track.find("1970-"), std::string::npos) << track;
    EXPECT_EQ(track.find("lat=\"0.0"), std::string::npos) << track;

    clickRow(tracks(), 0);
    ASSERT_EQ(rows(waypoints()), (QStringList { "changed waypoint 0", "changed waypoint 1" }));
    rightClick(waypoints(), "Select all");
    const QString waypointFile = path("places.gpx");
    ASSERT_TRUE(exportedThroughSaveDialog(waypoints(), 0, "Save waypoints to file", waypointFile));
    const std::string places = TestSupport::readFile(waypointFile.toStdString());
    EXPECT_EQ(occurrences(places, "<wpt "), 2) << places;
    EXPECT_EQ(places.find("<ele>"), std::string::npos) << places;
    EXPECT_EQ(occurrences(places, "<time>"), 1) << places;
    EXPECT_EQ(places.find("1970-"), std::string::npos) << places;

    // Each waypoint edited: its dialog shows no altitude, and OK (a description typed)
    // keeps poi_visible as stored.
    for (int row = 0; row < 2; ++row) {
        QString altitudeShown = "not shown";
        ModalAnswer<WaypointEditDialog> edit([&](WaypointEditDialog* box) {
            altitudeShown = child<QLineEdit>(*box, "edtAltitude")->text();
            QTest::keyClicks(child<QLineEdit>(*box, "edtDescription"), " typed");
            QTest::mouseClick(
                child<QDialogButtonBox>(*box, "buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        clickRow(waypoints(), row);
        rightClick(waypoints(), "Edit waypoint", row);
        ASSERT_TRUE(edit.answered());
        EXPECT_EQ(altitudeShown, QString()) << row;
    }
    EXPECT_EQ(raw.texts("SELECT quote(poi_visible) || ' ' || quote(poi_alt) || ' ' || poi_desc FROM POI "
                        "ORDER BY poi_id"),
        (std::vector<std::string> { "NULL NULL changed waypoint 0 description typed",
            "7 NULL changed waypoint 1 description typed" }));
}

TEST_F(MobileTrackManagerDialogTest, ExportRenameAndEditActOnTheSelectedRowNotTheCurrentOne)
{
    const QString database = seeded({ "c", "b", "a" });
    openOn(database);
    ASSERT_EQ(rows(tracks()), (QStringList { "a", "b", "c" }));
    // Row 0 current, row 2 the only selected one.
    clickRow(tracks(), 0);
    clickRow(tracks(), 2, Qt::ControlModifier);
    clickRow(tracks(), 0, Qt::ControlModifier);
    ASSERT_EQ(tracks()->currentRow(), 0);
    ASSERT_EQ(selectedRows(tracks()), std::vector<int> { 2 });

    const auto exported = exportedThroughSaveDialog(tracks(), 2, "Save track to file", path("one.gpx"));
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->name, "c");

    // Over an existing file, after Yes to the question: the replacement is written beside it
    // and renamed over it.
    const QString older = write("older.gpx", "old content");
    const auto replacing = answering(QMessageBox::Yes,
        [&] { EXPECT_TRUE(exportedThroughSaveDialog(tracks(), 2, "Save track to file", older)); });
    EXPECT_EQ(replacing.text, "older.gpx already exists.\nDo you want to replace it?");
    const auto replaced = MapTrack::TrackManager::openFile(older.toStdString());
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->name, "c");
    EXPECT_EQ(QDir(QString::fromStdString(folder.path())).entryList(QDir::Files).size(), 3)
        << "no temporary file left beside them";

    const QStringList entries = rightClick(tracks(), "", 2);
    EXPECT_EQ(entries,
        (QStringList {
            "Rename", "Add empty track", "Select all", "Export selected...", "Remove selected..." }));
    const Asked asked = typing("c renamed", [&] { rightClick(tracks(), "Rename", 2); });
    EXPECT_EQ(asked.title, "Rename track");
    EXPECT_EQ(asked.label, "New name");
    EXPECT_EQ(asked.offered, "c");
    EXPECT_EQ(
        asked.flags, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    EXPECT_EQ(rows(tracks()), (QStringList { "a", "b", "c renamed" }));
    EXPECT_EQ(selectedRows(tracks()), std::vector<int> { 2 }) << "the renamed row is selected again";

    // Nothing selected and no current row: said so, nothing asked for.
    tracks()->setCurrentRow(-1);
    tracks()->clearSelection();
    for (const auto& [command, text] : std::vector<std::pair<void (MobileTrackManagerDialog::*)(), QString>> {
             { &MobileTrackManagerDialog::slot_exportTracks, "Select at least one track." },
             { &MobileTrackManagerDialog::slot_renameTrack, "Select one track." },
             { &MobileTrackManagerDialog::slot_exportWaypoints, "Select at least one waypoint." },
             { &MobileTrackManagerDialog::slot_editWaypoint, "Select one waypoint." } }) {
        const auto shown = answering(QMessageBox::Ok, [&] { (dialog.get()->*command)(); });
        EXPECT_EQ(shown.title, "Error");
        EXPECT_EQ(shown.text, text);
    }

    // A waypoint: the selected one is edited, the current one stays as it was.
    clickRow(tracks(), 1);
    ASSERT_EQ(rows(waypoints()), (QStringList { "b waypoint 0", "b waypoint 1" }));
    clickRow(waypoints(), 0);
    select(waypoints(), { 1 });
    renamingWaypoint("edited", [&] { rightClick(waypoints(), "Edit waypoint", 1); });
    EXPECT_EQ(rows(waypoints()), (QStringList { "b waypoint 0", "edited" }));
    EXPECT_EQ(selectedRows(waypoints()), std::vector<int> { 1 });
}

// A menu acts on the row it was opened on: a right click on a row outside the selection
// makes that row the one selected and current, one on a row of a selection of several keeps
// the selection for the entries that act on all of them. Below the rows the menu opens with
// nothing selected and offers what needs no row; an empty database needs it to add a track.
TEST_F(MobileTrackManagerDialogTest, TheMenusActOnTheRowTheyWereOpenedOn)
{
    struct Case {
        const char* name;
        std::vector<int> selectedBefore;
        int clicked;
        const char* entry;
        QStringList rowsAfter;
    };
    const Case cases[] = {
        { "rename a row outside the selection", { 0 }, 1, "Rename", { "a", "renamed", "c" } },
        { "remove a row outside a selection of several", { 0, 2 }, 1, "Remove selected...", { "a", "c" } },
        { "remove a selection of several from one of its rows", { 0, 2 }, 2, "Remove selected...", { "b" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.reset();
        ASSERT_TRUE(QFile::remove(path("seeded.sqlite")) || !QFile::exists(path("seeded.sqlite")));
        openOn(seeded({ "c", "b", "a" }));
        ASSERT_EQ(rows(tracks()), (QStringList { "a", "b", "c" }));
        clickRow(tracks(), c.selectedBefore.front());
        for (size_t i = 1; i < c.selectedBefore.size(); ++i)
            clickRow(tracks(), c.selectedBefore[i], Qt::ControlModifier);
        ASSERT_EQ(selectedRows(tracks()), c.selectedBefore);

        const auto choose = [&] { rightClick(tracks(), QString::fromLatin1(c.entry), c.clicked); };
        if (QString::fromLatin1(c.entry) == "Rename") {
            EXPECT_EQ(typing("renamed", choose).offered, "b");
        } else {
            answering(QMessageBox::Yes, choose);
        }
        EXPECT_EQ(rows(tracks()), c.rowsAfter);
    }

    // A waypoint: the one clicked is edited, not the one selected before.
    clickRow(tracks(), 0);
    ASSERT_EQ(rows(waypoints()), (QStringList { "b waypoint 0", "b waypoint 1" }));
    clickRow(waypoints(), 0);
    renamingWaypoint("edited", [&] { rightClick(waypoints(), "Edit waypoint", 1); });
    EXPECT_EQ(rows(waypoints()), (QStringList { "b waypoint 0", "edited" }));

    // Below the rows: nothing selected, nothing current, no entry for one row.
    clickRow(tracks(), 0);
    const QPoint below(10, tracks()->viewport()->height() - 5);
    ASSERT_FALSE(tracks()->itemAt(below));
    bool opened = false;
    EXPECT_EQ(rightClickAt(tracks(), below, "", &opened),
        (QStringList { "Add empty track", "Select all", "Export selected...", "Remove selected..." }));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(selectedRows(tracks()).empty());
    EXPECT_EQ(tracks()->currentRow(), -1);
    EXPECT_TRUE(rows(waypoints()).isEmpty()) << "no current track, no waypoints";

    // A new database: the first track comes from the menu of the empty list.
    dialog.reset();
    createOn(path("new.sqlite"));
    ASSERT_EQ(tracks()->count(), 0);
    typing("first", [&] { rightClick(tracks(), "Add empty track"); });
    EXPECT_EQ(rows(tracks()), QStringList { "first" });
}

// A current row that Ctrl+click has deselected is no longer highlighted: every command on
// "the selected" track or waypoint then says that nothing is selected, and opens, deletes
// and renames nothing. Export, rename and edit are called as the menus call them: no
// gesture reaches their entries with the row still deselected, since a right click on a row
// highlights it.
TEST_F(MobileTrackManagerDialogTest, CommandsOnADeselectedCurrentRowSayThatNothingIsSelected)
{
    const QString database = seeded({ "c", "b", "a" });
    openOn(database);
    const auto deselectTrack = [&] {
        clickRow(tracks(), 1);
        clickRow(tracks(), 1, Qt::ControlModifier);
    };
    const auto deselectWaypoint = [&] {
        clickRow(tracks(), 1);
        clickRow(waypoints(), 0);
        clickRow(waypoints(), 0, Qt::ControlModifier);
    };
    const auto belowRows = [](QListWidget* list) { return QPoint(10, list->viewport()->height() - 5); };
    struct Case {
        const char* name;
        std::function<void()> deselect;
        std::function<void()> command;
        const char* said;
    };
    const Case cases[] = {
        { "Delete in the tracks", deselectTrack, [&] { QTest::keyClick(tracks(), Qt::Key_Delete); },
            "Select at least one track." },
        { "Remove selected... of the tracks", deselectTrack,
            [&] { rightClickAt(tracks(), belowRows(tracks()), "Remove selected..."); },
            "Select at least one track." },
        { "Export selected... of the tracks", deselectTrack, [&] { dialog->slot_exportTracks(); },
            "Select at least one track." },
        { "Rename", deselectTrack, [&] { dialog->slot_renameTrack(); }, "Select one track." },
        { "Import waypoints", deselectTrack, [&] { press(*dialog, "btnImportWaypoints"); },
            "Select one track." },
        { "Add new waypoint", deselectTrack,
            [&] { rightClickAt(waypoints(), belowRows(waypoints()), "Add new waypoint"); },
            "Select one track." },
        { "Delete in the waypoints", deselectWaypoint, [&] { QTest::keyClick(waypoints(), Qt::Key_Delete); },
            "Select at least one waypoint." },
        { "Remove selected... of the waypoints", deselectWaypoint,
            [&] { rightClickAt(waypoints(), belowRows(waypoints()), "Remove selected..."); },
            "Select at least one waypoint." },
        { "Export selected... of the waypoints", deselectWaypoint, [&] { dialog->slot_exportWaypoints(); },
            "Select at least one waypoint." },
        { "Edit waypoint", deselectWaypoint, [&] { dialog->slot_editWaypoint(); }, "Select one waypoint." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.deselect();
        const auto shown = onlySaid(c.command);
        EXPECT_EQ(shown.title, "Error");
        EXPECT_EQ(shown.text, c.said);
        EXPECT_EQ(storedTrackNames(database), (QStringList { "a", "b", "c" }));
    }
    MapTrack::TrackManager reader(nullptr);
    ASSERT_TRUE(reader.initializeDatabase(database.toStdString()));
    std::vector<std::shared_ptr<MapTrack::TrackWayPoint>> stored;
    ASSERT_TRUE(reader.getWaypointsFromDB(stored, false, storedTracks(database)[1]->dbRowId));
    EXPECT_EQ(stored.size(), 2u) << "no waypoint added or deleted";
}

// The waypoint list shows the waypoints of the highlighted track row, and none while no row
// is highlighted: after a Ctrl+click, a Ctrl+arrow that moves only the current row, the list
// taking the focus, or the removal of the last row. What is selected there belongs to that
// track alone.
TEST_F(MobileTrackManagerDialogTest, TheWaypointListFollowsTheHighlightedTrackRow)
{
    openOn(seeded({ "c", "b", "a" }));
    const QStringList ofA { "a waypoint 0", "a waypoint 1" };
    const QStringList ofB { "b waypoint 0", "b waypoint 1" };
    const QStringList ofC { "c waypoint 0", "c waypoint 1" };

    // Taken by Tab, the list makes its first row current, not selected.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), TestSupport::WORK_TIMEOUT_MS));
    child<QCheckBox>(*dialog, "cbxShowBookmarks")->setFocus();
    for (int tabs = 0; tabs < 20 && !tracks()->hasFocus() && QApplication::focusWidget(); ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(tracks()->hasFocus());
    ASSERT_EQ(tracks()->currentRow(), 0);
    EXPECT_TRUE(selectedRows(tracks()).empty());
    EXPECT_TRUE(rows(waypoints()).isEmpty());

    clickRow(tracks(), 0);
    EXPECT_EQ(rows(waypoints()), ofA);
    clickRow(tracks(), 0, Qt::ControlModifier);
    EXPECT_TRUE(rows(waypoints()).isEmpty());
    clickRow(tracks(), 1);
    EXPECT_EQ(rows(waypoints()), ofB);
    QTest::keyClick(tracks(), Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(tracks()->currentRow(), 2);
    ASSERT_EQ(selectedRows(tracks()), std::vector<int> { 1 });
    EXPECT_EQ(rows(waypoints()), ofB) << "the only selected row is highlighted, though not current";
    QTest::keyClick(tracks(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(rows(waypoints()), ofC) << "selecting all highlights the current row";

    // The selection growing around the highlighted row keeps the waypoints selected.
    clickRow(tracks(), 1);
    clickRow(waypoints(), 0);
    clickRow(waypoints(), 1, Qt::ShiftModifier);
    rightClick(tracks(), "Select all", 1);
    ASSERT_EQ(selectedRows(tracks()), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(rows(waypoints()), ofB);
    EXPECT_EQ(selectedRows(waypoints()), (std::vector<int> { 0, 1 }));

    // Another track's waypoints start with none selected, so nothing of them is removed.
    clickRow(tracks(), 0);
    clickRow(waypoints(), 1);
    clickRow(tracks(), 2);
    EXPECT_EQ(rows(waypoints()), ofC);
    EXPECT_TRUE(selectedRows(waypoints()).empty());
    EXPECT_EQ(onlySaid([&] { QTest::keyClick(waypoints(), Qt::Key_Delete); }).text,
        "Select at least one waypoint.");
    EXPECT_EQ(rows(waypoints()), ofC);

    // The last row removed: none follows it, so the one before it is highlighted and its
    // waypoints listed.
    answering(QMessageBox::Yes, [&] { QTest::keyClick(tracks(), Qt::Key_Delete); });
    EXPECT_EQ(rows(tracks()), (QStringList { "a", "b" }));
    EXPECT_EQ(selectedRows(tracks()), std::vector<int> { 1 });
    EXPECT_EQ(rows(waypoints()), ofB);

    // A reload does not highlight a row the user deselected.
    clickRow(tracks(), 0);
    clickRow(tracks(), 0, Qt::ControlModifier);
    chooseIn("btnImportTrack", { write("walk.gpx", gpxTrack("walk", 3)) });
    EXPECT_EQ(rows(tracks()), (QStringList { "walk", "a", "b" }));
    EXPECT_TRUE(selectedRows(tracks()).empty());
    EXPECT_TRUE(rows(waypoints()).isEmpty());
}

// A list read anew after an import, an addition, a rename or an edit highlights the records
// highlighted before, found by their row ids wherever they now stand: a new track is listed
// first and moves the others down. The waypoint list keeps its rows while its track stays
// highlighted. A database opened anew highlights nothing.
TEST_F(MobileTrackManagerDialogTest, AListReadAnewHighlightsTheRecordHighlightedBefore)
{
    const QString places = write("places.gpx", gpxTrack("walk", 3, true));
    const QString other = path("other.sqlite");
    {
        MapTrack::TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(other.toStdString()));
        ASSERT_GE(
            writer.addTrackToDB(TrackDatabaseFixtures::makeTrack("elsewhere", 2, 1, 3), false, true), 0);
    }
    const QStringList ofB { "b waypoint 0", "b waypoint 1" };
    struct Case {
        const char* name;
        std::function<void()> action;
        QStringList tracksAfter;
        QString highlightedTrack; // empty: none
        QStringList waypointsAfter;
        QString highlightedWaypoint; // empty: none
    };
    const Case cases[] = {
        { "a track imported", [&] { chooseIn("btnImportTrack", { write("walk.gpx", gpxTrack("walk", 3)) }); },
            { "walk", "a", "b", "c" }, "b", ofB, "b waypoint 1" },
        { "an empty track added",
            [&] { typing("fresh", [&] { rightClick(tracks(), "Add empty track", 1); }); },
            { "fresh", "a", "b", "c" }, "b", ofB, "b waypoint 1" },
        { "the track renamed", [&] { typing("b2", [&] { rightClick(tracks(), "Rename", 1); }); },
            { "a", "b2", "c" }, "b2", ofB, "b waypoint 1" },
        // The edited row is only selected afterwards, not current: still the highlighted one.
        { "a waypoint edited, then waypoints imported",
            [&] {
                renamingWaypoint("edited", [&] {
                    QTest::mouseDClick(waypoints()->viewport(), Qt::LeftButton, {},
                        waypoints()->visualItemRect(waypoints()->item(1)).center());
                });
                chooseIn("btnImportWaypoints", { places });
            },
            { "a", "b", "c" }, "b", { "b waypoint 0", "edited", "Castle", "Fish & Chips" }, "edited" },
        { "another database opened", [&] { chooseIn("btnOpenFile", { other }); }, { "elsewhere" }, "", {},
            "" },
    };
    const auto highlighted = [](const TracksListWidget* list) {
        const int row = list->highlightedRow();
        return row < 0 ? QString() : list->item(row)->text();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.reset();
        ASSERT_TRUE(QFile::remove(path("seeded.sqlite")) || !QFile::exists(path("seeded.sqlite")));
        openOn(seeded({ "c", "b", "a" }));
        clickRow(tracks(), 1);
        clickRow(waypoints(), 1);
        ASSERT_EQ(highlighted(waypoints()), "b waypoint 1");

        c.action();
        EXPECT_EQ(rows(tracks()), c.tracksAfter);
        EXPECT_EQ(highlighted(tracks()), c.highlightedTrack);
        EXPECT_EQ(selectedRows(tracks()).size(), c.highlightedTrack.isEmpty() ? 0u : 1u);
        EXPECT_EQ(rows(waypoints()), c.waypointsAfter);
        EXPECT_EQ(highlighted(waypoints()), c.highlightedWaypoint);
    }
}

// Of two selected track rows, a Ctrl+click on the current one leaves the other the only
// selected row: that row is the highlighted one, though not current. Its waypoints are
// listed, waypoints are imported to it and Delete removes it; with no row selected any more,
// none is highlighted.
TEST_F(MobileTrackManagerDialogTest, TheOnlySelectedRowIsHighlightedThoughNotCurrent)
{
    const QString database = seeded({ "c", "b", "a" });
    openOn(database);
    clickRow(tracks(), 0);
    clickRow(tracks(), 2, Qt::ControlModifier);
    EXPECT_EQ(rows(waypoints()), (QStringList { "c waypoint 0", "c waypoint 1" }));
    clickRow(tracks(), 2, Qt::ControlModifier);
    ASSERT_EQ(tracks()->currentRow(), 2);
    ASSERT_EQ(selectedRows(tracks()), std::vector<int> { 0 });
    EXPECT_EQ(tracks()->highlightedRow(), 0);
    EXPECT_EQ(rows(waypoints()), (QStringList { "a waypoint 0", "a waypoint 1" }));

    {
        // A refusal is answered, so that it fails the test instead of holding it.
        ModalAnswers::ShownMessage refused;
        ModalAnswer<QMessageBox> refusal(
            [&](QMessageBox* box) { ModalAnswers::pressButton(box, QMessageBox::Ok, &refused); });
        chooseIn("btnImportWaypoints", { write("places.gpx", gpxTrack("walk", 3, true)) });
        EXPECT_FALSE(refusal.answered()) << refused.text.toStdString();
    }
    EXPECT_EQ(rows(waypoints()), (QStringList { "a waypoint 0", "a waypoint 1", "Castle", "Fish & Chips" }));
    {
        MapTrack::TrackManager reader(nullptr);
        ASSERT_TRUE(reader.initializeDatabase(database.toStdString()));
        for (const auto& track : storedTracks(database)) {
            std::vector<std::shared_ptr<MapTrack::TrackWayPoint>> stored;
            ASSERT_TRUE(reader.getWaypointsFromDB(stored, false, track->dbRowId));
            EXPECT_EQ(stored.size(), track->name == "a" ? 4u : 2u) << track->name;
        }
    }

    answering(QMessageBox::Yes, [&] { QTest::keyClick(tracks(), Qt::Key_Delete); });
    EXPECT_EQ(storedTrackNames(database), (QStringList { "b", "c" }));
    EXPECT_EQ(rows(tracks()), (QStringList { "b", "c" }));

    // The row taking the removed one's place is highlighted; a Ctrl+click leaves none.
    ASSERT_EQ(tracks()->highlightedRow(), 0);
    clickRow(tracks(), 0, Qt::ControlModifier);
    EXPECT_EQ(tracks()->highlightedRow(), -1);
    EXPECT_TRUE(rows(waypoints()).isEmpty());
}

// After several rows are removed, the first remaining record that followed the highlighted
// one is highlighted, or when none follows, the last remaining one before it: in the track
// list, whose waypoints are then listed, and in the waypoint list.
TEST_F(MobileTrackManagerDialogTest, ARemovalOfSeveralRowsHighlightsTheRecordThatTookTheirPlace)
{
    const std::vector<std::string> four { "Waypoints (4)", "Waypoints (3)", "Relative Extruded",
        "Vaduz – Malbun & back" };
    const std::vector<std::string> three(four.begin(), four.begin() + 3);
    struct Case {
        const char* name;
        std::vector<std::string> listed;
        // Clicked, then Ctrl+clicked, which leaves it current.
        int clicked;
        int current;
        QStringList remaining;
        QString highlighted;
    };
    const Case cases[] = {
        { "the first two of four", four, 0, 1, { "Relative Extruded", "Vaduz – Malbun & back" },
            "Relative Extruded" },
        { "the first two of three", three, 0, 1, { "Relative Extruded" }, "Relative Extruded" },
        { "the second and the last of four", four, 1, 3, { "Waypoints (4)", "Relative Extruded" },
            "Relative Extruded" },
    };
    int databases = 0;
    for (const Case& c : cases) {
        for (const bool ofWaypoints : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (ofWaypoints ? ", waypoints" : ", tracks"));
            const QString database = path("removal" + std::to_string(++databases) + ".sqlite");
            {
                MapTrack::TrackManager writer(nullptr);
                ASSERT_TRUE(writer.initializeDatabase(database.toStdString()));
                if (ofWaypoints) {
                    // One track, its waypoints listed in the order stored.
                    auto track = TrackDatabaseFixtures::makeTrack("walk", int(c.listed.size()), 1, 3);
                    for (size_t entry = 0; entry < c.listed.size(); ++entry)
                        track->waypoints[entry]->name = c.listed[entry];
                    ASSERT_GE(writer.addTrackToDB(track, false, true), 0);
                } else {
                    // Tracks are listed newest first.
                    for (auto name = c.listed.rbegin(); name != c.listed.rend(); ++name)
                        ASSERT_GE(writer.addTrackToDB(
                                      TrackDatabaseFixtures::makeTrack(*name, 2, 1, 3), false, true),
                            0);
                }
            }
            openOn(database);
            if (ofWaypoints)
                clickRow(tracks(), 0);
            TracksListWidget* list = ofWaypoints ? waypoints() : tracks();
            clickRow(list, c.clicked);
            clickRow(list, c.current, Qt::ControlModifier);
            ASSERT_EQ(list->currentRow(), c.current);
            ASSERT_EQ(selectedRows(list), (std::vector<int> { c.clicked, c.current }));

            answering(QMessageBox::Yes, [&] { QTest::keyClick(list, Qt::Key_Delete); });
            EXPECT_EQ(rows(list), c.remaining);
            const int row = int(c.remaining.indexOf(c.highlighted));
            EXPECT_EQ(list->highlightedRow(), row);
            EXPECT_EQ(selectedRows(list), std::vector<int> { row });
            if (ofWaypoints) {
                EXPECT_EQ(rows(tracks()), QStringList { "walk" });
                EXPECT_EQ(tracks()->highlightedRow(), 0);
            } else {
                EXPECT_EQ(rows(waypoints()),
                    (QStringList { c.highlighted + " waypoint 0", c.highlighted + " waypoint 1" }));
            }
        }
    }
}

// After a removal, refused or not, the highlighted row is the keyboard's current row too:
// Down goes on to the row after it.
TEST_F(MobileTrackManagerDialogTest, AfterARemovalDownGoesToTheRowAfterTheHighlightedOne)
{
    int databases = 0;
    for (const bool ofWaypoints : { false, true }) {
        for (const bool refused : { false, true }) {
            SCOPED_TRACE(std::string(ofWaypoints ? "waypoints" : "tracks") + (refused ? ", refused" : ""));
            const QString database = path("arrows" + std::to_string(++databases) + ".sqlite");
            {
                MapTrack::TrackManager writer(nullptr);
                ASSERT_TRUE(writer.initializeDatabase(database.toStdString()));
                if (ofWaypoints) {
                    ASSERT_GE(
                        writer.addTrackToDB(TrackDatabaseFixtures::makeTrack("walk", 4, 1, 3), false, true),
                        0);
                } else {
                    // Listed newest first: a, b, c, d.
                    for (const char* name : { "d", "c", "b", "a" })
                        ASSERT_GE(
                            writer.addTrackToDB(TrackDatabaseFixtures::makeTrack(name, 2, 1, 3), false, true),
                            0);
                }
            }
            if (refused) {
                // The database refuses to delete the record in row 1.
                ASSERT_TRUE(
                    TrackDatabaseFixtures::RawDatabase(database.toStdString())
                        .run(ofWaypoints ? "CREATE TRIGGER keep BEFORE DELETE ON POI WHEN "
                                           "old.poi_name='walk waypoint 1' BEGIN SELECT RAISE(ABORT, "
                                           "'kept'); END"
                                         : "CREATE TRIGGER keep BEFORE DELETE ON TRACKS WHEN "
                                           "old.track_name='b' BEGIN SELECT RAISE(ABORT, 'kept'); END"));
            }
            openOn(database);
            clickRow(tracks(), 0);
            TracksListWidget* list = ofWaypoints ? waypoints() : tracks();
            const QStringList listed = rows(list);
            ASSERT_EQ(listed.size(), 4);
            clickRow(list, 1);

            EveryMessageBox boxes;
            QTest::keyClick(list, Qt::Key_Delete);
            EXPECT_EQ(boxes.texts().size(), refused ? 2 : 1) << "the question, and the refusal";
            const QStringList remaining = refused ? listed : QStringList { listed[0], listed[2], listed[3] };
            EXPECT_EQ(rows(list), remaining);
            EXPECT_EQ(list->highlightedRow(), 1);
            QTest::keyClick(list, Qt::Key_Down);
            EXPECT_EQ(list->highlightedRow(), 2);
            EXPECT_EQ(selectedRows(list), std::vector<int> { 2 });
            if (!ofWaypoints) {
                EXPECT_EQ(rows(waypoints()),
                    (QStringList { remaining[2] + " waypoint 0", remaining[2] + " waypoint 1" }));
            }
            dialog.reset();
        }
    }
}

// "Remove selected..." is one change: every selected track or waypoint is removed in one
// transaction, or, under another program's lock, none, said in one box.
TEST_F(MobileTrackManagerDialogTest, ARemovalOfSeveralRecordsIsOneChangeAllOrNone)
{
    struct Case {
        const char* name;
        // Waypoints of the one track "walk" selected, all of them; 0 for the tracks "c" and "b"
        // of "c", "b" and "a".
        int waypoints;
    };
    const Case cases[] = { { "two waypoints", 2 }, { "5,000 waypoints", 5000 }, { "two tracks", 0 } };
    int databases = 0;
    for (const Case& c : cases) {
        for (const bool locked : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (locked ? ", under another program's lock" : ""));
            const bool ofWaypoints = c.waypoints > 0;
            const QString database = path("removal of many " + std::to_string(++databases) + ".sqlite");
            {
                MapTrack::TrackManager writer(nullptr);
                ASSERT_TRUE(writer.initializeDatabase(database.toStdString()));
                if (ofWaypoints) {
                    ASSERT_GE(writer.addTrackToDB(
                                  TrackDatabaseFixtures::makeTrack("walk", c.waypoints, 1, 3), false, true),
                        0);
                } else {
                    for (const char* name : { "a", "b", "c" })
                        ASSERT_GE(
                            writer.addTrackToDB(TrackDatabaseFixtures::makeTrack(name, 2, 1, 3), false, true),
                            0);
                }
            }
            openOn(database);
            dialog->setDatabaseBusyTimeout(20);
            clickRow(tracks(), 0);
            TracksListWidget* list = ofWaypoints ? waypoints() : tracks();
            if (ofWaypoints)
                rightClick(list, "Select all");
            else
                clickRow(list, 1, Qt::ControlModifier);
            ASSERT_EQ(list->selectedItems().size(), ofWaypoints ? c.waypoints : 2);
            const QStringList listed = rows(list);
            const auto before = TrackDatabaseFixtures::wholeContent(database.toStdString());
            TrackDatabaseFixtures::RawDatabase other(database.toStdString());
            if (locked) {
                ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
            }

            EveryMessageBox boxes;
            TrackDatabaseFixtures::CommittedTransactions commits;
            QTest::keyClick(list, Qt::Key_Delete);
            ASSERT_FALSE(boxes.texts().isEmpty());
            EXPECT_EQ(boxes.texts().front(),
                QString("Do you really want to delete the selected %1? This cannot be undone.")
                    .arg(ofWaypoints ? "waypoints" : "tracks"));
            if (locked) {
                ASSERT_EQ(boxes.texts().size(), 2) << "one box after the question";
                EXPECT_TRUE(QString(boxes.texts()[1])
                                .remove(QLatin1Char('\n'))
                                .startsWith("The change could not be stored in the database \""))
                    << boxes.texts()[1].toStdString();
                EXPECT_EQ(commits.count(), 0);
                EXPECT_EQ(rows(list), listed);
                ASSERT_TRUE(other.run("ROLLBACK"));
                EXPECT_EQ(TrackDatabaseFixtures::wholeContent(database.toStdString()), before)
                    << "nothing removed";
            } else {
                EXPECT_EQ(boxes.texts().size(), 1) << "only the question";
                EXPECT_EQ(commits.count(), 1) << "one transaction";
                if (ofWaypoints) {
                    EXPECT_TRUE(rows(list).isEmpty());
                    EXPECT_EQ(other.integer("SELECT count(*) FROM POI"), 0);
                    EXPECT_EQ(rows(tracks()), QStringList { "walk" });
                } else {
                    EXPECT_EQ(rows(tracks()), QStringList { "a" });
                    EXPECT_EQ(other.integer("SELECT count(*) FROM POI"), 2);
                    EXPECT_EQ(other.integer("SELECT count(*) FROM TRACK_SEGMENT"), 1);
                    EXPECT_EQ(other.integer("SELECT count(*) FROM TRACK_POINT"), 3);
                }
            }
            dialog.reset();
        }
    }
}

TEST_F(MobileTrackManagerDialogTest, RenameToEmptyRemovalAndTheRowKeptAfterwards)
{
    const QString database = seeded({ "d", "c", "b", "a" });
    openOn(database);
    QTest::mouseDClick(
        tracks()->viewport(), Qt::LeftButton, {}, tracks()->visualItemRect(tracks()->item(1)).center());
    EXPECT_EQ(storedTrackNames(database), (QStringList { "a", "b", "c", "d" }))
        << "the input was not answered";
    typing("", [&] {
        QTest::mouseDClick(
            tracks()->viewport(), Qt::LeftButton, {}, tracks()->visualItemRect(tracks()->item(1)).center());
    });
    EXPECT_EQ(storedTrackNames(database), (QStringList { "a", "", "c", "d" })) << "an empty name is stored";
    EXPECT_EQ(selectedRows(tracks()), std::vector<int> { 1 });

    // Nothing selected: said so instead of asking, and nothing deleted.
    tracks()->clearSelection();
    auto shown = onlySaid([&] {
        tracks()->setFocus();
        QTest::keyClick(tracks(), Qt::Key_Delete);
    });
    EXPECT_EQ(shown.title, "Error");
    EXPECT_EQ(shown.text, "Select at least one track.");
    EXPECT_EQ(storedTrackNames(database).size(), 4);

    clickRow(tracks(), 2);
    shown = answering(QMessageBox::No, [&] { rightClick(tracks(), "Remove selected...", 2); });
    EXPECT_EQ(shown.title, "Warning");
    EXPECT_EQ(shown.text, "Do you really want to delete the selected tracks? This cannot be undone.");
    EXPECT_EQ(storedTrackNames(database).size(), 4);
    answering(QMessageBox::Yes, [&] { rightClick(tracks(), "Remove selected...", 2); });
    EXPECT_EQ(rows(tracks()), (QStringList { "a", "", "d" }));
    EXPECT_EQ(selectedRows(tracks()), std::vector<int> { 2 }) << "the row number that was current";
    {
        TrackDatabaseFixtures::RawDatabase raw(database.toStdString());
        EXPECT_EQ(raw.integer("SELECT count(*) FROM POI WHERE track_id=2"), 0)
            << "its waypoints went with it";
    }

    // The last row deleted: none follows it, so the one before it is highlighted.
    clickRow(tracks(), 2);
    answering(QMessageBox::Yes, [&] { rightClick(tracks(), "Remove selected...", 2); });
    EXPECT_EQ(rows(tracks()), (QStringList { "a", "" }));
    EXPECT_EQ(selectedRows(tracks()), std::vector<int> { 1 });

    // Waypoints: two of the current track's removed at once.
    clickRow(tracks(), 0);
    rightClick(waypoints(), "Select all");
    shown = answering(QMessageBox::Yes, [&] { rightClick(waypoints(), "Remove selected..."); });
    EXPECT_EQ(shown.text, "Do you really want to delete the selected waypoints? This cannot be undone.");
    EXPECT_TRUE(rows(waypoints()).isEmpty());

    // A new empty track.
    const Asked asked = typing("fresh", [&] { rightClick(tracks(), "Add empty track"); });
    EXPECT_EQ(asked.title, "Add track");
    EXPECT_EQ(asked.label, "Track name");
    EXPECT_EQ(asked.offered, "Track name");
    EXPECT_EQ(rows(tracks()), (QStringList { "fresh", "a", "" }));
}

TEST_F(MobileTrackManagerDialogTest, BookmarksModeDisablesTracksAndAddsBookmarksAtTheMapCentre)
{
    TestMapView map(256, 256);
    ASSERT_TRUE(map.openWithoutMap(MapCore::GeoPoint(47.16, 9.55), 12));
    const QString database = seeded({ "track" });
    openOn(database, &map);
    // Bookmarks need no track: the current one is deselected.
    clickRow(tracks(), 0);
    clickRow(tracks(), 0, Qt::ControlModifier);
    auto* bookmarks = child<QCheckBox>(*dialog, "cbxShowBookmarks");
    QTest::mouseClick(bookmarks, Qt::LeftButton);
    ASSERT_TRUE(bookmarks->isChecked());
    EXPECT_FALSE(child<QGroupBox>(*dialog, "groupBoxTracks")->isEnabled());
    EXPECT_TRUE(rows(waypoints()).isEmpty()) << "no bookmarks yet";

    bool opened = true;
    rightClick(tracks(), "", 0, &opened);
    EXPECT_FALSE(opened) << "the disabled track list opens no menu";
    {
        PopupAnswer direct("");
        dialog->listTracksRightMouseButtonPressed(QPoint(5, 5));
        EXPECT_FALSE(direct.opened());
    }

    EXPECT_EQ(rightClick(waypoints(), ""),
        (QStringList { "Add new waypoint", "Select all", "Export selected...", "Remove selected..." }));
    renamingWaypoint("Summit", [&] { rightClick(waypoints(), "Add new waypoint"); });
    EXPECT_EQ(rows(waypoints()), QStringList { "Summit" });
    MapTrack::TrackManager reader(nullptr);
    ASSERT_TRUE(reader.initializeDatabase(database.toStdString()));
    std::vector<std::shared_ptr<MapTrack::TrackWayPoint>> stored;
    ASSERT_TRUE(reader.getWaypointsFromDB(stored, false, -1));
    ASSERT_EQ(stored.size(), 1u);
    const auto centre = map.getMapViewPosition()->getMapPosition()->geoPoint;
    EXPECT_NEAR(stored[0]->latitude, centre.latitude, 1e-7);
    EXPECT_NEAR(stored[0]->longitude, centre.longitude, 1e-7);
    EXPECT_NEAR(stored[0]->latitude, 47.16, 1e-3);

    // Imported waypoints become bookmarks too; unchecking shows the highlighted track's
    // waypoints again, none while no track is highlighted.
    chooseIn("btnImportWaypoints", { write("places.gpx", gpxTrack("walk", 2, true)) });
    EXPECT_EQ(rows(waypoints()), (QStringList { "Summit", "Castle", "Fish & Chips" }));
    QTest::mouseClick(bookmarks, Qt::LeftButton);
    EXPECT_TRUE(child<QGroupBox>(*dialog, "groupBoxTracks")->isEnabled());
    EXPECT_TRUE(rows(waypoints()).isEmpty());
    clickRow(tracks(), 0);
    EXPECT_EQ(rows(waypoints()), (QStringList { "track waypoint 0", "track waypoint 1" }));
}

// "Add new waypoint" gives a waypoint without an altitude: its dialog shows an empty field,
// and OK on it stores none (NULL); 0 typed is stored as 0.
TEST_F(MobileTrackManagerDialogTest, AnAddedWaypointHasNoAltitudeUntilOneIsTyped)
{
    const QString database = seeded({ "track" });
    openOn(database);
    clickRow(tracks(), 0);
    const struct {
        const char* name;
        const char* typed;
    } additions[] = { { "Spring", "" }, { "Shore", "0" } };
    QStringList altitudesShown;
    for (const auto& addition : additions) {
        ModalAnswer<WaypointEditDialog> edit([&](WaypointEditDialog* box) {
            child<QLineEdit>(*box, "edtName")->setText(QString::fromLatin1(addition.name));
            auto* altitude = child<QLineEdit>(*box, "edtAltitude");
            altitudesShown << altitude->text();
            QTest::keyClicks(altitude, QString::fromLatin1(addition.typed));
            QTest::mouseClick(
                child<QDialogButtonBox>(*box, "buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        rightClick(waypoints(), "Add new waypoint");
        EXPECT_TRUE(edit.answered());
    }
    EXPECT_EQ(altitudesShown, QStringList({ QString(), QString() }));
    EXPECT_EQ(rows(waypoints()), (QStringList { "track waypoint 0", "track waypoint 1", "Spring", "Shore" }));
    TrackDatabaseFixtures::RawDatabase raw(database.toStdString());
    EXPECT_EQ(raw.texts("SELECT poi_name || ' ' || ifnull(poi_alt, 'none') FROM POI "
                        "WHERE poi_name IN ('Spring', 'Shore') ORDER BY poi_id"),
        (std::vector<std::string> { "Spring none", "Shore 0" }));
}

TEST_F(MobileTrackManagerDialogTest, ButtonsActOnThePressAndShowTheSelectionOnTheMap)
{
    const QString database = seeded({ "one", "two" });
    openOn(database);
    QSignalSpy tracksShown(dialog.get(), &MobileTrackManagerDialog::sig_showTracksInMap);
    QSignalSpy waypointsShown(dialog.get(), &MobileTrackManagerDialog::sig_showWaypointsInMap);

    // The press alone warns; the release outside the button changes nothing.
    auto* show = child<QPushButton>(*dialog, "btnShowTracksInMap");
    const auto shown = answering(QMessageBox::Ok, [&] { QTest::mousePress(show, Qt::LeftButton); });
    QTest::mouseRelease(show, Qt::LeftButton, {}, QPoint(-30, -30));
    EXPECT_EQ(shown.text, "Select at least one track.");
    EXPECT_EQ(answering(QMessageBox::Ok, [&] { press(*dialog, "btnShowWaypointsInMap"); }).text,
        "Select at least one waypoint.");
    EXPECT_EQ(tracksShown.count(), 0);

    rightClick(tracks(), "Select all");
    QTest::mousePress(show, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible()) << "accepted on the press";
    EXPECT_EQ(tracksShown.count(), 1);
    std::vector<std::shared_ptr<MapTrack::GpsTrack>> selected;
    dialog->getSelectedTracks(selected);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0]->name, "two");
    ASSERT_EQ(selected[0]->segments.size(), 1u);
    EXPECT_EQ(selected[0]->segments[0]->points.size(), 3u) << "loaded whole";
    EXPECT_EQ(selected[0]->waypoints.size(), 2u);

    dialog->show();
    clickRow(tracks(), 1);
    rightClick(waypoints(), "Select all");
    press(*dialog, "btnShowWaypointsInMap");
    EXPECT_EQ(waypointsShown.count(), 1);
    const auto handed = dialog->getSelectedWaypoints();
    EXPECT_EQ(handed->name, "Waypoints");
    EXPECT_TRUE(handed->segments.empty());
    ASSERT_EQ(handed->waypoints.size(), 2u);
    EXPECT_EQ(handed->waypoints[0]->name, "one waypoint 0");

    // Close acts on the press too.
    dialog->show();
    QTest::mousePress(child<QPushButton>(*dialog, "btnClose"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(MobileTrackManagerDialogTest, NonDatabaseForeignAndTruncatedFilesAreRefusedAndLeftAsTheyWere)
{
    const QString good = seeded({ "a", "b", "c" });
    openOn(good);
    const QString notDatabase = write("notes.sqlite", std::string(4096, 'x'));
    const std::string whole = TestSupport::readFile(good.toStdString());
    const QString truncated = write("truncated.sqlite", whole.substr(0, whole.size() / 2));
    // Another program's database and a raster tile file, each an SQLite file of its own.
    const QString oneTable = path("contacts.db");
    TrackDatabaseFixtures::RawDatabase(oneTable.toStdString())
        .run("CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO contacts (name) VALUES "
             "('Anna');");
    const QString tiles = path("tiles.sqlite");
    TrackDatabaseFixtures::RawDatabase(tiles.toStdString())
        .run("CREATE TABLE tiles (key INTEGER PRIMARY KEY, provider TEXT, tile BLOB); INSERT INTO tiles "
             "VALUES "
             "(1, 'Mapnik', x'89504E47');");
    const QString missingFolder = path("no/such/folder/new.sqlite");

    for (const QString& bad : { notDatabase, truncated, oneTable, tiles, missingFolder }) {
        SCOPED_TRACE(bad.toStdString());
        const std::string before = TestSupport::readFile(bad.toStdString());
        // A path in no folder cannot be chosen in the file dialog: it is opened directly.
        const auto shown = answering(QMessageBox::Ok, [&] {
            if (bad == missingFolder)
                dialog->openTessalineMapDatabase(bad);
            else
                chooseIn("btnOpenFile", { bad });
        });
        EXPECT_EQ(shown.title, "Error");
        EXPECT_EQ(shown.text, "Error while opening Tessaline Map database file.");
        for (const char* group : { "groupBoxOptions", "groupBoxTracks", "groupBoxWaypoints" })
            EXPECT_FALSE(child<QGroupBox>(*dialog, group)->isEnabled()) << group;
        EXPECT_TRUE(rows(tracks()).isEmpty());
        EXPECT_EQ(TestSupport::readFile(bad.toStdString()), before);
        EXPECT_FALSE(QFile::exists(bad + "-journal"));
        EXPECT_EQ(SettingsStore::value("lastMobileDatabaseFile").toString(), good);
    }
    EXPECT_FALSE(QFile::exists(missingFolder));
}

// A track database whose table lacks a column the program reads or writes is refused with
// the table and the column named, and left as it was.
TEST_F(MobileTrackManagerDialogTest, ADatabaseLackingAColumnIsRefusedNamingIt)
{
    const QString good = seeded({ "a" });
    openOn(good);
    const std::vector<std::tuple<std::string, std::string, std::string>> cases {
        { "no poi_visible.sqlite", "POI", "poi_visible" },
        { "no tp_alt.sqlite", "TRACK_POINT", "tp_alt" },
    };
    for (const auto& [name, table, column] : cases) {
        SCOPED_TRACE(name);
        const QString lacking = path(name);
        {
            MapTrack::TrackManager writer(nullptr);
            ASSERT_TRUE(writer.initializeDatabase(lacking.toStdString()));
            ASSERT_GE(
                writer.addTrackToDB(TrackDatabaseFixtures::makeTrack("kept", 2, 1, 3), false, false), 0);
            ASSERT_TRUE(TrackDatabaseFixtures::RawDatabase(lacking.toStdString())
                            .run("ALTER TABLE " + table + " DROP COLUMN " + column));
        }
        const auto before = FolderSnapshot::take(QString::fromStdString(folder.path()));

        const auto shown = answering(QMessageBox::Ok, [&] { chooseIn("btnOpenFile", { lacking }); });
        EXPECT_EQ(shown.title, "Error");
        EXPECT_EQ(shown.text,
            QString::fromStdString("Error while opening Tessaline Map database file. Its table " + table
                + " has no column \"" + column + "\"."));
        for (const char* group : { "groupBoxOptions", "groupBoxTracks", "groupBoxWaypoints" })
            EXPECT_FALSE(child<QGroupBox>(*dialog, group)->isEnabled()) << group;
        EXPECT_TRUE(rows(tracks()).isEmpty());
        EXPECT_EQ(FolderSnapshot::take(QString::fromStdString(folder.path())), before);
        EXPECT_EQ(SettingsStore::value("lastMobileDatabaseFile").toString(), good);
    }
}

// A database that cannot be written, marked read-only or on a read-only medium (which
// holds for a privileged user too): listed, exported and shown; every change says so and
// the folder stays as it was.
TEST_F(MobileTrackManagerDialogTest, ADatabaseThatCannotBeWrittenIsListedAndExportedButNotChanged)
{
    const QString cannotBeWritten
        = "The database file cannot be written. Its tracks and waypoints can be shown and exported, but not "
          "changed.";
    for (const bool onMedium : { false, true }) {
        SCOPED_TRACE(onMedium ? "a read-only medium" : "a file marked read-only");
        const QString database = seeded({ "a", "b", "c" });
        if (!onMedium) {
            ASSERT_TRUE(
                QFile::setPermissions(database, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        const auto before = FolderSnapshot::take(QString::fromStdString(folder.path()));
        std::optional<TrackDatabaseFixtures::ReadOnlyMedium> medium;
        if (onMedium)
            medium.emplace();

        // An error box would be answered and noted.
        ModalAnswers::ShownMessage opening;
        {
            ModalAnswer<QMessageBox> error(
                [&](QMessageBox* box) { ModalAnswers::pressButton(box, QMessageBox::Ok, &opening); });
            openOn(database);
        }
        EXPECT_EQ(opening.text, "") << "opened without an error";
        EXPECT_EQ(rows(tracks()), (QStringList { "c", "b", "a" }));
        EXPECT_EQ(SettingsStore::value("lastMobileDatabaseFile").toString(), database);
        EXPECT_FALSE(child<QPushButton>(*dialog, "btnImportTrack")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(*dialog, "btnImportWaypoints")->isEnabled());

        TestSupport::TempDir elsewhere;
        clickRow(tracks(), 1);
        const auto exported = exportedThroughSaveDialog(
            tracks(), 1, "Save track to file", QString::fromStdString(elsewhere.file("b.gpx")));
        ASSERT_TRUE(exported);
        EXPECT_EQ(exported->name, "b");
        ASSERT_EQ(rows(waypoints()), (QStringList { "b waypoint 0", "b waypoint 1" }));

        // Each way to a change: a double click to rename, Delete, the menu's "Add empty
        // track", a double click on a waypoint and Delete in the waypoints.
        const std::vector<std::pair<const char*, std::function<void()>>> changes {
            { "rename",
                [&] {
                    QTest::mouseDClick(tracks()->viewport(), Qt::LeftButton, {},
                        tracks()->visualItemRect(tracks()->item(1)).center());
                } },
            { "delete tracks", [&] { QTest::keyClick(tracks(), Qt::Key_Delete); } },
            { "add a track", [&] { rightClick(tracks(), "Add empty track", 1); } },
            { "edit a waypoint",
                [&] {
                    clickRow(waypoints(), 0);
                    QTest::mouseDClick(waypoints()->viewport(), Qt::LeftButton, {},
                        waypoints()->visualItemRect(waypoints()->item(0)).center());
                } },
            { "delete waypoints", [&] { QTest::keyClick(waypoints(), Qt::Key_Delete); } },
        };
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(name);
            const auto shown = answering(QMessageBox::Ok, change);
            EXPECT_EQ(shown.title, "Error");
            EXPECT_EQ(shown.text, cannotBeWritten);
        }
        EXPECT_EQ(rows(tracks()), (QStringList { "c", "b", "a" }));

        // The online map sources are listed, not changed.
        ModalAnswer<EditOnlineMapsDBDialog> editor([&](EditOnlineMapsDBDialog* box) {
            EXPECT_EQ(rows(child<TracksListWidget>(*box, "listWidget")).size(), 4);
            EXPECT_FALSE(child<QPushButton>(*box, "btnSaveChanges")->isEnabled());
            EXPECT_FALSE(child<QPushButton>(*box, "btnAddMapToList")->isEnabled());
            box->reject();
        });
        press(*dialog, "btnOnlineMaps");
        EXPECT_TRUE(editor.answered());

        dialog.reset();
        medium.reset();
        EXPECT_EQ(FolderSnapshot::take(QString::fromStdString(folder.path())), before);
        QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(QFile::remove(database));
    }
}

namespace {

// The changes of the window, each through its widgets on the highlighted track "b" (row 0)
// and its first waypoint, answering the dialogs each opens with a change.
struct WindowChange {
    const char* name;
    std::function<void()> make;
};

} // namespace

// A database another program holds, or that cannot be written any more: every change says
// so in a box with the database and the reason, the lists show what the database holds,
// and nothing is stored.
TEST_F(MobileTrackManagerDialogTest, EveryChangeTheDatabaseRefusesIsSaidAndStoresNothing)
{
    const QString places = write("places.gpx", gpxTrack("walk", 3, true));
    const QString walk = write("walk.gpx", gpxTrack("walk", 3));
    const auto renameRow = [&] {
        clickRow(tracks(), 0);
        typing("renamed", [&] {
            QTest::mouseDClick(tracks()->viewport(), Qt::LeftButton, {},
                tracks()->visualItemRect(tracks()->item(0)).center());
        });
    };
    const auto editWaypoint = [&] {
        clickRow(waypoints(), 0);
        renamingWaypoint("edited", [&] {
            QTest::mouseDClick(waypoints()->viewport(), Qt::LeftButton, {},
                waypoints()->visualItemRect(waypoints()->item(0)).center());
        });
    };
    const auto addBookmark = [&] {
        auto* bookmarks = child<QCheckBox>(*dialog, "cbxShowBookmarks");
        QTest::mouseClick(bookmarks, Qt::LeftButton);
        renamingWaypoint("pin", [&] { rightClick(waypoints(), "Add new waypoint"); });
        EXPECT_TRUE(rows(waypoints()).isEmpty());
        QTest::mouseClick(bookmarks, Qt::LeftButton);
    };
    const std::vector<WindowChange> changes {
        { "import a track", [&] { chooseIn("btnImportTrack", { walk }); } },
        { "import waypoints", [&] { chooseIn("btnImportWaypoints", { places }); } },
        { "add a track", [&] { typing("fresh", [&] { rightClick(tracks(), "Add empty track"); }); } },
        { "rename a track", renameRow },
        { "remove a track", [&] { rightClick(tracks(), "Remove selected...", 0); } },
        { "add a waypoint",
            [&] { renamingWaypoint("new", [&] { rightClick(waypoints(), "Add new waypoint"); }); } },
        { "edit a waypoint", editWaypoint },
        { "remove a waypoint",
            [&] {
                clickRow(waypoints(), 1);
                QTest::keyClick(waypoints(), Qt::Key_Delete);
            } },
        { "add a bookmark", addBookmark },
    };

    for (const bool readOnly : { false, true }) {
        SCOPED_TRACE(readOnly ? "a file that cannot be written any more" : "a file another program holds");
        const QString database = path(readOnly ? "read-only.sqlite" : "held.sqlite");
        QFile::remove(database);
        ASSERT_TRUE(QFile::rename(seeded({ "a", "b" }), database));
        openOn(database);
        dialog->setDatabaseBusyTimeout(20);
        clickRow(tracks(), 0);
        const QStringList listedTracks { "b", "a" };
        const QStringList listedWaypoints { "b waypoint 0", "b waypoint 1" };
        ASSERT_EQ(rows(tracks()), listedTracks);
        ASSERT_EQ(rows(waypoints()), listedWaypoints);
        const auto before = TrackDatabaseFixtures::wholeContent(database.toStdString());

        TrackDatabaseFixtures::RawDatabase other(database.toStdString());
        std::optional<TrackDatabaseFixtures::ReadOnlyMedium> medium;
        if (readOnly) {
            medium.emplace();
        } else {
            ASSERT_TRUE(other.run("BEGIN IMMEDIATE TRANSACTION"));
        }
        const QString reason = readOnly ? "It cannot be written." : "It is in use by another program.";
        const QString named = QDir::toNativeSeparators(database);
        for (const WindowChange& change : changes) {
            SCOPED_TRACE(change.name);
            EveryMessageBox boxes;
            change.make();
            const QString file = change.name == std::string("import a track") ? "walk.gpx" : "places.gpx";
            EXPECT_EQ(boxes.last(),
                QString(change.name).startsWith("import")
                    ? "The file \"" + file + "\" could not be stored in the database \"" + named + "\". "
                        + reason
                    : "The change could not be stored in the database \"" + named + "\". " + reason);
            EXPECT_EQ(rows(tracks()), listedTracks);
            EXPECT_EQ(tracks()->highlightedRow(), 0);
            EXPECT_EQ(rows(waypoints()), listedWaypoints);
        }
        dialog.reset();
        medium.reset();
        if (!readOnly) {
            ASSERT_TRUE(other.run("ROLLBACK"));
        }
        EXPECT_EQ(TrackDatabaseFixtures::wholeContent(database.toStdString()), before);
    }
}

// A program about to write holds the file even for reading: the lists stay as they were,
// and the box says that they could not be read again.
TEST_F(MobileTrackManagerDialogTest, ADatabaseThatCannotBeReadAgainLeavesTheListsAndSaysSo)
{
    const QString database = seeded({ "a", "b" });
    openOn(database);
    dialog->setDatabaseBusyTimeout(20);
    clickRow(tracks(), 0);
    TrackDatabaseFixtures::RawDatabase other(database.toStdString());
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
    EveryMessageBox boxes;
    typing("renamed", [&] {
        QTest::mouseDClick(
            tracks()->viewport(), Qt::LeftButton, {}, tracks()->visualItemRect(tracks()->item(0)).center());
    });
    const QString named = QDir::toNativeSeparators(database);
    const QString whole = "The change could not be stored in the database \"" + named
        + "\". It is in use by another program.\n\nThe database \"" + named
        + "\" could not be read again: the lists show what it held before. It is in use by another program.";
    // One box, its text plain and cut to what fits the screen: the tests' screen of 800 x 600
    // takes the beginning of it, wrapped into lines.
    ASSERT_EQ(boxes.texts().size(), 1);
    const QString shown = ModalAnswers::unwrapped(boxes.texts().front());
    EXPECT_TRUE(QString(whole).remove(QLatin1Char('\n')).startsWith(shown))
        << boxes.texts().front().toStdString();
    EXPECT_TRUE(shown.contains("\" could not be read again")) << boxes.texts().front().toStdString();
    EXPECT_EQ(rows(tracks()), (QStringList { "b", "a" }));
    EXPECT_EQ(tracks()->highlightedRow(), 0);
    EXPECT_EQ(rows(waypoints()), (QStringList { "b waypoint 0", "b waypoint 1" }));
    ASSERT_TRUE(other.run("ROLLBACK"));
    EXPECT_EQ(storedTrackNames(database), (QStringList { "b", "a" }));
}

// Each imported file is stored whole or not at all; the first file the database refuses
// ends the import, and the box names the files stored before it.
TEST_F(MobileTrackManagerDialogTest, AnImportEndsAtTheFirstFileRefusedAndNamesTheFilesStored)
{
    const QString database = seeded({ "a" });
    {
        // The points of a track named "refused" are refused after its row and its segment
        // were written; so is the waypoint "Fish & Chips", after "Castle".
        TrackDatabaseFixtures::RawDatabase raw(database.toStdString());
        ASSERT_TRUE(
            raw.run("CREATE TRIGGER refuse_points BEFORE INSERT ON TRACK_POINT WHEN (SELECT track_name "
                    "FROM TRACKS JOIN TRACK_SEGMENT USING (track_id) WHERE segment_id=NEW.segment_id)"
                    "='refused' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                    "CREATE TRIGGER refuse_waypoint BEFORE INSERT ON POI WHEN NEW.poi_name='Fish & Chips' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
    const auto before = TrackDatabaseFixtures::wholeContent(database.toStdString());
    openOn(database);
    const QString named = QDir::toNativeSeparators(database);
    {
        EveryMessageBox boxes;
        chooseIn("btnImportTrack",
            { write("first.gpx", gpxTrack("first", 3)), write("second.gpx", gpxTrack("second", 3)),
                write("refused.gpx", gpxTrack("refused", 3)), write("last.gpx", gpxTrack("last", 3)) });
        EXPECT_EQ(boxes.texts(),
            QStringList { "The file \"refused.gpx\" could not be stored in the database \"" + named
                + "\". SQLite reports: constraint failed. Not imported: \"refused.gpx\", \"last.gpx\". "
                  "Stored before: \"first.gpx\", \"second.gpx\"." });
    }
    EXPECT_EQ(rows(tracks()), (QStringList { "second", "first", "a" }));
    EXPECT_EQ(storedTrackNames(database), (QStringList { "second", "first", "a" }));
    TrackDatabaseFixtures::RawDatabase raw(database.toStdString());
    EXPECT_EQ(raw.integer("SELECT count(*) FROM TRACK_SEGMENT WHERE track_id NOT IN (SELECT track_id FROM "
                          "TRACKS)"),
        0)
        << "nothing of the refused file is left";

    clickRow(tracks(), 2);
    {
        EveryMessageBox boxes;
        chooseIn("btnImportWaypoints", { write("places.gpx", gpxTrack("walk", 2, true)) });
        EXPECT_EQ(boxes.texts(),
            QStringList { "The file \"places.gpx\" could not be stored in the database \"" + named
                + "\". SQLite reports: constraint failed." });
    }
    EXPECT_EQ(rows(waypoints()), (QStringList { "a waypoint 0", "a waypoint 1" })) << "Castle is not stored";
    EXPECT_EQ(raw.integer("SELECT count(*) FROM POI WHERE poi_name='Castle'"), 0);
}

// Thirty track files imported while another program takes the database from the fifth on:
// the fifth is refused and ends the import, and the box says why first, then names the
// fifth and every file after it as not imported, ten and the rest counted, and the four
// stored before. The same for waypoint files. A stop the user asks for says nothing more.
TEST_F(MobileTrackManagerDialogTest, AnImportStoppedByALockNamesEveryFileNotImported)
{
    const QString database = seeded({ "a" });
    openOn(database);
    dialog->setDatabaseBusyTimeout(20);
    clickRow(tracks(), 0);
    const QString named = QDir::toNativeSeparators(database);
    const QString inUse = " It is in use by another program.";
    const QString notReadAgain = "The database \"" + named
        + "\" could not be read again: the lists show what it held before." + inUse;
    QStringList trackFiles;
    QStringList waypointFiles;
    for (int file = 1; file <= 30; ++file) {
        const std::string number = (file < 10 ? "0" : "") + std::to_string(file);
        trackFiles.append(write(number + ".gpx", gpxTrack("t" + number, 2)));
        waypointFiles.append(write("w" + number + ".gpx", gpxTrack("w" + number, 1, true)));
    }
    const QString trackLists
        = "Not imported: \"05.gpx\", \"06.gpx\", \"07.gpx\", \"08.gpx\", \"09.gpx\", "
          "\"10.gpx\", \"11.gpx\", \"12.gpx\", \"13.gpx\", \"14.gpx\" and 16 more. Stored "
          "before: \"01.gpx\", \"02.gpx\", \"03.gpx\", \"04.gpx\".";
    const QString waypointLists
        = "Not imported: \"w05.gpx\", \"w06.gpx\", \"w07.gpx\", \"w08.gpx\", "
          "\"w09.gpx\", \"w10.gpx\", \"w11.gpx\", \"w12.gpx\", \"w13.gpx\", \"w14.gpx\" and "
          "16 more. Stored before: \"w01.gpx\", \"w02.gpx\", \"w03.gpx\", \"w04.gpx\".";
    // Each file's write begins its own transaction; the other program takes the database
    // as the fifth begins. The boxes are read whole in a small font: in the tests' screen
    // of 800 x 600 the box would show the statements only.
    TrackDatabaseFixtures::RawDatabase other(database.toStdString());
    const ApplicationFont small(5);
    for (const bool ofWaypoints : { false, true }) {
        SCOPED_TRACE(ofWaypoints ? "waypoint files" : "track files");
        const QStringList tracksBefore = rows(tracks());
        const QStringList waypointsBefore = rows(waypoints());
        int writes = 0;
        EveryMessageBox boxes;
        {
            StatementsRun fileWrites("BEGIN IMMEDIATE", [&] {
                if (++writes == 5) {
                    EXPECT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
                }
            });
            chooseIn(ofWaypoints ? "btnImportWaypoints" : "btnImportTrack",
                ofWaypoints ? waypointFiles : trackFiles);
        }
        // The lists, held too, could not be read again: said before the names. The box wraps
        // the text into its lines.
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_EQ(QString(boxes.texts()[0]).remove(QLatin1Char('\n')),
            "The file \"" + QString(ofWaypoints ? "w05.gpx" : "05.gpx")
                + "\" could not be stored in the database \"" + named + "\"." + inUse + notReadAgain
                + (ofWaypoints ? waypointLists : trackLists));
        EXPECT_EQ(writes, 5) << "nothing after the refused file";
        EXPECT_EQ(rows(tracks()), tracksBefore);
        EXPECT_EQ(rows(waypoints()), waypointsBefore);
        ASSERT_TRUE(other.run("ROLLBACK"));
    }
    EXPECT_EQ(storedTrackNames(database), (QStringList { "t04", "t03", "t02", "t01", "a" }));
    TrackDatabaseFixtures::RawDatabase raw(database.toStdString());
    EXPECT_EQ(raw.integer("SELECT count(*) FROM POI WHERE poi_name='Castle'"), 4) << "the four files stored";

    // The user stops at an unreadable file: nothing is said after the question.
    const QString broken = write("broken.gpx", "<gpx");
    EveryMessageBox boxes;
    chooseIn("btnImportTrack", { trackFiles[0], broken, trackFiles[1] });
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].endsWith("Do you want to cancel the import now?"))
        << boxes.texts()[0].toStdString();
    EXPECT_EQ(storedTrackNames(database), (QStringList { "t01", "t04", "t03", "t02", "t01", "a" }));
}

// Another program removed one of the tracks the user shows in the map: the others are shown,
// the one that is gone is said, and the lists are read anew.
TEST_F(MobileTrackManagerDialogTest, ShowingATrackAnotherProgramRemovedSaysSo)
{
    const QString database = seeded({ "a", "b" });
    openOn(database);
    rightClick(tracks(), "Select all");
    MapTrack::TrackManager otherProgram(nullptr);
    ASSERT_TRUE(otherProgram.initializeDatabase(database.toStdString()));
    ASSERT_TRUE(otherProgram.deleteTrackFromDB(storedTracks(database).front()->dbRowId));

    // The main window reads the tracks to show when the manager says so.
    std::vector<std::shared_ptr<MapTrack::GpsTrack>> shown;
    QObject::connect(dialog.get(), &MobileTrackManagerDialog::sig_showTracksInMap,
        [&] { dialog->getSelectedTracks(shown); });
    {
        EveryMessageBox boxes;
        press(*dialog, "btnShowTracksInMap");
        EXPECT_EQ(boxes.texts(), QStringList { "No longer in the database: the track \"b\"." });
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->name, "a");
    EXPECT_EQ(rows(tracks()), QStringList { "a" });

    // Exported after another program removed it: said as gone, no file written. The window,
    // opened again, has read its list before the track goes.
    dialog->show();
    QApplication::processEvents();
    clickRow(tracks(), 0);
    ASSERT_TRUE(otherProgram.deleteTrackFromDB(storedTracks(database).front()->dbRowId));
    const QString file = path("gone.gpx");
    EveryMessageBox exportBoxes;
    {
        ModalAnswer<QFileDialog> chooser([&](QFileDialog* files) { ModalAnswers::chooseFiles(files, { file }); });
        rightClick(tracks(), "Export selected...", 0);
        EXPECT_TRUE(chooser.answered());
    }
    EXPECT_EQ(exportBoxes.texts(), QStringList { "No longer in the database: the track \"a\"." });
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(rows(tracks()).isEmpty());
}

// Under another program's exclusive lock every command that reads records waits once (one
// connection, one wait however many statements it reads with), says in one box that the
// database could not be read and why, and does nothing else: nothing handed to the map, no
// file written, the window open, the lists as they were.
TEST_F(MobileTrackManagerDialogTest, ACommandWhoseReadIsRefusedWaitsOnceAndDoesNothingElse)
{
    const QString database = seeded({ "a", "b" });
    openOn(database);
    dialog->setDatabaseBusyTimeout(20);
    clickRow(tracks(), 0);
    const QStringList listedTracks { "b", "a" };
    const QStringList listedWaypoints { "b waypoint 0", "b waypoint 1" };
    ASSERT_EQ(rows(waypoints()), listedWaypoints);
    const QString target = path("exported");
    ASSERT_TRUE(QDir().mkpath(target));
    QSignalSpy tracksShown(dialog.get(), &MobileTrackManagerDialog::sig_showTracksInMap);
    QSignalSpy waypointsShown(dialog.get(), &MobileTrackManagerDialog::sig_showWaypointsInMap);

    // Chooses the path in the file dialog the action opens.
    auto choosing = [&](const QString& chosen, const std::function<void()>& action) {
        ModalAnswer<QFileDialog> chooser(
            [&](QFileDialog* files) { ModalAnswers::chooseFiles(files, { chosen }); });
        action();
        EXPECT_TRUE(chooser.answered());
    };
    // In this order, the highlighted track stays the same: a change of it would read its
    // waypoints.
    const std::vector<WindowChange> commands {
        { "export a track to a file",
            [&] { choosing(target + "/b.gpx", [&] { rightClick(tracks(), "Export selected...", 0); }); } },
        { "export tracks into a folder",
            [&] {
                tracks()->item(1)->setSelected(true);
                choosing(target, [&] { rightClick(tracks(), "Export selected...", 0); });
            } },
        { "show selected tracks", [&] { press(*dialog, "btnShowTracksInMap"); } },
        { "edit a waypoint",
            [&] {
                select(waypoints(), { 0 });
                notEditing([&] { rightClick(waypoints(), "Edit waypoint", 0); });
            } },
        { "export waypoints",
            [&] {
                select(waypoints(), { 0, 1 });
                choosing(target + "/places.gpx", [&] { rightClick(waypoints(), "Export selected...", 0); });
            } },
        { "show selected waypoints", [&] { press(*dialog, "btnShowWaypointsInMap"); } },
    };
    TrackDatabaseFixtures::RawDatabase other(database.toStdString());
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
    const QString refused = "The database \"" + QDir::toNativeSeparators(database)
        + "\" could not be read. It is in use by another program.";
    for (const WindowChange& command : commands) {
        SCOPED_TRACE(command.name);
        EveryMessageBox boxes;
        TrackDatabaseFixtures::OpenedConnections connections;
        TrackDatabaseFixtures::BusyWaits waits;
        command.make();
        EXPECT_EQ(connections.count(), 1) << "one read";
        EXPECT_EQ(waits.count(), 1) << "one wait";
        EXPECT_EQ(boxes.texts(), QStringList { refused });
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(rows(tracks()), listedTracks);
        EXPECT_EQ(tracks()->highlightedRow(), 0);
        EXPECT_EQ(rows(waypoints()), listedWaypoints);
    }
    EXPECT_EQ(tracksShown.count(), 0);
    EXPECT_EQ(waypointsShown.count(), 0);
    EXPECT_TRUE(QDir(target).isEmpty()) << "no file written";
    ASSERT_TRUE(other.run("ROLLBACK"));
}

// The waypoints of a track the user highlights while another program holds the file are said
// to be unreadable, not listed as none; a click on the same row once the lock has ended lists
// them, a click on a row whose waypoints are listed reads nothing. The bookmarks alike.
TEST_F(MobileTrackManagerDialogTest, WaypointsThatCannotBeReadAreSaidAndReadOnTheNextClick)
{
    const QString database = seeded({ "a", "b" });
    {
        MapTrack::TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(database.toStdString()));
        ASSERT_GT(writer.addWaypointToDB(TrackDatabaseFixtures::waypoint("pin", 47.1, 9.5), -1), 0);
    }
    openOn(database);
    dialog->setDatabaseBusyTimeout(20);
    const QStringList ofB { "b waypoint 0", "b waypoint 1" };
    const QString reason = " It is in use by another program.";
    TrackDatabaseFixtures::RawDatabase other(database.toStdString());
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
    {
        EveryMessageBox boxes;
        TrackDatabaseFixtures::BusyWaits waits;
        clickRow(tracks(), 0);
        EXPECT_EQ(boxes.texts(), QStringList { "Could not be read: the waypoints of \"b\"." + reason });
        EXPECT_EQ(waits.count(), 1);
    }
    EXPECT_EQ(tracks()->highlightedRow(), 0);
    EXPECT_TRUE(rows(waypoints()).isEmpty());
    ASSERT_TRUE(other.run("ROLLBACK"));
    {
        EveryMessageBox boxes;
        clickRow(tracks(), 0);
        EXPECT_TRUE(boxes.texts().isEmpty());
    }
    EXPECT_EQ(rows(waypoints()), ofB);
    {
        TrackDatabaseFixtures::OpenedConnections connections;
        clickRow(tracks(), 0);
        EXPECT_EQ(connections.count(), 0);
    }
    EXPECT_EQ(rows(waypoints()), ofB);

    auto* bookmarks = child<QCheckBox>(*dialog, "cbxShowBookmarks");
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
    {
        EveryMessageBox boxes;
        bookmarks->click();
        EXPECT_EQ(boxes.texts(), QStringList { "The bookmarks could not be read." + reason });
    }
    EXPECT_TRUE(rows(waypoints()).isEmpty());
    ASSERT_TRUE(other.run("ROLLBACK"));
    {
        EveryMessageBox boxes;
        bookmarks->click();
        EXPECT_EQ(rows(waypoints()), ofB);
        bookmarks->click();
        EXPECT_EQ(rows(waypoints()), QStringList { "pin" });
        EXPECT_TRUE(boxes.texts().isEmpty());
    }
}

// A plain click on one of several selected tracks selects it alone, as it does without a
// lock, before the waypoints it highlights are read: the box that says they could not be read
// opens inside the press and takes the release, so the selection it leaves is what a
// following "Remove selected..." acts on. Alike for a click on the highlighted track, which
// reads its waypoints again.
TEST_F(MobileTrackManagerDialogTest, AClickUnderAnotherProgramsLockSelectsTheClickedTrackBeforeTheBox)
{
    const QString database = seeded({ "a", "b", "c" });
    const QString reason = " It is in use by another program.";
    struct Case {
        const char* name;
        // Selects the three rows with the other program's lock held.
        std::function<void(TrackDatabaseFixtures::RawDatabase& other)> selectAll;
    };
    const Case cases[] = {
        { "another track of the selection",
            [&](TrackDatabaseFixtures::RawDatabase& other) {
                clickRow(tracks(), 0);
                clickRow(tracks(), 2, Qt::ShiftModifier);
                ASSERT_EQ(tracks()->highlightedRow(), 2);
                ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
            } },
        { "the highlighted track, whose waypoints could not be read",
            [&](TrackDatabaseFixtures::RawDatabase& other) {
                ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
                EveryMessageBox unread;
                clickRow(tracks(), 1);
                ASSERT_EQ(
                    unread.texts(), QStringList { "Could not be read: the waypoints of \"b\"." + reason });
                tracks()->selectAll();
                ASSERT_EQ(tracks()->highlightedRow(), 1);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openOn(database);
        dialog->setDatabaseBusyTimeout(20);
        ASSERT_EQ(rows(tracks()), (QStringList { "c", "b", "a" }));
        TrackDatabaseFixtures::RawDatabase other(database.toStdString());
        c.selectAll(other);
        ASSERT_EQ(selectedRows(tracks()), (std::vector<int> { 0, 1, 2 }));

        std::vector<int> selectedInBox;
        int highlightedInBox = -2;
        EveryMessageBox boxes([&](QMessageBox*) {
            selectedInBox = selectedRows(tracks());
            highlightedInBox = tracks()->highlightedRow();
        });
        clickRow(tracks(), 1);
        EXPECT_EQ(boxes.texts(), QStringList { "Could not be read: the waypoints of \"b\"." + reason });
        EXPECT_EQ(selectedInBox, std::vector<int> { 1 });
        EXPECT_EQ(highlightedInBox, 1);
        EXPECT_EQ(selectedRows(tracks()), std::vector<int> { 1 });
        ASSERT_TRUE(other.run("ROLLBACK"));
    }
}

// A database another program holds is not opened, and the box says why; a track list that
// cannot be read right after opening is said, not shown empty. Once the lock has ended, the
// file opens with its tracks.
TEST_F(MobileTrackManagerDialogTest, ADatabaseOpenedUnderAnotherProgramsLockSaysWhy)
{
    const QString database = seeded({ "a" });
    open();
    dialog->setDatabaseBusyTimeout(20);
    auto* trackBox = child<QGroupBox>(*dialog, "groupBoxTracks");
    TrackDatabaseFixtures::RawDatabase other(database.toStdString());
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
    {
        EveryMessageBox boxes;
        chooseIn("btnOpenFile", { database });
        EXPECT_EQ(boxes.texts(),
            QStringList {
                "Error while opening Tessaline Map database file. It is in use by another program." });
    }
    EXPECT_FALSE(trackBox->isEnabled());
    ASSERT_TRUE(other.run("ROLLBACK"));

    // The lock is taken as the list is read, after the file was looked at and found whole.
    {
        EveryMessageBox boxes;
        TrackDatabaseFixtures::OpenedConnections connections;
        connections.onOpening(3, [&] { EXPECT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION")); });
        chooseIn("btnOpenFile", { database });
        EXPECT_EQ(connections.count(), 3);
        EXPECT_EQ(boxes.texts(),
            QStringList { "The database \"" + QDir::toNativeSeparators(database)
                + "\" could not be read. It is in use by another program." });
    }
    EXPECT_TRUE(rows(tracks()).isEmpty());
    EXPECT_FALSE(trackBox->isEnabled());
    ASSERT_TRUE(other.run("ROLLBACK"));

    chooseIn("btnOpenFile", { database });
    EXPECT_EQ(rows(tracks()), QStringList { "a" });
    EXPECT_TRUE(trackBox->isEnabled());
}

// Another program removed some or all of the records a command reads: those gone are named
// in one box and the lists are read anew with no track highlighted; the others go ahead, and
// when none remains, nothing is shown or written and the window stays open.
TEST_F(MobileTrackManagerDialogTest, RecordsAnotherProgramRemovedAreNamedOnceAndTheOthersGoAhead)
{
    struct Case {
        const char* name;
        // Track rows (in "c", "b", "a") or waypoint rows of "walk" selected; the first is current.
        std::vector<int> selected;
        // Names of the tracks or waypoints another program removes.
        std::vector<std::string> removed;
        // What is handed to the map or written, by name; the text of the box; the tracks
        // listed afterwards.
        QStringList wentAhead;
        QString said;
        QStringList listedAfter;
    };
    const QString someTracks = "No longer in the database: the track \"b\".";
    const QString allTracks = "No longer in the database: the tracks \"c\", \"b\".";
    const QString someWaypoints = "No longer in the database: the waypoint \"walk waypoint 1\".";
    const QString allWaypoints
        = "No longer in the database: the waypoints \"walk waypoint 0\", \"walk waypoint 1\".";
    const Case trackCases[] = {
        { "show tracks, some gone", { 0, 1, 2 }, { "b" }, { "c", "a" }, someTracks, { "c", "a" } },
        { "show tracks, all gone", { 0, 1 }, { "b", "c" }, {}, allTracks, { "a" } },
        { "export into a folder, some gone", { 0, 1, 2 }, { "b" }, { "a", "c" }, someTracks, { "c", "a" } },
        { "export into a folder, all gone", { 0, 1 }, { "b", "c" }, {}, allTracks, { "a" } },
    };
    const QStringList walk { "walk" };
    const Case waypointCases[] = {
        { "show waypoints, some gone", { 0, 1 }, { "walk waypoint 1" }, { "walk waypoint 0" }, someWaypoints,
            walk },
        { "show waypoints, all gone", { 0, 1 }, { "walk waypoint 0", "walk waypoint 1" }, {}, allWaypoints,
            walk },
        { "export waypoints, some gone", { 0, 1 }, { "walk waypoint 1" }, { "walk waypoint 0" },
            someWaypoints, walk },
        { "export waypoints, all gone", { 0, 1 }, { "walk waypoint 0", "walk waypoint 1" }, {}, allWaypoints,
            walk },
    };
    int cases = 0;
    for (const bool ofWaypoints : { false, true }) {
        for (const Case& c : ofWaypoints ? waypointCases : trackCases) {
            SCOPED_TRACE(c.name);
            const bool show = QString(c.name).startsWith("show");
            const QString database = path("case " + std::to_string(++cases) + ".sqlite");
            ASSERT_TRUE(
                QFile::rename(ofWaypoints ? seeded({ "walk" }) : seeded({ "a", "b", "c" }), database));
            openOn(database);
            clickRow(tracks(), 0);
            QListWidget* list = ofWaypoints ? waypoints() : tracks();
            clickRow(list, c.selected.front());
            for (int row : c.selected)
                list->item(row)->setSelected(true);
            TrackDatabaseFixtures::RawDatabase other(database.toStdString());
            for (const std::string& name : c.removed) {
                ASSERT_TRUE(other.run(ofWaypoints ? "DELETE FROM POI WHERE poi_name='" + name + "'"
                                                  : "DELETE FROM TRACKS WHERE track_name='" + name + "'"));
            }

            QStringList handed;
            noteTracksShown(handed);
            QObject::connect(dialog.get(), &MobileTrackManagerDialog::sig_showWaypointsInMap, [&] {
                const auto shown = dialog->getSelectedWaypoints();
                for (const auto& waypoint : shown->waypoints)
                    handed.append(QString::fromStdString(waypoint->name));
            });
            const QString target = path("exported " + std::to_string(cases));
            ASSERT_TRUE(QDir().mkpath(target));
            EveryMessageBox boxes;
            if (show) {
                press(*dialog, ofWaypoints ? "btnShowWaypointsInMap" : "btnShowTracksInMap");
            } else {
                const QString chosen = ofWaypoints ? target + "/places.gpx" : target;
                ModalAnswer<QFileDialog> chooser(
                    [&](QFileDialog* files) { ModalAnswers::chooseFiles(files, { chosen }); });
                rightClick(list, "Export selected...", c.selected.front());
                EXPECT_TRUE(chooser.answered());
                // What the files hold, by name.
                for (const QString& file : QDir(target).entryList(QDir::Files, QDir::Name)) {
                    const auto read = MapTrack::TrackManager::openFile(
                        QFile::encodeName(target + "/" + file).toStdString());
                    ASSERT_TRUE(read) << file.toStdString();
                    if (ofWaypoints) {
                        for (const auto& waypoint : read->waypoints)
                            handed.append(QString::fromStdString(waypoint->name));
                    } else {
                        handed.append(QString::fromStdString(read->name));
                    }
                }
                if (!ofWaypoints)
                    handed.sort();
            }
            EXPECT_EQ(boxes.texts(), QStringList { c.said });
            EXPECT_EQ(handed, c.wentAhead);
            EXPECT_EQ(dialog->isVisible(), !show || c.wentAhead.isEmpty())
                << "hidden only when something is shown";
            // Read anew: what is left, and no track highlighted.
            EXPECT_EQ(rows(tracks()), c.listedAfter);
            EXPECT_EQ(tracks()->highlightedRow(), -1);
            EXPECT_TRUE(rows(waypoints()).isEmpty());
            dialog.reset();
        }
    }
}

// A folder export writes each track as soon as it has been read, before the next is read,
// so that it holds one track at a time, and shows no box while it reads: when a box shows,
// another program can change the database again. Tracks another program removed are named
// first, then the files that could not be written, in one box; a track whose rows cannot be
// read ends the export there, keeping the files written and naming the tracks not exported.
TEST_F(MobileTrackManagerDialogTest, AFolderExportWritesEachTrackAsSoonAsItIsReadAndSaysWhatFailedAfterwards)
{
    const QString database = seeded({ "a", "b", "c", "d" });
    openOn(database);
    const QString fileName
        = QDateTime::fromMSecsSinceEpoch(qint64(1375515000) * 1000).toString("yyyy-MM-dd hh_mm_ss");
    // Exports the selected tracks into the folder, which is removed once chosen when asked;
    // the boxes shown, each with whether another program could lock the database then.
    QStringList lockable;
    auto exportInto = [&](const QString& target, bool removedOnceChosen) {
        EXPECT_TRUE(QDir().mkpath(target));
        ModalAnswer<QFileDialog> chooser([&](QFileDialog* files) {
            ModalAnswers::chooseFiles(files, { target });
            if (removedOnceChosen) {
                EXPECT_TRUE(QDir(target).removeRecursively());
            }
        });
        EveryMessageBox boxes([&](QMessageBox*) {
            TrackDatabaseFixtures::RawDatabase otherProgram(database.toStdString());
            otherProgram.connection().setBusyTimeout(0);
            const bool locked = otherProgram.run("BEGIN EXCLUSIVE TRANSACTION");
            lockable.append(locked ? "lockable" : "held");
            EXPECT_TRUE(!locked || otherProgram.run("ROLLBACK"));
        });
        rightClick(tracks(), "Export selected...", 0);
        EXPECT_TRUE(chooser.answered());
        return boxes.texts();
    };
    // The tracks the files in the folder hold, by file name.
    auto exportedTracks = [](const QString& target) {
        QStringList names;
        for (const QString& file : QDir(target).entryList(QDir::Files, QDir::Name)) {
            const auto read
                = MapTrack::TrackManager::openFile(QFile::encodeName(target + "/" + file).toStdString());
            names.append(read ? QString::fromStdString(read->name) : file + " unreadable");
        }
        names.sort();
        return names;
    };

    // When each track's read begins, every track read before it lies in its file.
    rightClick(tracks(), "Select all");
    ASSERT_EQ(rows(tracks()), (QStringList { "d", "c", "b", "a" }));
    const QString whole = path("whole");
    std::vector<int> filesBeforeRead;
    {
        StatementsRun trackReads("FROM TRACKS WHERE track_id",
            [&] { filesBeforeRead.push_back(QDir(whole).entryList(QDir::Files).size()); });
        EXPECT_EQ(exportInto(whole, false), QStringList());
    }
    EXPECT_EQ(filesBeforeRead, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(exportedTracks(whole), (QStringList { "a", "b", "c", "d" }));

    // "b" removed by another program, and a folder nothing can be written into.
    TrackDatabaseFixtures::RawDatabase otherProgram(database.toStdString());
    ASSERT_TRUE(otherProgram.run("DELETE FROM TRACKS WHERE track_name='b'"));
    const QString gone = path("gone");
    EXPECT_EQ(exportInto(gone, true),
        (QStringList { "No longer in the database: the track \"b\".",
            "Error while exporting the tracks \"d\", \"c\", \"a\" into " + QDir::toNativeSeparators(gone)
                + "." }));
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_EQ(rows(tracks()), (QStringList { "d", "c", "a" }));

    // The rows of "c" cannot be read: "d" is exported, "c" and "a" are not.
    ASSERT_TRUE(otherProgram.run("UPDATE POI SET poi_desc='"
        + TrackDatabaseFixtures::overflowingText("<broken>") + "' WHERE poi_name='c waypoint 1'"));
    ASSERT_TRUE(TrackDatabaseFixtures::breakRowHolding(database.toStdString(), "<broken>"));
    rightClick(tracks(), "Select all");
    const QString broken = path("broken");
    EXPECT_EQ(exportInto(broken, false),
        QStringList { "The database \"" + QDir::toNativeSeparators(database)
            + "\" could not be read. SQLite reports: database disk image is malformed. Not exported: \"c\", "
              "\"a\"." });
    EXPECT_EQ(exportedTracks(broken), QStringList { "d" });
    EXPECT_EQ(rows(tracks()), (QStringList { "d", "c", "a" }));
    EXPECT_EQ(lockable, (QStringList { "lockable", "lockable", "lockable" }))
        << "no box while the read is open";
}

// 5,000 listed waypoints another program removed: the box names the first ten, each on one
// line and as the text it is (markup too), counts the others, and stays on the screen.
TEST_F(MobileTrackManagerDialogTest, ABoxOfManyGoneWaypointsNamesTenAsTextAndFitsTheScreen)
{
    const QString database = path("many.sqlite");
    {
        MapTrack::TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(database.toStdString()));
        auto track = TrackDatabaseFixtures::makeTrack("walk", 5000, 1, 3);
        track->waypoints[0]->name = "<b>Ride</b>";
        track->waypoints[1]->name = "two\nlines";
        ASSERT_GE(writer.addTrackToDB(track, false, true), 0);
    }
    openOn(database);
    clickRow(tracks(), 0);
    rightClick(waypoints(), "Select all");
    ASSERT_EQ(waypoints()->selectedItems().size(), 5000);
    ASSERT_TRUE(TrackDatabaseFixtures::RawDatabase(database.toStdString()).run("DELETE FROM POI"));

    ModalAnswers::ShownMessage shown;
    ModalAnswer<QMessageBox> box(
        [&](QMessageBox* said) { ModalAnswers::pressButton(said, QMessageBox::Ok, &shown); });
    press(*dialog, "btnShowWaypointsInMap");
    ASSERT_TRUE(box.answered());
    QString names = "\"<b>Ride</b>\", \"two lines\"";
    for (int w = 2; w < 10; ++w)
        names += ", \"walk waypoint " + QString::number(w) + "\"";
    EXPECT_EQ(shown.text, "No longer in the database: the waypoints " + names + " and 4,990 more.");
    EXPECT_EQ(shown.format, Qt::PlainText);
    EXPECT_TRUE(shown.screen.contains(shown.frame)) << shown.frame.width() << "x" << shown.frame.height();
    EXPECT_LE(shown.screen.width(), 800);
    EXPECT_LE(shown.screen.height(), 600);
    ASSERT_EQ(shown.buttonRects.size(), 1);
    EXPECT_TRUE(shown.screen.contains(shown.buttonRects[0]));
    EXPECT_TRUE(dialog->isVisible()) << "nothing shown";
}

// Waypoints with names of 172 characters another program removed, or changed so that they
// cannot be read: on the tests' screen of 800 x 600 the box begins with what happened, every
// statement before any name, and stays on the screen however much of the names it cuts.
TEST_F(MobileTrackManagerDialogTest, ABoxOfLongNamesSaysWhatHappenedBeforeTheNames)
{
    const QString database = path("long.sqlite");
    {
        MapTrack::TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(database.toStdString()));
        auto track = TrackDatabaseFixtures::makeTrack("walk", 12, 1, 3);
        for (size_t w = 0; w < track->waypoints.size(); ++w)
            track->waypoints[w]->name = std::string(1, char('a' + w)) + std::string(171, 'x');
        ASSERT_GE(writer.addTrackToDB(track, false, true), 0);
    }
    struct Case {
        const char* name;
        const char* changed;
        // How the shown text begins.
        QString begins;
    };
    const QString tenGone
        = "No longer in the database: the waypoints \"a" + QString(59, 'x') + QChar(0x2026) + "\", \"b";
    const Case cases[] = {
        { "ten gone", "DELETE FROM POI WHERE poi_name < 'k'", tenGone },
        { "ten gone and two unreadable",
            "DELETE FROM POI WHERE poi_name < 'k'; UPDATE POI SET poi_lat='47.3 N' WHERE poi_name >= 'k'",
            "10 waypoints are no longer in the database. 2 waypoints could not be read.\n\n" + tenGone },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString copy = path(std::string(c.name) + ".sqlite");
        ASSERT_TRUE(QFile::copy(database, copy));
        openOn(copy);
        clickRow(tracks(), 0);
        rightClick(waypoints(), "Select all");
        ASSERT_TRUE(TrackDatabaseFixtures::RawDatabase(copy.toStdString()).run(c.changed));
        ModalAnswers::ShownMessage shown;
        ModalAnswer<QMessageBox> box(
            [&](QMessageBox* said) { ModalAnswers::pressButton(said, QMessageBox::Ok, &shown); });
        press(*dialog, "btnShowWaypointsInMap");
        ASSERT_TRUE(box.answered());
        // Wrapped into the box's lines and cut: the statements stand whole before the names.
        const QString unwrapped = QString(shown.text).replace(QLatin1Char('\n'), QString());
        EXPECT_TRUE(unwrapped.startsWith(QString(c.begins).replace(QLatin1Char('\n'), QString())))
            << shown.text.toStdString();
        EXPECT_TRUE(shown.text.endsWith(QChar(0x2026))) << "cut to fit";
        EXPECT_LE(shown.screen.width(), 800);
        EXPECT_LE(shown.screen.height(), 600);
        EXPECT_TRUE(shown.screen.contains(shown.frame)) << shown.frame.width() << "x" << shown.frame.height();
        ASSERT_EQ(shown.buttonRects.size(), 1);
        EXPECT_TRUE(shown.screen.contains(shown.buttonRects[0]));
        dialog.reset();
    }
}

// A listed waypoint whose row another program changed so that its position cannot be read
// is said to be unreadable, not gone: the others go ahead, and the waypoints are listed anew
// under the same track.
TEST_F(MobileTrackManagerDialogTest, AWaypointWhosePositionCannotBeReadIsSaidAsUnreadable)
{
    const QString database = path("unreadable.sqlite");
    {
        MapTrack::TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(database.toStdString()));
        ASSERT_GE(writer.addTrackToDB(TrackDatabaseFixtures::makeTrack("walk", 3, 1, 3), false, true), 0);
    }
    openOn(database);
    clickRow(tracks(), 0);
    rightClick(waypoints(), "Select all");
    TrackDatabaseFixtures::RawDatabase other(database.toStdString());
    ASSERT_TRUE(other.run("UPDATE POI SET poi_lat='47.14 N' WHERE poi_name='walk waypoint 1'"));
    QStringList handed;
    QObject::connect(dialog.get(), &MobileTrackManagerDialog::sig_showWaypointsInMap, [&] {
        for (const auto& waypoint : dialog->getSelectedWaypoints()->waypoints)
            handed.append(QString::fromStdString(waypoint->name));
    });
    {
        EveryMessageBox boxes;
        press(*dialog, "btnShowWaypointsInMap");
        EXPECT_EQ(boxes.texts(), QStringList { "Could not be read: the waypoint \"walk waypoint 1\"." });
    }
    EXPECT_EQ(handed, (QStringList { "walk waypoint 0", "walk waypoint 2" }));
    EXPECT_EQ(tracks()->highlightedRow(), 0);
    EXPECT_EQ(rows(waypoints()), (QStringList { "walk waypoint 0", "walk waypoint 2" }));

    // One gone and one whose latitude became NULL: both said in one box, and no file written.
    dialog->show();
    rightClick(waypoints(), "Select all");
    ASSERT_TRUE(other.run("UPDATE POI SET poi_lat=NULL WHERE poi_name='walk waypoint 2';"
                          "DELETE FROM POI WHERE poi_name='walk waypoint 0'"));
    const QString file = path("places.gpx");
    EveryMessageBox boxes;
    ModalAnswer<QFileDialog> chooser([&](QFileDialog* files) { ModalAnswers::chooseFiles(files, { file }); });
    rightClick(waypoints(), "Export selected...", 0);
    EXPECT_TRUE(chooser.answered());
    EXPECT_EQ(boxes.texts(),
        QStringList {
            "One waypoint is no longer in the database. One waypoint could not be read.\n\nNo longer "
            "in the database: the waypoint \"walk waypoint 0\".\n\nCould not be read: the waypoint "
            "\"walk waypoint 2\"." });
    EXPECT_FALSE(QFile::exists(file));
}

// Points and waypoints whose stored position another program made unreadable ('47.3 N',
// NULL) are left out of the files a track export writes, and one box says so once the files
// are written and the read has ended: what happened, then each track with its count, ten
// at most. The files hold the rest; a KML file, which keeps no waypoints, has none to miss.
TEST_F(MobileTrackManagerDialogTest, PointsAndWaypointsThatCannotBeReadAreLeftOutOfAnExportAndSaid)
{
    const QString database = path("unreadable.sqlite");
    {
        MapTrack::TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(database.toStdString()));
        for (int p = 1; p <= 11; ++p) {
            const std::string name = (p < 10 ? "p0" : "p") + std::to_string(p);
            ASSERT_GE(writer.addTrackToDB(TrackDatabaseFixtures::makeTrack(name, 0, 1, 3), false, true), 0);
        }
        ASSERT_GE(writer.addTrackToDB(TrackDatabaseFixtures::makeTrack("Ride", 2, 1, 300), false, true), 0);
        ASSERT_GE(writer.addTrackToDB(TrackDatabaseFixtures::makeTrack("Walk", 2, 1, 3), false, true), 0);
        ASSERT_GE(writer.addTrackToDB(TrackDatabaseFixtures::makeTrack("Clean", 1, 1, 3), false, true), 0);
    }
    TrackDatabaseFixtures::RawDatabase otherProgram(database.toStdString());
    const std::string pointsOf
        = "SELECT tp_id FROM TRACK_POINT JOIN TRACK_SEGMENT USING (segment_id) JOIN TRACKS "
          "USING (track_id) WHERE track_name";
    ASSERT_TRUE(otherProgram.run("UPDATE TRACK_POINT SET tp_lat='47.3 N' WHERE tp_id=(" + pointsOf
        + "='Ride' ORDER BY tp_id LIMIT 1 OFFSET 149);"
          "UPDATE POI SET poi_lat=NULL WHERE poi_name='Ride waypoint 1';"
          "UPDATE POI SET poi_lon='x' WHERE poi_name='Walk waypoint 0';"
          "UPDATE TRACK_POINT SET tp_lat=NULL WHERE tp_id IN (SELECT min(tp_id) FROM TRACK_POINT JOIN "
          "TRACK_SEGMENT USING (segment_id) JOIN TRACKS USING (track_id) WHERE track_name LIKE 'p%' GROUP BY "
          "track_id)"));
    openOn(database);
    ASSERT_EQ(rows(tracks()).mid(0, 4), (QStringList { "Clean", "Walk", "Ride", "p11" }));

    // The boxes an export brought; while each was open, whether another program could lock
    // the database and how many files the folder held.
    struct Said {
        QStringList texts;
        QStringList whileOpen;
    };
    auto exporting = [&](const QString& folder, const std::function<void()>& action) {
        Said said;
        EveryMessageBox boxes([&](QMessageBox*) {
            TrackDatabaseFixtures::RawDatabase locker(database.toStdString());
            locker.connection().setBusyTimeout(0);
            const bool locked = locker.run("BEGIN EXCLUSIVE TRANSACTION");
            EXPECT_TRUE(!locked || locker.run("ROLLBACK"));
            said.whileOpen.append(QString(locked ? "lockable" : "held") + ", "
                + QString::number(QDir(folder).entryList(QDir::Files).size()) + " files");
        });
        action();
        said.texts = boxes.texts();
        return said;
    };
    auto pointsIn = [](const MapTrack::GpsTrack& track) {
        size_t points = 0;
        for (const auto& segment : track.segments)
            points += segment->points.size();
        return points;
    };
    auto waypointNames = [](const MapTrack::GpsTrack& track) {
        QStringList names;
        for (const auto& waypoint : track.waypoints)
            names.append(QString::fromStdString(waypoint->name));
        return names;
    };

    // Each track exported to a file of its own.
    const QString files = path("files");
    ASSERT_TRUE(QDir().mkpath(files));
    const struct {
        int row;
        const char* file;
        size_t points;
        QStringList waypoints;
        QString leftOut;
    } cases[] = {
        { 2, "ride.gpx", 299, { "Ride waypoint 0" },
            "Points and waypoints that could not be read were left out: 1 point and 1 waypoint of "
            "\"Ride\"." },
        { 1, "walk.gpx", 3, { "Walk waypoint 1" },
            "Waypoints that could not be read were left out: 1 of \"Walk\"." },
        { 2, "ride.kml", 299, {}, "Points that could not be read were left out: 1 of \"Ride\"." },
        { 0, "clean.gpx", 3, { "Clean waypoint 0" }, QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        clickRow(tracks(), c.row);
        const QString file = files + "/" + c.file;
        std::shared_ptr<MapTrack::GpsTrack> written;
        const Said said = exporting(
            files, [&] { written = exportedThroughSaveDialog(tracks(), c.row, "Save track to file", file); });
        ASSERT_TRUE(written);
        EXPECT_EQ(pointsIn(*written), c.points);
        EXPECT_EQ(waypointNames(*written), c.waypoints);
        // The KML export asks first whether to drop times and waypoints.
        EXPECT_EQ(said.texts.isEmpty() ? QString() : said.texts.last(), c.leftOut);
        if (!c.leftOut.isEmpty()) {
            EXPECT_TRUE(said.whileOpen.last().startsWith("lockable")) << said.whileOpen.last().toStdString();
        }
        EXPECT_TRUE(QFileInfo::exists(file)) << "written before the box";
    }

    // Three tracks into a folder: one box after the last file.
    select(tracks(), { 0, 1, 2 });
    const QString three = path("three");
    ASSERT_TRUE(QDir().mkpath(three));
    const Said intoFolder = exporting(three, [&] {
        ModalAnswer<QFileDialog> chooser(
            [&](QFileDialog* box) { ModalAnswers::chooseFiles(box, { three }); });
        rightClick(tracks(), "Export selected...", 0);
        EXPECT_TRUE(chooser.answered());
    });
    EXPECT_EQ(intoFolder.texts,
        QStringList {
            "Points and waypoints that could not be read were left out: 1 waypoint of \"Walk\", 1 point "
            "and 1 waypoint of \"Ride\"." });
    EXPECT_EQ(intoFolder.whileOpen, QStringList { "lockable, 3 files" });
    QStringList folderHeld;
    for (const QString& name : QDir(three).entryList(QDir::Files, QDir::Name)) {
        const auto read
            = MapTrack::TrackManager::openFile(QFile::encodeName(three + "/" + name).toStdString());
        ASSERT_TRUE(read);
        folderHeld.append(QString::fromStdString(read->name) + " " + QString::number(pointsIn(*read)) + " "
            + waypointNames(*read).join(QStringLiteral(", ")));
    }
    folderHeld.sort();
    EXPECT_EQ(folderHeld,
        (QStringList { "Clean 3 Clean waypoint 0", "Ride 299 Ride waypoint 0", "Walk 3 Walk waypoint 1" }));

    // Every track, one of them gone meanwhile: the gone one is said first, then ten of the
    // twelve tracks that left something out, the other two counted.
    ASSERT_TRUE(otherProgram.run("DELETE FROM TRACKS WHERE track_name='p01'"));
    rightClick(tracks(), "Select all");
    const QString all = path("all");
    ASSERT_TRUE(QDir().mkpath(all));
    const Said everything = exporting(all, [&] {
        ModalAnswer<QFileDialog> chooser([&](QFileDialog* box) { ModalAnswers::chooseFiles(box, { all }); });
        rightClick(tracks(), "Export selected...", 0);
        EXPECT_TRUE(chooser.answered());
    });
    ASSERT_EQ(everything.texts.size(), 2);
    EXPECT_TRUE(everything.texts[0].contains("\"p01\"")) << everything.texts[0].toStdString();
    QString named = "1 waypoint of \"Walk\", 1 point and 1 waypoint of \"Ride\"";
    for (int p = 11; p >= 4; --p)
        named += QString(", 1 point of \"p%1\"").arg(p, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(everything.texts[1],
        "Points and waypoints that could not be read were left out: " + named + " and 2 more.");
    EXPECT_EQ(everything.whileOpen.last(), "lockable, 13 files");
}

// Tracks gone, and the lists then held by another program: one box says both, and that the
// lists show what the database held before, before it names more than one track; the other
// track is shown.
TEST_F(MobileTrackManagerDialogTest, AGoneTrackAndListsThatCannotBeReadAgainAreSaidOnce)
{
    const QString notReadAgain
        = "could not be read again: the lists show what it held before. It is in use by "
          "another program.";
    const struct {
        const char* removed;
        // The box, with the database's name in place of %1; the tracks shown.
        QString said;
        QStringList shown;
    } cases[] = {
        { "'b'", "No longer in the database: the track \"b\".\n\nThe database \"%1\" " + notReadAgain,
            { "c", "a" } },
        { "'b', 'c'",
            "2 tracks are no longer in the database.\n\nThe database \"%1\" " + notReadAgain
                + "\n\nNo longer in the database: the tracks \"c\", \"b\".",
            { "a" } },
    };
    // The box is read whole in a small font.
    const ApplicationFont small(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        const QString database = path(std::string("gone ") + c.removed + ".sqlite");
        ASSERT_TRUE(QFile::rename(seeded({ "a", "b", "c" }), database));
        openOn(database);
        dialog->setDatabaseBusyTimeout(20);
        rightClick(tracks(), "Select all");
        TrackDatabaseFixtures::RawDatabase other(database.toStdString());
        ASSERT_TRUE(other.run(std::string("DELETE FROM TRACKS WHERE track_name IN (") + c.removed + ")"));
        QStringList shown;
        noteTracksShown(shown);

        EveryMessageBox boxes;
        {
            // The tracks are read on the first connection, the lists anew on the second.
            TrackDatabaseFixtures::OpenedConnections connections;
            connections.onOpening(2, [&] { EXPECT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION")); });
            press(*dialog, "btnShowTracksInMap");
        }
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_EQ(QString(boxes.texts()[0]).remove(QLatin1Char('\n')),
            QString(c.said).arg(QDir::toNativeSeparators(database)).remove(QLatin1Char('\n')));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(rows(tracks()), (QStringList { "c", "b", "a" }));
        ASSERT_TRUE(other.run("ROLLBACK"));
        dialog.reset();
    }
}

// Another program removed the highlighted track: every change to it or under it is refused
// with its name, nothing is stored, and the lists are read anew with no track highlighted.
// Removing it again is no failure.
TEST_F(MobileTrackManagerDialogTest, AChangeToATrackAnotherProgramRemovedIsRefusedAndStoresNothing)
{
    const std::vector<std::pair<WindowChange, QString>> changes {
        { { "import waypoints",
              [&] { chooseIn("btnImportWaypoints", { write("places.gpx", gpxTrack("walk", 2, true)) }); } },
            "No longer in the database: the track \"b\"." },
        { { "add a waypoint",
              [&] { renamingWaypoint("new", [&] { rightClick(waypoints(), "Add new waypoint"); }); } },
            "No longer in the database: the track \"b\"." },
        { { "rename",
              [&] {
                  typing("renamed", [&] {
                      QTest::mouseDClick(tracks()->viewport(), Qt::LeftButton, {},
                          tracks()->visualItemRect(tracks()->item(0)).center());
                  });
              } },
            "No longer in the database: the track \"b\"." },
        { { "edit a waypoint",
              [&] {
                  notEditing([&] {
                      QTest::mouseDClick(waypoints()->viewport(), Qt::LeftButton, {},
                          waypoints()->visualItemRect(waypoints()->item(0)).center());
                  });
              } },
            "No longer in the database: the waypoint \"b waypoint 0\"." },
    };
    for (const auto& [change, said] : changes) {
        SCOPED_TRACE(change.name);
        const QString database = path(std::string(change.name) + ".sqlite");
        ASSERT_TRUE(QFile::rename(seeded({ "a", "b" }), database));
        openOn(database);
        clickRow(tracks(), 0);
        clickRow(waypoints(), 0);
        MapTrack::TrackManager otherProgram(nullptr);
        ASSERT_TRUE(otherProgram.initializeDatabase(database.toStdString()));
        ASSERT_TRUE(otherProgram.deleteTrackFromDB(storedTracks(database).front()->dbRowId));
        const auto before = TrackDatabaseFixtures::wholeContent(database.toStdString());

        EveryMessageBox boxes;
        change.make();
        EXPECT_EQ(boxes.texts(), QStringList { said });
        EXPECT_EQ(rows(tracks()), QStringList { "a" });
        EXPECT_EQ(tracks()->highlightedRow(), -1);
        EXPECT_TRUE(rows(waypoints()).isEmpty());
        EXPECT_EQ(TrackDatabaseFixtures::wholeContent(database.toStdString()), before);
        EXPECT_EQ(
            TrackDatabaseFixtures::RawDatabase(database.toStdString())
                .integer("SELECT count(*) FROM POI WHERE track_id NOT IN (SELECT track_id FROM TRACKS)"),
            0);
        dialog.reset();
    }

    // Removing the track that is gone already only asks.
    const QString database = seeded({ "a", "b" });
    openOn(database);
    clickRow(tracks(), 0);
    MapTrack::TrackManager otherProgram(nullptr);
    ASSERT_TRUE(otherProgram.initializeDatabase(database.toStdString()));
    ASSERT_TRUE(otherProgram.deleteTrackFromDB(storedTracks(database).front()->dbRowId));
    EveryMessageBox boxes;
    rightClick(tracks(), "Remove selected...", 0);
    EXPECT_EQ(boxes.texts(),
        QStringList { "Do you really want to delete the selected tracks? This cannot be undone." });
    EXPECT_EQ(rows(tracks()), QStringList { "a" });

    // A bookmark removed while its dialog is open: the bookmarks are listed anew.
    QTest::mouseClick(child<QCheckBox>(*dialog, "cbxShowBookmarks"), Qt::LeftButton);
    renamingWaypoint("pin", [&] { rightClick(waypoints(), "Add new waypoint"); });
    ASSERT_EQ(rows(waypoints()), QStringList { "pin" });
    clickRow(waypoints(), 0);
    {
        ModalAnswer<WaypointEditDialog> edit([&](WaypointEditDialog* box) {
            std::vector<std::shared_ptr<MapTrack::TrackWayPoint>> bookmarks;
            ASSERT_TRUE(otherProgram.getWaypointsFromDB(bookmarks, false, -1));
            ASSERT_EQ(bookmarks.size(), 1u);
            ASSERT_TRUE(otherProgram.deleteWaypointFromDB(bookmarks[0]->dbRowId));
            child<QLineEdit>(*box, "edtName")->setText("moved");
            box->handleAcceptInternal();
        });
        QTest::mouseDClick(waypoints()->viewport(), Qt::LeftButton, {},
            waypoints()->visualItemRect(waypoints()->item(0)).center());
        EXPECT_TRUE(edit.answered());
    }
    EXPECT_EQ(boxes.last(), "No longer in the database: the waypoint \"pin\".");
    EXPECT_TRUE(rows(waypoints()).isEmpty());
}

// A copy of a phone's database taken while its program had it open holds the latest track
// only in its "-wal" file; on a read-only medium that track is listed and exported like the
// others, and nothing appears beside the copy.
TEST_F(MobileTrackManagerDialogTest, AReadOnlyCopyInWalModeListsAndExportsTheTrackOnlyItsWalFileHolds)
{
    const QString original = seeded({ "a" });
    const QString copy = path("copy.sqlite");
    {
        const TrackDatabaseFixtures::HeldOpenInWalMode phone(original.toStdString());
        ASSERT_TRUE(phone.held());
        MapTrack::TrackManager writer(nullptr);
        ASSERT_TRUE(writer.initializeDatabase(original.toStdString()));
        ASSERT_GT(writer.addTrackToDB(TrackDatabaseFixtures::makeTrack("b", 2, 1, 3), false, true), 0);
        ASSERT_TRUE(TrackDatabaseFixtures::copyWhileOpen(original.toStdString(), copy.toStdString()));
    }
    ASSERT_TRUE(QFile::remove(original));
    const auto before = FolderSnapshot::take(QString::fromStdString(folder.path()));
    TrackDatabaseFixtures::ReadOnlyMedium medium;

    openOn(copy);
    EXPECT_EQ(rows(tracks()), (QStringList { "b", "a" }));
    clickRow(tracks(), 0);
    EXPECT_EQ(rows(waypoints()), (QStringList { "b waypoint 0", "b waypoint 1" }));
    TestSupport::TempDir elsewhere;
    const auto exported = exportedThroughSaveDialog(
        tracks(), 0, "Save track to file", QString::fromStdString(elsewhere.file("b.gpx")));
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->name, "b");
    ASSERT_EQ(exported->segments.size(), 1u);
    EXPECT_EQ(exported->segments[0]->points.size(), 3u);
    EXPECT_EQ(exported->waypoints.size(), 2u);

    dialog.reset();
    EXPECT_EQ(FolderSnapshot::take(QString::fromStdString(folder.path())), before);
}

// The editor opens with no row current and an empty form: a name typed and saved at once
// changes no stored source.
TEST_F(MobileTrackManagerDialogTest, TheOnlineMapEditorOpensWithNothingChosen)
{
    const QString database = seeded({ "a" });
    openOn(database);
    const auto stored = TrackDatabaseFixtures::wholeContent(database.toStdString());
    int current = -2;
    QString shownName = "not shown";
    ModalAnswers::ShownMessage saved;
    ModalAnswer<EditOnlineMapsDBDialog> editor([&](EditOnlineMapsDBDialog* box) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(box, TestSupport::WORK_TIMEOUT_MS));
        QApplication::processEvents();
        current = child<TracksListWidget>(*box, "listWidget")->currentRow();
        shownName = child<QLineEdit>(*box, "edtMapName")->text();
        DialogWidgets::typeText(*box, "edtMapName", "Typed name");
        // Nothing chosen: saving says so and stores nothing.
        ModalAnswer<QMessageBox> nothingChosen(
            [&](QMessageBox* message) { ModalAnswers::pressButton(message, QMessageBox::Ok, &saved); });
        press(*box, "btnSaveChanges");
        box->reject();
    });
    press(*dialog, "btnOnlineMaps");
    ASSERT_TRUE(editor.answered());
    EXPECT_EQ(current, -1);
    EXPECT_EQ(shownName, "");
    EXPECT_TRUE(saved.text.startsWith("No map is selected.")) << saved.text.toStdString();
    EXPECT_EQ(TrackDatabaseFixtures::wholeContent(database.toStdString()), stored);
}

TEST_F(MobileTrackManagerDialogTest, InfoOpensTheUsagePageOnYesAndTheEditorRunsOnTheSameDatabase)
{
    const QString database = seeded({ "a" });
    openOn(database);
    OpenedUrls browser(QStringLiteral("http"));
    auto shown = answering(QMessageBox::No, [&] { press(*dialog, "btnInfo"); });
    EXPECT_EQ(shown.title, "Information");
    EXPECT_TRUE(shown.text.startsWith("The mobile database manager can be used to view, edit, and export"));
    EXPECT_TRUE(browser.urls.isEmpty());
    answering(QMessageBox::Yes, [&] { press(*dialog, "btnInfo"); });
    ASSERT_EQ(browser.urls.size(), 1);
    const QUrl page(browser.urls.front());
    EXPECT_EQ(page.scheme(), "http");
    EXPECT_EQ(page.path(), "/mobiledbmanager");

    QStringList listed;
    ModalAnswer<EditOnlineMapsDBDialog> editor([&](EditOnlineMapsDBDialog* box) {
        EXPECT_EQ(box->parent(), dialog.get());
        EXPECT_EQ(box->windowFlags(),
            dialog->windowFlags()
                & ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint
                    | Qt::WindowMinimizeButtonHint));
        listed = rows(child<TracksListWidget>(*box, "listWidget"));
        box->reject();
    });
    press(*dialog, "btnOnlineMaps");
    ASSERT_TRUE(editor.answered());
    EXPECT_EQ(listed.size(), 4) << "the sources of the open database";
    EXPECT_TRUE(dialog->findChildren<EditOnlineMapsDBDialog*>().isEmpty()) << "destroyed when closed";
}

// "Manage online maps" over sources that cannot be read, the file moved away by another
// program or held under its lock, says so in one box over the window, with the reason, and
// opens no editor over an empty list. Once they can be read, the editor opens on them.
TEST_F(MobileTrackManagerDialogTest, OnlineMapsThatCannotBeReadAreSaidAndNoEditorOpens)
{
    const QString database = seeded({ "a" });
    const QString moved = path("moved.sqlite");
    std::optional<TrackDatabaseFixtures::RawDatabase> other;
    const struct {
        const char* name;
        std::function<void()> makeUnreadable;
        const char* reason;
        std::function<void()> makeReadable;
    } cases[] = {
        { "moved away", [&] { ASSERT_TRUE(QFile::rename(database, moved)); }, "The file does not exist.",
            [&] {
                EXPECT_FALSE(QFile::exists(database)) << "an empty file was made in its place";
                ASSERT_TRUE(QFile::rename(moved, database));
            } },
        { "locked",
            [&] {
                other.emplace(database.toStdString());
                ASSERT_TRUE(other->run("BEGIN EXCLUSIVE TRANSACTION"));
            },
            "It is in use by another program.",
            [&] {
                ASSERT_TRUE(other->run("ROLLBACK"));
                other.reset();
            } },
    };
    openOn(database);
    dialog->setDatabaseBusyTimeout(20);
    for (const auto& unreadable : cases) {
        SCOPED_TRACE(unreadable.name);
        unreadable.makeUnreadable();
        QStringList said;
        {
            ModalAnswer<EditOnlineMapsDBDialog> editor([](EditOnlineMapsDBDialog* box) { box->reject(); });
            EveryMessageBox boxes([&](QMessageBox* box) { EXPECT_EQ(box->parentWidget(), dialog.get()); });
            press(*dialog, "btnOnlineMaps");
            EXPECT_FALSE(editor.answered()) << "the editor opened";
            for (const QString& text : boxes.texts())
                said.append(ModalAnswers::unwrapped(text));
        }
        EXPECT_EQ(said,
            QStringList { "The database \"" + QDir::toNativeSeparators(database) + "\" could not be read. "
                + unreadable.reason });
        EXPECT_TRUE(dialog->findChildren<EditOnlineMapsDBDialog*>().isEmpty());
        unreadable.makeReadable();

        QStringList listed;
        ModalAnswer<EditOnlineMapsDBDialog> editor([&](EditOnlineMapsDBDialog* box) {
            listed = rows(child<TracksListWidget>(*box, "listWidget"));
            box->reject();
        });
        press(*dialog, "btnOnlineMaps");
        EXPECT_TRUE(editor.answered());
        EXPECT_EQ(listed.size(), 4);
    }
}

// The database's file moved away by another program while the window is open: a click on a
// track makes no empty file in its place and says that the file does not exist. Moved
// back, the waypoints are read again without opening the database anew.
TEST_F(MobileTrackManagerDialogTest, AClickOnATrackWhoseDatabaseHasGoneSaysTheFileDoesNotExist)
{
    const QString database = seeded({ "a", "b" });
    openOn(database);
    ASSERT_EQ(rows(tracks()), (QStringList { "b", "a" }));
    const QString moved = path("moved.sqlite");
    ASSERT_TRUE(QFile::rename(database, moved));
    {
        EveryMessageBox boxes;
        clickRow(tracks(), 0);
        EXPECT_EQ(boxes.texts(),
            QStringList { "Could not be read: the waypoints of \"b\". The file does not exist." });
    }
    EXPECT_FALSE(QFile::exists(database)) << "an empty file was made in its place";
    EXPECT_EQ(tracks()->highlightedRow(), 0);
    EXPECT_TRUE(rows(waypoints()).isEmpty());

    ASSERT_TRUE(QFile::rename(moved, database));
    {
        EveryMessageBox boxes;
        clickRow(tracks(), 0);
        EXPECT_EQ(rows(waypoints()), (QStringList { "b waypoint 0", "b waypoint 1" }));
        clickRow(tracks(), 1);
        EXPECT_EQ(rows(waypoints()), (QStringList { "a waypoint 0", "a waypoint 1" }));
        EXPECT_TRUE(boxes.texts().isEmpty());
    }
}

// An import stopped at its fifth file by another program's lock leaves the lists as they
// were. Once the lock has ended, closing the window and opening it again lists the four
// tracks stored, with the track and the waypoint highlighted before still highlighted.
TEST_F(MobileTrackManagerDialogTest, OpeningTheWindowAgainListsWhatAnImportStoppedByALockStored)
{
    const QString database = seeded({ "a", "b" });
    openOn(database);
    dialog->setDatabaseBusyTimeout(20);
    clickRow(tracks(), 1);
    clickRow(waypoints(), 1);
    QStringList files;
    for (int file = 1; file <= 30; ++file) {
        const std::string number = (file < 10 ? "0" : "") + std::to_string(file);
        files.append(write(number + ".gpx", gpxTrack("t" + number, 2)));
    }
    TrackDatabaseFixtures::RawDatabase other(database.toStdString());
    {
        int writes = 0;
        EveryMessageBox boxes;
        StatementsRun fileWrites("BEGIN IMMEDIATE", [&] {
            if (++writes == 5) {
                EXPECT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
            }
        });
        chooseIn("btnImportTrack", files);
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(
            ModalAnswers::unwrapped(boxes.texts()[0]).startsWith("The file \"05.gpx\" could not be stored"))
            << boxes.texts()[0].toStdString();
    }
    EXPECT_EQ(rows(tracks()), (QStringList { "b", "a" }));
    ASSERT_TRUE(other.run("ROLLBACK"));

    press(*dialog, "btnClose");
    ASSERT_FALSE(dialog->isVisible());
    EveryMessageBox boxes;
    dialog->show();
    QApplication::processEvents();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(rows(tracks()), (QStringList { "t04", "t03", "t02", "t01", "b", "a" }));
    EXPECT_EQ(tracks()->highlightedRow(), 5);
    EXPECT_EQ(rows(waypoints()), (QStringList { "a waypoint 0", "a waypoint 1" }));
    EXPECT_EQ(waypoints()->highlightedRow(), 1);
    EXPECT_EQ(other.texts("PRAGMA integrity_check"), std::vector<std::string> { "ok" });
}

// What another program changed while the window was closed is listed when it opens again:
// tracks stored and removed, the highlighted track's waypoints, the bookmarks. The
// highlighted track and waypoint stay highlighted while they are stored; showing the window
// while it is open reads nothing.
TEST_F(MobileTrackManagerDialogTest, OpeningTheWindowAgainListsWhatAnotherProgramChanged)
{
    const QString database = seeded({ "a", "b", "c" });
    openOn(database);
    clickRow(tracks(), 1);
    clickRow(waypoints(), 1);
    ASSERT_EQ(rows(waypoints()), (QStringList { "b waypoint 0", "b waypoint 1" }));
    MapTrack::TrackManager otherProgram(nullptr);
    ASSERT_TRUE(otherProgram.initializeDatabase(database.toStdString()));
    EveryMessageBox boxes;
    auto reopen = [&] {
        press(*dialog, "btnClose");
        ASSERT_FALSE(dialog->isVisible());
        dialog->show();
        QApplication::processEvents();
    };

    press(*dialog, "btnClose");
    ASSERT_GE(otherProgram.addTrackToDB(TrackDatabaseFixtures::makeTrack("d", 0, 1, 2), false, false), 0);
    const auto stored = storedTracks(database);
    ASSERT_EQ(stored.size(), 4u);
    const int64_t trackB = stored[2]->dbRowId;
    ASSERT_TRUE(otherProgram.deleteTrackFromDB(stored[1]->dbRowId));
    std::vector<std::shared_ptr<MapTrack::TrackWayPoint>> waypointsOfB;
    ASSERT_TRUE(otherProgram.getWaypointsFromDB(waypointsOfB, false, trackB));
    ASSERT_EQ(waypointsOfB.size(), 2u);
    ASSERT_TRUE(otherProgram.deleteWaypointsFromDB({ waypointsOfB[0]->dbRowId }));
    ASSERT_GE(otherProgram.addWaypointToDB(TrackDatabaseFixtures::waypoint("b new", 47.15, 9.53), trackB), 0);
    reopen();
    EXPECT_EQ(rows(tracks()), (QStringList { "d", "b", "a" }));
    EXPECT_EQ(tracks()->highlightedRow(), 1);
    EXPECT_EQ(rows(waypoints()), (QStringList { "b waypoint 1", "b new" }));
    EXPECT_EQ(waypoints()->highlightedRow(), 0);

    // Shown while it is open: nothing is read.
    ASSERT_GE(otherProgram.addTrackToDB(TrackDatabaseFixtures::makeTrack("e", 0, 1, 2), false, false), 0);
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(rows(tracks()), (QStringList { "d", "b", "a" }));

    // The highlighted track gone: none is highlighted, and no waypoint listed.
    press(*dialog, "btnClose");
    ASSERT_TRUE(otherProgram.deleteTrackFromDB(trackB));
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(rows(tracks()), (QStringList { "e", "d", "a" }));
    EXPECT_EQ(tracks()->highlightedRow(), -1);
    EXPECT_TRUE(rows(waypoints()).isEmpty());

    // The bookmarks shown: those stored meanwhile are listed.
    child<QCheckBox>(*dialog, "cbxShowBookmarks")->click();
    ASSERT_TRUE(rows(waypoints()).isEmpty());
    press(*dialog, "btnClose");
    ASSERT_GE(otherProgram.addWaypointToDB(TrackDatabaseFixtures::waypoint("home", 47.14, 9.52), -1), 0);
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(rows(waypoints()), QStringList { "home" });
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
    reopen();
    EXPECT_EQ(rows(waypoints()), QStringList { "home" }) << "read once more, the same";
    TrackDatabaseFixtures::RawDatabase raw(database.toStdString());
    EXPECT_EQ(raw.texts("PRAGMA integrity_check"), std::vector<std::string> { "ok" });
}

// Hidden by "Show selected tracks in map" or by Close and opened again, the window keeps
// selected every track and waypoint still stored, wherever it now stands, and the current
// rows, where the arrow keys go on from: a second "Show selected tracks in map" shows the
// same tracks. A record another program removed meanwhile leaves the selection; with the
// highlighted track gone, no track stays selected and no waypoint is listed.
TEST_F(MobileTrackManagerDialogTest, OpeningTheWindowAgainKeepsTheSelectionOfRecordsStillStored)
{
    const QString database = seeded({ "a", "b", "c", "d" });
    const auto stored = storedTracks(database);
    ASSERT_EQ(stored.size(), 4u);
    const int64_t trackA = stored[3]->dbRowId;
    const int64_t trackC = stored[1]->dbRowId;
    MapTrack::TrackManager otherProgram(nullptr);
    ASSERT_TRUE(otherProgram.initializeDatabase(database.toStdString()));
    ASSERT_GE(
        otherProgram.addWaypointToDB(TrackDatabaseFixtures::waypoint("c extra", 47.15, 9.53), trackC), 0);
    openOn(database);
    QStringList shown;
    noteTracksShown(shown);
    EveryMessageBox boxes;

    ASSERT_EQ(rows(tracks()), (QStringList { "d", "c", "b", "a" }));
    clickRow(tracks(), 3);
    clickRow(tracks(), 1, Qt::ControlModifier);
    ASSERT_EQ(rows(waypoints()), (QStringList { "c waypoint 0", "c waypoint 1", "c extra" }));
    clickRow(waypoints(), 0);
    clickRow(waypoints(), 2, Qt::ControlModifier);
    const auto reopenedBy = [&](const char* button) {
        press(*dialog, button);
        ASSERT_FALSE(dialog->isVisible());
        dialog->show();
        QApplication::processEvents();
    };

    for (const char* button : { "btnShowTracksInMap", "btnClose", "btnShowTracksInMap" }) {
        SCOPED_TRACE(button);
        reopenedBy(button);
        EXPECT_EQ(rows(tracks()), (QStringList { "d", "c", "b", "a" }));
        EXPECT_EQ(selectedRows(tracks()), (std::vector<int> { 1, 3 }));
        EXPECT_EQ(tracks()->currentRow(), 1);
        EXPECT_EQ(rows(waypoints()), (QStringList { "c waypoint 0", "c waypoint 1", "c extra" }));
        EXPECT_EQ(selectedRows(waypoints()), (std::vector<int> { 0, 2 }));
        EXPECT_EQ(waypoints()->currentRow(), 2);
    }
    EXPECT_EQ(shown, (QStringList { "a", "c", "a", "c" }));

    // Another program removes the track a and a selected waypoint of c and stores a track:
    // c and its other waypoint stay selected where they now stand.
    std::vector<std::shared_ptr<MapTrack::TrackWayPoint>> waypointsOfC;
    ASSERT_TRUE(otherProgram.getWaypointsFromDB(waypointsOfC, false, trackC));
    ASSERT_EQ(waypointsOfC.size(), 3u);
    press(*dialog, "btnClose");
    ASSERT_TRUE(otherProgram.deleteTrackFromDB(trackA));
    ASSERT_TRUE(otherProgram.deleteWaypointsFromDB({ waypointsOfC[0]->dbRowId }));
    ASSERT_GE(otherProgram.addTrackToDB(TrackDatabaseFixtures::makeTrack("e", 0, 1, 2), false, false), 0);
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(rows(tracks()), (QStringList { "e", "d", "c", "b" }));
    EXPECT_EQ(selectedRows(tracks()), std::vector<int> { 2 });
    EXPECT_EQ(tracks()->currentRow(), 2);
    EXPECT_EQ(rows(waypoints()), (QStringList { "c waypoint 1", "c extra" }));
    EXPECT_EQ(selectedRows(waypoints()), std::vector<int> { 1 });
    EXPECT_EQ(waypoints()->currentRow(), 1);

    // The highlighted track c removed, with b selected too: nothing stays selected.
    clickRow(tracks(), 3);
    clickRow(tracks(), 2, Qt::ControlModifier);
    ASSERT_EQ(selectedRows(tracks()), (std::vector<int> { 2, 3 }));
    ASSERT_EQ(tracks()->highlightedRow(), 2);
    press(*dialog, "btnClose");
    ASSERT_TRUE(otherProgram.deleteTrackFromDB(trackC));
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(rows(tracks()), (QStringList { "e", "d", "b" }));
    EXPECT_TRUE(selectedRows(tracks()).empty());
    EXPECT_EQ(tracks()->currentRow(), -1);
    EXPECT_TRUE(rows(waypoints()).isEmpty());
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
}

// Another program's lock held as the window opens again: one box says that the lists could
// not be read, once the window is on the screen, and the lists keep what they showed. When
// the lock has ended, the next opening lists what the database holds.
TEST_F(MobileTrackManagerDialogTest, ALockHeldAsTheWindowOpensIsSaidOnceAndTheListsStay)
{
    const QString database = seeded({ "a", "b" });
    openOn(database);
    dialog->setDatabaseBusyTimeout(20);
    clickRow(tracks(), 0);
    press(*dialog, "btnClose");
    MapTrack::TrackManager otherProgram(nullptr);
    ASSERT_TRUE(otherProgram.initializeDatabase(database.toStdString()));
    ASSERT_GE(otherProgram.addTrackToDB(TrackDatabaseFixtures::makeTrack("c", 0, 1, 2), false, false), 0);
    TrackDatabaseFixtures::RawDatabase other(database.toStdString());
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));

    bool showReturned = false;
    EveryMessageBox boxes([&](QMessageBox* box) {
        EXPECT_TRUE(showReturned) << "said from inside show()";
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(box->parentWidget(), dialog.get());
    });
    dialog->show();
    showReturned = true;
    QApplication::processEvents();
    QStringList said;
    for (const QString& text : boxes.texts())
        said.append(ModalAnswers::unwrapped(text));
    EXPECT_EQ(said,
        QStringList { "The database \"" + QDir::toNativeSeparators(database)
            + "\" could not be read again: the lists show what it held before. It is in use by another "
              "program." });
    EXPECT_EQ(rows(tracks()), (QStringList { "b", "a" }));
    EXPECT_EQ(tracks()->highlightedRow(), 0);
    EXPECT_EQ(rows(waypoints()), (QStringList { "b waypoint 0", "b waypoint 1" }));

    // Shown again while it is open: nothing more is read or said.
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts().size(), 1);

    ASSERT_TRUE(other.run("ROLLBACK"));
    press(*dialog, "btnClose");
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(rows(tracks()), (QStringList { "c", "b", "a" }));
    EXPECT_EQ(tracks()->highlightedRow(), 1);
    EXPECT_EQ(other.texts("PRAGMA integrity_check"), std::vector<std::string> { "ok" });
}
