#pragma once

#include "gui/LocationQueryItem.h"

#include <QMainWindow>
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CGlobalSettings;
class MobileTrackManagerDialog;
class QCloseEvent;
class QHttpDownloader;
class QLabel;
class QMenu;
class QPrinter;
class QProgressDialog;
class RasterMapDownloaderDialog;
class RouteCreateDialog;
class Ui_MainWindow;

namespace MapGenerator {
class AGGPaint;
}
namespace MapRenderTheme {
class Bitmap;
}
namespace MapTrack {
class GpsTrack;
class TrackPoint;
class TrackSegment;
class TrackWayPoint;
} // namespace MapTrack

// The application's window: the map widget in the middle, the search, tracks and track
// editor docks, menus and toolbar. It builds the form, restores the window and the docks,
// opens the last map once shown, and stores geometry, docks, map position and every
// setting when it is destroyed. Everything runs in the GUI thread.
//
// Commands whose slots are not part of the window yet are disabled, not connected.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Hides the toolkit's own: shows the window, then opens the last map.
    void show();

    Ui_MainWindow* getForm() const { return form; }
    QLabel* getStatusLabel() const { return statusLabel; }

    // Puts a path at the front of a recent list: every equal entry removed, the list cut to
    // 10 entries, then the path inserted (so at most 11 entries).
    static void addToRecentList(QStringList& list, const QString& path);

    // This application's build, which the update check compares the newest one with.
    static constexpr int BUILD_NUMBER = 163;

    // The tracks shown on the map and their stroke paints, parallel to the rows of the
    // tracks list.
    const std::vector<std::shared_ptr<MapTrack::GpsTrack>>& getShownTracks() const { return shownTracks; }
    const std::vector<std::shared_ptr<MapGenerator::AGGPaint>>& getTrackPaints() const { return trackPaints; }
    // The places of the last place search, parallel to the rows of the search results list.
    const MapAddons::LocationQueryItems& getSearchResults() const { return searchResults; }
    // The raster map downloader window; null until its command is first used.
    RasterMapDownloaderDialog* getRasterMapDownloader() const { return rasterMapDownloader; }
    // The mobile database manager; null until its command is first used.
    MobileTrackManagerDialog* getMobileTrackManager() const { return mobileTrackManager; }

    // Runs the print dialog for the printer; true when the user accepted it. Tests put
    // their own in place of the dialog.
    using PrintDialogRunner = std::function<bool(QPrinter&)>;
    void setPrintDialogRunner(PrintDialogRunner runner) { printDialogRunner = std::move(runner); }
    // Paints the map image centred on the printer's page, as large as fits.
    static void printImage(MapRenderTheme::Bitmap& image, QPrinter& printer);

    // The elevation and directions requests (MainWindowWebServices.cpp). At most one runs
    // at a time, with its client and its busy dialog; both are null while none runs.
    QHttpDownloader* getWebClient() const { return webClient; }
    QProgressDialog* getBusyDialog() const { return busyDialog; }
    // The route options window; null until "Calculate route along track points" first
    // opens it.
    RouteCreateDialog* getRouteCreateDialog() const { return routeCreateDialog; }
    // Milliseconds that a request waits for its reply's data, before the first piece and
    // between pieces; for requests started from now on.
    void setWebRequestTimeout(int milliseconds) { webRequestTimeoutMs = milliseconds; }
    // Reads an elevation reply for positionsSent positions and gives its heights to the
    // edited track's points (or its waypoints) in order, or the one height to the item in
    // row when row is not -1, listing the points again. False, with nothing changed and the
    // service's message (when it gives one) in message, when the reply is not a profile of
    // one height per position or gave no item a height a place on Earth has, and while no
    // track is edited.
    bool applyElevationReply(
        const QByteArray& body, bool toWaypoints, size_t positionsSent, int row, QString& message);

public slots:
    void test_loadMapDelayed();
    void updateRecentFilesMenu();
    void updateRecentTracksMenu();
    void openRecentFile();
    // Opens a vector map file (".map" in any letter case) or else an SQLite tile file. With
    // alerts it first asks whether to keep the current position and reports a failure.
    bool openOfflineMap(QString fileName, bool doAlertOnError);
    void actionCheckForUpdatesPressed();
    // The hidden "Test" entry: shows the location marker at a fixed place.
    void testActionPressed();

    // The track editor (MainWindowTrackEditor.cpp): a new track, or a shown one, edited
    // point by point on the map. Rows of editTrackListWidget are the points of the edited
    // track's segment to edit (GpsTrack::segmentToEdit), rows of editWaypointListWidget its
    // waypoints; a row that is not a valid index, or a call while nothing is edited, does
    // nothing.
    void actionCreateTrackPressed();
    // Enters the editor with a track's segments (the same objects; a track without any
    // keeps the new empty one), waypoints, description, name and file path, and lists them.
    // Nothing while a track is edited already.
    void editTrack(std::shared_ptr<MapTrack::GpsTrack> track);
    // Takes the current row of the tracks list off the list and the map and edits it.
    void editExistingTrack();
    void btnSaveTrackPressed();
    void btnCancelTrackPressed();
    void cleanupTrackEditing();
    void updateTrackEditingStats();
    void createTrackListViewDoubleClicked(QModelIndex idx);
    void createTrackListViewSelectedRowChanged(int row);
    void createTrackListViewRemoveSelectedTrack();
    void createTrackListRightMouseButtonPressed(QPoint position);
    void createTrackListShowTrackpointInMapPressed();
    void createTrackListRemoveAllPointsPressed();
    void createTrackWaypointListViewDoubleClicked(QModelIndex idx);
    void createTrackWaypointListViewSelectedRowChanged(int row);
    void createTrackWaypointListViewRemoveSelectedTrack();
    void createTrackWaypointListRightMouseButtonPressed(QPoint position);
    void createTrackWaypointListShowWaypointInMapPressed();
    void slot_addTrackpoint(double lat, double lng);
    void slot_addWaypoint(double lat, double lng);
    void slot_editWaypoint(std::shared_ptr<MapTrack::TrackWayPoint> wp);
    void editWaypoint(std::shared_ptr<MapTrack::TrackWayPoint> wp, bool addPoint);

    // Map, theme and view commands.
    void actionOpenMapPressed();
    void actionOpenThemePressed();
    void openRecentStyle();
    // Applies a render theme; unless resetting, it becomes the current theme and enters
    // the recent themes.
    bool openThemeFile(QString fileName, bool doAlertOnError, bool resetTheme);
    void actionResetRenderThemeToDefault();
    void actionReloadRenderTheme();
    void actionZoomIn();
    void actionZoomOut();
    void actionShowHideSearchWindow();
    void actionShowHideTrackWindow();
    void btnGotoGPSPositionPressed();
    void actionSaveMapAsImage();
    void actionPrintMap();
    void actionChangelogPressed();
    void actionAppWebsitePressed();
    void actionOpenAndroMapsWebsitePressed();
    void actionMobacWebsitePressed();
    void actionDiscussionForumPressed();
    void actionExitPressed();

    // The track list.
    void actionOpenTrackFromFile();
    void openRecentTrack();
    // Reads a track file and shows it; with addToRecentItems it also enters the recent and
    // the loaded tracks.
    bool openTrackFile(QString fileName, bool doAlertOnError, bool addToRecentItems);
    // The name a track read from the file is listed under, and the editor's save writes
    // into it: the file's complete base name.
    static std::string listedTrackName(const QString& fileName);
    void addTrackToMap(std::shared_ptr<MapTrack::GpsTrack> track);
    // The line width of listed tracks: "trackWidth" times the map scale factor.
    float listedTrackWidth() const;
    void tracksListViewDoubleClicked(QModelIndex idx);
    void tracksListViewRemoveSelectedTrack();
    void trackListRightMouseButtonPressed(QPoint position);
    void gotoTrackStart();

    // The search dock and the places found (MainWindowSearch.cpp). A results row that is
    // not a valid index into the kept places does nothing.
    void btnSeachLocationPressed();
    void locationSearchQueryFinished(std::vector<std::shared_ptr<MapAddons::LocationQueryItem>> items);
    void searchResultListViewDoubleClicked(QModelIndex idx);
    void searchResultListViewMouseButtonPressed(QPoint position);
    void searchResults_AddAsWaypoint();
    void slot_addWhatIsHereResultAsWaypoint(MapAddons::LocationQueryItem locationItem);
    // Shows the raster map downloader window, created on first use and kept.
    void actionRasterMapDownloader();
    // Shows the mobile database manager, created on first use and kept, and shows what it
    // hands over on the map (not entered into the recent or loaded tracks).
    void actionMobileTrackManagerPressed();
    void showTracksInMapFromMobileDBManager();
    void showWaypointsInMapFromMobileDBManager();

    // Altitudes from the elevation service and routes from the directions service for the
    // track editor (MainWindowWebServices.cpp). Each does nothing while no track is edited.
    void getElevationDataForSelectedTrackpoint();
    void getElevationDataForAllPoints();
    void getElevationDataForSelectedWaypoint();
    void getElevationDataForAllWaypoints();
    // Send the elevation request for a coordinate list ("lat,lng,lat,lng,..."): the
    // positions of the whole list in order, or with a row the one position of that row.
    void elevation_downloadForTrackPoint(QString coordinates, int row = -1);
    void elevation_downloadForWaypoint(QString coordinates, int row = -1);
    void elevation_downloadFinishedTrackPoints();
    void elevation_downloadFinishedWayPoints();
    void elevation_downloadFailed();
    // Opens the route options window for the edited track, with its points as the anchor
    // points; once opened for that track, shown or closed since, brings it forward with the
    // anchors it keeps. The window belongs to that track: the route slots below work only
    // while it is edited, and leaving the editor closes the window and lets go of them.
    void actionCreateRoute();
    void route_setCurrentPointsAsAnchorPoints();
    // Puts the anchor points back as the edited points.
    void route_resetTrackPoints();
    // Posts the anchor points to the directions request URL.
    void route_startRouteCalculation(QString url);
    // Replaces the edited points by the route, once the reply has been read as one.
    void route_downloadFinished();
    void route_downloadFailed();
    // Aborts the running request; nothing it would have changed is changed.
    void progressDialogCanceled();
    void hideProgressDialog();

protected:
    // While the track editor holds a track, closing asks what "Stop editing" asks: No keeps
    // the window and the track, Yes leaves the editor as "Stop editing" does, then closes.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void actionSettingsPressed();
    void actionInfoPressed();
    void actionOpenOnlineMapPressed();

private:
    // The window's own flags without the minimise, close and context-help hints, given to
    // every dialog it opens.
    Qt::WindowFlags dialogWindowFlags() const;
    // The track editor's connections, made once by the constructor.
    void connectTrackEditor();
    // The edited track; empty while the editor is off.
    std::shared_ptr<MapTrack::GpsTrack> editedTrack() const;
    // Asks whether to cancel track editing; on Yes the edited track's file returns to the
    // list and to the remembered tracks, and the editor is left. False on No.
    bool askToStopEditing();
    // Lists the edited track's waypoints again and highlights the row of the given one,
    // wherever it now stands; none when it is null or no longer among them.
    void listEditedWaypoints(const std::shared_ptr<MapTrack::TrackWayPoint>& highlighted);
    // Lists the points of the edited track's segment to edit anew, none highlighted.
    void listEditedPoints();

    // Empties a recent submenu and lists the paths, each entry showing the file name and
    // carrying the whole path as its data; entries without a slot are disabled.
    void fillRecentMenu(QMenu* menu, const QStringList& paths, const char* slot);
    // Connections of the map, theme and view commands and of the track list.
    void connectMapCommands();
    void connectTrackList();
    void connectSearchDock();
    void connectWebServices();
    // Shows the busy dialog and posts the body to the URL through a new client whose end
    // reaches the given slots; a request still running is aborted first.
    void sendWebRequest(const QString& url, const QByteArray& body, const QString& label,
        void (MainWindow::*finished)(), void (MainWindow::*failed)());
    // The reply of the client that has just finished, which is released; false when the
    // caller is no current client (a superseded or cancelled one).
    bool takeWebReply(QByteArray& body);
    // Aborts and releases the current client, if any.
    void releaseWebClient();
    // An elevation reply: the heights applied, or the failure box when it is no profile.
    void elevationReplyArrived(bool toWaypoints);
    // The client's failure: the client released, the busy dialog gone, the failure box.
    void webRequestEndedInFailure();
    // The failure box, after the busy dialog has gone, with the service's message when
    // there is one.
    void webRequestFailed(const QString& serviceMessage = QString());
    // The edited track when it is the one the route options window was opened for; else
    // null, with the window closed.
    std::shared_ptr<MapTrack::GpsTrack> routeOptionsTrack();
    // Closes the route options window, which then holds no anchor points and belongs to no
    // track; its options are kept.
    void closeRouteOptions();
    // The route options window's anchors follow the points the user adds to and removes from
    // the edited track; a route put in or taken out by the window is no such change.
    void routeOptionsPointAdded(const std::shared_ptr<MapTrack::TrackPoint>& point);
    void routeOptionsPointsRemoved(const std::vector<std::shared_ptr<MapTrack::TrackPoint>>& points);
    // Erases every edited point, leaving the route options' anchors and the list empty; the
    // segment that held them.
    std::shared_ptr<MapTrack::TrackSegment> removeAllEditedPoints();
    // The finished box: the headline (plain text, cut to what fits the screen) in bold,
    // then the service's credit.
    void showWebServiceFinished(const QString& headline, const QString& courtesy);
    // Offers a place as a new waypoint of the edited track; nothing while none is edited.
    void addPlaceAsWaypoint(const MapAddons::LocationQueryItem& place);
    // The shown track of the row the tracks list highlights; null when no row is
    // highlighted (none is current, or the current one is not selected).
    std::shared_ptr<MapTrack::GpsTrack> selectedTrack() const;
    // Strokes every shown track in the track colour and the track of the highlighted row,
    // if any, in the selected colour, all at the listed width; the map is redrawn.
    void showSelectedTrack();
    // Centres the map; nothing while no map is open.
    void centerMap(double latitude, double longitude);
    // The view's centre and zoom level while it shows a map; null without one, so that the
    // position of an empty view is never kept or stored.
    std::shared_ptr<MapCore::MapPosition> shownMapPosition() const;

    CGlobalSettings* settings;
    Ui_MainWindow* form;
    QLabel* statusLabel;
    std::vector<std::shared_ptr<MapTrack::GpsTrack>> shownTracks;
    std::vector<std::shared_ptr<MapGenerator::AGGPaint>> trackPaints;
    PrintDialogRunner printDialogRunner;
    MapAddons::LocationQueryItems searchResults;
    RasterMapDownloaderDialog* rasterMapDownloader = nullptr;
    RouteCreateDialog* routeCreateDialog = nullptr;
    // The edited track the route options window was opened for.
    std::weak_ptr<MapTrack::GpsTrack> routeTrack;
    QHttpDownloader* webClient = nullptr;
    QProgressDialog* busyDialog = nullptr;
    // The positions the running elevation request sent: its reply must hold one height each.
    size_t elevationPositionsSent = 0;
    // The row whose single position the running elevation request sent; -1 when it sent
    // the positions of the whole list.
    int elevationRow = -1;
    // Not positive: the client's own default.
    int webRequestTimeoutMs = 0;
    MobileTrackManagerDialog* mobileTrackManager = nullptr;
};
