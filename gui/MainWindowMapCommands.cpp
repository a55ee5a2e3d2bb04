// The main window's commands on the map as a whole: opening maps and themes, the recent
// themes, zoom, the docks, typed coordinates, the web pages and Exit.

#include "gui/MainWindow.h"

#include "core/GlobalSettings.h"
#include "core/MapSettings.h"
#include "core/MapTypes.h"
#include "dialogs/FileDialogStart.h"
#include "dialogs/TypedCoordinate.h"
#include "gui/CustMapViewWidget.h"
#include "gui/EnginePath.h"
#include "gui/Ui_MainWindow.h"
#include "mapview/MapViewPosition.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <optional>

namespace {

// The product's pages and the two map projects' home pages.
const char* const PRODUCT_WEBSITE = "https://www.tessaline.org/";
const char* const CHANGELOG_PAGE = "https://www.tessaline.org/dl/changelog.txt";
const char* const DISCUSSION_FORUM_PAGE = "https://www.tessaline.org/forum/";
const char* const OPENANDROMAPS_WEBSITE = "https://www.openandromaps.org/";
const char* const MOBAC_WEBSITE = "https://mobac.sourceforge.io/";

// Turns the ASCII address into a URL and hands it to the desktop's default handler; the result of
// the call is not checked, so a page that does not open reports nothing.
void openWebPage(const char* address)
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(address)));
}

// Flips the dock's visibility, so a dock hidden by its own close button is shown again by the same
// command that hides it.
void toggleHidden(QDockWidget* dock)
{
    dock->setHidden(!dock->isHidden());
}

} // namespace

// Each connect adds another connection, so calling this a second time would run every slot twice
// per command.
void MainWindow::connectMapCommands()
{
    connect(form->btnGotoGPSLocation, &QPushButton::pressed, this, &MainWindow::btnGotoGPSPositionPressed);
    connect(form->actionExit, &QAction::triggered, this, &MainWindow::actionExitPressed);
    connect(form->actionOpenMap, &QAction::triggered, this, &MainWindow::actionOpenMapPressed);
    connect(form->actionOpenStyle, &QAction::triggered, this, &MainWindow::actionOpenThemePressed);
    connect(form->actionApp_website, &QAction::triggered, this, &MainWindow::actionAppWebsitePressed);
    connect(form->actionOpenAndroMaps_website, &QAction::triggered, this,
        &MainWindow::actionOpenAndroMapsWebsitePressed);
    connect(form->actionMOBAC_website, &QAction::triggered, this, &MainWindow::actionMobacWebsitePressed);
    connect(form->actionReset_theme, &QAction::triggered, this, &MainWindow::actionResetRenderThemeToDefault);
    connect(form->actionReloadTheme, &QAction::triggered, this, &MainWindow::actionReloadRenderTheme);
    connect(form->actionSaveMap, &QAction::triggered, this, &MainWindow::actionSaveMapAsImage);
    connect(form->actionPrintMap, &QAction::triggered, this, &MainWindow::actionPrintMap);
    connect(form->actionChangelog, &QAction::triggered, this, &MainWindow::actionChangelogPressed);
    connect(form->actionTessaline_Map_support_forum, &QAction::triggered, this,
        &MainWindow::actionDiscussionForumPressed);
    connect(form->actionZoomIn, &QAction::triggered, this, &MainWindow::actionZoomIn);
    connect(form->actionZoomOut, &QAction::triggered, this, &MainWindow::actionZoomOut);
    connect(form->actionShow_hide_search_window, &QAction::triggered, this,
        &MainWindow::actionShowHideSearchWindow);
    connect(form->actionShow_hide_tracks_window, &QAction::triggered, this,
        &MainWindow::actionShowHideTrackWindow);
}

// The dialog starts from the last map folder; a cancelled dialog gives an empty path, and then
// nothing is opened.
void MainWindow::actionOpenMapPressed()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open offline map"),
        FileDialogStart::atPath(settings->lastMapDir),
        tr("Offline Map Files (*.sqlitedb *.map);;Mapsforge maps (*.map);;OSMDroid SQLite (*.sqlitedb)"));
    if (!path.isEmpty())
        openOfflineMap(path, true);
}

// Opened with resetTheme false, so a chosen theme becomes the current one and moves to the front
// of the recent themes.
void MainWindow::actionOpenThemePressed()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Mapsforge XML theme"),
        FileDialogStart::atPath(settings->lastStyleDir), tr("Mapsforge XML theme (*.xml)"));
    if (!path.isEmpty())
        openThemeFile(path, true, false);
}

// The sender is a recent theme entry whose data holds the whole path; called other than through a
// QAction, the cast gives null and nothing happens.
void MainWindow::openRecentStyle()
{
    if (const auto* action = qobject_cast<QAction*>(sender()))
        openThemeFile(action->data().toString(), true, false);
}

// The folder is the theme file's absolute folder with a trailing separator, e.g.
// "/maps/themes/city.xml" gives "/maps/themes/". When the theme cannot be applied, no setting
// changes; with resetTheme the current theme settings are left as the caller wrote them.
bool MainWindow::openThemeFile(QString fileName, bool doAlertOnError, bool resetTheme)
{
    const QString folder = CGlobalSettings::checkPathEndsWithSeparator(QFileInfo(fileName).absolutePath());
    if (!form->mapView->setRenderTheme(enginePath(fileName), enginePath(folder), true)) {
        if (doAlertOnError)
            QMessageBox::warning(
                this, tr("Error"), tr("Error while opening Mapsforge XML render theme."), QMessageBox::Ok);
        return false;
    }
    if (!resetTheme) {
        addToRecentList(settings->recentStyles, fileName);
        // This keeps the file path itself, not its folder; the reset command later cuts it down to
        // the folder.
        settings->lastStyleDir = fileName;
        settings->mapSettings->renderThemeFile = enginePath(fileName);
        settings->mapSettings->renderThemeDirectory = enginePath(folder);
    }
    // Saved on both paths, so after a reset the default theme settings written by the caller are
    // stored even though this call did not change them.
    settings->saveSettings();
    updateRecentFilesMenu();
    return true;
}

// The default file and folder are written and saved before the theme is opened, so the settings
// name the default even when opening it fails and shows the error box.
void MainWindow::actionResetRenderThemeToDefault()
{
    // The next theme dialog opens in the folder of the last theme.
    settings->lastStyleDir
        = CGlobalSettings::checkPathEndsWithSeparator(QFileInfo(settings->lastStyleDir).absolutePath());
    MapCore::MapSettings* mapSettings = settings->mapSettings;
    mapSettings->renderThemeFile = mapSettings->defaultRenderThemeFile;
    mapSettings->renderThemeDirectory = mapSettings->defaultRenderThemeDirectory;
    settings->saveSettings();
    openThemeFile(
        QFile::decodeName(QByteArray::fromStdString(mapSettings->defaultRenderThemeFile)), true, true);
}

// Reads the current theme again from disk; decodeName turns the engine's stored bytes back into a
// path. With resetTheme false the theme also moves to the front of the recent themes.
void MainWindow::actionReloadRenderTheme()
{
    openThemeFile(
        QFile::decodeName(QByteArray::fromStdString(settings->mapSettings->renderThemeFile)), true, false);
}

// Changes the zoom by one level; with no map open there is no view position and nothing happens.
void MainWindow::actionZoomIn()
{
    if (const auto position = form->mapView->getMapViewPosition())
        position->zoom(1, 1.0f);
}

void MainWindow::actionZoomOut()
{
    if (const auto position = form->mapView->getMapViewPosition())
        position->zoom(-1, 1.0f);
}

void MainWindow::actionShowHideSearchWindow()
{
    toggleHidden(form->dockWidgetSearch);
}

void MainWindow::actionShowHideTrackWindow()
{
    toggleHidden(form->dockWidgetTracks);
}

// The map is checked first, so no coordinate is read while no map is open; the longitude is read
// only after the latitude field gave a value, and an unreadable field stops the command.
void MainWindow::btnGotoGPSPositionPressed()
{
    if (!form->mapView->getMapViewPosition())
        return;
    using TypedCoordinate::Quantity;
    const auto latitude = TypedCoordinate::readField(this, form->edtLatitude, Quantity::Latitude);
    if (!latitude)
        return;
    const auto longitude = TypedCoordinate::readField(this, form->edtLongitude, Quantity::Longitude);
    if (!longitude)
        return;
    centerMap(*latitude, *longitude);
}

// Sets the view's centre only; the zoom level stays as it is.
void MainWindow::centerMap(double latitude, double longitude)
{
    if (const auto position = form->mapView->getMapViewPosition())
        position->setCenter(MapCore::GeoPoint(latitude, longitude));
}

void MainWindow::actionChangelogPressed()
{
    openWebPage(CHANGELOG_PAGE);
}

void MainWindow::actionAppWebsitePressed()
{
    openWebPage(PRODUCT_WEBSITE);
}

void MainWindow::actionOpenAndroMapsWebsitePressed()
{
    openWebPage(OPENANDROMAPS_WEBSITE);
}

void MainWindow::actionMobacWebsitePressed()
{
    openWebPage(MOBAC_WEBSITE);
}

void MainWindow::actionDiscussionForumPressed()
{
    openWebPage(DISCUSSION_FORUM_PAGE);
}

// quit ends the application's event loop, so the other open windows close along with this one.
void MainWindow::actionExitPressed()
{
    // Through the close event, which asks first while a track is edited.
    if (close())
        QCoreApplication::quit();
}
