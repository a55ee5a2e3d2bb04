#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class CGlobalSettings;
class Ui_RouteCreateDialog;

namespace MapTrack {
class TrackPoint;
} // namespace MapTrack

// The options of a route calculation and the anchor points the route has to pass, in
// order. The dialog sends nothing: "Calculate route" hands the directions request URL,
// built from the options and the settings' service address and key, to whoever listens
// (the main window), which posts the anchor points to it. The main window keeps one
// instance, shown modeless. The options are read from the settings at construction and
// written back, with the whole store, whenever the dialog closes. GUI thread only.
class RouteCreateDialog : public QDialog {
    Q_OBJECT

public:
    explicit RouteCreateDialog(QWidget* parent = nullptr);
    ~RouteCreateDialog() override;

    // Replaces the anchor points by the given ones, in their order; the point objects are
    // shared with the caller, not copied.
    void setOriginalTrackPoints(const std::vector<std::shared_ptr<MapTrack::TrackPoint>>& points);
    // A point the user added to the track joins the anchor points at their end.
    void appendAnchorPoint(std::shared_ptr<MapTrack::TrackPoint> point);
    // Points the user removed from the track leave the anchor points; a removed point that
    // is none of them (a point of a route) changes nothing.
    void removeAnchorPoints(const std::vector<std::shared_ptr<MapTrack::TrackPoint>>& points);

    // The directions request URL for the options shown now.
    QString routeRequestUrl() const;

    std::vector<std::shared_ptr<MapTrack::TrackPoint>> anchorPoints;

signals:
    void route_startRouteCalculation(QString url);
    void route_resetTrackPoints();
    void route_setCurrentPointsAsAnchorPoints();

public slots:
    // Emits route_startRouteCalculation with the URL; stores nothing.
    void startRouteCalculation();
    // Writes the shown options into the settings and the whole store.
    void saveSetting();

private:
    std::unique_ptr<Ui_RouteCreateDialog> form;
    CGlobalSettings* settings;
};
