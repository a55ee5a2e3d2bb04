#pragma once

// The mobile database manager under test: the real window over a track database in a
// temporary folder, and the few gestures its tests repeat: choosing files in the toolkit's
// file dialogs, answering message boxes and popup menus, clicking rows.

#include "core/GlobalSettings.h"
#include "dialogs/MobileTrackManagerDialog.h"
#include "dialogs/TracksListWidget.h"
#include "tests/dialogs/DialogWidgets.h"
#include "tests/dialogs/ModalAnswer.h"
#include "tests/dialogs/SettingsStore.h"
#include "tests/support/TestSupport.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace MobileManager {

// Answers the first popup menu that opens: notes its entries and picks the one with the
// given text (none for an empty text, which closes the menu).
class PopupAnswer {
public:
    explicit PopupAnswer(const QString& choose)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, choose]() {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            m_timer.stop();
            m_opened = true;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                m_entries.append(action->text());
                if (action->text() == choose)
                    chosen = action;
            }
            if (chosen) {
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        m_timer.start();
    }

    bool opened() const { return m_opened; }
    const QStringList& entries() const { return m_entries; }

private:
    QTimer m_timer;
    bool m_opened = false;
    QStringList m_entries;
};

// A GPX file of one track through Vaduz: the name, the points' count and two waypoints
// when asked.
inline std::string gpxTrack(const std::string& name, int points, bool withWaypoints = false)
{
    std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    if (withWaypoints)
        gpx += "<wpt lat=\"47.14\" lon=\"9.52\"><name>Castle</name></wpt>\n"
               "<wpt lat=\"47.15\" lon=\"9.53\"><name>Fish &amp; Chips</name></wpt>\n";
    gpx += "<trk><name>" + name + "</name><trkseg>\n";
    for (int p = 0; p < points; ++p)
        gpx += "<trkpt lat=\"" + std::to_string(47.13 + p * 0.001) + "\" lon=\""
            + std::to_string(9.51 + p * 0.001) + "\"><ele>" + std::to_string(450 + p)
            + "</ele><time>2013-08-03T07:" + (p < 10 ? "0" : "") + std::to_string(p)
            + ":00Z</time></trkpt>\n";
    gpx += "</trkseg></trk>\n</gpx>\n";
    return gpx;
}

// The application's font at the pixel size while it lives: a box measured in a small one
// shows as much of a long text as a large screen would.
class ApplicationFont {
public:
    explicit ApplicationFont(int pixelSize)
        : m_before(QApplication::font())
    {
        QFont font = m_before;
        font.setPixelSize(pixelSize);
        QApplication::setFont(font);
    }
    ~ApplicationFont() { QApplication::setFont(m_before); }
    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;

private:
    QFont m_before;
};

class Fixture : public ::testing::Test {
protected:
    void SetUp() override { SettingsStore::startFresh(); }
    void TearDown() override
    {
        dialog.reset();
        SettingsStore::startFresh();
    }

    QString path(const std::string& name) const { return QString::fromStdString(folder.file(name)); }

    // The texts of the boxes, without the questions that ask for a removal, and without the
    // line breaks of their wrapping or between their paragraphs.
    static QStringList said(const EveryMessageBox& boxes)
    {
        QStringList texts;
        for (const QString& text : boxes.texts()) {
            if (!text.startsWith("Do you really want to delete"))
                texts.append(ModalAnswers::unwrapped(text));
        }
        return texts;
    }

    // The texts one to a line, as failures show them.
    static std::string lines(const QStringList& texts) { return texts.join(QLatin1Char('\n')).toStdString(); }

    // A file in the test's folder; its path.
    QString write(const std::string& name, const std::string& content) const
    {
        EXPECT_TRUE(TestSupport::writeFile(folder.file(name), content));
        return path(name);
    }

    // The window, shown, over no database yet.
    MobileTrackManagerDialog& open(MapGenerator::MapView* mapView = nullptr)
    {
        dialog = std::make_unique<MobileTrackManagerDialog>(mapView, nullptr);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), TestSupport::WORK_TIMEOUT_MS));
        return *dialog;
    }

    // The window over the existing database at the path, opened through "Open file".
    MobileTrackManagerDialog& openOn(const QString& database, MapGenerator::MapView* mapView = nullptr)
    {
        open(mapView);
        chooseIn("btnOpenFile", { database });
        return *dialog;
    }

    // The window over a new database at the path, made through "Create new".
    MobileTrackManagerDialog& createOn(const QString& database)
    {
        open();
        chooseIn("btnCreateNewDB", { database });
        return *dialog;
    }

    // Presses a button of the window and chooses the paths in the file dialog it opens.
    void chooseIn(const char* button, const QStringList& paths)
    {
        ModalAnswer<QFileDialog> chooser(
            [&](QFileDialog* files) { ModalAnswers::chooseFiles(files, paths); });
        DialogWidgets::press(*dialog, button);
        EXPECT_TRUE(chooser.answered()) << button;
    }

    // Runs an action of the window that asks one question; the question's title and text.
    ModalAnswers::ShownMessage answering(
        QMessageBox::StandardButton answer, const std::function<void()>& action)
    {
        ModalAnswers::ShownMessage shown;
        ModalAnswer<QMessageBox> box(
            [&](QMessageBox* question) { ModalAnswers::pressButton(question, answer, &shown); });
        action();
        EXPECT_TRUE(box.answered()) << "no message came";
        return shown;
    }

    // Runs an action that should only say something in a message box; what the box showed.
    // Another window it opens instead (a file dialog, say) is closed unanswered and named
    // as the title.
    ModalAnswers::ShownMessage onlySaid(const std::function<void()>& action)
    {
        ModalAnswers::ShownMessage shown;
        ModalAnswer<QDialog> window([&](QDialog* opened) {
            if (auto* box = qobject_cast<QMessageBox*>(opened)) {
                ModalAnswers::pressButton(
                    box, box->button(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No, &shown);
            } else {
                shown.title = "opened instead: " + opened->windowTitle();
                opened->reject();
            }
        });
        action();
        EXPECT_TRUE(window.answered()) << "nothing was said";
        return shown;
    }

    TracksListWidget* tracks() const { return DialogWidgets::child<TracksListWidget>(*dialog, "listTracks"); }
    TracksListWidget* waypoints() const
    {
        return DialogWidgets::child<TracksListWidget>(*dialog, "listWaypoints");
    }

    static QStringList rows(const QListWidget* list) { return DialogWidgets::rows(list); }

    // Notes, each time the window shows tracks in the map, the names of the tracks it hands
    // over.
    void noteTracksShown(QStringList& names)
    {
        QObject::connect(dialog.get(), &MobileTrackManagerDialog::sig_showTracksInMap, [this, &names] {
            std::vector<std::shared_ptr<MapTrack::GpsTrack>> read;
            dialog->getSelectedTracks(read);
            for (const auto& track : read)
                names.append(QString::fromStdString(track->name));
        });
    }

    static std::vector<int> selectedRows(const QListWidget* list)
    {
        std::vector<int> selected;
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->isSelected())
                selected.push_back(row);
        }
        return selected;
    }

    static void clickRow(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = {})
    {
        DialogWidgets::clickRow(list, row, modifiers);
    }

    // Right-clicks a row (or the empty list) and picks a menu entry; the menu's entries.
    static QStringList rightClick(
        QListWidget* list, const QString& choose, int row = 0, bool* opened = nullptr)
    {
        const QPoint at = list->count() > row ? list->visualItemRect(list->item(row)).center() : QPoint(5, 5);
        return rightClickAt(list, at, choose, opened);
    }

    // Right-clicks the point of the list's viewport and picks a menu entry; the entries.
    static QStringList rightClickAt(
        QListWidget* list, QPoint at, const QString& choose, bool* opened = nullptr)
    {
        PopupAnswer menu(choose);
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
        if (opened)
            *opened = menu.opened();
        return menu.entries();
    }

    // The database's tracks, newest first, as a track manager of its own reads them.
    static std::vector<std::shared_ptr<MapTrack::GpsTrack>> storedTracks(const QString& database)
    {
        MapTrack::TrackManager reader(nullptr);
        std::vector<std::shared_ptr<MapTrack::GpsTrack>> listed;
        EXPECT_TRUE(reader.initializeDatabase(QFile::encodeName(database).toStdString()));
        EXPECT_TRUE(reader.getListOfTracksFromDB(listed));
        return listed;
    }

    // The one track the database holds, with its segments, points and waypoints; null
    // unless it holds exactly one.
    static std::shared_ptr<MapTrack::GpsTrack> onlyStoredTrack(const QString& database)
    {
        const auto listed = storedTracks(database);
        EXPECT_EQ(listed.size(), 1u);
        if (listed.size() != 1)
            return nullptr;
        MapTrack::TrackManager reader(nullptr);
        EXPECT_TRUE(reader.initializeDatabase(QFile::encodeName(database).toStdString()));
        return reader.getFullTrackFromDB(listed[0]->dbRowId);
    }

    static QStringList storedTrackNames(const QString& database)
    {
        QStringList names;
        for (const auto& track : storedTracks(database))
            names.append(QString::fromStdString(track->name));
        return names;
    }

    TestSupport::TempDir folder;
    std::unique_ptr<MobileTrackManagerDialog> dialog;
};

} // namespace MobileManager
