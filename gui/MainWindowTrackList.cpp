// The main window's track list: track files opened from the menu, the tracks dock and the
// recent tracks, shown on the map and listed in the tracks dock, their colours, removal,
// the list's context menu, the statistics window, the mobile database manager and the
// raster map downloader window.

#include "gui/MainWindow.h"

#include "core/CoreMutex.h"
#include "core/GlobalSettings.h"
#include "core/MapSettings.h"
#include "dialogs/DamagedTrackFileWarning.h"
#include "dialogs/FileDialogStart.h"
#include "dialogs/MobileTrackManagerDialog.h"
#include "dialogs/PlainTextMessage.h"
#include "dialogs/RasterMapDownloaderDialog.h"
#include "dialogs/TrackStatisticsDialog.h"
#include "dialogs/TracksListWidget.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGPaint.h"
#include "gui/CustMapViewWidget.h"
#include "gui/EnginePath.h"
#include "gui/Ui_MainWindow.h"
#include "mapview/OverlayController.h"
#include "rendertheme/BitmapProperties.h"
#include "trackreader/PassedOverContent.h"
#include "trackreader/TrackFileUtils.h"
#include "trackreader/TrackManager.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <optional>

namespace {

// An embedded image at its own size times the map scale factor.
std::shared_ptr<MapGenerator::AGGBitmap> embeddedImage(const char* path)
{
    auto properties = std::make_shared<MapRenderTheme::BitmapProperties>();
    properties->src = path;
    properties->scale = 1.0f;
    return MapGenerator::AGGBitmap::getBitmapFromFile(properties, true, false);
}

void setPaintColour(MapGenerator::AGGPaint& paint, const QColor& colour)
{
    paint.setColor(colour.red(), colour.green(), colour.blue(), colour.alpha());
}

} // namespace

void MainWindow::connectTrackList()
{
    connect(form->btnLoadTrackFromFile, &QPushButton::pressed, this, &MainWindow::actionOpenTrackFromFile);
    connect(
        form->tracksListWidget, &QListWidget::doubleClicked, this, &MainWindow::tracksListViewDoubleClicked);
    // The map shows the highlighted row as selected.
    connect(form->tracksListWidget, &TracksListWidget::sig_highlightChanged, this, &MainWindow::showSelectedTrack);
    connect(form->tracksListWidget, &TracksListWidget::sig_removeSelectedItem, this,
        &MainWindow::tracksListViewRemoveSelectedTrack);
    connect(form->tracksListWidget, &TracksListWidget::sig_rightMouseButtonPressed, this,
        &MainWindow::trackListRightMouseButtonPressed);
    connect(form->actionOpenTrack, &QAction::triggered, this, &MainWindow::actionOpenTrackFromFile);
    connect(
        form->actionRaster_map_downloader, &QAction::triggered, this, &MainWindow::actionRasterMapDownloader);
    connect(form->actionMobile_track_manager, &QAction::triggered, this,
        &MainWindow::actionMobileTrackManagerPressed);
}

void MainWindow::actionOpenTrackFromFile()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open GPS Track/Waypoints"),
        FileDialogStart::atPath(settings->lastTrackDir),
        tr(FileDialogStart::TRACK_FILE_FILTER));
    if (!path.isEmpty())
        openTrackFile(path, true, true);
}

void MainWindow::openRecentTrack()
{
    const auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const QString path = action->data().toString();
    if (openTrackFile(path, true, true) || QFileInfo::exists(path))
        return;
    // A file deleted or renamed since has no place among the recent tracks; one that is
    // there but cannot be read keeps its entry.
    settings->recentTracks.removeAll(path);
    settings->saveSettings();
    updateRecentTracksMenu();
}

std::string MainWindow::listedTrackName(const QString& fileName)
{
    return QFileInfo(fileName).completeBaseName().toStdString();
}

bool MainWindow::openTrackFile(QString fileName, bool doAlertOnError, bool addToRecentItems)
{
    MapTrack::TrackFileDamage damage;
    bool noLineInPlacemarks = false;
    bool noKmlInArchive = false;
    const auto track = MapTrack::TrackManager::openFile(
        enginePath(fileName), &damage, &noLineInPlacemarks, &noKmlInArchive);
    if (!track) {
        if (!doAlertOnError)
            return false;
        if (damage.refusal != MapTrack::TrackFileDamage::Refusal::None)
            showPlainTextMessage(this, QMessageBox::Warning, tr("Error"), trackFileRefusalText(fileName, damage));
        else if (damage.damaged)
            warnDamagedTrackFile(this, fileName, damage, false);
        else if (noKmlInArchive)
            showPlainTextMessage(this, QMessageBox::Warning, tr("Error"),
                tr("The KMZ file \"%1\" holds no KML document.").arg(QFileInfo(fileName).fileName()));
        else if (!QFileInfo::exists(fileName))
            showPlainTextMessage(this, QMessageBox::Warning, tr("Error"),
                tr("The track file \"%1\" could not be opened: the file does not exist.")
                    .arg(QDir::toNativeSeparators(fileName)));
        else
            QMessageBox::warning(this, tr("Error"), tr("Error loading track!"), QMessageBox::Ok);
        return false;
    }
    // A file of placemarks none of which holds a line the reader reads (points, gx:Track)
    // would be listed as a track of nothing. An empty track or segment as written here, with
    // no placemark or a line without points, is listed as what it is.
    if (noLineInPlacemarks) {
        if (doAlertOnError)
            showPlainTextMessage(this, QMessageBox::Warning, tr("Error"),
                tr("The track file \"%1\" holds no track lines that can be shown.")
                    .arg(QFileInfo(fileName).fileName()));
        return false;
    }
    // The list names the track after its file, and a save writes that name: a name the file
    // gives its track (other than the one our writer wrote there) is not kept.
    const std::string listedName = listedTrackName(fileName);
    if (track->name != listedName && track->name != getFileNameFromPath(enginePath(fileName)))
        track->passedOver.kinds |= MapTrack::PASSED_OVER_NAMES;
    track->name = listedName;
    if (addToRecentItems) {
        addToRecentList(settings->recentTracks, fileName);
        settings->lastTrackDir = fileName;
        updateRecentTracksMenu();
        settings->loadedTracks.append(fileName);
    }
    settings->saveSettings();
    // What came before the damage is listed all the same: it may be all that is left of a
    // recording.
    addTrackToMap(track);
    if (doAlertOnError && damage.damaged)
        warnDamagedTrackFile(this, fileName, damage, true);
    return true;
}

void MainWindow::addTrackToMap(std::shared_ptr<MapTrack::GpsTrack> track)
{
    // At the width the list's selection gives every track, so that no line changes its
    // thickness when another row is chosen.
    auto paint = std::make_shared<MapGenerator::AGGPaint>();
    paint->setStyle(MapRenderTheme::RenderDefs::Style::STROKE);
    setPaintColour(*paint, settings->trackColor);
    paint->setStrokeWidth(listedTrackWidth());

    // A track shown already stays as it is on the map; the list shows it once more. The
    // line is stroked with the paint alone: a pattern would stroke it in its own colours at
    // its own thickness, and neither the settings nor the selection would show.
    form->mapView->getTrackManager()->displayTrack(
        track, embeddedImage(":/marker_green.png"), paint, false, nullptr);

    trackPaints.push_back(paint);
    shownTracks.push_back(track);
    form->tracksListWidget->addItem(QString::fromStdString(track->name));
}

std::shared_ptr<MapTrack::GpsTrack> MainWindow::selectedTrack() const
{
    const int row = form->tracksListWidget->highlightedRow();
    if (row < 0 || static_cast<size_t>(row) >= shownTracks.size())
        return nullptr;
    return shownTracks[static_cast<size_t>(row)];
}

void MainWindow::tracksListViewDoubleClicked(QModelIndex)
{
    // The highlighted row, which a double click has made the clicked one.
    const auto track = selectedTrack();
    if (!track || track->segments.empty())
        return;
    TrackStatisticsDialog dialog(this);
    dialog.setWindowFlags(dialogWindowFlags());
    dialog.setTrack(track);
    dialog.exec();
}

float MainWindow::listedTrackWidth() const
{
    return static_cast<float>(settings->trackWidth * MapCore::MapSettings::getScaleFactor());
}

void MainWindow::showSelectedTrack()
{
    // The list is asked instead of the row it reports: a removal reports the next row while
    // the removed one is still listed, and the current row need not be selected.
    const int row = form->tracksListWidget->highlightedRow();
    const float width = listedTrackWidth();
    MapGenerator::OverlayController* controller = form->mapView->getOverlayController();
    {
        // The overlay thread strokes with these paints under its lock.
        std::optional<MapCore::CoreMutexLocker> locker;
        if (controller)
            locker.emplace(controller->m_mutex);
        for (size_t i = 0; i < trackPaints.size(); ++i) {
            const bool selected = row >= 0 && i == static_cast<size_t>(row);
            setPaintColour(*trackPaints[i], selected ? settings->selectedTrackColor : settings->trackColor);
            trackPaints[i]->setStrokeWidth(width);
        }
    }
    if (controller)
        controller->requestRedraw();
}

void MainWindow::tracksListViewRemoveSelectedTrack()
{
    const int row = form->tracksListWidget->highlightedRow();
    const auto track = selectedTrack();
    if (!track)
        return;
    form->mapView->getTrackManager()->removeTrack(track);
    // The list highlights the next row while the removed one is still listed, so the shown
    // tracks keep it until the row has gone; then the map shows the row highlighted now.
    delete form->tracksListWidget->takeItem(row);
    shownTracks.erase(shownTracks.begin() + row);
    trackPaints.erase(trackPaints.begin() + row);
    showSelectedTrack();

    // The remembered tracks keep one entry per listed track opened from a file: the
    // track's own path goes once no more listed tracks than entries remain with it.
    // Tracks from elsewhere (a database, the editor) have no entry to lose.
    const QString path = QFile::decodeName(QByteArray::fromStdString(track->filePath));
    if (path.isEmpty())
        return;
    const auto stillListed = std::count_if(shownTracks.begin(), shownTracks.end(),
        [&](const std::shared_ptr<MapTrack::GpsTrack>& shown) { return shown->filePath == track->filePath; });
    if (settings->loadedTracks.count(path) > stillListed)
        settings->loadedTracks.removeAt(settings->loadedTracks.lastIndexOf(path));
}

void MainWindow::trackListRightMouseButtonPressed(QPoint position)
{
    if (form->tracksListWidget->highlightedRow() < 0 || form->dockWidgetTrackEdit->isVisible())
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(tr("Edit track and waypoints")), &QAction::triggered, this,
        &MainWindow::editExistingTrack);
    connect(menu->addAction(tr("Goto track start")), &QAction::triggered, this, &MainWindow::gotoTrackStart);
    connect(menu->addAction(tr("Remove from list")), &QAction::triggered, this,
        &MainWindow::tracksListViewRemoveSelectedTrack);
    menu->popup(position);
}

void MainWindow::gotoTrackStart()
{
    // The first point drawn: a file may begin with a segment or route that holds none.
    const auto track = selectedTrack();
    const auto segment = track ? track->segmentToEdit() : nullptr;
    if (!segment || segment->points.empty())
        return;
    const auto& first = segment->points.front();
    centerMap(first->latitude, first->longitude);
}

void MainWindow::actionRasterMapDownloader()
{
    // Kept for the window's lifetime: closing it only hides it, the next use shows it again.
    if (!rasterMapDownloader) {
        rasterMapDownloader = new RasterMapDownloaderDialog(form->mapView, this);
        rasterMapDownloader->setWindowFlags(dialogWindowFlags());
    }
    rasterMapDownloader->show();
}

void MainWindow::actionMobileTrackManagerPressed()
{
    // Kept for the window's lifetime: showing it again finds the same database, its lists read anew.
    if (!mobileTrackManager) {
        mobileTrackManager = new MobileTrackManagerDialog(form->mapView, this);
        mobileTrackManager->setWindowFlags(dialogWindowFlags());
        connect(mobileTrackManager, &MobileTrackManagerDialog::sig_showTracksInMap, this,
            &MainWindow::showTracksInMapFromMobileDBManager);
        connect(mobileTrackManager, &MobileTrackManagerDialog::sig_showWaypointsInMap, this,
            &MainWindow::showWaypointsInMapFromMobileDBManager);
    }
    mobileTrackManager->show();
}

void MainWindow::showTracksInMapFromMobileDBManager()
{
    if (!mobileTrackManager)
        return;
    std::vector<std::shared_ptr<MapTrack::GpsTrack>> tracks;
    mobileTrackManager->getSelectedTracks(tracks);
    for (const auto& track : tracks)
        addTrackToMap(track);
}

void MainWindow::showWaypointsInMapFromMobileDBManager()
{
    if (!mobileTrackManager)
        return;
    // Without a waypoint read (the database refused, or all are gone) nothing is shown.
    const auto track = mobileTrackManager->getSelectedWaypoints();
    if (track->waypoints.empty())
        return;
    addTrackToMap(track);
    centerMap(track->waypoints.front()->latitude, track->waypoints.front()->longitude);
}
