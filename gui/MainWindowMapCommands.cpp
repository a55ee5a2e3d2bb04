// The main window's commands on the map as a whole: opening maps and themes, the recent
// themes, zoom, the docks, typed coordinates, the web pages and Exit.

#include "gui/MainWindow.h"

#include "core/CoordinatesUtil.h"
#include "core/GlobalSettings.h"
#include "core/MapSettings.h"
#include "core/MapTypes.h"
#include "dialogs/FileDialogStart.h"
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
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <cmath>
#include <optional>

using MapCore::CoordinatesUtil;

namespace {

// The product's pages and the two map projects' home pages.
const char* const PRODUCT_WEBSITE = "https://www.tessaline.org/";
const char* const CHANGELOG_PAGE = "https://www.tessaline.org/dl/changelog.txt";
const char* const DISCUSSION_FORUM_PAGE = "https://www.tessaline.org/forum/";
const char* const OPENANDROMAPS_WEBSITE = "https://www.openandromaps.org/";
const char* const MOBAC_WEBSITE = "https://mobac.sourceforge.io/";

void openWebPage(const char* address)
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(address)));
}

// The degrees typed into a coordinate field, when they are a finite number within
// -limit..limit. A decimal point is read in every locale, and the decimal separator of the
// user's locale as well (the comma of German, in which the settings show "2,00"). Group
// separators are refused, not guessed at: "1,234" under English is no coordinate, rather
// than 1234.
std::optional<double> typedDegrees(const QString& text, double limit)
{
    const QString number = text.trimmed();
    bool ok = false;
    // The "C" form, which takes no group separator.
    double value = number.toDouble(&ok);
    if (!ok) {
        QLocale locale;
        locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
        value = locale.toDouble(number, &ok);
    }
    if (!ok || !std::isfinite(value) || std::fabs(value) > limit)
        return std::nullopt;
    return value;
}

void toggleHidden(QDockWidget* dock)
{
    dock->setHidden(!dock->isHidden());
}

} // namespace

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

void MainWindow::actionOpenMapPressed()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open offline map"),
        FileDialogStart::atPath(settings->lastMapDir),
        tr("Offline Map Files (*.sqlitedb *.map);;Mapsforge maps (*.map);;OSMDroid SQLite (*.sqlitedb)"));
    if (!path.isEmpty())
        openOfflineMap(path, true);
}

void MainWindow::actionOpenThemePressed()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Mapsforge XML theme"),
        FileDialogStart::atPath(settings->lastStyleDir), tr("Mapsforge XML theme (*.xml)"));
    if (!path.isEmpty())
        openThemeFile(path, true, false);
}

void MainWindow::openRecentStyle()
{
    if (const auto* action = qobject_cast<QAction*>(sender()))
        openThemeFile(action->data().toString(), true, false);
}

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
        settings->lastStyleDir = fileName;
        settings->mapSettings->renderThemeFile = enginePath(fileName);
        settings->mapSettings->renderThemeDirectory = enginePath(folder);
    }
    settings->saveSettings();
    updateRecentFilesMenu();
    return true;
}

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

void MainWindow::actionReloadRenderTheme()
{
    openThemeFile(
        QFile::decodeName(QByteArray::fromStdString(settings->mapSettings->renderThemeFile)), true, false);
}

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

void MainWindow::btnGotoGPSPositionPressed()
{
    if (!form->mapView->getMapViewPosition())
        return;
    const std::optional<double> latitude
        = typedDegrees(form->edtLatitude->text(), CoordinatesUtil::LATITUDE_MAX);
    if (!latitude) {
        refuseTypedCoordinate(form->edtLatitude, tr("The latitude must be a number from -90 to 90."));
        return;
    }
    const std::optional<double> longitude
        = typedDegrees(form->edtLongitude->text(), CoordinatesUtil::LONGITUDE_MAX);
    if (!longitude) {
        refuseTypedCoordinate(form->edtLongitude, tr("The longitude must be a number from -180 to 180."));
        return;
    }
    centerMap(*latitude, *longitude);
}

void MainWindow::refuseTypedCoordinate(QLineEdit* field, const QString& message)
{
    QMessageBox::warning(this, tr("Error"), message, QMessageBox::Ok);
    field->setFocus();
    field->selectAll();
}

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

void MainWindow::actionExitPressed()
{
    QCoreApplication::quit();
}
