#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;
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

    // Fills the fields from the waypoint. A new waypoint without a name is named "Waypoint"
    // at once, in the waypoint itself: the name stays even when the dialog is cancelled.
    void setWaypoint(MapTrack::TrackWayPoint* waypoint, bool isNew);

public slots:
    // OK: writes the fields back and accepts. A coordinate or altitude that is not a finite
    // number (text, "48,5" with a comma, "nan", "1e999"), a latitude outside -90..90 and a
    // longitude outside -180..180 are refused with a warning, the field keeps the focus and
    // nothing is written.
    void handleAcceptInternal();

private:
    // The number in a field (a decimal point, blanks around it and exponent form allowed,
    // whatever the locale); false when it is not a finite number.
    static bool finiteNumber(const QLineEdit* field, double* value);
    // The field's finite number within -limit..limit; otherwise false after refusing it
    // with noNumber or outside.
    bool numberWithin(
        QLineEdit* field, double limit, const QString& noNumber, const QString& outside, double* value);
    // Warns that the field's value is refused and gives it the focus.
    void refuse(QLineEdit* field, const QString& message);

    std::unique_ptr<Ui_WaypointEditDialog> m_ui;
    MapTrack::TrackWayPoint* m_waypoint = nullptr;
};
