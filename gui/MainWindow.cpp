#include "gui/MainWindow.h"

#include "core/GlobalSettings.h"
#include "core/MapSettings.h"
#include "dialogs/InfoDialog.h"
#include "dialogs/OpenOnlineMapDialog.h"
#include "dialogs/PlainTextMessage.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/TracksListWidget.h"
#include "graphics/AGGBitmap.h"
#include "gui/CustMapViewWidget.h"
#include "gui/EnginePath.h"
#include "gui/Ui_MainWindow.h"
#include "mapview/LocationOverlay.h"
#include "mapview/OverlayController.h"
#include "rendertheme/BitmapProperties.h"
#include "mapview/MapViewPosition.h"
#include "renderer/MapJobProcessor.h"
#include "trackreader/TrackManager.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

namespace {

constexpr int MAX_RECENT_BEFORE_INSERT = 10;

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , settings(CGlobalSettings::getInstance())
    , form(new Ui_MainWindow)
    , statusLabel(new QLabel(this))
{
    statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setupUi(this);
    form->statusBar->addPermanentWidget(statusLabel, 0);
    form->mapView->setStatusLabel(statusLabel);

    form->mapView->getTrackManager()->updateDefaultTrackColorAndWidth(settings->trackColor.red(),
        settings->trackColor.green(), settings->trackColor.blue(), settings->trackColor.alpha(),
        static_cast<float>(settings->trackWidth));

    // The map widget itself becomes the central widget; the form's container, which the
    // window deletes on the switch, lets go of it first.
    form->mapView->setParent(nullptr);
    setCentralWidget(form->mapView);
    form->centralWidget = nullptr;
    form->horizontalLayout = nullptr;

    splitDockWidget(form->dockWidgetSearch, form->dockWidgetTracks, Qt::Vertical);
    if (settings->hideTrackDockWidget)
        form->dockWidgetTracks->hide();
    if (settings->hideSearchDockWidget)
        form->dockWidgetSearch->hide();
    form->dockWidgetTrackEdit->hide();

    if (!settings->windowState.isEmpty())
        restoreGeometry(settings->windowState);

    form->edtSearchLocation->setText(settings->lastSearchQuery);
    if (const auto start = settings->mapSettings->startPosition) {
        // Where the map will be: a latitude beyond the map's edge opens at the edge.
        const double latitude = MapGenerator::MapViewPosition::latitudeOnMap(start->geoPoint.latitude);
        form->edtLatitude->setText(QStringLiteral("%1").arg(latitude, 0, 'g', 11));
        form->edtLongitude->setText(QStringLiteral("%1").arg(start->geoPoint.longitude, 0, 'g', 11));
    }

    form->actionTest->setVisible(false);
    form->actionTessaline_Map_support_forum->setVisible(false);
    form->actionRaster_map_downloader->setVisible(false);
    connect(form->actionTest, &QAction::triggered, this, &MainWindow::testActionPressed);
    connect(form->actionSettings, &QAction::triggered, this, &MainWindow::actionSettingsPressed);
    connect(form->actionInfo, &QAction::triggered, this, &MainWindow::actionInfoPressed);
    connect(form->actionOnline_map, &QAction::triggered, this, &MainWindow::actionOpenOnlineMapPressed);
    connectTrackEditor();
    connect(form->actionCheck_for_updates, &QAction::triggered, this, &MainWindow::actionCheckForUpdatesPressed);
    connectMapCommands();
    connectTrackList();
    connectSearchDock();
    connectWebServices();

    updateRecentFilesMenu();
    updateRecentTracksMenu();
}

MainWindow::~MainWindow()
{
    MapCore::MapSettings* mapSettings = settings->mapSettings;
    if (!settings->rememberMapPosition)
        mapSettings->startPosition.reset();
    else if (const auto shown = shownMapPosition())
        mapSettings->startPosition = shown;
    // Without a map shown the stored position stays as it was.

    settings->windowState = saveGeometry();
    settings->hideTrackDockWidget = form->dockWidgetTracks->isHidden();
    settings->hideSearchDockWidget = form->dockWidgetSearch->isHidden();
    settings->saveSettings();
    delete form;
    // The base class destroys the map widget, which stops the view's threads first.
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing would drop the edited points, and an edited track that came from the list
    // would be missing from the remembered tracks at the next start.
    if (editedTrack() && !askToStopEditing()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::show()
{
    QMainWindow::show();
    test_loadMapDelayed();
    if (settings->checkForUpdatesOnStart)
        form->mapView->checkForAppUpdates(BUILD_NUMBER, false);
}

void MainWindow::actionCheckForUpdatesPressed()
{
    form->mapView->checkForAppUpdates(BUILD_NUMBER, true);
}

void MainWindow::testActionPressed()
{
    const auto overlay = form->mapView->getLocationOverlay();
    if (!overlay)
        return;
    auto properties = std::make_shared<MapRenderTheme::BitmapProperties>();
    properties->src = ":/location_pos_marker.png";
    properties->scale = 1.0f;
    // At the image's own size, whatever the map scale factor.
    auto marker = MapGenerator::AGGBitmap::getBitmapFromFile(properties, false, false);
    overlay->m_marker->setBitmap(marker);
    {
        MapCore::CoreMutexLocker locker(overlay->m_marker->m_mutex);
        overlay->m_marker->m_centerAnchor = true;
        overlay->m_marker->m_bottomAnchor = false;
    }
    overlay->setLocation(48.182, 16.3499, 100, 33);
    overlay->m_shown = true;
    // A view without a map has no overlay thread yet; it draws the overlay once it opens.
    if (MapGenerator::OverlayController* controller = form->mapView->getOverlayController())
        controller->requestRedraw();
}

void MainWindow::test_loadMapDelayed()
{
    constexpr int ONLINE = MapGenerator::MapJobProcessor::ONLINE_TILES;
    bool opened = false;
    if (settings->lastMapType != ONLINE)
        opened = openOfflineMap(settings->lastMapDir, false) && settings->lastMapType != ONLINE;
    if (!opened)
        form->mapView->switchMapGenerator(ONLINE, -1, this, settings->lastOnlineMapUrl.toStdString());
    if (settings->rememberLoadedTracks) {
        const QStringList remembered = settings->loadedTracks;
        for (const QString& path : remembered) {
            if (openTrackFile(path, false, false))
                continue;
            // A file that is gone is forgotten, so that another file made later under its
            // name is not opened unasked; one that is there but cannot be read is kept.
            if (!QFileInfo::exists(path))
                settings->loadedTracks.removeOne(path);
        }
    }
}

std::shared_ptr<MapCore::MapPosition> MainWindow::shownMapPosition() const
{
    const auto position = form->mapView->getMapViewPosition();
    if (!position || form->mapView->getMapPath().empty())
        return nullptr;
    return position->getMapPosition();
}

void MainWindow::fillRecentMenu(QMenu* menu, const QStringList& paths, const char* slot)
{
    // The old entries go once control is back in the event loop: the entry that was
    // chosen may be the one whose command is rebuilding the menu.
    for (QAction* old : menu->actions())
        old->deleteLater();
    menu->clear();
    for (const QString& path : paths) {
        QAction* action = new QAction(QFileInfo(path).fileName(), this);
        action->setData(path);
        if (slot)
            connect(action, SIGNAL(triggered()), this, slot);
        else
            action->setEnabled(false);
        menu->addAction(action);
    }
}

void MainWindow::updateRecentFilesMenu()
{
    fillRecentMenu(form->menuRecent_maps, settings->recentMaps, SLOT(openRecentFile()));
    fillRecentMenu(form->menuRecent_styles, settings->recentStyles, SLOT(openRecentStyle()));
}

void MainWindow::updateRecentTracksMenu()
{
    fillRecentMenu(form->menuRecent_tracks, settings->recentTracks, SLOT(openRecentTrack()));
}

void MainWindow::openRecentFile()
{
    const auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const QString path = action->data().toString();
    if (QFileInfo::exists(path)) {
        openOfflineMap(path, true);
        return;
    }
    // A file deleted or renamed since is said to be gone before anything is asked, and has
    // no place among the recent maps; the map shown stays. One that is there but cannot be
    // opened keeps its entry.
    showPlainTextMessage(this, QMessageBox::Warning, tr("Error"),
        tr("The map file \"%1\" could not be opened: the file does not exist.")
            .arg(QDir::toNativeSeparators(path)));
    settings->recentMaps.removeAll(path);
    settings->saveSettings();
    updateRecentFilesMenu();
}

void MainWindow::addToRecentList(QStringList& list, const QString& path)
{
    list.removeAll(path);
    while (list.size() > MAX_RECENT_BEFORE_INSERT)
        list.removeLast();
    list.prepend(path);
}

bool MainWindow::openOfflineMap(QString fileName, bool doAlertOnError)
{
    MapCore::MapSettings* mapSettings = settings->mapSettings;
    if (doAlertOnError) {
        const auto answer = QMessageBox::question(this, tr("Question"),
            tr("Do you want to keep the current map position?"), QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            mapSettings->startPosition.reset();
        else if (const auto shown = shownMapPosition())
            mapSettings->startPosition = shown;
        // Keeping the position without a map shown keeps the remembered one.
    }
    const int type = fileName.toLower().endsWith(QLatin1String(".map"))
        ? MapGenerator::MapJobProcessor::VECTOR_MAP
        : MapGenerator::MapJobProcessor::SQLITE_TILES;
    const bool opened = form->mapView->switchMapGenerator(type, -1, this, enginePath(fileName));
    if (opened) {
        addToRecentList(settings->recentMaps, fileName);
        settings->lastMapDir = fileName;
        settings->lastMapType = type;
        settings->saveSettings();
        updateRecentFilesMenu();
    } else if (doAlertOnError) {
        QMessageBox::warning(this, tr("Error"),
            tr("Error while opening map file! Only Mapsforge (.map) and OSMDroid SQLite (.sqlitedb) offline "
               "maps are supported."),
            QMessageBox::Ok);
    }
    return opened;
}

Qt::WindowFlags MainWindow::dialogWindowFlags() const
{
    return windowFlags()
        & ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowMinimizeButtonHint);
}

void MainWindow::actionSettingsPressed()
{
    {
        SettingsDialog dialog(this);
        dialog.setWindowFlags(dialogWindowFlags());
        dialog.exec();
    }
    // Whatever the dialog's result: the settings object holds what applies now.
    form->mapView->getTrackManager()->updateDefaultTrackColorAndWidth(settings->trackColor.red(),
        settings->trackColor.green(), settings->trackColor.blue(), settings->trackColor.alpha(),
        static_cast<float>(settings->trackWidth));
    showSelectedTrack();
    form->mapView->handleSettingsChanged();
}

void MainWindow::actionInfoPressed()
{
    InfoDialog dialog(this);
    dialog.setWindowFlags(dialogWindowFlags());
    dialog.exec();
}

void MainWindow::actionOpenOnlineMapPressed()
{
    {
        // Flags set after construction would re-parent the chooser and drop the focus it gave
        // its URL field: the list would take it and make its first row current.
        OpenOnlineMapDialog dialog(this, dialogWindowFlags());
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    // The chooser has left the template and the user agent in the settings object.
    constexpr int ONLINE = MapGenerator::MapJobProcessor::ONLINE_TILES;
    // The online source shows the place of the map shown before, whatever its kind, as far
    // in as it reaches: the view opens a map at the start position and limits its zoom
    // level to the new source's range.
    if (const auto shown = shownMapPosition())
        settings->mapSettings->startPosition = shown;
    if (!form->mapView->switchMapGenerator(ONLINE, -1, this, settings->lastOnlineMapUrl.toStdString())) {
        QMessageBox::warning(this, tr("Error"), tr("Error while opening online map!"), QMessageBox::Ok);
        return;
    }
    settings->mapSettings->userAgent = settings->onlineMapUserAgent.toStdString();
    settings->lastMapType = ONLINE;
    settings->saveSettings();
}
