#pragma once

#include <QDialog>

#include <memory>

class Ui_WaypointEditDialog;

namespace MapTrack {
class TrackWayPoint;
} // namespace MapTrack

// Edits the name, description, latitude, longitude and altitude of one waypoint in place.
// The caller creates one per use, calls setWaypoint, runs it modally and keeps the waypoint
// alive meanwhile; OK writes the fields back into that same object, Cancel writes nothing.
// What becomes of the waypoint afterwards (its marker, its database row) is the caller's
// business. GUI thread only.
class WaypointEditDialog : public QDialog {
    Q_OBJECT

public:
    explicit WaypointEditDialog(QWidget* parent = nullptr);
    ~WaypointEditDialog() override;

    // Fills the fields from the waypoint, the altitude empty for a waypoint without one. A
    // new waypoint without a name is named "Waypoint" at once, in the waypoint itself: the
    // name stays even when the dialog is cancelled.
    void setWaypoint(MapTrack::TrackWayPoint* waypoint, bool isNew);

public slots:
    // OK: writes the fields back and accepts. The coordinates and the altitude are read as
    // "Go" reads typed coordinates (TypedCoordinate): a value that is no finite number or
    // lies off the globe is refused with a warning, the field keeps the focus and nothing
    // is written. An empty or blank altitude field gives the waypoint no altitude.
    void handleAcceptInternal();

private:
    std::unique_ptr<Ui_WaypointEditDialog> m_ui;
    MapTrack::TrackWayPoint* m_waypoint = nullptr;
};
