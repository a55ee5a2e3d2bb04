// The track editor's web requests: altitudes of the edited points or waypoints from the
// elevation service, and a route along the anchor points of the route options window from
// the directions service, whose shape then replaces the edited points. One request runs at
// a time behind a window-modal busy dialog whose Cancel aborts it. A reply changes the
// edited track only once it has been read whole as the shape the service sends; anything
// else is reported as a failure and changes nothing.
//
// The service key travels in the request URLs, so no URL is ever written to the log.

#include "gui/MainWindow.h"

#include "core/GlobalSettings.h"
#include "dialogs/PlainTextMessage.h"
#include "dialogs/RouteCreateDialog.h"
#include "dialogs/TracksListWidget.h"
#include "gui/CustMapViewWidget.h"
#include "gui/MapquestReplies.h"
#include "gui/ServiceCoordinates.h"
#include "gui/TrackEditorRows.h"
#include "gui/Ui_MainWindow.h"
#include "mapview/QHttpDownloader.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QMessageBox>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>

using MapTrack::TrackPoint;
using TrackEditorRows::isRowOf;

namespace {

// Sent as "Referer" with every request: the services ask who is calling.
const QByteArray REFERER = QByteArrayLiteral("https://www.tessaline.org/");
const char* const SERVICE_WEBSITE = "https://www.mapquest.com/";

constexpr size_t MIN_ROUTE_POINTS = 2;
constexpr size_t MAX_ROUTE_POINTS = 50;

constexpr Qt::WindowFlags BUSY_DIALOG_FLAGS
    = Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint;

// "lat,lng" of one position.
QString coordinatePair(double latitude, double longitude)
{
    return serviceCoordinate(latitude) + QLatin1Char(',') + serviceCoordinate(longitude);
}

// The positions in a coordinate list "lat,lng,lat,lng,...".
size_t positionsIn(const QString& coordinates)
{
    return coordinates.isEmpty() ? 0 : static_cast<size_t>(coordinates.count(QLatin1Char(',')) + 1) / 2;
}

// A form body: the fully encoded query of an otherwise empty URL, so it begins with "?".
QByteArray formBody(const QUrlQuery& query)
{
    QUrl url;
    url.setQuery(query);
    return url.toEncoded(QUrl::FullyEncoded);
}

// Gives the heights, one per position sent, to the items in order; or, when the single
// position sent was the item in row, its height to that item. Heights no place on Earth has
// change nothing. True when a height was given to an item.
template <class Item>
bool applyHeights(const std::vector<float>& heights, std::vector<std::shared_ptr<Item>>& items, int row)
{
    bool applied = false;
    for (size_t j = 0; j < heights.size(); ++j) {
        const int target = row >= 0 ? row : static_cast<int>(j);
        if (!MapAddons::isHeightOnEarth(heights[j]) || !isRowOf(target, items.size()))
            continue;
        items[static_cast<size_t>(target)]->altitude = heights[j];
        applied = true;
    }
    return applied;
}

QString elevationUrl(const CGlobalSettings& settings)
{
    return CGlobalSettings::joinServiceUrl(settings.elevationBaseUrl, QStringLiteral("/elevation/v1/profile"))
        + QStringLiteral("?inFormat=kvp&shapeFormat=raw&outShapeFormat=none&key=")
        + settings.urlEncodedMapquestApiKey();
}

// The busy dialog's text while heights load.
QString elevationLabel()
{
    return QCoreApplication::translate("MainWindow",
        "Loading elevation data from remote server. Depending on the number of points this can take several "
        "seconds.");
}

QByteArray elevationBody(const QString& coordinates)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("latLngCollection"), coordinates);
    return formBody(query);
}

} // namespace

void MainWindow::connectWebServices()
{
    // "Routing" enters the editor like "Create track"; the dock's button asks for a route.
    connect(form->actionCreateRoute, &QAction::triggered, this, &MainWindow::actionCreateTrackPressed);
    connect(form->btnCalculateRoute, &QPushButton::pressed, this, &MainWindow::actionCreateRoute);
}

void MainWindow::getElevationDataForSelectedTrackpoint()
{
    const auto track = editedTrack();
    if (!track)
        return;
    const auto& points = track->segmentToEdit()->points;
    const int row = form->editTrackListWidget->highlightedRow();
    if (!isRowOf(row, points.size()))
        return;
    const TrackPoint& point = *points[static_cast<size_t>(row)];
    elevation_downloadForTrackPoint(coordinatePair(point.latitude, point.longitude), row);
}

void MainWindow::getElevationDataForAllPoints()
{
    const auto track = editedTrack();
    if (!track)
        return;
    QStringList pairs;
    for (const auto& point : track->segmentToEdit()->points)
        pairs.append(coordinatePair(point->latitude, point->longitude));
    elevation_downloadForTrackPoint(pairs.join(QLatin1Char(',')));
}

void MainWindow::getElevationDataForSelectedWaypoint()
{
    const auto track = editedTrack();
    if (!track)
        return;
    const int row = form->editWaypointListWidget->highlightedRow();
    if (!isRowOf(row, track->waypoints.size()))
        return;
    const MapTrack::TrackWayPoint& waypoint = *track->waypoints[static_cast<size_t>(row)];
    elevation_downloadForWaypoint(coordinatePair(waypoint.latitude, waypoint.longitude), row);
}

void MainWindow::getElevationDataForAllWaypoints()
{
    const auto track = editedTrack();
    if (!track)
        return;
    QStringList pairs;
    for (const auto& waypoint : track->waypoints)
        pairs.append(coordinatePair(waypoint->latitude, waypoint->longitude));
    elevation_downloadForWaypoint(pairs.join(QLatin1Char(',')));
}

void MainWindow::elevation_downloadForTrackPoint(QString coordinates, int row)
{
    elevationPositionsSent = positionsIn(coordinates);
    elevationRow = row;
    sendWebRequest(elevationUrl(*settings), elevationBody(coordinates),
        elevationLabel(),
        &MainWindow::elevation_downloadFinishedTrackPoints, &MainWindow::elevation_downloadFailed);
}

void MainWindow::elevation_downloadForWaypoint(QString coordinates, int row)
{
    elevationPositionsSent = positionsIn(coordinates);
    elevationRow = row;
    sendWebRequest(elevationUrl(*settings), elevationBody(coordinates),
        elevationLabel(),
        &MainWindow::elevation_downloadFinishedWayPoints, &MainWindow::elevation_downloadFailed);
}

void MainWindow::sendWebRequest(const QString& url, const QByteArray& body, const QString& label,
    void (MainWindow::*finished)(), void (MainWindow::*failed)())
{
    releaseWebClient();
    hideProgressDialog();

    busyDialog = new QProgressDialog(this, BUSY_DIALOG_FLAGS);
    busyDialog->setWindowModality(Qt::WindowModal);
    busyDialog->setWindowTitle(tr("Loading..."));
    busyDialog->setLabelText(label);
    busyDialog->setAutoClose(false);
    busyDialog->setAutoReset(false);
    busyDialog->setMaximum(0);
    busyDialog->setValue(0);
    connect(busyDialog, &QProgressDialog::canceled, this, &MainWindow::progressDialogCanceled);
    busyDialog->show();

    webClient = new QHttpDownloader(this);
    if (webRequestTimeoutMs > 0)
        webClient->setTimeout(webRequestTimeoutMs);
    connect(webClient, &QHttpDownloader::downloadFailed, this, failed);
    connect(webClient, &QHttpDownloader::downloadFinished, this, finished);

    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setRawHeader("Referer", REFERER);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    webClient->sendPostRequest(request, body);
}

bool MainWindow::takeWebReply(QByteArray& body)
{
    // A call from a client other than the current one is a leftover of an older request.
    QObject* caller = sender();
    if (!webClient || (caller && caller != webClient))
        return false;
    QHttpDownloader* client = webClient;
    webClient = nullptr;
    body = client->receivedData();
    client->disconnect(this);
    client->deleteLater();
    return true;
}

void MainWindow::releaseWebClient()
{
    QHttpDownloader* client = webClient;
    if (!client)
        return;
    webClient = nullptr;
    client->disconnect(this);
    // Final: the client reports nothing more, and it may be inside one of its own signals.
    client->cancelDownload();
    client->deleteLater();
}

bool MainWindow::applyElevationReply(
    const QByteArray& body, bool toWaypoints, size_t positionsSent, int row, QString& message)
{
    std::vector<float> heights;
    if (!MapAddons::readElevationProfile(body, positionsSent, heights, message))
        return false;
    const auto track = editedTrack();
    if (!track)
        return false;
    if (toWaypoints) {
        // The waypoint list shows names only: nothing to list again, no distance changed.
        return applyHeights(heights, track->waypoints, row);
    }
    auto& points = track->segmentToEdit()->points;
    const auto highlighted = TrackEditorRows::highlightedEntry(*form->editTrackListWidget, points);
    if (!applyHeights(heights, points, row))
        return false;
    TrackEditorRows::relist(
        *form->editTrackListWidget, TrackEditorRows::trackPointRows(points), points, highlighted);
    updateTrackEditingStats();
    return true;
}

void MainWindow::elevation_downloadFinishedTrackPoints()
{
    elevationReplyArrived(false);
}

void MainWindow::elevation_downloadFinishedWayPoints()
{
    elevationReplyArrived(true);
}

void MainWindow::elevationReplyArrived(bool toWaypoints)
{
    QByteArray body;
    if (!takeWebReply(body))
        return;
    QString message;
    const bool applied = applyElevationReply(body, toWaypoints, elevationPositionsSent, elevationRow, message);
    hideProgressDialog();
    if (!applied) {
        webRequestFailed(message);
        return;
    }
    showWebServiceFinished(tr("Finished updating of height data."), tr("Elevation Courtesy of "));
}

void MainWindow::elevation_downloadFailed()
{
    webRequestEndedInFailure();
}

void MainWindow::actionCreateRoute()
{
    const auto track = editedTrack();
    if (!track)
        return;
    // Opened before for this track, shown or closed since, the window keeps the points the
    // user set, however many: Calculate checks their number.
    if (routeCreateDialog && routeOptionsTrack()) {
        routeCreateDialog->show();
        routeCreateDialog->raise();
        return;
    }
    const auto& points = track->segmentToEdit()->points;
    if (points.size() < MIN_ROUTE_POINTS || points.size() > MAX_ROUTE_POINTS) {
        QMessageBox::warning(this, tr("Error"),
            tr("Add between 2 and 50 track points for route calculation. The maximum allowed distance is 8000 "
               "miles."),
            QMessageBox::Ok);
        return;
    }
    if (!routeCreateDialog) {
        routeCreateDialog = new RouteCreateDialog(this);
        // A tool window of the main window, which stays above it while the user adds points
        // on the map and while requests come and go.
        routeCreateDialog->setWindowFlags((dialogWindowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
        connect(routeCreateDialog, &RouteCreateDialog::route_startRouteCalculation, this,
            &MainWindow::route_startRouteCalculation);
        connect(routeCreateDialog, &RouteCreateDialog::route_resetTrackPoints, this,
            &MainWindow::route_resetTrackPoints);
        connect(routeCreateDialog, &RouteCreateDialog::route_setCurrentPointsAsAnchorPoints, this,
            &MainWindow::route_setCurrentPointsAsAnchorPoints);
    }
    routeTrack = track;
    routeCreateDialog->setOriginalTrackPoints(points);
    routeCreateDialog->show();
    routeCreateDialog->raise();
}

std::shared_ptr<MapTrack::GpsTrack> MainWindow::routeOptionsTrack()
{
    const auto track = editedTrack();
    if (routeCreateDialog && track && track == routeTrack.lock())
        return track;
    closeRouteOptions();
    return nullptr;
}

void MainWindow::closeRouteOptions()
{
    routeTrack.reset();
    if (!routeCreateDialog)
        return;
    // The anchors are points of a track no longer edited: they go with the window.
    routeCreateDialog->setOriginalTrackPoints({});
    if (routeCreateDialog->isVisible())
        routeCreateDialog->close();
}

void MainWindow::routeOptionsPointAdded(const std::shared_ptr<TrackPoint>& point)
{
    if (routeOptionsTrack())
        routeCreateDialog->appendAnchorPoint(point);
}

void MainWindow::routeOptionsPointsRemoved(const std::vector<std::shared_ptr<TrackPoint>>& points)
{
    if (routeOptionsTrack())
        routeCreateDialog->removeAnchorPoints(points);
}

void MainWindow::route_setCurrentPointsAsAnchorPoints()
{
    const auto track = routeOptionsTrack();
    if (!track)
        return;
    routeCreateDialog->setOriginalTrackPoints(track->segmentToEdit()->points);
}

void MainWindow::route_resetTrackPoints()
{
    const auto track = routeOptionsTrack();
    if (!track)
        return;
    // Copied first: the anchors may be the very points that are removed now.
    const std::vector<std::shared_ptr<TrackPoint>> anchors = routeCreateDialog->anchorPoints;
    const auto segment = removeAllEditedPoints();
    auto& points = segment->points;
    points.insert(points.end(), anchors.begin(), anchors.end());
    listEditedPoints();
    form->mapView->getTrackManager()->requestEditedTrackRedraw(true, false);
    updateTrackEditingStats();
}

void MainWindow::route_startRouteCalculation(QString url)
{
    if (!routeOptionsTrack())
        return;
    const auto& anchors = routeCreateDialog->anchorPoints;
    if (anchors.size() < MIN_ROUTE_POINTS || anchors.size() > MAX_ROUTE_POINTS) {
        QMessageBox::warning(this, tr("Error"), tr("Add between 2 and 50 track anchor points for route calculation."),
            QMessageBox::Ok);
        return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("from"), coordinatePair(anchors.front()->latitude, anchors.front()->longitude));
    for (size_t i = 1; i < anchors.size(); ++i)
        query.addQueryItem(QStringLiteral("to"), coordinatePair(anchors[i]->latitude, anchors[i]->longitude));
    sendWebRequest(url, formBody(query),
        tr("Loading route data from remote server. Depending on the number of points this can take several "
           "seconds."),
        &MainWindow::route_downloadFinished, &MainWindow::route_downloadFailed);
}

void MainWindow::route_downloadFinished()
{
    QByteArray body;
    if (!takeWebReply(body))
        return;
    std::vector<MapCore::GeoPoint> shape;
    QString message;
    const bool read = MapAddons::readDirectionsRoute(body, shape, message);
    const auto track = routeOptionsTrack();
    if (!read || !track) {
        hideProgressDialog();
        if (!read)
            webRequestFailed(message);
        return;
    }
    // Only a route read whole replaces the edited points; the anchors stay in the route
    // options window, whose Reset brings them back.
    const auto segment = removeAllEditedPoints();
    auto& points = segment->points;
    for (const MapCore::GeoPoint& position : shape)
        points.push_back(std::make_shared<TrackPoint>(
            position.latitude, position.longitude, MapTrack::NO_ELEVATION, 0, -1.0f, int16_t(-1), 0.0f, -1));
    listEditedPoints();
    form->mapView->getTrackManager()->requestEditedTrackRedraw(true, false);
    updateTrackEditingStats();
    hideProgressDialog();
    const QString said = message.isEmpty() ? QString() : QLatin1Char(' ') + message;
    showWebServiceFinished(tr("Finished route calculation%1.").arg(said), tr("Directions Courtesy of "));
}

void MainWindow::route_downloadFailed()
{
    webRequestEndedInFailure();
}

void MainWindow::webRequestEndedInFailure()
{
    QByteArray ignored;
    if (!takeWebReply(ignored))
        return;
    hideProgressDialog();
    webRequestFailed();
}

void MainWindow::webRequestFailed(const QString& serviceMessage)
{
    QString text = tr("Error while loading data from Mapquest server.");
    if (!serviceMessage.isEmpty())
        text += QStringLiteral("\n\n") + serviceMessage;
    // The service's words are shown as they were sent, never as markup.
    showPlainTextMessage(this, QMessageBox::Warning, tr("Error"), text);
}

void MainWindow::showWebServiceFinished(const QString& headline, const QString& courtesy)
{
    QMessageBox box(QMessageBox::Information, tr("Finished"), QString(), QMessageBox::Ok, this);
    // The headline may carry the service's words: shown as text, never as markup, and cut to
    // what fits the screen in the bold lines it takes, each kept as its own line.
    QFont bold = box.font();
    bold.setBold(true);
    const QString shown
        = textWithinScreen(box, headline, bold).toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
    box.setTextFormat(Qt::RichText);
    box.setText(QStringLiteral("<p><b>%1</b></p><p>%2<a href=\"%3\" target=\"_blank\">MapQuest</a></p>")
                    .arg(shown, courtesy, QLatin1String(SERVICE_WEBSITE)));
    box.exec();
}

void MainWindow::progressDialogCanceled()
{
    releaseWebClient();
    hideProgressDialog();
}

void MainWindow::hideProgressDialog()
{
    QProgressDialog* dialog = busyDialog;
    if (!dialog)
        return;
    busyDialog = nullptr;
    dialog->disconnect(this);
    dialog->hide();
    dialog->deleteLater();
}
