#include "dialogs/TrackStatisticsDialog.h"

#include "core/GlobalSettings.h"
#include "dialogs/DateScaleDraw.h"
#include "mapview/MapScaleBar.h"
#include "trackreader/GpsTrack.h"

#include "ui_TrackStatisticsDialog.h"

#include <QDateTime>
#include <QPen>
#include <QTableWidgetItem>
#include <QVector>

#include <qwt_date_scale_engine.h>
#include <qwt_legend.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_picker.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_engine.h>

#include <cmath>

namespace {

using MapGenerator::MapScaleBar;

constexpr int TABLE_ROWS = 30;
constexpr int VALUE_COLUMN_WIDTH = 130;

// Six significant digits, the shorter of fixed and exponent notation, trailing zeros
// dropped and a point as separator, whatever the locale.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

std::unique_ptr<QwtPlotCurve> makeCurve(const QString& title, Qt::GlobalColor colour)
{
    auto curve = std::make_unique<QwtPlotCurve>(title);
    curve->setPen(QPen(QBrush(colour), 4, Qt::SolidLine));
    curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    return curve;
}

} // namespace

TrackStatisticsDialog::TrackStatisticsDialog(QWidget* parent)
    : QDialog(parent)
    , m_settings(CGlobalSettings::getInstance())
    , m_ui(std::make_unique<Ui_TrackStatisticsDialog>())
    , m_segment(std::make_shared<MapTrack::TrackSegment>())
{
    m_ui->setupUi(this);
    connect(m_ui->btnClose, &QPushButton::pressed, this, &QDialog::accept);
    connect(m_ui->cbxXTime, &QCheckBox::toggled, this, &TrackStatisticsDialog::cbxPlotAgainstTimeToggled);

    QwtPlot* plot = m_ui->plotWidget;
    plot->setCanvasBackground(QBrush(Qt::white));
    plot->canvas()->setMouseTracking(true);
    plot->setAxisTitle(QwtPlot::yLeft, tr("Altitude"));
    plot->setAxisTitle(QwtPlot::yRight, tr("Speed"));
    plot->enableAxis(QwtPlot::yLeft, true);
    plot->enableAxis(QwtPlot::yRight, true);
    plot->insertLegend(new QwtLegend, QwtPlot::RightLegend);
    // The plot owns and deletes the items attached to it.
    (new QwtPlotGrid)->attach(plot);

    m_zoomer = new QwtPlotZoomer(plot->canvas(), true);
    m_zoomer->setRubberBandPen(QPen(Qt::black));
    m_zoomer->setTrackerPen(QPen(Qt::black));
    // Releasing the right button returns to the zoom base.
    m_zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::RightButton, Qt::NoModifier);

    m_picker = new QwtPlotPicker(plot->canvas());
    m_picker->setTrackerMode(QwtPicker::AlwaysOn);
}

TrackStatisticsDialog::~TrackStatisticsDialog() = default;

bool TrackStatisticsDialog::useMetricUnits() const
{
    return m_settings->mapSettings->useMetricUnits;
}

void TrackStatisticsDialog::setTrack(std::shared_ptr<MapTrack::GpsTrack> track)
{
    m_track = std::move(track);
    if (m_track && !m_track->segments.empty() && m_track->segments.front())
        m_segment = m_track->segments.front();
    else
        m_segment = std::make_shared<MapTrack::TrackSegment>();
    m_segment->calculateTrackMetrics(true, true);
    fillTable();
    cbxPlotAgainstTimeToggled(false);
}

void TrackStatisticsDialog::fillTable()
{
    const MapTrack::TrackSegment& s = *m_segment;
    QTableWidget* table = m_ui->infoTableWidget;
    table->clear();
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({ tr("Property"), tr("Value") });
    table->setColumnWidth(1, VALUE_COLUMN_WIDTH);
    table->setRowCount(TABLE_ROWS);

    const auto altitude = [this](float metres) { return convertMeterToImperialIfNecessary(metres); };
    const auto distance = [this](float km) { return convertKMToImperialIfNecessary(km, false); };
    const auto speed = [this](float kmh) { return convertKMToImperialIfNecessary(kmh, true); };
    const auto duration = [](int64_t seconds) { return convertSecondsToTimeString(seconds); };

    // A segment without points keeps the reset values of its altitude range (the largest
    // float and the smallest positive one), which measure nothing; and a start time of 0 or
    // less is unknown.
    const bool hasAltitudes = !s.points.empty();
    const QString date = s.startTime > 0 ? QDateTime::fromSecsSinceEpoch(s.startTime, Qt::LocalTime)
                                               .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                         : QString();

    setTableRow(0, tr("Name"), m_track ? QString::fromStdString(m_track->name) : QString());
    setTableRow(1, tr("Track-Points"), QString::number(s.points.size()));
    setTableRow(2, tr("Date"), date);
    setTableRow(3, tr("Duration"), duration(s.totalDuration));
    setTableRow(4, tr("Distance"), distance(s.distance));

    setTableRow(6, tr("Min. altitude"), hasAltitudes ? altitude(s.minAltitude) : QString());
    setTableRow(7, tr("Max. altitude"), hasAltitudes ? altitude(s.maxAltitude) : QString());
    setTableRow(8, tr("Elevation gain"), altitude(s.ascent));
    setTableRow(9, tr("Elevation loss"), altitude(s.descent));

    setTableRow(11, tr("Ascent time"), duration(s.ascentDuration));
    setTableRow(12, tr("Descent time"), duration(s.descentDuration));
    setTableRow(13, tr("Flat time"), duration(s.flatDuration));
    setTableRow(14, tr("Moving time"), duration(s.movingDuration));
    setTableRow(15, tr("Still time"), duration(s.totalDuration - s.movingDuration));

    setTableRow(17, tr("Ascent distance"), distance(s.ascentDistance));
    setTableRow(18, tr("Descent distance"), distance(s.descentDistance));
    setTableRow(19, tr("Flat distance"), distance(s.flatDistance));

    setTableRow(21, tr("Max. speed"), speed(s.maxSpeed));
    setTableRow(22, tr("Avg. speed"), speed(s.avgSpeed));
    setTableRow(23, tr("Avg. moving speed"), speed(s.avgMovingSpeed));
    setTableRow(24, tr("Ascent speed"), speed(s.ascentSpeed));
    setTableRow(25, tr("Descent speed"), speed(s.descentSpeed));
    setTableRow(26, tr("Flatspeed"), speed(s.flatSpeed));
}

void TrackStatisticsDialog::setTableRow(int row, const QString& name, const QString& value)
{
    m_ui->infoTableWidget->setItem(row, 0, new QTableWidgetItem(name + QLatin1Char(':')));
    m_ui->infoTableWidget->setItem(row, 1, new QTableWidgetItem(value));
}

QString TrackStatisticsDialog::convertMeterToImperialIfNecessary(double metres) const
{
    if (!std::isfinite(metres))
        return QString();
    if (useMetricUnits())
        return QStringLiteral("%1m").arg(number(metres));
    return QStringLiteral("%1ft").arg(number(metres / MapScaleBar::METER_FOOT_RATIO));
}

QString TrackStatisticsDialog::convertKMToImperialIfNecessary(double km, bool perHour) const
{
    if (!std::isfinite(km))
        return QString();
    QString text = useMetricUnits() ? QStringLiteral("%1 km").arg(number(km))
                                    : QStringLiteral("%1 miles").arg(number(km / MapScaleBar::KM_MILE_RATIO));
    if (perHour)
        text += QLatin1String("/h");
    return text;
}

QString TrackStatisticsDialog::convertSecondsToTimeString(long long seconds)
{
    const long long hours = seconds / 3600;
    const long long minutes = (seconds - hours * 3600) / 60;
    const long long rest = (seconds - hours * 3600) % 60;
    return QString::asprintf("%02lld:%02lld:%02lld", hours, minutes, rest);
}

void TrackStatisticsDialog::cbxPlotAgainstTimeToggled(bool checked)
{
    QwtPlot* plot = m_ui->plotWidget;
    m_altitudeCurve.reset();
    m_speedCurve.reset();

    const MapTrack::TrackSegment& s = *m_segment;
    const bool metric = useMetricUnits();
    if (checked) {
        plot->setAxisScaleDraw(QwtPlot::xBottom, new DateScaleDraw(Qt::UTC));
        plot->setAxisScaleEngine(QwtPlot::xBottom, new QwtDateScaleEngine(Qt::UTC));
        plot->setAxisScale(QwtPlot::xBottom, 0, s.totalDuration * 1000.0);
        plot->setAxisTitle(QwtPlot::xBottom, tr("Time (hh:mm:ss)"));
    } else {
        plot->setAxisScaleDraw(QwtPlot::xBottom, new QwtScaleDraw);
        plot->setAxisScaleEngine(QwtPlot::xBottom, new QwtLinearScaleEngine(10));
        plot->setAxisScale(QwtPlot::xBottom, 0, metric ? s.distance : s.distance / MapScaleBar::KM_MILE_RATIO);
        plot->setAxisTitle(QwtPlot::xBottom, tr("Distance"));
    }

    m_altitudeCurve = makeCurve(tr("Altitude"), Qt::blue);
    m_speedCurve = makeCurve(tr("Speed"), Qt::red);

    QVector<QPointF> altitudes;
    QVector<QPointF> speeds;
    altitudes.reserve(static_cast<int>(s.points.size()));
    speeds.reserve(static_cast<int>(s.points.size()));
    // Milliseconds since the start, taken in double so that no time stamp can overflow.
    const double startMs = static_cast<double>(s.startTime) * 1000.0;
    for (const auto& point : s.points) {
        const double x = checked ? static_cast<double>(point->time) * 1000.0 - startMs
                                 : (metric ? point->distance : point->distance / MapScaleBar::KM_MILE_RATIO);
        altitudes.append(QPointF(x, metric ? point->altitude : point->altitude / MapScaleBar::METER_FOOT_RATIO));
        speeds.append(QPointF(x, metric ? point->speed : point->speed / MapScaleBar::KM_MILE_RATIO));
    }

    m_speedCurve->setSamples(speeds);
    m_speedCurve->attach(plot);
    m_speedCurve->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    m_altitudeCurve->setSamples(altitudes);
    m_altitudeCurve->attach(plot);
    m_altitudeCurve->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);

    // A zoom fixes the left axis at the zoomed range; the new base spans the whole curve.
    plot->setAxisAutoScale(QwtPlot::yLeft);
    m_zoomer->setZoomBase(true);
    plot->replot();
}
