#include "dialogs/WaypointEditDialog.h"

#include "core/CoordinatesUtil.h"
#include "trackreader/GpsTrack.h"

#include "ui_WaypointEditDialog.h"

#include <QMessageBox>

#include <cmath>
#include <limits>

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
    // QString::asprintf writes a decimal point whatever the locale, and every digit of a
    // large number.
    m_ui->edtLat->setText(QString::asprintf("%0.8f", waypoint->latitude));
    m_ui->edtLng->setText(QString::asprintf("%0.8f", waypoint->longitude));
    m_ui->edtAltitude->setText(QString::asprintf("%f", double(waypoint->altitude)));
}

void WaypointEditDialog::handleAcceptInternal()
{
    if (!m_waypoint)
        return;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    // A coordinate off the globe is refused: the pin would land elsewhere, and files and
    // databases would keep the impossible value. The altitude is kept as a float: a double
    // beyond its range would become infinite.
    if (!numberWithin(m_ui->edtLat, MapCore::CoordinatesUtil::LATITUDE_MAX,
            tr("The latitude is not a number."), tr("The latitude must lie between -90 and 90."), &latitude)
        || !numberWithin(m_ui->edtLng, MapCore::CoordinatesUtil::LONGITUDE_MAX,
            tr("The longitude is not a number."), tr("The longitude must lie between -180 and 180."),
            &longitude)
        || !numberWithin(m_ui->edtAltitude, std::numeric_limits<float>::max(),
            tr("The altitude is not a number."), tr("The altitude is too large."), &altitude))
        return;
    m_waypoint->description = m_ui->edtDescription->text().toStdString();
    m_waypoint->name = m_ui->edtName->text().toStdString();
    m_waypoint->latitude = latitude;
    m_waypoint->longitude = longitude;
    m_waypoint->altitude = float(altitude);
    accept();
}

bool WaypointEditDialog::finiteNumber(const QLineEdit* field, double* value)
{
    bool ok = false;
    // QString::toDouble reads the "C" form: it ignores the locale and accepts blanks around
    // the number, but also "nan" and "inf".
    *value = field->text().toDouble(&ok);
    return ok && std::isfinite(*value);
}

bool WaypointEditDialog::numberWithin(
    QLineEdit* field, double limit, const QString& noNumber, const QString& outside, double* value)
{
    if (!finiteNumber(field, value)) {
        refuse(field, noNumber);
        return false;
    }
    if (std::fabs(*value) > limit) {
        refuse(field, outside);
        return false;
    }
    return true;
}

void WaypointEditDialog::refuse(QLineEdit* field, const QString& message)
{
    QMessageBox::warning(this, tr("Error"), message, QMessageBox::Ok);
    field->setFocus();
    field->selectAll();
}
