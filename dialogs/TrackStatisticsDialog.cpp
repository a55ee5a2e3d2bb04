#include "dialogs/TrackStatisticsDialog.h"

#include "core/GlobalSettings.h"
#include "dialogs/DateScaleDraw.h"
#include "mapview/MapScaleBar.h"
#include "trackreader/GpsTrack.h"

#include "ui_TrackStatisticsDialog.h"

#include <QDateTime>
#include <QHeaderView>
#include <QPen>
#include <QScrollBar>
#include <QStringList>
#include <QTableWidgetItem>
#include <QVector>

#include <qwt_date_scale_engine.h>
#include <qwt_legend.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_picker.h>
#include <qwt_plot_textlabel.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using MapGenerator::MapScaleBar;
using MapTrack::TrackSegment;

constexpr int TABLE_ROWS = 30;
constexpr int NAME_ROW = 0;
constexpr int VALUE_COLUMN_WIDTH = 130;
// Speeds closer than this, in the shown unit an hour, are taken as one even speed.
constexpr double MIN_SPEED_AXIS_RANGE = 0.01;

// Six significant digits, the shorter of fixed and exponent notation, trailing zeros
// dropped and a point as separator, whatever the locale.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// An axis whose labels have the notation of every other number of the window; Qwt's own
// follow the user's locale, which would give "1.400" for 1400 m under German beside a
// table showing "1.2621 km/h".
class NumberScaleDraw : public QwtScaleDraw {
public:
    QwtText label(double value) const override { return QwtText(number(value)); }
};

// The read-out beside the pointer over the plot, with the text that the dialog gives for
// the pointer's place on the horizontal axis.
class PlotReadOut : public QwtPlotPicker {
public:
    PlotReadOut(QWidget* canvas, std::function<QString(double x)> text)
        : QwtPlotPicker(canvas)
        , m_text(std::move(text))
    {
        setTrackerMode(QwtPicker::AlwaysOn);
        setTrackerPen(QPen(Qt::black));
    }

protected:
    QwtText trackerTextF(const QPointF& position) const override
    {
        QwtText text(m_text(position.x()));
        text.setRenderFlags(Qt::AlignLeft | Qt::AlignTop);
        // Readable over the grid and the curves.
        text.setBackgroundBrush(QColor(255, 255, 255, 220));
        return text;
    }

private:
    std::function<QString(double x)> m_text;
};

std::unique_ptr<QwtPlotCurve> makeCurve(const QString& title, Qt::GlobalColor colour)
{
    auto curve = std::make_unique<QwtPlotCurve>(title);
    curve->setPen(QPen(QBrush(colour), 4, Qt::SolidLine));
    curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    return curve;
}

// Distances of segments summed in kilometres: the whole, and by the altitude class of the
// steps.
struct Kilometres {
    double total = 0;
    double ascent = 0;
    double descent = 0;
    double flat = 0;

    void add(float segmentTotal, float segmentAscent, float segmentDescent, float segmentFlat)
    {
        total += segmentTotal;
        ascent += segmentAscent;
        descent += segmentDescent;
        flat += segmentFlat;
    }
};

} // namespace

TrackStatisticsDialog::TrackStatisticsDialog(QWidget* parent)
    : QDialog(parent)
    , m_settings(CGlobalSettings::getInstance())
    , m_ui(std::make_unique<Ui_TrackStatisticsDialog>())
    , m_noTimesLabel(std::make_unique<QwtPlotTextLabel>())
    , m_totals(std::make_shared<TrackSegment>())
{
    m_ui->setupUi(this);
    connect(m_ui->btnClose, &QPushButton::pressed, this, &QDialog::accept);
    connect(m_ui->cbxXTime, &QCheckBox::toggled, this, &TrackStatisticsDialog::cbxPlotAgainstTimeToggled);

    QwtPlot* plot = m_ui->plotWidget;
    plot->setCanvasBackground(QBrush(Qt::white));
    plot->canvas()->setMouseTracking(true);
    plot->setAxisTitle(QwtPlot::yLeft, tr("Altitude"));
    plot->setAxisTitle(QwtPlot::yRight, tr("Speed"));
    plot->setAxisScaleDraw(QwtPlot::yLeft, new NumberScaleDraw);
    plot->setAxisScaleDraw(QwtPlot::yRight, new NumberScaleDraw);
    plot->enableAxis(QwtPlot::yLeft, true);
    plot->enableAxis(QwtPlot::yRight, true);
    plot->insertLegend(new QwtLegend, QwtPlot::RightLegend);
    // The plot owns and deletes the items attached to it.
    (new QwtPlotGrid)->attach(plot);

    m_zoomer = new QwtPlotZoomer(plot->canvas(), true);
    m_zoomer->setRubberBandPen(QPen(Qt::black));
    // The read-out goes on while a zoom box is dragged: the zoomer shows none of its own.
    m_zoomer->setTrackerMode(QwtPicker::AlwaysOff);
    // Releasing the right button returns to the zoom base.
    m_zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::RightButton, Qt::NoModifier);

    m_picker = new PlotReadOut(plot->canvas(), [this](double x) { return readOutText(x); });
    plot->canvas()->installEventFilter(this);

    m_noTimesLabel->setText(QwtText(tr("This track holds no times.")));
    m_distanceMaxMajor = plot->axisMaxMajor(QwtPlot::xBottom);
}

TrackStatisticsDialog::~TrackStatisticsDialog() = default;

bool TrackStatisticsDialog::useMetricUnits() const
{
    return m_settings->mapSettings->useMetricUnits;
}

void TrackStatisticsDialog::setTrack(std::shared_ptr<MapTrack::GpsTrack> track)
{
    m_track = std::move(track);
    sumSegments();
    fillTable();
    cbxPlotAgainstTimeToggled(false);
}

void TrackStatisticsDialog::sumSegments()
{
    m_segments.clear();
    if (m_track) {
        for (const auto& segment : m_track->segments) {
            if (segment && !segment->points.empty())
                m_segments.push_back(segment);
        }
    }
    if (m_segments.empty()) {
        if (m_track && !m_track->segments.empty() && m_track->segments.front())
            m_segments.push_back(m_track->segments.front());
        else
            m_segments.push_back(std::make_shared<TrackSegment>());
    }

    m_totals = std::make_shared<TrackSegment>();
    TrackSegment& t = *m_totals;
    m_pointCount = 0;
    // Kilometres and metres are summed in double, as a segment sums its steps. The averages
    // take the distances of the steps that have a duration only: a planned route, a point
    // without a time or a pause of days adds its distance to the totals, but to no average.
    Kilometres all;
    Kilometres timed;
    double ascent = 0;
    double descent = 0;
    m_hasElevation = false;
    for (const auto& segment : m_segments) {
        segment->calculateTrackMetrics(true, true);
        const TrackSegment& s = *segment;
        m_pointCount += s.points.size();
        if (t.startTime <= 0)
            t.startTime = s.firstKnownTime();
        t.totalDuration += s.totalDuration;
        t.ascentDuration += s.ascentDuration;
        t.descentDuration += s.descentDuration;
        t.flatDuration += s.flatDuration;
        t.movingDuration += s.movingDuration;
        all.add(s.distance, s.ascentDistance, s.descentDistance, s.flatDistance);
        timed.add(s.timedDistance, s.timedAscentDistance, s.timedDescentDistance, s.timedFlatDistance);
        ascent += s.ascent;
        descent += s.descent;
        if (s.maxSpeed > t.maxSpeed)
            t.maxSpeed = s.maxSpeed;
        // The range spans the segments that have an elevation.
        if (s.hasElevation()) {
            if (!m_hasElevation || s.minAltitude < t.minAltitude)
                t.minAltitude = s.minAltitude;
            if (!m_hasElevation || s.maxAltitude > t.maxAltitude)
                t.maxAltitude = s.maxAltitude;
            m_hasElevation = true;
        }
    }
    t.distance = static_cast<float>(all.total);
    t.ascentDistance = static_cast<float>(all.ascent);
    t.descentDistance = static_cast<float>(all.descent);
    t.flatDistance = static_cast<float>(all.flat);
    t.ascent = static_cast<float>(ascent);
    t.descent = static_cast<float>(descent);

    // Averages over the timed part of the track, computed as a segment computes its own (so
    // that a track of one segment shows the segment's own values); 0 without a duration.
    const auto perHour = [](double km, int64_t seconds) {
        return seconds != 0 ? static_cast<float>(static_cast<float>(km) / (seconds / 3600.0)) : 0.0f;
    };
    t.avgSpeed = perHour(timed.total, t.totalDuration);
    t.avgMovingSpeed = perHour(timed.total, t.movingDuration);
    t.ascentSpeed = perHour(timed.ascent, t.ascentDuration);
    t.descentSpeed = perHour(timed.descent, t.descentDuration);
    t.flatSpeed = perHour(timed.flat, t.flatDuration);
}

void TrackStatisticsDialog::fillTable()
{
    const TrackSegment& s = *m_totals;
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

    // Without a point that has an elevation the altitude rows and the altitude classes of
    // the steps measure nothing; without a step that has a duration the times and speeds
    // measure nothing; and a start time of 0 or less is unknown.
    const auto ifElevation = [this](const QString& text) { return m_hasElevation ? text : QString(); };
    const bool timed = s.totalDuration > 0;
    const auto ifTimed = [timed](const QString& text) { return timed ? text : QString(); };
    const QString date = s.startTime > 0 ? QDateTime::fromSecsSinceEpoch(s.startTime, Qt::LocalTime)
                                               .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                         : QString();

    setTableRow(NAME_ROW, tr("Name"), m_track ? QString::fromStdString(m_track->name) : QString());
    setTableRow(1, tr("Track-Points"), QString::number(m_pointCount));
    setTableRow(2, tr("Date"), date);
    setTableRow(3, tr("Duration"), ifTimed(duration(s.totalDuration)));
    setTableRow(4, tr("Distance"), distance(s.distance));

    setTableRow(6, tr("Min. altitude"), ifElevation(altitude(s.minAltitude)));
    setTableRow(7, tr("Max. altitude"), ifElevation(altitude(s.maxAltitude)));
    setTableRow(8, tr("Elevation gain"), ifElevation(altitude(s.ascent)));
    setTableRow(9, tr("Elevation loss"), ifElevation(altitude(s.descent)));

    setTableRow(11, tr("Ascent time"), ifTimed(ifElevation(duration(s.ascentDuration))));
    setTableRow(12, tr("Descent time"), ifTimed(ifElevation(duration(s.descentDuration))));
    setTableRow(13, tr("Flat time"), ifTimed(ifElevation(duration(s.flatDuration))));
    setTableRow(14, tr("Moving time"), ifTimed(duration(s.movingDuration)));
    setTableRow(15, tr("Still time"), ifTimed(duration(s.totalDuration - s.movingDuration)));

    setTableRow(17, tr("Ascent distance"), ifElevation(distance(s.ascentDistance)));
    setTableRow(18, tr("Descent distance"), ifElevation(distance(s.descentDistance)));
    setTableRow(19, tr("Flat distance"), ifElevation(distance(s.flatDistance)));

    setTableRow(21, tr("Max. speed"), ifTimed(speed(s.maxSpeed)));
    setTableRow(22, tr("Avg. speed"), ifTimed(speed(s.avgSpeed)));
    setTableRow(23, tr("Avg. moving speed"), ifTimed(speed(s.avgMovingSpeed)));
    setTableRow(24, tr("Ascent speed"), ifTimed(ifElevation(speed(s.ascentSpeed))));
    setTableRow(25, tr("Descent speed"), ifTimed(ifElevation(speed(s.descentSpeed))));
    setTableRow(26, tr("Flatspeed"), ifTimed(ifElevation(speed(s.flatSpeed))));
    fitTableToContents();
}

void TrackStatisticsDialog::fitTableToContents()
{
    QTableWidget* table = m_ui->infoTableWidget;
    QGroupBox* box = m_ui->groupBox_2;
    const int boxWidth = box->sizeHint().width();
    table->resizeColumnToContents(0);
    // The values set the width of their column, all but the name: a name may be of any
    // length and wraps onto as many lines as it needs.
    int valueWidth = VALUE_COLUMN_WIDTH;
    for (int row = NAME_ROW + 1; row < table->rowCount(); ++row) {
        if (table->item(row, 1))
            valueWidth = std::max(valueWidth,
                table->sizeHintForIndex(table->model()->index(row, 1)).width() + (table->showGrid() ? 1 : 0));
    }
    table->setColumnWidth(1, valueWidth);
    table->resizeRowToContents(NAME_ROW);
    // Both columns beside the vertical scroll bar, which the rows always need, and the group
    // box around them no narrower: the window makes room for them.
    table->setMinimumWidth(table->horizontalHeader()->length()
        + table->verticalScrollBar()->sizeHint().width() + 2 * table->frameWidth());
    // Layouts keep the sizes they measured, and a widget not shown yet does not tell the
    // layout around it that its size changed: every layout up to the window measures anew.
    box->layout()->invalidate();
    box->setMinimumWidth(std::max(box->minimumWidth(), box->minimumSizeHint().width()));
    for (QWidget* widget = box; widget; widget = widget == this ? nullptr : widget->parentWidget()) {
        widget->updateGeometry();
        if (widget->layout())
            widget->layout()->invalidate();
    }
    // A window about to be shown widens by what the column gained, leaving the plot its room.
    if (!isVisible() && box->minimumWidth() > boxWidth)
        resize(width() + box->minimumWidth() - boxWidth, height());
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
    return DateScaleDraw::elapsedTimeText(seconds);
}

void TrackStatisticsDialog::cbxPlotAgainstTimeToggled(bool checked)
{
    QwtPlot* plot = m_ui->plotWidget;
    m_altitudeCurve.reset();
    m_speedCurve.reset();
    m_againstTime = checked;

    const TrackSegment& t = *m_totals;
    const bool metric = useMetricUnits();
    if (checked) {
        plot->setAxisScaleDraw(QwtPlot::xBottom, new DateScaleDraw(Qt::UTC));
        plot->setAxisScaleEngine(QwtPlot::xBottom, new QwtDateScaleEngine(Qt::UTC));
        plot->setAxisScale(QwtPlot::xBottom, 0, t.totalDuration * 1000.0);
        plot->setAxisTitle(QwtPlot::xBottom, tr("Time (hh:mm:ss)"));
        fitTimeAxisLabels();
    } else {
        plot->setAxisScaleDraw(QwtPlot::xBottom, new NumberScaleDraw);
        plot->setAxisScaleEngine(QwtPlot::xBottom, new QwtLinearScaleEngine(10));
        plot->setAxisScale(
            QwtPlot::xBottom, 0, metric ? t.distance : t.distance / MapScaleBar::KM_MILE_RATIO);
        plot->setAxisTitle(QwtPlot::xBottom, tr("Distance"));
        plot->setAxisMaxMajor(QwtPlot::xBottom, m_distanceMaxMajor);
    }

    m_altitudeCurve = makeCurve(tr("Altitude"), Qt::blue);
    m_speedCurve = makeCurve(tr("Speed"), Qt::red);

    QVector<QPointF> altitudes;
    QVector<QPointF> speeds;
    altitudes.reserve(static_cast<int>(m_pointCount));
    speeds.reserve(static_cast<int>(m_pointCount));
    m_plotted.clear();
    m_plotted.reserve(m_pointCount);
    // Against time a point stands at the time that the statistics count from the start to
    // it, the measure of the duration that ends the axis: a step without a duration (a
    // pause of days, a point without a time) moves the curves no further, and each segment
    // starts where the one before ended. Milliseconds and kilometres are summed in double.
    double elapsedMs = 0;
    double offsetKm = 0;
    for (const auto& segment : m_segments) {
        const MapTrack::TrackPoint* previous = nullptr;
        for (const auto& point : segment->points) {
            if (previous)
                elapsedMs
                    += static_cast<double>(TrackSegment::stepSeconds(previous->time, point->time)) * 1000.0;
            const bool measuredSpeed = TrackSegment::hasMeasuredSpeed(previous, *point);
            previous = point.get();
            // A point without a time has no place on a time axis.
            if (checked && point->time <= 0)
                continue;
            const double km = offsetKm + point->distance;
            double x = elapsedMs;
            if (!checked)
                x = metric ? km : km / MapScaleBar::KM_MILE_RATIO;
            // The curve joins the points that have an elevation over those that have none.
            if (!std::isnan(point->altitude))
                altitudes.append(
                    QPointF(x, metric ? point->altitude : point->altitude / MapScaleBar::METER_FOOT_RATIO));
            // A step without a duration has no speed, though the statistics give it 0 km/h;
            // nor has a point whose speed is unknown (negative, or NaN where the statistics
            // could not measure it).
            if (measuredSpeed)
                speeds.append(QPointF(x, metric ? point->speed : point->speed / MapScaleBar::KM_MILE_RATIO));
            m_plotted.push_back({ x, km, point->altitude,
                measuredSpeed ? point->speed : std::numeric_limits<float>::quiet_NaN() });
        }
        offsetKm += segment->distance;
    }

    // A track without a speed (no times at all) shows neither a speed curve nor an axis to
    // read one on.
    const bool hasSpeeds = !speeds.isEmpty();
    plot->enableAxis(QwtPlot::yRight, hasSpeeds);
    fitSpeedAxis(speeds);
    m_speedCurve->setSamples(speeds);
    if (hasSpeeds) {
        m_speedCurve->attach(plot);
        m_speedCurve->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    }
    m_altitudeCurve->setSamples(altitudes);
    m_altitudeCurve->attach(plot);
    m_altitudeCurve->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
    if (checked && m_plotted.empty())
        m_noTimesLabel->attach(plot);
    else
        m_noTimesLabel->detach();

    // A zoom fixes the left axis at the zoomed range; the new base spans the whole curve.
    plot->setAxisAutoScale(QwtPlot::yLeft);
    m_zoomer->setZoomBase(true);
    plot->replot();
}

void TrackStatisticsDialog::fitSpeedAxis(const QVector<QPointF>& speeds)
{
    QwtPlot* plot = m_ui->plotWidget;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const QPointF& sample : speeds) {
        low = std::min(low, sample.y());
        high = std::max(high, sample.y());
    }
    // An even speed measures as speeds that differ only by rounding: the axis would span
    // those differences, every label alike and the level curve drawn as a fall. Such a
    // curve stands in the middle of an axis of half its speed either side, as one of a
    // single speed does.
    if (speeds.isEmpty() || high - low >= MIN_SPEED_AXIS_RANGE) {
        plot->setAxisAutoScale(QwtPlot::yRight);
        return;
    }
    const double centre = (low + high) / 2;
    const double half = centre == 0 ? 0.5 : std::abs(centre) / 2;
    plot->setAxisScale(QwtPlot::yRight, centre - half, centre + half);
}

void TrackStatisticsDialog::fitTimeAxisLabels()
{
    QwtPlot* plot = m_ui->plotWidget;
    // No label of the time axis is wider than the longest elapsed time, or one that names
    // milliseconds on an axis of under a minute; a quarter of that between two keeps them
    // apart. The scale engine takes no more steps than this and picks longer ones (5, 10,
    // 15 minutes ...) where more would not fit. The labels' own texts are no measure here:
    // they follow the division, which this bound decides.
    const QFont font = plot->axisWidget(QwtPlot::xBottom)->font();
    const int64_t duration = m_totals->totalDuration;
    const QString widest
        = DateScaleDraw::elapsedTimeText(duration) + (duration < 60 ? QStringLiteral(".000") : QString());
    const double labelWidth = std::max(
        QwtText(widest).textSize(font).width(), QwtText(QStringLiteral("00:00:00")).textSize(font).width());
    const int length = plot->canvas()->contentsRect().width();
    const int maxMajor = std::max(1, static_cast<int>(length / (1.25 * labelWidth)));
    if (plot->axisMaxMajor(QwtPlot::xBottom) == maxMajor)
        return;
    plot->setAxisMaxMajor(QwtPlot::xBottom, maxMajor);
    plot->replot();
}

QString TrackStatisticsDialog::readOutText(double x) const
{
    if (m_plotted.empty())
        return QString();
    // The first point at or beyond x, or the one before it where that is nearer.
    auto nearest = std::lower_bound(m_plotted.begin(), m_plotted.end(), x,
        [](const PlottedPoint& point, double at) { return point.x < at; });
    if (nearest == m_plotted.end() || (nearest != m_plotted.begin() && x - (nearest - 1)->x < nearest->x - x))
        --nearest;
    const PlottedPoint& point = *nearest;
    QStringList lines;
    if (m_againstTime)
        lines << tr("Time") + QLatin1String(": ")
                + DateScaleDraw::elapsedTimeText(std::llround(point.x / 1000.0));
    else
        lines << tr("Distance") + QLatin1String(": ") + convertKMToImperialIfNecessary(point.km, false);
    // An unknown altitude or speed gives an empty text, and no line.
    const QString altitude = convertMeterToImperialIfNecessary(point.altitude);
    if (!altitude.isEmpty())
        lines << tr("Altitude") + QLatin1String(": ") + altitude;
    const QString speed = convertKMToImperialIfNecessary(point.speed, true);
    if (!speed.isEmpty())
        lines << tr("Speed") + QLatin1String(": ") + speed;
    return lines.join(QLatin1Char('\n'));
}

bool TrackStatisticsDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The canvas changes its width with the window: the time axis takes as many labels as fit.
    if (m_againstTime && event->type() == QEvent::Resize && watched == m_ui->plotWidget->canvas())
        fitTimeAxisLabels();
    return QDialog::eventFilter(watched, event);
}
