// The main window's form as setupUi builds it on a bare window: menus, toolbar, icons and
// docks.

#include "gui/Ui_MainWindow.h"

#include "core/GlobalSettings.h"
#include "dialogs/TracksListWidget.h"
#include "gui/CustMapViewWidget.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Separators become "|", so a menu or toolbar compares as one ordered list of texts with its
// dividers in place.
QStringList entryTexts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (QAction* action : actions)
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

class MainWindowFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings singleton is created before setupUi builds the form.
        CGlobalSettings::getInstance();
        // The form holds only pointers into widgets that setupUi parents to this window, and
        // deleting the window deletes them too.
        window = std::make_unique<QMainWindow>();
        form.setupUi(window.get());
    }

    std::unique_ptr<QMainWindow> window;
    Ui_MainWindow form;
};

TEST_F(MainWindowFormTest, MenusAndToolbarInOrder)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tessaline Map Viewer"));
    EXPECT_EQ(window->size(), QSize(1028, 606));
    // The menu bar's actions are the menus, so their texts are the menu titles in order.
    EXPECT_EQ(
        entryTexts(window->menuBar()->actions()), QStringList({ "File", "Tracks", "Tools", "Misc", "Info" }));
    struct Case {
        QMenu* menu;
        QStringList entries;
    };
    // Each case pairs a menu with its full expected entry list, separators included.
    const Case cases[] = {
        { form.menuFile,
            { "Open map", "Recent maps", "Open Mapsforge XML theme", "Recent Mapsforge themes", "|",
                "Save map as image", "Print map", "|", "Settings", "|", "Exit" } },
        { form.menuTracks, { "Open track file", "Recent tracks" } },
        { form.menuTools, { "Mobile database manager", "Raster map downloader" } },
        { form.menuMisc, { "Show/hide search window", "Show/hide tracks window" } },
        { form.menuInfo,
            { "Check for updates", "Changelog", "Info", "|", "Tessaline Map website",
                "Tessaline Map discussion forum", "|", "OpenAndroMaps website", "MOBAC website" } },
        // The recent submenus hold one separator until the window fills them.
        { form.menuRecent_maps, { "|" } },
        { form.menuRecent_styles, { "|" } },
        { form.menuRecent_tracks, { "|" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(entryTexts(c.menu->actions()), c.entries) << c.menu->objectName().toStdString();

    EXPECT_EQ(entryTexts(form.mainToolBar->actions()),
        QStringList({ "Test", "Open map", "Online map", "Open Mapsforge XML theme", "|", "Reset theme",
            "Reload theme", "|", "Open track file", "Create track", "Routing", "|", "Zoom in", "Zoom out" }));
    EXPECT_EQ(form.mainToolBar->iconSize(), QSize(40, 40));
    EXPECT_EQ(form.mainToolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(window->toolBarArea(form.mainToolBar), Qt::TopToolBarArea);
}

// Toolbar icons come from the embedded icon tree; "Reset theme" and "Reload theme" share one.
TEST_F(MainWindowFormTest, ToolbarIconsFromTheEmbeddedTree)
{
    for (QAction* action : form.mainToolBar->actions()) {
        // The test action is skipped here and is checked below to have no icon at all.
        if (action->isSeparator() || action == form.actionTest)
            continue;
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
        // Rendering at toolbar size checks that the image really loads, not only that an icon is
        // set.
        EXPECT_FALSE(action->icon().pixmap(40, 40).isNull()) << action->text().toStdString();
    }
    EXPECT_TRUE(form.actionTest->icon().isNull());
    // The rendered images are compared because the shared icon gives equal pixels. The zoom-in
    // check shows the comparison can tell two icons apart.
    const QImage reset = form.actionReset_theme->icon().pixmap(40, 40).toImage();
    EXPECT_EQ(reset, form.actionReloadTheme->icon().pixmap(40, 40).toImage());
    EXPECT_NE(reset, form.actionZoomIn->icon().pixmap(40, 40).toImage());
}

TEST_F(MainWindowFormTest, DocksAndTheirLists)
{
    struct Case {
        QDockWidget* dock;
        const char* title;
        Qt::DockWidgetArea area;
        bool closable;
    };
    // Only the track editor dock sits on the right and cannot be closed.
    const Case cases[] = {
        { form.dockWidgetSearch, "Search", Qt::LeftDockWidgetArea, true },
        { form.dockWidgetTracks, "Tracks", Qt::LeftDockWidgetArea, true },
        { form.dockWidgetTrackEdit, "Track editor", Qt::RightDockWidgetArea, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.dock->windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(window->dockWidgetArea(c.dock), c.area);
        EXPECT_EQ(c.dock->features().testFlag(QDockWidget::DockWidgetClosable), c.closable);
        EXPECT_TRUE(c.dock->features().testFlag(QDockWidget::DockWidgetMovable));
        // Both docks may be moved, but only to the left or right edge, never to the top or bottom.
        EXPECT_EQ(c.dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    }
    EXPECT_EQ(form.dockWidgetTracks->minimumSize(), QSize(192, 160));
    // The four lists must be somewhere under the window, whichever dock or layout holds them.
    for (TracksListWidget* list : { form.searchResultListWidget, form.tracksListWidget,
             form.editTrackListWidget, form.editWaypointListWidget })
        EXPECT_TRUE(window->isAncestorOf(list)) << list->objectName().toStdString();
    EXPECT_TRUE(form.searchResultListWidget->wordWrap());
    EXPECT_EQ(form.searchResultListWidget->spacing(), 5);
    // The map view sits directly in the central widget and gets the custom context-menu policy, so
    // a right click goes to a handler instead of a default menu.
    EXPECT_EQ(form.mapView->parentWidget(), form.centralWidget);
    EXPECT_EQ(form.mapView->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(window->statusBar(), form.statusBar);
}

} // namespace
