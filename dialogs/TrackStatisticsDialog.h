#pragma once

#include <QDialog>
#include <QPointF>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class CGlobalSettings;
class QwtPlotCurve;
class QwtPlotPicker;
class QwtPlotTextLabel;
class QwtPlotZoomer;
class Ui_TrackStatisticsDialog;

namespace MapTrack {
class GpsTrack;
class TrackSegment;
} // namespace MapTrack

// The statistics of one whole track: a table of its values and a plot of altitude (left
// axis) and speed (right axis) against distance or, with the check box, against the time
// since the start. Every segment with points counts, one after the other. Distances,
// altitudes and speeds follow the metric-units switch of the map settings. Every number of
// the window, the axes' included, has a decimal point and no group separator, whatever the
// user's locale. The pointer over the plot reads out the track point nearest to it on the
// horizontal axis: its distance or elapsed time as the axis reads it, its altitude where it
// has an elevation and its speed where it has one, with their units. The opener creates
// one per use, calls setTrack, runs it modally and destroys it. GUI thread only.
class TrackStatisticsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TrackStatisticsDialog(QWidget* parent = nullptr);
    ~TrackStatisticsDialog() override;

    // Recomputes the statistics of every segment (storing each point's running distance
    // and speed), fills the table with the track's totals and plots against distance.
    // Counts, distances and durations are summed over the segments that have points and
    // extremes taken over all of them; the average speeds come from the steps that have a
    // duration (their distances over their durations), so that the distance of a route
    // without times, of a point without a time or of a pause longer than the statistics
    // count counts in none of them. The date is the time of the first point that has one.
    // The altitude range spans the points that have an elevation; without any, it and the
    // rows of ascent, descent and flat stay empty. Without a step that has a duration (a
    // track whose points hold no time, a track of one point or none) the rows of durations
    // and speeds stay empty. A track of one segment whose steps all have a duration shows
    // that segment's own values; a track without points its name and the values of an
    // empty segment.
    void setTrack(std::shared_ptr<MapTrack::GpsTrack> track);

    // Column 0 gets name + ":", column 1 the value.
    void setTableRow(int row, const QString& name, const QString& value);

    // "1200m", or feet in imperial units ("3937.01ft"); empty for a value that is not a
    // number.
    QString convertMeterToImperialIfNecessary(double metres) const;
    // "5 km", or "3.10686 miles" in imperial units; perHour appends "/h". Empty for a value
    // that is not a number.
    QString convertKMToImperialIfNecessary(double km, bool perHour) const;
    // "hh:mm:ss" with hours not wrapped at a day: 90061 gives "25:01:01".
    static QString convertSecondsToTimeString(long long seconds);

public slots:
    // Rebuilds the plot against time (checked) or distance. The segments run end to end,
    // each starting where the one before ended. Against time the axis is the time that the
    // statistics count since the start, as the duration shows it, and labelled with the
    // time elapsed; points without a time have no place on it, and a track without times
    // says so in the plot. Steps without a duration and unknown speeds (negative or NaN) are
    // left out of the speed curve; a track without any speed shows no speed curve and no
    // speed axis.
    void cbxPlotAgainstTimeToggled(bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A point of the plot as the read-out names it: its place on the horizontal axis, and
    // what the table's units show of it.
    struct PlottedPoint {
        double x; // kilometres or miles, or milliseconds since the start
        double km; // the running distance
        float altitude; // metres
        float speed; // km/h; NaN where the speed curve has none
    };

    bool useMetricUnits() const;
    // Recomputes the shown segments' statistics and sums them into the totals.
    void sumSegments();
    void fillTable();
    // Widens the columns to their texts (a long name wraps instead) and the table, its group
    // box and a window not shown yet to the columns.
    void fitTableToContents();
    // Bounds the time axis's labels by the width of the canvas, so that none overlaps the
    // next.
    void fitTimeAxisLabels();
    // Scales the speed axis to the speed curve's samples.
    void fitSpeedAxis(const QVector<QPointF>& speeds);
    // The read-out at x on the horizontal axis: the lines of the plotted point nearest to
    // it; empty while no point is plotted.
    QString readOutText(double x) const;

    CGlobalSettings* m_settings;
    std::unique_ptr<Ui_TrackStatisticsDialog> m_ui;
    // Attached to the plot while they exist; deleting one detaches it, so both go before
    // the plot widget does.
    std::unique_ptr<QwtPlotCurve> m_altitudeCurve;
    std::unique_ptr<QwtPlotCurve> m_speedCurve;
    // Attached while a track without times is plotted against time.
    std::unique_ptr<QwtPlotTextLabel> m_noTimesLabel;
    // Children of the plot canvas.
    QwtPlotZoomer* m_zoomer;
    QwtPlotPicker* m_picker;
    std::shared_ptr<MapTrack::GpsTrack> m_track;
    // The track's segments that have points, in order; for a track without points its first
    // segment, or an empty one of the dialog's own when it has none.
    std::vector<std::shared_ptr<MapTrack::TrackSegment>> m_segments;
    // The statistics of the whole track, held in a segment of the dialog's own without
    // points, and the number of points.
    std::shared_ptr<MapTrack::TrackSegment> m_totals;
    size_t m_pointCount = 0;
    // Whether a point of the track has an elevation; without one the altitude rows and
    // those of ascent, descent and flat stay empty.
    bool m_hasElevation = false;
    bool m_againstTime = false;
    // The points placed on the horizontal axis, in order (x never decreases); the altitude
    // curve joins those that have an elevation.
    std::vector<PlottedPoint> m_plotted;
    // Qwt's own bound on the steps of an axis, which the distance axis keeps.
    int m_distanceMaxMajor = 0;
};
