#include "dialogs/WaypointEditDialog.h"

#include "core/CNumbers.h"
#include "dialogs/TypedCoordinate.h"
#include "trackreader/GpsTrack.h"

#include "ui_WaypointEditDialog.h"

#include <cmath>
#include <optional>

WaypointEditDialog::WaypointEditDialog(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui_WaypointEditDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &WaypointEditDialog::handleAcceptInternal);
}

WaypointEditDialog::~WaypointEditDialog() = default;

void WaypointEditDialog::setWaypoint(MapTrack::TrackWayPoint* waypoint, bool isNew)
{
    m_waypoint = waypoint;
    if (!waypoint)
        return;
    if (isNew && waypoint->name.empty())
        waypoint->name = "Waypoint";
    m_ui->edtName->setText(QString::fromStdString(waypoint->name));
    m_ui->edtDescription->setText(QString::fromStdString(waypoint->description));
    // No text depends on the locale: each has a decimal point and every digit of a large
    // number. The altitude is the shortest text that reads back as the float kept (752.6,
    // not the 752.599976 of the float widened to a double).
    m_ui->edtLat->setText(QString::asprintf("%0.8f", waypoint->latitude));
    m_ui->edtLng->setText(QString::asprintf("%0.8f", waypoint->longitude));
    // A waypoint without an altitude shows an empty field.
    m_ui->edtAltitude->setText(std::isnan(waypoint->altitude)
            ? QString()
            : QString::fromStdString(MapCore::CNumbers::formatShortest(waypoint->altitude)));
}

void WaypointEditDialog::handleAcceptInternal()
{
    if (!m_waypoint)
        return;
    using TypedCoordinate::Quantity;
    const auto latitude = TypedCoordinate::readField(this, m_ui->edtLat, Quantity::Latitude);
    if (!latitude)
        return;
    const auto longitude = TypedCoordinate::readField(this, m_ui->edtLng, Quantity::Longitude);
    if (!longitude)
        return;
    // An empty or blank altitude field is no altitude; a number typed, 0 included, is one.
    const bool noAltitude = m_ui->edtAltitude->text().trimmed().isEmpty();
    const auto altitude = noAltitude ? std::optional<double>(MapTrack::NO_ELEVATION)
                                     : TypedCoordinate::readField(this, m_ui->edtAltitude, Quantity::Altitude);
    if (!altitude)
        return;
    m_waypoint->description = m_ui->edtDescription->text().toStdString();
    m_waypoint->name = m_ui->edtName->text().toStdString();
    m_waypoint->latitude = *latitude;
    m_waypoint->longitude = *longitude;
    m_waypoint->altitude = float(*altitude);
    accept();
}
