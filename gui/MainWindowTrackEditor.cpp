// The main window's track editor: entering it for a new track or a shown one, the point and
// waypoint lists with their context menus, the distance, saving and cancelling. The map
// side (drawing the edited track, picking and dragging its waypoints, turning clicks into
// points) belongs to the track manager and the map widget; this file keeps the dock's lists
// in step with the edited track.

#include "gui/MainWindow.h"

#include "core/GlobalSettings.h"
#include "core/MapSettings.h"
#include "dialogs/FileDialogStart.h"
#include "dialogs/PlainTextMessage.h"
#include "dialogs/SaveDropsQuestion.h"
#include "dialogs/SaveFailure.h"
#include "dialogs/TracksListWidget.h"
#include "dialogs/WaypointEditDialog.h"
#include "graphics/AGGBitmap.h"
#include "gui/CustMapViewWidget.h"
#include "gui/TrackEditorRows.h"
#include "gui/Ui_MainWindow.h"
#include "mapview/MapScaleBar.h"
#include "mapview/MapViewPosition.h"
#include "rendertheme/BitmapProperties.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

using MapTrack::GpsTrack;
using MapTrack::TrackPoint;
using MapTrack::TrackSegment;
using MapTrack::TrackWayPoint;
using TrackEditorRows::isRowOf;
using TrackEditorRows::trackPointRow;

namespace {

// The edited track's waypoint marker: the embedded image at its own size times the map
// scale factor.
std::shared_ptr<MapGenerator::AGGBitmap> editedWaypointIcon()
{
    auto properties = std::make_shared<MapRenderTheme::BitmapProperties>();
    properties->src = ":/marker_red.png";
    properties->scale = 1.0f;
    return MapGenerator::AGGBitmap::getBitmapFromFile(properties, true, false);
}

// An entry that acts on the list's highlighted row is offered disabled while the list has
// none, and follows the list while its menu is open.
void enableWhileHighlighted(QAction* entry, TracksListWidget* list)
{
    const auto follow = [entry, list] { entry->setEnabled(list->highlightedRow() >= 0); };
    follow();
    QObject::connect(list, &TracksListWidget::sig_highlightChanged, entry, follow);
}

} // namespace

void MainWindow::connectTrackEditor()
{
    connect(form->actionTrack_Create, &QAction::triggered, this, &MainWindow::actionCreateTrackPressed);
    connect(form->btnSaveTrack, &QPushButton::pressed, this, &MainWindow::btnSaveTrackPressed);
    connect(form->btnCancelCreateTrack, &QPushButton::pressed, this, &MainWindow::btnCancelTrackPressed);

    TracksListWidget* points = form->editTrackListWidget;
    // Every row is one line of the same font: with uniform sizes the list lays out a
    // removed or added row of a long track without measuring all the others.
    points->setUniformItemSizes(true);
    connect(points, &QListWidget::doubleClicked, this, &MainWindow::createTrackListViewDoubleClicked);
    connect(points, &QListWidget::currentRowChanged, this, &MainWindow::createTrackListViewSelectedRowChanged);
    connect(points, &TracksListWidget::sig_removeSelectedItem, this,
        &MainWindow::createTrackListViewRemoveSelectedTrack);
    connect(points, &TracksListWidget::sig_rightMouseButtonPressed, this,
        &MainWindow::createTrackListRightMouseButtonPressed);

    TracksListWidget* waypoints = form->editWaypointListWidget;
    connect(waypoints, &QListWidget::doubleClicked, this, &MainWindow::createTrackWaypointListViewDoubleClicked);
    connect(waypoints, &QListWidget::currentRowChanged, this,
        &MainWindow::createTrackWaypointListViewSelectedRowChanged);
    connect(waypoints, &TracksListWidget::sig_removeSelectedItem, this,
        &MainWindow::createTrackWaypointListViewRemoveSelectedTrack);
    connect(waypoints, &TracksListWidget::sig_rightMouseButtonPressed, this,
        &MainWindow::createTrackWaypointListRightMouseButtonPressed);

    CustMapViewWidget* map = form->mapView;
    connect(map, &CustMapViewWidget::sig_addTrackpoint, this, &MainWindow::slot_addTrackpoint);
    connect(map, &CustMapViewWidget::sig_addWaypoint, this, &MainWindow::slot_addWaypoint);
    connect(map, &CustMapViewWidget::sig_editWaypoint, this, &MainWindow::slot_editWaypoint);
}

std::shared_ptr<GpsTrack> MainWindow::editedTrack() const
{
    const std::shared_ptr<GpsTrack>& track = form->mapView->getTrackManager()->editedTrack;
    // The manager always gives an edited track a segment; one without is not edited here.
    return track && track->segmentToEdit() ? track : nullptr;
}

void MainWindow::listEditedPoints()
{
    form->editTrackListWidget->clear();
    if (const auto track = editedTrack())
        form->editTrackListWidget->addItems(TrackEditorRows::trackPointRows(track->segmentToEdit()->points));
}

void MainWindow::actionCreateTrackPressed()
{
    // A shown dock means editing is on already (isHidden, unlike isVisible, also holds
    // before the window itself is shown).
    if (!form->dockWidgetTrackEdit->isHidden())
        return;
    form->lblTrackEditDistance->setText(QStringLiteral("-"));
    form->actionTrack_Create->setEnabled(false);
    form->actionCreateRoute->setEnabled(false);
    form->dockWidgetTrackEdit->show();
    form->mapView->startTrackEditingMode(editedWaypointIcon());
}

void MainWindow::editTrack(std::shared_ptr<GpsTrack> track)
{
    if (!track || editedTrack())
        return;
    actionCreateTrackPressed();
    const auto edited = editedTrack();
    if (!edited)
        return;
    if (!track->segments.empty())
        edited->segments = track->segments;
    edited->waypoints = track->waypoints;
    edited->description = track->description;
    edited->name = track->name;
    edited->filePath = track->filePath;
    edited->passedOver = track->passedOver;
    form->mapView->getTrackManager()->requestEditedTrackRedraw(true, true);

    listEditedWaypoints(nullptr);
    listEditedPoints();
    updateTrackEditingStats();
}

void MainWindow::cleanupTrackEditing()
{
    closeRouteOptions();
    form->mapView->stopTrackEditingMode();
    form->editTrackListWidget->clear();
    form->editWaypointListWidget->clear();
    form->dockWidgetTrackEdit->hide();
    form->actionTrack_Create->setEnabled(true);
    form->actionCreateRoute->setEnabled(true);
}

void MainWindow::updateTrackEditingStats()
{
    const auto track = editedTrack();
    if (!track)
        return;
    double km = 0;
    for (const auto& segment : track->segments) {
        segment->calculateTrackMetrics(true, true);
        km += segment->distance;
    }
    if (settings->mapSettings->useMetricUnits)
        form->lblTrackEditDistance->setText(tr("%1 km").arg(km, 0, 'f', 2));
    else
        form->lblTrackEditDistance->setText(
            tr("%1 miles").arg(km / MapGenerator::MapScaleBar::KM_MILE_RATIO, 0, 'f', 2));
}

void MainWindow::slot_addTrackpoint(double lat, double lng)
{
    const auto track = editedTrack();
    if (!track)
        return;
    auto point = std::make_shared<TrackPoint>(lat, lng, MapTrack::NO_ELEVATION, 0, -1.0f, int16_t(-1), 0.0f, -1);
    const int segmentIndex = track->segmentToEditIndex();
    track->segmentToEdit()->points.push_back(point);
    form->mapView->getTrackManager()->requestEditedTrackRedrawLastTrackPointOnly(
        MapCore::GeoPoint(lat, lng), segmentIndex);
    form->editTrackListWidget->addItem(trackPointRow(*point));
    updateTrackEditingStats();
    routeOptionsPointAdded(point);
}

void MainWindow::createTrackListViewDoubleClicked(QModelIndex idx)
{
    const auto track = editedTrack();
    if (!track || !isRowOf(idx.row(), track->segmentToEdit()->points.size()))
        return;
    const TrackPoint& point = *track->segmentToEdit()->points[static_cast<size_t>(idx.row())];
    centerMap(point.latitude, point.longitude);
}

void MainWindow::createTrackListShowTrackpointInMapPressed()
{
    const int row = form->editTrackListWidget->highlightedRow();
    if (row >= 0)
        createTrackListViewDoubleClicked(form->editTrackListWidget->model()->index(row, 0));
}

void MainWindow::createTrackListViewSelectedRowChanged(int) { }

void MainWindow::createTrackListViewRemoveSelectedTrack()
{
    const auto track = editedTrack();
    const int row = form->editTrackListWidget->highlightedRow();
    if (!track)
        return;
    const int segmentIndex = track->segmentToEditIndex();
    const auto segment = track->segmentToEdit();
    auto& points = segment->points;
    if (!isRowOf(row, points.size()))
        return;
    const auto removed = points[static_cast<size_t>(row)];
    points.erase(points.begin() + row);
    form->mapView->getTrackManager()->requestEditedTrackRedrawDeleteTrackPointOnly(row, segmentIndex);
    delete form->editTrackListWidget->takeItem(row);
    if (track->segmentToEdit() != segment)
        listEditedPoints(); // emptied: the editor goes on with the next segment that holds points
    else if (row > 0)
        form->editTrackListWidget->setCurrentRow(row - 1);
    updateTrackEditingStats();
    routeOptionsPointsRemoved({ removed });
}

void MainWindow::createTrackListRemoveAllPointsPressed()
{
    const auto track = editedTrack();
    if (!track)
        return;
    routeOptionsPointsRemoved(track->segmentToEdit()->points);
    removeAllEditedPoints();
    // The editor goes on with the next segment that holds points, if any.
    listEditedPoints();
}

std::shared_ptr<TrackSegment> MainWindow::removeAllEditedPoints()
{
    const auto track = editedTrack();
    if (!track)
        return nullptr;
    const auto segment = track->segmentToEdit();
    segment->points.clear();
    form->mapView->getTrackManager()->requestEditedTrackRedraw(true, false);
    form->editTrackListWidget->clear();
    updateTrackEditingStats();
    return segment;
}

void MainWindow::createTrackListRightMouseButtonPressed(QPoint position)
{
    QMenu menu(this);
    TracksListWidget* list = form->editTrackListWidget;
    enableWhileHighlighted(
        menu.addAction(tr("Show track point in map"), this, &MainWindow::createTrackListShowTrackpointInMapPressed),
        list);
    enableWhileHighlighted(menu.addAction(tr("Get altitude from DEM for selected point"), this,
                               &MainWindow::getElevationDataForSelectedTrackpoint),
        list);
    menu.addAction(tr("Get altitude from DEM for all points"), this, &MainWindow::getElevationDataForAllPoints);
    enableWhileHighlighted(
        menu.addAction(tr("Remove track point"), this, &MainWindow::createTrackListViewRemoveSelectedTrack), list);
    menu.addAction(tr("Remove all track points"), this, &MainWindow::createTrackListRemoveAllPointsPressed);
    menu.exec(position);
}

void MainWindow::slot_addWaypoint(double lat, double lng)
{
    if (!editedTrack())
        return;
    editWaypoint(std::make_shared<TrackWayPoint>(lat, lng, MapTrack::NO_ELEVATION, 0, "", "", -1, true), true);
}

void MainWindow::slot_editWaypoint(std::shared_ptr<TrackWayPoint> wp)
{
    editWaypoint(std::move(wp), false);
}

void MainWindow::createTrackWaypointListViewDoubleClicked(QModelIndex idx)
{
    const auto track = editedTrack();
    if (!track || !isRowOf(idx.row(), track->waypoints.size()))
        return;
    editWaypoint(track->waypoints[static_cast<size_t>(idx.row())], false);
}

void MainWindow::createTrackWaypointListShowWaypointInMapPressed()
{
    const auto track = editedTrack();
    const int row = form->editWaypointListWidget->highlightedRow();
    if (!track || !isRowOf(row, track->waypoints.size()))
        return;
    const TrackWayPoint& waypoint = *track->waypoints[static_cast<size_t>(row)];
    centerMap(waypoint.latitude, waypoint.longitude);
}

void MainWindow::createTrackWaypointListViewSelectedRowChanged(int) { }

void MainWindow::createTrackWaypointListViewRemoveSelectedTrack()
{
    const auto track = editedTrack();
    const int row = form->editWaypointListWidget->highlightedRow();
    if (!track || !isRowOf(row, track->waypoints.size()))
        return;
    track->waypoints.erase(track->waypoints.begin() + row);
    form->mapView->getTrackManager()->requestEditedTrackRedraw(false, true);
    delete form->editWaypointListWidget->takeItem(row);
    if (row > 0)
        form->editWaypointListWidget->setCurrentRow(row - 1);
}

void MainWindow::createTrackWaypointListRightMouseButtonPressed(QPoint position)
{
    QMenu menu(this);
    TracksListWidget* list = form->editWaypointListWidget;
    enableWhileHighlighted(menu.addAction(tr("Show waypoint in map"), this,
                               &MainWindow::createTrackWaypointListShowWaypointInMapPressed),
        list);
    enableWhileHighlighted(menu.addAction(tr("Get altitude from DEM for selected waypoint"), this,
                               &MainWindow::getElevationDataForSelectedWaypoint),
        list);
    menu.addAction(
        tr("Get altitude from DEM for all waypoints"), this, &MainWindow::getElevationDataForAllWaypoints);
    enableWhileHighlighted(
        menu.addAction(tr("Remove waypoint"), this, &MainWindow::createTrackWaypointListViewRemoveSelectedTrack),
        list);
    menu.exec(position);
}

void MainWindow::editWaypoint(std::shared_ptr<TrackWayPoint> wp, bool addPoint)
{
    const auto track = editedTrack();
    if (!track || !wp)
        return;
    WaypointEditDialog dialog(this);
    dialog.setWindowFlags(dialogWindowFlags());
    dialog.setWaypoint(wp.get(), addPoint);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog ran its own event loop: the editor may have been left meanwhile.
    if (editedTrack() != track)
        return;
    const auto highlighted
        = TrackEditorRows::highlightedEntry(*form->editWaypointListWidget, track->waypoints);
    const auto manager = form->mapView->getTrackManager();
    if (addPoint) {
        track->waypoints.push_back(wp);
        manager->editedTrackAddWaypointForDrawing(wp, true);
    } else {
        manager->requestEditedTrackWaypointRedraw(wp.get());
    }
    listEditedWaypoints(highlighted);
}

void MainWindow::listEditedWaypoints(const std::shared_ptr<TrackWayPoint>& highlighted)
{
    const auto track = editedTrack();
    if (!track)
        return;
    QStringList names;
    for (const auto& waypoint : track->waypoints)
        names.append(QString::fromStdString(waypoint->name));
    TrackEditorRows::relist(*form->editWaypointListWidget, names, track->waypoints, highlighted);
}

void MainWindow::btnSaveTrackPressed()
{
    const auto track = editedTrack();
    if (!track)
        return;
    // A track from a file is proposed under its own path; any other under its own name in
    // the folder of the last track file, never under that file's name.
    const QString start = track->filePath.empty()
        ? FileDialogStart::forSavingTrack(settings->lastTrackDir, track->name)
        : FileDialogStart::atPath(QFile::decodeName(QByteArray::fromStdString(track->filePath)));
    const QString path
        = FileDialogStart::fileToWrite(this, tr("Save track"), start, tr(FileDialogStart::TRACK_FILE_FILTER));
    if (path.isEmpty() || !saveDropsConfirmed(this, *track, path))
        return;
    // The file names the track as the list will name it once the file is opened again.
    GpsTrack saved = *track;
    saved.name = listedTrackName(path);
    if (!MapTrack::TrackManager::exportTrackToFile(QFile::encodeName(path).toStdString(), &saved)) {
        showPlainTextMessage(
            this, QMessageBox::Warning, tr("Error"), saveFailureText(path, tr("Error while saving track.")));
        return;
    }
    // The file now holds what the track holds, no more.
    if (isTrackSourceFile(*track, path))
        track->passedOver = MapTrack::PassedOverContent();
    // The next save dialog starts where this one saved.
    settings->lastTrackDir = path;
    settings->saveSettings();
    const auto answer = QMessageBox::question(this, tr("Question"),
        tr("Successfully saved track to file. Do you want to close the track edit mode now?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The saved file joins the shown tracks.
    openTrackFile(path, true, true);
    cleanupTrackEditing();
}

void MainWindow::btnCancelTrackPressed()
{
    askToStopEditing();
}

bool MainWindow::askToStopEditing()
{
    const auto answer = QMessageBox::question(this, tr("Question"), tr("Do you really want to cancel track editing?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    // A track from a file returns to the shown tracks as its file holds it, and is
    // remembered again for the next start (it left "loadedTracks" as it left the list); the
    // recent tracks and the last folder stay as they are.
    const auto track = editedTrack();
    if (track && !track->filePath.empty()) {
        const QString path = QFile::decodeName(QByteArray::fromStdString(track->filePath));
        if (openTrackFile(path, false, false)) {
            settings->loadedTracks.append(path);
            settings->saveSettings();
        }
    }
    cleanupTrackEditing();
    return true;
}

void MainWindow::editExistingTrack()
{
    const auto track = selectedTrack();
    if (!track || editedTrack())
        return;
    tracksListViewRemoveSelectedTrack();
    editTrack(track);
}
