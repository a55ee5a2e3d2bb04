#pragma once

#include "gui/LocationQueryItem.h"
#include "mapview/MapView.h"

#include <QMetaType>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QHttpDownloader;
class QLabel;
class QProgressDialog;
class QUrl;

namespace MapGenerator {
class AGGBitmap;
}
namespace MapTrack {
class TrackPoint;
class TrackWayPoint;
}

// The widget in the middle of the main window: a map view that paints the view's picture,
// overlays and scale bar, and turns mouse, wheel and keys into view operations. It also
// drives the pointer side of the track editor (picking and dragging waypoints, adding
// track points) and writes the status line. Everything runs in the GUI thread except
// requestPaint and onPositionChanged, which the view's threads call.
//
// It also sends the place search, "What is here?" (reverse geocoding) and the update check
// to the web services of the settings, one request at a time: a new request supersedes
// the one pending, and cancelling the busy dialog aborts it. Places found go out through
// sig_locationSearchQueryFinished, for the search dock.
//
// The widget stops the view's threads first thing in its destructor, before any member
// they reach dies.
class CustMapViewWidget : public QWidget, public MapGenerator::MapView {
    Q_OBJECT

public:
    explicit CustMapViewWidget(QWidget* parent = nullptr);
    ~CustMapViewWidget() override;

    // Hide the view's own: they also switch the widget's click and menu behaviour.
    virtual void startTrackEditingMode(std::shared_ptr<MapGenerator::AGGBitmap> icon);
    virtual void stopTrackEditingMode();
    int getWidth() override;
    int getHeight() override;
    void requestPaint() override;
    virtual void onWaypointClicked(std::shared_ptr<MapTrack::TrackWayPoint> waypoint);
    virtual void onWaypointMoved(std::shared_ptr<MapTrack::TrackWayPoint> waypoint);
    virtual void onTrackPointAdded(std::shared_ptr<MapTrack::TrackPoint> point);
    // The status line names the new centre; from the view's threads through the GUI thread.
    void onPositionChanged() override;

    // Writes "Zoom: …, Lat: …, Lon: …" for a widget pixel; a negative coordinate means the
    // view centre. Nothing without a map. Every change of the position writes it for the
    // centre; the pointer's own moves, the wheel and double clicks then for the pointer.
    void updateMouseStatusInfo(double x, double y);
    // Accepts or ignores a key event and brings the status line up to date.
    void finishKeyEvent(QKeyEvent* event, bool handled);
    // The label the status line goes into; not owned.
    void setStatusLabel(QLabel* label) { m_statusLabel = label; }
    QLabel* getStatusLabel() const { return m_statusLabel; }

    // The busy dialog of a web request: endless, window-modal, not closing by itself.
    void createProgessDialog(QString title, QString text);
    QProgressDialog* getProgressDialog() const { return m_progressDialog; }

    // Web requests. The search text goes to the service as typed, encoded for the URL;
    // restricted, the search covers the visible area only (without a map it covers all).
    void searchForLocation(QString text, bool restrictToVisibleArea);
    // Asks the update server for the newest build and compares it with this one. A check
    // the user did not ask for (the one at start-up) says nothing when the server's answer
    // cannot be read.
    void checkForAppUpdates(int buildNumber, bool askedByUser = true);
    // The request in flight: 0 none, 1 reverse geocoding, 2 place search, 3 update check.
    int getPendingQuery() const { return m_pendingQuery; }
    // The HTTP client of the requests; cancelling replaces it with a fresh one that keeps
    // the timeout and body limit.
    QHttpDownloader* getWebClient() const { return m_webClient; }

    bool isTrackEditing() const { return m_editingFlag != 0; }
    bool isShiftPressed() const { return m_shiftPressed; }
    QPoint getPressPosition() const { return QPoint(m_pressX, m_pressY); }
    std::shared_ptr<MapTrack::TrackWayPoint> getPickedWaypoint() const { return m_pickedWaypoint; }

    // A release this close to the press (pixels, in each axis, inclusive) is a click.
    static constexpr int CLICK_DISTANCE = 20;

signals:
    void sig_requestPaint();
    void sig_positionChanged();
    // The places of a place search, in reply order; never empty.
    void sig_locationSearchQueryFinished(std::vector<std::shared_ptr<MapAddons::LocationQueryItem>> items);
    void sig_addWaypoint(double lat, double lng);
    void sig_addTrackpoint(double lat, double lng);
    void sig_editWaypoint(std::shared_ptr<MapTrack::TrackWayPoint> wp);
    // A "What is here?" place the user chose to keep as a waypoint of the edited track.
    void sig_addWhatIsHereResultAsWaypoint(MapAddons::LocationQueryItem locationItem);

public slots:
    void slot_requestPaint();
    void downloadFinished();
    void downloadFailed();
    void downloadProgress(float progress);
    // Aborts the request in flight and closes the busy dialog.
    void progressDialogCanceled();
    void hideProgressDialog();
    // Reverse geocoding of the point where the context menu was opened.
    void slot_whatIsHereQuery();
    void slot_getGeoForMousePositionLocation();
    void slot_centerHere();
    void slot_openAsOSMPermalink();
    void slot_addWaypoint();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The geographic position under a widget pixel; none where the pixel shows no map
    // (above, below or beside the world). The caller has checked for a position.
    std::optional<MapCore::GeoPoint> geoPointAt(int x, int y) const;
    void showContextMenu(const QPoint& globalPosition);

    // Web requests (CustMapViewWidgetQueries.cpp).
    // Drops the HTTP client, aborting its request, and connects a fresh one.
    void renewWebClient();
    void sendQuery(int kind, const QUrl& url);
    void showUpdateCheckResult(const QByteArray& body);
    void showPlaceSearchResult(const QByteArray& body);
    void showWhatIsHereResult(const QByteArray& body);
    // The geocoding service's reply was not its JSON: says so under the request's title.
    void showUnreadableReply(const QString& title);

    // The web request in flight: 0 none, 1 reverse geocoding, 2 place search, 3 update check.
    int32_t m_pendingQuery = 0;
    int32_t m_editingFlag = 0;
    bool m_shiftPressed = false;
    QHttpDownloader* m_webClient = nullptr;
    QProgressDialog* m_progressDialog = nullptr;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    std::shared_ptr<MapTrack::TrackWayPoint> m_pickedWaypoint;
    // The build the pending update check compares with; -1 before the first check.
    int32_t m_updateBuildNumber = -1;
    bool m_updateCheckAskedByUser = true;
    QLabel* m_statusLabel = nullptr;
};

Q_DECLARE_METATYPE(std::shared_ptr<MapTrack::TrackWayPoint>)
