// The track statistics window through its real widgets: the table in both unit systems,
// the altitude and speed curves against distance and time, tracks of several segments,
// texts shown whole, zooming and its reset, closing, the drive of the test data, and tracks
// that hold little or nothing.

#include "dialogs/TrackStatisticsDialog.h"
#include "core/GlobalSettings.h"
#include "tests/dialogs/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/trackreader/TrackDatabaseFixtures.h"
#include "tests/trackreader/TrackFixtures.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <qwt_date_scale_draw.h>
#include <qwt_picker.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_textlabel.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>
#include <qwt_widget_overlay.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using MapTrack::GpsTrack;
using MapTrack::TrackPoint;
using MapTrack::TrackSegment;

namespace {

constexpr double KM_PER_MILE = 1.609344;
constexpr double METRES_PER_FOOT = 0.3048;
// The earth radius of the track statistics' haversine distance, in kilometres.
constexpr double EARTH_RADIUS_KM = 6367.0;

// Degrees of latitude that the statistics measure as this many kilometres.
double kmOfLatitude(double km)
{
    return km / EARTH_RADIUS_KM * 180.0 / M_PI;
}

struct Fix {
    // From the equator at 9.5 degrees east, where two fixes at one place measure exactly 0
    // km/h (elsewhere rounding leaves a tiny speed, and the step counts as moving).
    double kmNorth;
    float altitude;
    int64_t time;
};

std::shared_ptr<TrackSegment> segmentOf(const std::vector<Fix>& fixes, float firstSpeed = -1)
{
    auto segment = std::make_shared<TrackSegment>();
    for (const Fix& fix : fixes)
        segment->points.push_back(std::make_shared<TrackPoint>(kmOfLatitude(fix.kmNorth), 9.5, fix.altitude,
            fix.time, segment->points.empty() ? firstSpeed : -1, -1, 0, -1));
    return segment;
}

std::shared_ptr<GpsTrack> trackOf(
    const std::vector<std::shared_ptr<TrackSegment>>& segments, const std::string& name = "Test track")
{
    auto track = std::make_shared<GpsTrack>();
    track->name = name;
    track->segments = segments;
    return track;
}

std::shared_ptr<GpsTrack> trackOf(const std::vector<Fix>& fixes, const std::string& name = "Test track")
{
    return trackOf({ segmentOf(fixes) }, name);
}

// The metric-units switch of the map settings for one scope.
class UnitsScope {
public:
    explicit UnitsScope(bool metric)
        : m_previous(CGlobalSettings::getInstance()->mapSettings->useMetricUnits)
    {
        CGlobalSettings::getInstance()->mapSettings->useMetricUnits = metric;
    }
    ~UnitsScope() { CGlobalSettings::getInstance()->mapSettings->useMetricUnits = m_previous; }
    UnitsScope(const UnitsScope&) = delete;
    UnitsScope& operator=(const UnitsScope&) = delete;

private:
    bool m_previous;
};

// The process's time zone for one scope.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone)
    {
        if (const char* previous = std::getenv("TZ"))
            m_previous = previous;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZoneScope()
    {
        if (m_previous.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_previous.c_str(), 1);
        ::tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    std::string m_previous;
};

// The user's locale, as the toolkit takes it, for one scope.
class UserLocaleScope {
public:
    explicit UserLocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~UserLocaleScope() { QLocale::setDefault(m_previous); }
    UserLocaleScope(const UserLocaleScope&) = delete;
    UserLocaleScope& operator=(const UserLocaleScope&) = delete;

private:
    const QLocale m_previous;
};

// The overlay in which a picker draws its text beside the pointer, shown or not; null while
// it draws none.
struct TrackerOverlay : QwtPicker {
    static const QwtWidgetOverlay* of(const QwtPicker& picker)
    {
        return (picker.*(&TrackerOverlay::trackerOverlay))();
    }
};

// The number at the start of a shown value ("12.5 km/h" gives 12.5); NaN when there is
// none.
double leadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9.]+(e[-+]?[0-9]+)?"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured().toDouble() : std::numeric_limits<double>::quiet_NaN();
}

// The window shown with a track, and what a user sees and touches in it.
class Window {
public:
    explicit Window(std::shared_ptr<GpsTrack> track)
    {
        dialog.setTrack(std::move(track));
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, TestSupport::WORK_TIMEOUT_MS));
    }

    template <class W> W* child(const char* name)
    {
        W* widget = dialog.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QTableWidget* table() { return child<QTableWidget>("infoTableWidget"); }
    QwtPlot* plot() { return child<QwtPlot>("plotWidget"); }
    QWidget* canvas() { return plot()->canvas(); }

    QString label(int row)
    {
        const QTableWidgetItem* item = table()->item(row, 0);
        return item ? item->text() : QString();
    }
    QString value(int row)
    {
        const QTableWidgetItem* item = table()->item(row, 1);
        return item ? item->text() : QString();
    }

    std::vector<QwtPlotCurve*> curves()
    {
        std::vector<QwtPlotCurve*> found;
        for (QwtPlotItem* item : plot()->itemList(QwtPlotItem::Rtti_PlotCurve))
            found.push_back(static_cast<QwtPlotCurve*>(item));
        return found;
    }
    // The curve of that title attached to the plot, or null.
    QwtPlotCurve* findCurve(const char* title)
    {
        for (QwtPlotCurve* c : curves()) {
            if (c->title().text() == QLatin1String(title))
                return c;
        }
        return nullptr;
    }
    QwtPlotCurve* curve(const char* title)
    {
        QwtPlotCurve* found = findCurve(title);
        if (!found)
            ADD_FAILURE() << "no curve " << title;
        return found;
    }
    std::vector<QPointF> samples(const char* title)
    {
        std::vector<QPointF> points;
        if (QwtPlotCurve* c = curve(title)) {
            for (size_t i = 0; i < c->dataSize(); ++i)
                points.push_back(c->sample(static_cast<int>(i)));
        }
        return points;
    }

    QwtInterval xAxis() { return plot()->axisInterval(QwtPlot::xBottom); }
    QwtInterval leftAxis() { return plot()->axisInterval(QwtPlot::yLeft); }

    void clickTimeCheckBox()
    {
        QCheckBox* box = child<QCheckBox>("cbxXTime");
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    }

    // A drag of the left button across the canvas from one fraction of its size to another.
    void dragOnCanvas(QPointF from, QPointF to)
    {
        const QPoint a(int(from.x() * canvas()->width()), int(from.y() * canvas()->height()));
        const QPoint b(int(to.x() * canvas()->width()), int(to.y() * canvas()->height()));
        sendMouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, a);
        sendMouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, (a + b) / 2);
        sendMouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, b);
        sendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, b);
    }
    // The pixel of the canvas at x on the horizontal axis, halfway up.
    QPoint canvasPixel(double x)
    {
        return QPoint(
            static_cast<int>(std::lround(plot()->transform(QwtPlot::xBottom, x))), canvas()->height() / 2);
    }
    void hoverCanvas(QPoint at) { sendMouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at); }
    // Presses the left button at one pixel and moves to the other, holding it.
    void beginDrag(QPoint from, QPoint to)
    {
        sendMouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
        sendMouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
    }
    // The texts shown beside the pointer over the canvas, one for each picker that shows one.
    std::vector<std::string> readOuts()
    {
        std::vector<std::string> texts;
        for (QwtPicker* picker : canvas()->findChildren<QwtPicker*>()) {
            const QwtWidgetOverlay* overlay = TrackerOverlay::of(*picker);
            if (overlay && overlay->isVisible())
                texts.push_back(picker->trackerText(picker->trackerPosition()).text().toStdString());
        }
        return texts;
    }
    void rightClickOnCanvas()
    {
        const QPoint centre = canvas()->rect().center();
        sendMouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, centre);
        sendMouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, centre);
    }

    TrackStatisticsDialog dialog;

private:
    void sendMouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at)
    {
        QMouseEvent event(type, at, canvas()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas(), &event);
    }
};

// Rows of the table.
enum Row {
    NAME = 0,
    POINTS = 1,
    DATE = 2,
    DURATION = 3,
    DISTANCE = 4,
    MIN_ALTITUDE = 6,
    MAX_ALTITUDE = 7,
    GAIN = 8,
    LOSS = 9,
    ASCENT_TIME = 11,
    DESCENT_TIME = 12,
    FLAT_TIME = 13,
    MOVING_TIME = 14,
    STILL_TIME = 15,
    ASCENT_DISTANCE = 17,
    DESCENT_DISTANCE = 18,
    FLAT_DISTANCE = 19,
    MAX_SPEED = 21,
    AVG_SPEED = 22,
    AVG_MOVING_SPEED = 23,
    ASCENT_SPEED = 24,
    DESCENT_SPEED = 25,
    FLAT_SPEED = 26,
};

// An item view draws its text inside this margin on either side.
int itemMargin(const QTableWidget* table)
{
    return table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
}

// The widths that the table's texts take on one line with their margins: the widest label,
// and the widest value but the name, which wraps.
struct WidestTexts {
    int label = 0;
    int value = 0;
};

WidestTexts widestTexts(const QTableWidget* table)
{
    const QFontMetrics metrics(table->font());
    // A view lays a text out in fractions of a pixel and rounds its width up.
    const int margins = 2 * itemMargin(table) + 1;
    WidestTexts widest;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (const QTableWidgetItem* label = table->item(row, 0))
            widest.label = std::max(widest.label, metrics.horizontalAdvance(label->text()) + margins);
        const QTableWidgetItem* value = table->item(row, 1);
        if (value && row != NAME)
            widest.value = std::max(widest.value, metrics.horizontalAdvance(value->text()) + margins);
    }
    return widest;
}

QString screenshotPath(const char* name)
{
    QDir().mkpath(QStringLiteral(TESSALINE_SCREENSHOT_DIR));
    return QStringLiteral(TESSALINE_SCREENSHOT_DIR "/") + QLatin1String(name);
}

// A GPX track of one segment, one point every 10 s northwards from Vaduz, with the given
// <ele> texts; null writes no <ele>.
std::string timedGpx(const std::vector<const char*>& elevations)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\">"
                       "<trk><name>Elevations</name><trkseg>\n";
    for (size_t i = 0; i < elevations.size(); ++i) {
        text += "<trkpt lat=\"" + std::to_string(47.1 + 0.001 * static_cast<double>(i)) + "\" lon=\"9.5\">";
        if (elevations[i])
            text += std::string("<ele>") + elevations[i] + "</ele>";
        char time[32];
        std::snprintf(time, sizeof time, "2013-08-03T07:30:%02dZ", static_cast<int>(10 * i));
        text += std::string("<time>") + time + "</time></trkpt>\n";
    }
    return text + "</trkseg></trk></gpx>\n";
}

// What the window shows of the elevations of a track: these rows, and an altitude curve of
// one sample for each point that has an elevation. All flat: every step that has a class
// is flat, over the whole distance (the steps on both sides of the points without an
// elevation lie between two that have one).
struct ShownElevations {
    std::vector<std::pair<int, QString>> rows;
    size_t pointsWithElevation;
    bool allFlat;
};

// Without times (a KML save keeps none) the window shows no time and no speed at all.
void expectShownElevations(const std::shared_ptr<GpsTrack>& track, const ShownElevations& expected, bool timed)
{
    ASSERT_NE(track, nullptr);
    const auto points = TrackFixtures::allPoints(*track);
    const size_t none = static_cast<size_t>(std::count_if(
        points.begin(), points.end(), [](const auto& point) { return std::isnan(point->altitude); }));
    EXPECT_EQ(points.size() - none, expected.pointsWithElevation) << "points that have an elevation";
    Window window(track);
    for (const auto& [row, text] : expected.rows)
        EXPECT_EQ(window.value(row), text) << window.label(row).toStdString();
    for (int row : { DURATION, ASCENT_TIME, DESCENT_TIME, FLAT_TIME, MOVING_TIME, STILL_TIME, MAX_SPEED,
             AVG_SPEED, AVG_MOVING_SPEED, ASCENT_SPEED, DESCENT_SPEED, FLAT_SPEED })
        EXPECT_EQ(window.value(row).isEmpty(), !timed) << window.label(row).toStdString();
    if (expected.allFlat) {
        EXPECT_EQ(window.value(ASCENT_TIME), timed ? "00:00:00" : "");
        EXPECT_EQ(window.value(DESCENT_TIME), timed ? "00:00:00" : "");
        EXPECT_EQ(window.value(ASCENT_DISTANCE), "0 km");
        EXPECT_EQ(window.value(DESCENT_DISTANCE), "0 km");
        EXPECT_NEAR(leadingNumber(window.value(FLAT_DISTANCE)), leadingNumber(window.value(DISTANCE)), 1e-5);
        EXPECT_EQ(window.value(FLAT_TIME), window.value(DURATION));
    }
    const std::vector<QPointF> curve = window.samples("Altitude");
    EXPECT_EQ(curve.size(), expected.pointsWithElevation);
    for (const QPointF& sample : curve)
        ASSERT_FALSE(std::isnan(sample.y()) || sample.y() == 0) << sample.x();
}

// The window shows the same of a track as read, after a GPX and a KML save reopened, and
// after the track database stored it and gave it back: the database holds NULL for each
// point without an elevation, and the segments' stored ascent and descent are the window's.
void expectElevationsThroughSavesAndDatabase(
    const std::shared_ptr<GpsTrack>& read, const ShownElevations& expected)
{
    ASSERT_NE(read, nullptr);
    {
        SCOPED_TRACE("as read");
        expectShownElevations(read, expected, true);
    }
    TestSupport::TempDir dir;
    for (const char* name : { "saved.gpx", "saved.kml" }) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(MapTrack::TrackManager::exportTrackToFile(dir.file(name), read.get()));
        expectShownElevations(
            MapTrack::TrackManager::openFile(dir.file(name)), expected, std::string(name) != "saved.kml");
    }

    SCOPED_TRACE("through the track database");
    TrackDatabaseFixtures::DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const int64_t id = db.manager.addTrackToDB(read, false, true);
    ASSERT_GT(id, 0);
    TrackDatabaseFixtures::RawDatabase raw(db.path);
    const size_t points = TrackFixtures::allPoints(*read).size();
    EXPECT_EQ(raw.integer("SELECT count(*) FROM TRACK_POINT WHERE tp_alt IS NULL"),
        static_cast<long long>(points - expected.pointsWithElevation));
    double ascent = 0;
    double descent = 0;
    for (const auto& segment : read->segments) {
        ascent += segment->ascent;
        descent += segment->descent;
    }
    EXPECT_NEAR(raw.number("SELECT total(seg_ascent) FROM TRACK_SEGMENT"), ascent, 1e-3);
    EXPECT_NEAR(raw.number("SELECT total(seg_descent) FROM TRACK_SEGMENT"), descent, 1e-3);
    if (expected.allFlat) {
        EXPECT_EQ(
            raw.texts("SELECT DISTINCT quote(seg_ascent) || ' ' || quote(seg_descent) FROM TRACK_SEGMENT"),
            std::vector<std::string> { "0 0" });
    }
    expectShownElevations(db.manager.getFullTrackFromDB(id), expected, true);
}

} // namespace

TEST(TrackStatisticsDialogTest, FormTextsAndTableLayout)
{
    Window window(trackOf({ { 0, 0, 1000 }, { 1, 1200, 1360 } }));
    TrackStatisticsDialog& dialog = window.dialog;
    EXPECT_EQ(dialog.windowTitle(), "Track statistics");
    // 755 x 510, wider where the plot and the information column need more.
    EXPECT_GE(dialog.width(), 755);
    EXPECT_EQ(dialog.height(), 510);
    EXPECT_EQ(window.child<QGroupBox>("groupBox_2")->title(), "Information");
    EXPECT_EQ(window.child<QCheckBox>("cbxXTime")->text(), "Plot against time");
    EXPECT_FALSE(window.child<QCheckBox>("cbxXTime")->isChecked());
    EXPECT_EQ(window.child<QPushButton>("btnClose")->text(), "Close");
    EXPECT_EQ(window.plot()->axisTitle(QwtPlot::yLeft).text(), "Altitude");
    EXPECT_EQ(window.plot()->axisTitle(QwtPlot::yRight).text(), "Speed");
    EXPECT_EQ(window.plot()->axisTitle(QwtPlot::xBottom).text(), "Distance");

    QTableWidget* table = window.table();
    EXPECT_EQ(table->rowCount(), 30);
    EXPECT_EQ(table->columnCount(), 2);
    // The values' column is 130 pixels wide, or as wide as the widest value needs; the labels'
    // column as wide as the widest label. Each column has a grid line besides.
    const WidestTexts widest = widestTexts(table);
    const int grid = table->showGrid() ? 1 : 0;
    EXPECT_GE(table->columnWidth(1), 130);
    EXPECT_LE(table->columnWidth(1), std::max(130, widest.value + grid));
    EXPECT_LE(table->columnWidth(0), widest.label + grid);
    // The window widens from 755 by no more than the group box must grow beyond its 250 pixels
    // to show both columns beside the scroll bar.
    const QGroupBox* box = window.child<QGroupBox>("groupBox_2");
    const QMargins boxMargins = box->contentsMargins() + box->layout()->contentsMargins();
    const int boxNeeds = widest.label + std::max(130, widest.value + grid) + grid
        + table->verticalScrollBar()->sizeHint().width() + 2 * table->frameWidth() + boxMargins.left()
        + boxMargins.right();
    EXPECT_LE(dialog.width(), 755 + std::max(0, boxNeeds - 250));
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Property");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Value");
    EXPECT_TRUE(table->horizontalHeader()->isHidden());
    EXPECT_TRUE(table->verticalHeader()->isHidden());

    const std::vector<std::pair<int, const char*>> labels { { NAME, "Name:" }, { POINTS, "Track-Points:" },
        { DATE, "Date:" }, { DURATION, "Duration:" }, { DISTANCE, "Distance:" },
        { MIN_ALTITUDE, "Min. altitude:" }, { MAX_ALTITUDE, "Max. altitude:" }, { GAIN, "Elevation gain:" },
        { LOSS, "Elevation loss:" }, { ASCENT_TIME, "Ascent time:" }, { DESCENT_TIME, "Descent time:" },
        { FLAT_TIME, "Flat time:" }, { MOVING_TIME, "Moving time:" }, { STILL_TIME, "Still time:" },
        { ASCENT_DISTANCE, "Ascent distance:" }, { DESCENT_DISTANCE, "Descent distance:" },
        { FLAT_DISTANCE, "Flat distance:" }, { MAX_SPEED, "Max. speed:" }, { AVG_SPEED, "Avg. speed:" },
        { AVG_MOVING_SPEED, "Avg. moving speed:" }, { ASCENT_SPEED, "Ascent speed:" },
        { DESCENT_SPEED, "Descent speed:" }, { FLAT_SPEED, "Flatspeed:" } };
    std::vector<bool> filled(30, false);
    for (const auto& [row, label] : labels) {
        EXPECT_EQ(window.label(row), label) << "row " << row;
        filled[row] = true;
    }
    for (int row = 0; row < 30; ++row) {
        if (!filled[row]) {
            EXPECT_EQ(table->item(row, 0), nullptr) << "row " << row << " separates the groups";
            EXPECT_EQ(table->item(row, 1), nullptr) << "row " << row;
        }
    }
}

TEST(TrackStatisticsDialogTest, TwoPointsOverOneKilometreInBothUnitSystems)
{
    // Six minutes for 1 km up 1200 m: 10 km/h.
    struct Case {
        bool metric;
        const char* distance;
        const char* maxAltitude;
        const char* speedUnit;
        double speed;
    };
    for (const Case& c : { Case { true, "1 km", "1200m", " km/h", 10.0 },
             Case { false, "0.621371 miles", "3937.01ft", " miles/h", 10.0 / KM_PER_MILE } }) {
        SCOPED_TRACE(c.metric ? "metric" : "imperial");
        UnitsScope units(c.metric);
        Window window(trackOf({ { 0, 0, 1000 }, { 1, 1200, 1360 } }, "Zw\xC3\xB6lf"));
        EXPECT_EQ(window.value(NAME), QString::fromUtf8("Zw\xC3\xB6lf"));
        EXPECT_EQ(window.value(POINTS), "2");
        EXPECT_EQ(window.value(DISTANCE), c.distance);
        EXPECT_EQ(window.value(ASCENT_DISTANCE), c.distance);
        EXPECT_EQ(window.value(MIN_ALTITUDE), c.metric ? "0m" : "0ft");
        EXPECT_EQ(window.value(MAX_ALTITUDE), c.maxAltitude);
        EXPECT_EQ(window.value(GAIN), c.maxAltitude);
        EXPECT_EQ(window.value(LOSS), c.metric ? "0m" : "0ft");
        EXPECT_EQ(window.value(DURATION), "00:06:00");
        EXPECT_EQ(window.value(ASCENT_TIME), "00:06:00");
        EXPECT_EQ(window.value(MOVING_TIME), "00:06:00");
        EXPECT_EQ(window.value(STILL_TIME), "00:00:00");
        for (int row : { MAX_SPEED, AVG_SPEED, AVG_MOVING_SPEED, ASCENT_SPEED }) {
            EXPECT_TRUE(window.value(row).endsWith(QLatin1String(c.speedUnit)))
                << window.value(row).toStdString();
            EXPECT_NEAR(leadingNumber(window.value(row)), c.speed, 0.01 * c.speed) << "row " << row;
        }
        EXPECT_EQ(window.value(FLAT_SPEED), c.metric ? "0 km/h" : "0 miles/h");
    }
}

// Every segment with points counts: counts, distances and durations summed, extremes over
// all, the date from the first known time; the averages come from the segments that have a
// duration, so a route without times adds its distance but to no average. A track of one
// segment shows the segment's own values. The plot runs through the segments end to end and
// leaves unknown speeds and steps without a duration out.
TEST(TrackStatisticsDialogTest, TheWholeTrackOverItsSegments)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Up 100 m over 1 km in 6 minutes, 10 km/h.
    const std::vector<Fix> climb { { 0, 400, 1000 }, { 1, 500, 1360 } };
    // Down 100 m over 2 km in 12 minutes, 10 km/h, then 280 s standing still.
    const std::vector<Fix> descent { { 2, 300, 5000 }, { 0, 200, 5720 }, { 0, 200, 6000 } };
    // A planned route: no times, no altitudes.
    const std::vector<Fix> route { { 0, 0, 0 }, { 0.5, 0, 0 } };
    // The climb, then 1 km on the flat in 6 minutes, 10 km/h.
    const std::vector<Fix> climbAndFlat { { 0, 400, 1000 }, { 1, 500, 1360 }, { 2, 500, 1720 } };
    // Neither has times: up 10 m over 0.5 km, then down 5 m over 1 km.
    const std::vector<Fix> untimedUp { { 0, 250, 0 }, { 0.5, 260, 0 } };
    const std::vector<Fix> untimedDown { { 1, 255, 0 }, { 2, 250, 0 } };

    struct Case {
        const char* name;
        std::vector<std::shared_ptr<TrackSegment>> segments;
        std::vector<const char*> texts; // POINTS to FLAT_DISTANCE, empty rows left out
        // Max. speed, Avg. speed, Avg. moving speed, Ascent, Descent and Flatspeed in km/h;
        // none: those rows are empty.
        std::vector<double> speedValues;
        std::vector<double> distanceX; // of the altitude samples
        std::vector<double> timeX; // of the points that have a time
        std::vector<QPointF> speeds; // against distance; none: no speed curve
    };
    const Case cases[] = {
        { "one segment, as before", { segmentOf(climb) },
            { "2", "1970-01-01 00:16:40", "00:06:00", "1 km", "400m", "500m", "100m", "0m", "00:06:00",
                "00:00:00", "00:00:00", "00:06:00", "00:00:00", "1 km", "0 km", "0 km" },
            { 10, 10, 10, 10, 0, 0 }, { 0, 1 }, { 0, 360000 }, { { 1, 10 } } },
        { "two segments", { segmentOf(climb), segmentOf(descent, nan) },
            { "5", "1970-01-01 00:16:40", "00:22:40", "3 km", "200m", "500m", "100m", "100m", "00:06:00",
                "00:12:00", "00:04:40", "00:18:00", "00:04:40", "1 km", "2 km", "0 km" },
            { 10, 3 / (1360 / 3600.0), 10, 10, 10, 0 }, { 0, 1, 1, 3, 3 },
            { 0, 360000, 360000, 1080000, 1360000 }, { { 1, 10 }, { 3, 10 }, { 3, 0 } } },
        { "an empty segment first", { std::make_shared<TrackSegment>(), segmentOf(climb) },
            { "2", "1970-01-01 00:16:40", "00:06:00", "1 km", "400m", "500m", "100m", "0m", "00:06:00",
                "00:00:00", "00:00:00", "00:06:00", "00:00:00", "1 km", "0 km", "0 km" },
            { 10, 10, 10, 10, 0, 0 }, { 0, 1 }, { 0, 360000 }, { { 1, 10 } } },
        { "a route without times first", { segmentOf(route), segmentOf(climb) },
            { "4", "1970-01-01 00:16:40", "00:06:00", "1.5 km", "0m", "500m", "100m", "0m", "00:06:00",
                "00:00:00", "00:00:00", "00:06:00", "00:00:00", "1 km", "0 km", "0.5 km" },
            { 10, 10, 10, 10, 0, 0 }, { 0, 0.5, 0.5, 1.5 }, { 0, 360000 }, { { 1.5, 10 } } },
        { "a route without times beside a drive with a flat part",
            { segmentOf(climbAndFlat), segmentOf(route) },
            { "5", "1970-01-01 00:16:40", "00:12:00", "2.5 km", "0m", "500m", "100m", "0m", "00:06:00",
                "00:00:00", "00:06:00", "00:12:00", "00:00:00", "1 km", "0 km", "1.5 km" },
            { 10, 10, 10, 10, 0, 10 }, { 0, 1, 2, 2, 2.5 }, { 0, 360000, 720000 },
            { { 1, 10 }, { 2, 10 } } },
        // The distances and altitudes as ever; no time and no speed the file never gave.
        { "no times at all", { segmentOf(untimedUp), segmentOf(untimedDown) },
            { "4", "", "", "1.5 km", "250m", "260m", "10m", "5m", "", "", "", "", "", "0.5 km", "1 km", "0 km" },
            {}, { 0, 0.5, 0.5, 1.5 }, {}, {} },
    };
    const int rows[] = { POINTS, DATE, DURATION, DISTANCE, MIN_ALTITUDE, MAX_ALTITUDE, GAIN, LOSS,
        ASCENT_TIME, DESCENT_TIME, FLAT_TIME, MOVING_TIME, STILL_TIME, ASCENT_DISTANCE, DESCENT_DISTANCE,
        FLAT_DISTANCE };
    TimeZoneScope zone("UTC");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(trackOf(c.segments));
        for (size_t i = 0; i < std::size(rows); ++i)
            EXPECT_EQ(window.value(rows[i]), QString::fromLatin1(c.texts[i]))
                << window.label(rows[i]).toStdString();
        const int speedRows[]
            = { MAX_SPEED, AVG_SPEED, AVG_MOVING_SPEED, ASCENT_SPEED, DESCENT_SPEED, FLAT_SPEED };
        for (size_t i = 0; i < std::size(speedRows); ++i) {
            const QString shown = window.value(speedRows[i]);
            if (c.speedValues.empty()) {
                EXPECT_EQ(shown, "") << window.label(speedRows[i]).toStdString();
                continue;
            }
            ASSERT_EQ(c.speedValues.size(), std::size(speedRows));
            const double speed = c.speedValues[i];
            EXPECT_NEAR(leadingNumber(shown), speed, 0.001 * speed + 1e-9)
                << window.label(speedRows[i]).toStdString() << " " << shown.toStdString();
        }
        // A track of one segment with points shows that segment's own speeds to the last digit.
        std::vector<const TrackSegment*> withPoints;
        for (const auto& segment : c.segments) {
            if (!segment->points.empty())
                withPoints.push_back(segment.get());
        }
        if (withPoints.size() == 1) {
            const TrackSegment& s = *withPoints.front();
            const float own[]
                = { s.maxSpeed, s.avgSpeed, s.avgMovingSpeed, s.ascentSpeed, s.descentSpeed, s.flatSpeed };
            for (size_t i = 0; i < std::size(speedRows); ++i)
                EXPECT_EQ(
                    window.value(speedRows[i]), window.dialog.convertKMToImperialIfNecessary(own[i], true))
                    << window.label(speedRows[i]).toStdString();
        }

        const std::vector<QPointF> byDistance = window.samples("Altitude");
        ASSERT_EQ(byDistance.size(), c.distanceX.size());
        for (size_t i = 0; i < byDistance.size(); ++i)
            EXPECT_NEAR(byDistance[i].x(), c.distanceX[i], 1e-5) << i;
        EXPECT_NEAR(window.xAxis().maxValue(), c.distanceX.back(), 1e-5);
        // Without a speed there is no speed curve, nor an axis for one.
        EXPECT_EQ(window.plot()->axisEnabled(QwtPlot::yRight), !c.speeds.empty());
        if (c.speeds.empty()) {
            EXPECT_EQ(window.findCurve("Speed"), nullptr);
        } else {
            const std::vector<QPointF> speeds = window.samples("Speed");
            EXPECT_EQ(speeds.size(), c.speeds.size());
            for (size_t i = 0; i < std::min(speeds.size(), c.speeds.size()); ++i) {
                EXPECT_NEAR(speeds[i].x(), c.speeds[i].x(), 1e-5) << i;
                EXPECT_NEAR(speeds[i].y(), c.speeds[i].y(), 0.01) << i;
            }
        }

        window.clickTimeCheckBox();
        const std::vector<QPointF> byTime = window.samples("Altitude");
        ASSERT_EQ(byTime.size(), c.timeX.size());
        for (size_t i = 0; i < byTime.size(); ++i)
            EXPECT_EQ(byTime[i].x(), c.timeX[i]) << i;
        if (!c.timeX.empty()) {
            EXPECT_EQ(window.xAxis().maxValue(), c.timeX.back());
        }
    }
}

// The information column shows its labels and values whole, inside the window: the date
// and the longest label on one line each, a long name on as many as it needs.
TEST(TrackStatisticsDialogTest, TheInformationColumnShowsItsTextsWhole)
{
    const std::string longName
        = "2013-08-03 Vaduz Staedtle to Malbun and back by car, with a break at the hotel";
    TimeZoneScope zone("UTC");
    for (bool metric : { true, false }) {
        SCOPED_TRACE(metric ? "metric" : "imperial");
        UnitsScope units(metric);
        Window window(trackOf(
            { { 0, 455.5f, 1375515000 }, { 1.234567, 1234.56f, 1375515377 }, { 0.1, 987.654f, 1375519000 } },
            longName));
        ASSERT_EQ(window.value(DATE), "2013-08-03 07:30:00");
        QTableWidget* table = window.table();
        const int margin = itemMargin(table);
        const QFontMetrics metrics(table->font());
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < 2; ++column) {
                const QTableWidgetItem* item = table->item(row, column);
                if (!item)
                    continue;
                const QString text = item->text();
                SCOPED_TRACE(text.toStdString());
                const QRect rect = table->visualItemRect(item);
                if (row == NAME && column == 1) {
                    const QRect wrapped = metrics.boundingRect(QRect(0, 0, rect.width() - 2 * margin, 10000),
                        Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
                    EXPECT_LE(wrapped.height(), rect.height());
                    EXPECT_GT(wrapped.height(), metrics.height()) << "a long name wraps";
                } else {
                    EXPECT_GE(rect.width(), metrics.horizontalAdvance(text) + 2 * margin);
                }
                EXPECT_LE(rect.right(), table->viewport()->rect().right()) << "cut off by the table";
            }
        }
        // Nor is the table cut off by the group box, or the group box by the window.
        const QWidget* box = window.child<QGroupBox>("groupBox_2");
        EXPECT_LE(table->geometry().right(), box->rect().right());
        EXPECT_LE(box->geometry().right(), box->parentWidget()->rect().right());
        EXPECT_LE(box->mapTo(&window.dialog, box->rect().topRight()).x(), window.dialog.rect().right());
        EXPECT_GE(table->columnWidth(1), 130);
    }
}

TEST(TrackStatisticsDialogTest, DurationOverADayAndStillTime)
{
    // Standing 45,000 s, then 1 km in 45,061 s: 25:01:01 in all, 12:31:01 of it moving.
    Window window(trackOf({ { 0, 500, 1000 }, { 0, 500, 46000 }, { 1, 500, 91061 } }));
    EXPECT_EQ(window.value(DURATION), "25:01:01");
    EXPECT_EQ(window.value(MOVING_TIME), "12:31:01");
    EXPECT_EQ(window.value(STILL_TIME), "12:30:00");
    EXPECT_EQ(window.value(FLAT_TIME), "25:01:01");
    EXPECT_EQ(window.value(ASCENT_TIME), "00:00:00");
}

TEST(TrackStatisticsDialogTest, NumbersAndUnitsInEveryLocale)
{
    TrackStatisticsDialog dialog;
    struct Case {
        bool metric;
        double value;
        const char* altitude;
        const char* distance;
        const char* speed;
    };
    const Case cases[] = {
        { true, 1200, "1200m", "1200 km", "1200 km/h" },
        { true, 12.3456789, "12.3457m", "12.3457 km", "12.3457 km/h" },
        { true, 12.5, "12.5m", "12.5 km", "12.5 km/h" },
        { true, 1234567, "1.23457e+06m", "1.23457e+06 km", "1.23457e+06 km/h" },
        { false, 1200, "3937.01ft", "745.645 miles", "745.645 miles/h" },
        { false, 1, "3.28084ft", "0.621371 miles", "0.621371 miles/h" },
        { false, 0, "0ft", "0 miles", "0 miles/h" },
        { true, std::nan(""), "", "", "" },
        { false, std::numeric_limits<double>::infinity(), "", "", "" },
    };
    TestSupport::inEachLocale([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.value) + (c.metric ? " metric" : " imperial"));
            UnitsScope units(c.metric);
            EXPECT_EQ(dialog.convertMeterToImperialIfNecessary(c.value), c.altitude);
            EXPECT_EQ(dialog.convertKMToImperialIfNecessary(c.value, false), c.distance);
            EXPECT_EQ(dialog.convertKMToImperialIfNecessary(c.value, true), c.speed);
        }
    });

    const std::vector<std::pair<long long, const char*>> times { { 0, "00:00:00" }, { 59, "00:00:59" },
        { 3599, "00:59:59" }, { 90061, "25:01:01" }, { 27 * 3600, "27:00:00" },
        { 1000LL * 3600 + 61, "1000:01:01" } };
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(TrackStatisticsDialog::convertSecondsToTimeString(seconds), text) << seconds;
}

TEST(TrackStatisticsDialogTest, PlotAgainstDistanceInBothUnitSystems)
{
    // Points 0.4 km apart, 2 minutes each: 12 km/h.
    const std::vector<Fix> fixes { { 0, 400, 1000 }, { 0.4, 420, 1120 }, { 0.8, 410, 1240 } };
    for (bool metric : { true, false }) {
        SCOPED_TRACE(metric ? "metric" : "imperial");
        UnitsScope units(metric);
        Window window(trackOf(fixes));
        const double unit = metric ? 1.0 : KM_PER_MILE;
        const double height = metric ? 1.0 : METRES_PER_FOOT;
        ASSERT_EQ(window.curves().size(), 2u);
        EXPECT_EQ(window.curve("Altitude")->yAxis(), QwtPlot::yLeft);
        EXPECT_EQ(window.curve("Speed")->yAxis(), QwtPlot::yRight);
        EXPECT_EQ(window.curve("Altitude")->pen().color(), QColor(Qt::blue));
        EXPECT_EQ(window.curve("Speed")->pen().color(), QColor(Qt::red));
        EXPECT_EQ(window.curve("Altitude")->pen().width(), 4);

        const std::vector<QPointF> altitude = window.samples("Altitude");
        const std::vector<QPointF> speed = window.samples("Speed");
        ASSERT_EQ(altitude.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(altitude[i].x(), fixes[i].kmNorth / unit, 1e-5) << i;
            EXPECT_NEAR(altitude[i].y(), fixes[i].altitude / height, 1e-3) << i;
        }
        EXPECT_NEAR(altitude[1].x() - altitude[0].x(), 0.4 / unit, 1e-5);
        EXPECT_NEAR(altitude[2].x() - altitude[1].x(), 0.4 / unit, 1e-5);
        // The first point has no step behind it and keeps its unknown speed, which is no
        // point of the speed curve.
        ASSERT_EQ(speed.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(speed[i].x(), altitude[i + 1].x());
            EXPECT_NEAR(speed[i].y(), 12.0 / unit, 0.05);
        }

        EXPECT_EQ(window.xAxis().minValue(), 0.0);
        EXPECT_NEAR(window.xAxis().maxValue(), 0.8 / unit, 1e-5);
    }
}

TEST(TrackStatisticsDialogTest, TogglingToTimeAndBackRebuildsTheSamePlot)
{
    Window window(trackOf({ { 0, 400, 1000 }, { 0.4, 420, 1120 }, { 0.8, 410, 4723 } }));
    const std::vector<QPointF> byDistance = window.samples("Altitude");
    const std::vector<QPointF> speedByDistance = window.samples("Speed");
    const QwtInterval distanceAxis = window.xAxis();

    window.clickTimeCheckBox();
    ASSERT_TRUE(window.child<QCheckBox>("cbxXTime")->isChecked());
    ASSERT_EQ(window.curves().size(), 2u);
    EXPECT_EQ(window.plot()->axisTitle(QwtPlot::xBottom).text(), "Time (hh:mm:ss)");
    EXPECT_EQ(window.xAxis().minValue(), 0.0);
    EXPECT_EQ(window.xAxis().maxValue(), 3723000.0);
    const std::vector<QPointF> byTime = window.samples("Altitude");
    ASSERT_EQ(byTime.size(), 3u);
    EXPECT_EQ(byTime[0], QPointF(0, 400));
    EXPECT_EQ(byTime[1], QPointF(120000, 420));
    EXPECT_EQ(byTime[2], QPointF(3723000, 410));
    // Milliseconds since the start read as the elapsed clock time.
    const auto* timeScale
        = dynamic_cast<const QwtDateScaleDraw*>(window.plot()->axisScaleDraw(QwtPlot::xBottom));
    ASSERT_NE(timeScale, nullptr);
    EXPECT_EQ(timeScale->timeSpec(), Qt::UTC);
    EXPECT_EQ(timeScale->label(3723000).text(), "01:02:03");

    window.clickTimeCheckBox();
    ASSERT_FALSE(window.child<QCheckBox>("cbxXTime")->isChecked());
    ASSERT_EQ(window.curves().size(), 2u) << "one altitude and one speed curve";
    EXPECT_EQ(window.samples("Altitude"), byDistance);
    EXPECT_EQ(window.samples("Speed"), speedByDistance);
    EXPECT_EQ(window.xAxis(), distanceAxis);
    EXPECT_EQ(window.plot()->axisTitle(QwtPlot::xBottom).text(), "Distance");
    EXPECT_EQ(dynamic_cast<const QwtDateScaleDraw*>(window.plot()->axisScaleDraw(QwtPlot::xBottom)), nullptr);
}

// The pointer over the plot reads out the track point nearest to it on the horizontal axis:
// its distance or elapsed time as the axis reads it, its altitude and its speed, with the
// table's units; the first point has no speed. A zoom box being dragged shows that one
// read-out, no second one.
TEST(TrackStatisticsDialogTest, TheReadOutNamesTheNearestPointWithItsUnits)
{
    // 0.4 km on the level every 2 minutes: about 12 km/h, as the statistics measure a step's
    // speed.
    const std::vector<Fix> fixes { { 0, 420, 1000 }, { 0.4, 420, 1120 }, { 0.8, 420, 1240 } };
    struct Case {
        const char* name;
        bool metric;
        bool againstTime;
        double secondX; // of the second point on the axis
        const char* first;
        const char* second; // up to its speed
        double speed;
        const char* speedUnit;
    };
    const Case cases[] = {
        { "metric, against distance", true, false, 0.4, "Distance: 0 km\nAltitude: 420m",
            "Distance: 0.4 km\nAltitude: 420m\nSpeed: ", 12, " km/h" },
        { "imperial, against distance", false, false, 0.4 / KM_PER_MILE,
            "Distance: 0 miles\nAltitude: 1377.95ft",
            "Distance: 0.248548 miles\nAltitude: 1377.95ft\nSpeed: ", 12 / KM_PER_MILE, " miles/h" },
        { "metric, against time", true, true, 120000, "Time: 00:00:00\nAltitude: 420m",
            "Time: 00:02:00\nAltitude: 420m\nSpeed: ", 12, " km/h" },
        { "imperial, against time", false, true, 120000, "Time: 00:00:00\nAltitude: 1377.95ft",
            "Time: 00:02:00\nAltitude: 1377.95ft\nSpeed: ", 12 / KM_PER_MILE, " miles/h" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitsScope units(c.metric);
        const auto track = trackOf(fixes);
        Window window(track);
        if (c.againstTime)
            window.clickTimeCheckBox();
        // The second point's speed as the table would show it.
        const QString speed
            = window.dialog.convertKMToImperialIfNecessary(track->segments[0]->points[1]->speed, true);
        EXPECT_TRUE(speed.endsWith(QLatin1String(c.speedUnit))) << speed.toStdString();
        EXPECT_NEAR(leadingNumber(speed), c.speed, 0.01 * c.speed) << speed.toStdString();
        const std::string second = c.second + speed.toStdString();

        const QPoint secondPixel = window.canvasPixel(c.secondX);
        for (int off : { 0, -5, 5 }) {
            window.hoverCanvas(secondPixel + QPoint(off, 0));
            EXPECT_EQ(window.readOuts(), std::vector<std::string> { second }) << off << " pixels beside it";
        }
        // At the left end of the axis, inside the canvas's frame.
        const QPoint start(window.canvas()->contentsRect().left() + 1, window.canvas()->height() / 3);
        window.hoverCanvas(start);
        EXPECT_EQ(window.readOuts(), std::vector<std::string> { c.first });

        window.beginDrag(secondPixel, start + QPoint(1, 0));
        EXPECT_EQ(window.readOuts(), std::vector<std::string> { c.first }) << "while a zoom box is dragged";
    }
}

// Under a German locale the axes show numbers as the table and the read-out do: a decimal
// point and no group separator, so that 1400 m never reads "1.400" beside "1.2 km".
TEST(TrackStatisticsDialogTest, TheAxesShowNumbersAsTheTableDoesUnderAGermanLocale)
{
    TestSupport::LocaleScope decimalComma(TestSupport::DECIMAL_COMMA_LOCALE);
    TESSALINE_REQUIRE_LOCALE(decimalComma);
    UserLocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    // Up from 1000 m to 1450 m over 1.2 km, at 6 and 6.3 km/h.
    Window window(trackOf({ { 0, 1000, 1000 }, { 0.5, 1200, 1300 }, { 1.2, 1450, 1700 } }));
    EXPECT_EQ(window.value(DISTANCE), "1.2 km");
    window.hoverCanvas(window.canvasPixel(0.5));
    const std::vector<std::string> readOuts = window.readOuts();
    ASSERT_EQ(readOuts.size(), 1u);
    EXPECT_EQ(readOuts[0].rfind("Distance: 0.5 km\nAltitude: 1200m\nSpeed: 6", 0), 0u) << readOuts[0];
    EXPECT_EQ(readOuts[0].find(','), std::string::npos) << readOuts[0];

    QwtPlot* plot = window.plot();
    bool thousands = false;
    bool fractions = false;
    for (int axis : { QwtPlot::xBottom, QwtPlot::yLeft, QwtPlot::yRight }) {
        SCOPED_TRACE("axis " + std::to_string(axis));
        const QwtScaleDiv& division = plot->axisScaleDiv(axis);
        const QwtScaleDraw* draw = plot->axisScaleDraw(axis);
        ASSERT_GE(division.ticks(QwtScaleDiv::MajorTick).size(), 2);
        for (double tick : division.ticks(QwtScaleDiv::MajorTick)) {
            const QString label = draw->label(tick).text();
            bool isNumber = false;
            // Read with a decimal point and without a group separator.
            const double read = label.toDouble(&isNumber);
            EXPECT_TRUE(isNumber) << label.toStdString();
            EXPECT_NEAR(read, tick, 1e-9 * std::max(1.0, std::fabs(tick))) << label.toStdString();
            thousands = thousands || std::fabs(tick) >= 1000;
            fractions = fractions || tick != std::floor(tick);
        }
    }
    EXPECT_TRUE(thousands) << "no label of 1000 or more was checked";
    EXPECT_TRUE(fractions) << "no label with a fraction was checked";
}

// Against time a track without times shows no curve, and says in the plot why.
TEST(TrackStatisticsDialogTest, AgainstTimeATrackWithoutTimesSaysSo)
{
    const auto labels = [](Window& window) {
        std::vector<QString> texts;
        for (QwtPlotItem* item : window.plot()->itemList(QwtPlotItem::Rtti_PlotTextLabel))
            texts.push_back(static_cast<QwtPlotTextLabel*>(item)->text().text());
        return texts;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<Fix> fixes;
        bool hasTimes;
        size_t altitudeSamples; // against time
    } cases[] = {
        { "no times", { { 0, 250, 0 }, { 0.5, 260, 0 }, { 1, 255, 0 } }, false, 0 },
        { "times", { { 0, 250, 1000 }, { 0.5, 260, 1100 }, { 1, 255, 1200 } }, true, 3 },
        { "times without elevations", { { 0, nan, 1000 }, { 0.5, nan, 1100 }, { 1, nan, 1200 } }, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(trackOf(c.fixes));
        EXPECT_TRUE(labels(window).empty()) << "against distance";
        window.clickTimeCheckBox();
        EXPECT_EQ(window.curve("Altitude")->dataSize(), c.altitudeSamples);
        EXPECT_EQ(labels(window),
            c.hasTimes ? std::vector<QString> {} : std::vector<QString> { "This track holds no times." });
        window.clickTimeCheckBox();
        EXPECT_TRUE(labels(window).empty()) << "against distance again";
    }
}

// A step without a duration has no speed, though the statistics give it 0 km/h: such steps
// are left out of the speed curve, while a stop, where time passes, is a real 0 km/h.
TEST(TrackStatisticsDialogTest, TheSpeedCurveShowsOnlyStepsThatTakeTime)
{
    const int64_t t0 = 1375515000;
    struct Case {
        const char* name;
        std::vector<Fix> fixes;
        std::vector<QPointF> byDistance; // km, km/h; none: no speed curve
        std::vector<double> timeX; // milliseconds of the speed samples
    };
    const Case cases[] = {
        { "timed steps with a stop",
            { { 0, 400, t0 }, { 1, 400, t0 + 360 }, { 1, 400, t0 + 420 }, { 2, 400, t0 + 780 } },
            { { 1, 10 }, { 1, 0 }, { 2, 10 } }, { 360000, 420000, 780000 } },
        { "a point without a time and a repeated time in between",
            { { 0, 400, t0 }, { 1, 400, t0 + 360 }, { 1.5, 400, 0 }, { 2, 400, t0 + 720 },
                { 3, 400, t0 + 1080 }, { 3.5, 400, t0 + 1080 } },
            { { 1, 10 }, { 3, 10 } }, { 360000, 720000 } },
        { "no times at all", { { 0, 400, 0 }, { 1, 410, 0 }, { 1, 410, 0 }, { 3, 420, 0 } }, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(trackOf(c.fixes));
        for (bool againstTime : { false, true }) {
            SCOPED_TRACE(againstTime ? "against time" : "against distance");
            if (againstTime)
                window.clickTimeCheckBox();
            // Against time only the points with a time are placed, all within the track's
            // time; against distance every point is.
            const std::vector<QPointF> altitudes = window.samples("Altitude");
            const size_t timedPoints = static_cast<size_t>(
                std::count_if(c.fixes.begin(), c.fixes.end(), [](const Fix& f) { return f.time > 0; }));
            EXPECT_EQ(altitudes.size(), againstTime ? timedPoints : c.fixes.size());
            for (const QPointF& altitude : altitudes) {
                EXPECT_GE(altitude.x(), 0.0);
                EXPECT_LE(altitude.x(), window.xAxis().maxValue() + 1e-9);
            }
            // Without a speed there is neither a speed curve nor a speed axis.
            EXPECT_EQ(window.plot()->axisEnabled(QwtPlot::yRight), !c.byDistance.empty());
            if (c.byDistance.empty()) {
                EXPECT_EQ(window.findCurve("Speed"), nullptr);
                EXPECT_EQ(window.curves().size(), 1u);
                continue;
            }
            const std::vector<QPointF> speeds = window.samples("Speed");
            ASSERT_EQ(speeds.size(), c.byDistance.size());
            for (size_t i = 0; i < speeds.size(); ++i) {
                EXPECT_NEAR(speeds[i].x(), againstTime ? c.timeX[i] : c.byDistance[i].x(), 1e-5) << i;
                EXPECT_NEAR(speeds[i].y(), c.byDistance[i].y(), 0.01) << i;
            }
        }
    }
}

// Plotted against time a point stands at the time the statistics count from the start to
// it, which the "Duration" row shows and the axis ends at: a first point without a time
// has no place, and a pause longer than the statistics count takes none. The labels read
// the time elapsed, past a day too; the date names the first point that has a time; and the
// averages count only the steps that have a duration.
TEST(TrackStatisticsDialogTest, TheTimeAxisShowsTheCurvesAndReadsElapsedTime)
{
    const int64_t t0 = 1375515000; // 2013-08-03 07:30:00 UTC
    const int64_t hour = 3600;
    // Three days of 8 hours, 8 km every 2 hours, with 16-hour nights at the day's last place.
    std::vector<Fix> threeDays;
    for (int day = 0; day < 3; ++day) {
        for (int step = 0; step <= 4; ++step)
            threeDays.push_back({ 32.0 * day + 8.0 * step, 500, t0 + day * 24 * hour + step * 2 * hour });
    }
    std::vector<double> threeDaysX;
    std::vector<QPointF> threeDaysSpeeds;
    for (int i = 0; i < 15; ++i) {
        threeDaysX.push_back((i / 5 * 24 + i % 5 * 2) * hour * 1000.0);
        if (i > 0)
            threeDaysSpeeds.push_back({ threeDaysX.back(), i % 5 == 0 ? 0.0 : 4.0 });
    }

    struct Case {
        const char* name;
        std::vector<Fix> fixes;
        const char* duration;
        double avgSpeed; // km/h
        std::vector<double> altitudeX; // milliseconds
        std::vector<QPointF> speeds; // milliseconds, km/h
        std::vector<const char*> labels; // among the labels of the axis
    };
    const Case cases[] = {
        { "one ordinary segment", { { 0, 400, t0 }, { 1, 420, t0 + 360 }, { 2.5, 410, t0 + 720 } },
            "00:12:00", 12.5, { 0, 360000, 720000 }, { { 360000, 10 }, { 720000, 15 } },
            { "00:00:00", "00:10:00" } },
        // 2.5 km in 12 minutes, beside 2 km to a first point without a time.
        { "a first point without a time",
            { { 0, 390, 0 }, { 2, 400, t0 }, { 3, 420, t0 + 360 }, { 4.5, 410, t0 + 720 } }, "00:12:00", 12.5,
            { 0, 360000, 720000 }, { { 360000, 10 }, { 720000, 15 } }, { "00:00:00", "00:10:00" } },
        // 2 km in 12 minutes, beside 1 km over 25 hours.
        { "a 25-hour gap inside a segment",
            { { 0, 400, t0 }, { 1, 420, t0 + 360 }, { 2, 410, t0 + 360 + 25 * hour },
                { 3, 400, t0 + 720 + 25 * hour } },
            "00:12:00", 10, { 0, 360000, 360000, 720000 }, { { 360000, 10 }, { 720000, 10 } },
            { "00:00:00", "00:10:00" } },
        { "three days with nights", threeDays, "56:00:00", 96.0 / 56, threeDaysX, threeDaysSpeeds,
            { "00:00:00", "24:00:00", "48:00:00" } },
    };
    TimeZoneScope zone("UTC");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(trackOf(c.fixes));
        EXPECT_EQ(window.value(DATE), "2013-08-03 07:30:00");
        EXPECT_EQ(window.value(DURATION), c.duration);
        EXPECT_NEAR(leadingNumber(window.value(AVG_SPEED)), c.avgSpeed, 1e-3 * c.avgSpeed)
            << window.value(AVG_SPEED).toStdString();

        window.clickTimeCheckBox();
        const QwtInterval axis = window.xAxis();
        EXPECT_EQ(axis.minValue(), 0.0);
        EXPECT_EQ(axis.maxValue(), c.altitudeX.back());
        const std::vector<QPointF> altitudes = window.samples("Altitude");
        ASSERT_EQ(altitudes.size(), c.altitudeX.size());
        for (size_t i = 0; i < altitudes.size(); ++i)
            EXPECT_EQ(altitudes[i].x(), c.altitudeX[i]) << i;
        const std::vector<QPointF> speeds = window.samples("Speed");
        ASSERT_EQ(speeds.size(), c.speeds.size());
        for (size_t i = 0; i < speeds.size(); ++i) {
            EXPECT_EQ(speeds[i].x(), c.speeds[i].x()) << i;
            EXPECT_NEAR(speeds[i].y(), c.speeds[i].y(), 0.01 * c.speeds[i].y() + 1e-6) << i;
        }

        // Each label names the hours, minutes and seconds since the start at its tick.
        QwtPlot* plot = window.plot();
        const QwtScaleDiv& division = plot->axisScaleDiv(QwtPlot::xBottom);
        const QwtScaleDraw* draw = plot->axisScaleDraw(QwtPlot::xBottom);
        std::vector<QString> labels;
        for (double tick : division.ticks(QwtScaleDiv::MajorTick)) {
            if (!division.contains(tick))
                continue;
            const long long seconds = std::llround(tick / 1000);
            const QString expected
                = QString::asprintf("%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
            labels.push_back(draw->label(tick).text());
            EXPECT_EQ(labels.back().toStdString(), expected.toStdString()) << tick;
        }
        for (const char* label : c.labels)
            EXPECT_NE(std::find(labels.begin(), labels.end(), QString::fromLatin1(label)), labels.end())
                << label;
        // The ticks of an axis a few seconds long fall between whole seconds, and say so.
        EXPECT_EQ(draw->label(1500).text().toStdString(), "00:00:01.500");
        EXPECT_EQ(draw->label(90061000).text().toStdString(), "25:01:01");
    }
}

// Against time the axis shows as many clock times as fit side by side, at the window's
// default size and wider.
TEST(TrackStatisticsDialogTest, TimeAxisLabelsDoNotOverlap)
{
    const int64_t t0 = 1375515000;
    for (int64_t duration : { 3LL, 45LL, 621LL, 2 * 3600LL + 1800, 27 * 3600LL, 60 * 3600LL }) {
        SCOPED_TRACE(std::to_string(duration) + " s");
        std::vector<Fix> fixes;
        const int steps = 12;
        for (int i = 0; i <= steps; ++i)
            fixes.push_back({ 0.1 * i, 400.0f + i, t0 + duration * i / steps });
        Window window(trackOf(fixes));
        window.clickTimeCheckBox();
        for (int width : { window.dialog.width(), 1400 }) {
            SCOPED_TRACE("window " + std::to_string(width) + " pixels wide");
            window.dialog.resize(width, window.dialog.height());
            // Layouts and the replots they ask for come as posted events.
            QCoreApplication::sendPostedEvents();
            QwtPlot* plot = window.plot();
            const QwtScaleDraw* draw = plot->axisScaleDraw(QwtPlot::xBottom);
            const QFont font = plot->axisWidget(QwtPlot::xBottom)->font();
            const QwtScaleDiv& division = plot->axisScaleDiv(QwtPlot::xBottom);
            std::vector<QRect> labels;
            for (double tick : division.ticks(QwtScaleDiv::MajorTick)) {
                if (division.contains(tick))
                    labels.push_back(draw->boundingLabelRect(font, tick));
            }
            ASSERT_GE(labels.size(), 2u) << "the axis names at least its start and one more time";
            for (size_t i = 1; i < labels.size(); ++i)
                EXPECT_LT(labels[i - 1].right(), labels[i].left())
                    << draw->label(division.ticks(QwtScaleDiv::MajorTick)[int(i)]).text().toStdString();
        }
    }
}

TEST(TrackStatisticsDialogTest, RightButtonReturnsFromAnyZoomToTheFullView)
{
    Window window(trackOf({ { 0, 400, 1000 }, { 2, 900, 1600 }, { 4, 600, 2200 }, { 6, 700, 2800 } }));
    auto* zoomer = window.canvas()->findChild<QwtPlotZoomer*>();
    ASSERT_NE(zoomer, nullptr);
    const QwtInterval fullX = window.xAxis();
    const QwtInterval fullLeft = window.leftAxis();

    window.dragOnCanvas({ 0.2, 0.2 }, { 0.7, 0.8 });
    EXPECT_EQ(zoomer->zoomRectIndex(), 1u);
    EXPECT_GT(window.xAxis().minValue(), fullX.minValue());
    EXPECT_LT(window.xAxis().maxValue(), fullX.maxValue());
    window.dragOnCanvas({ 0.3, 0.3 }, { 0.6, 0.6 });
    EXPECT_EQ(zoomer->zoomRectIndex(), 2u);
    EXPECT_LT(window.xAxis().width(), fullX.width() / 3);

    window.rightClickOnCanvas();
    EXPECT_EQ(zoomer->zoomRectIndex(), 0u);
    EXPECT_EQ(window.xAxis(), fullX);
    EXPECT_EQ(window.leftAxis(), fullLeft);

    // Toggling while zoomed in rebuilds the full view, the altitude axis included.
    window.dragOnCanvas({ 0.2, 0.2 }, { 0.7, 0.8 });
    ASSERT_EQ(zoomer->zoomRectIndex(), 1u);
    window.clickTimeCheckBox();
    window.clickTimeCheckBox();
    EXPECT_EQ(zoomer->zoomRectIndex(), 0u);
    EXPECT_EQ(window.xAxis(), fullX);
    EXPECT_EQ(window.leftAxis(), fullLeft);
}

TEST(TrackStatisticsDialogTest, RunsModallyUntilClosePressed)
{
    TrackStatisticsDialog dialog;
    dialog.setTrack(trackOf({ { 0, 0, 1000 }, { 1, 10, 1100 } }));
    ModalAnswer<TrackStatisticsDialog> close([](TrackStatisticsDialog* shown) {
        QTest::mousePress(shown->findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(close.answered());
}

TEST(TrackStatisticsDialogTest, TracksWithLittleOrNothingOpenWithEmptyOrZeroValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::shared_ptr<GpsTrack> track;
        const char* points;
        const char* minAltitude; // empty: no elevation
        bool knownStart;
        const char* duration; // empty: no step has a duration
        size_t speeds; // samples of the speed curve; none: no speed curve
    };
    const Case cases[] = {
        { "no segment", std::make_shared<GpsTrack>(), "0", "", false, "", 0 },
        { "an empty segment", trackOf(std::vector<Fix> {}), "0", "", false, "", 0 },
        { "one point", trackOf(std::vector<Fix> { { 0, 250, 1000 } }), "1", "250m", true, "", 0 },
        { "no times", trackOf({ { 0, 250, 0 }, { 0.5, 260, 0 }, { 1, 255, 0 } }), "3", "250m", false, "", 0 },
        { "no elevations", trackOf({ { 0, nan, 1000 }, { 0.5, nan, 1060 }, { 1, nan, 1120 } }), "3", "", true,
            "00:02:00", 2 },
    };
    // Without an elevation the first rows measure nothing and stay empty; without a step
    // that has a duration the second, not even 0 shown; the third need both.
    const int elevationRows[]
        = { MIN_ALTITUDE, MAX_ALTITUDE, GAIN, LOSS, ASCENT_DISTANCE, DESCENT_DISTANCE, FLAT_DISTANCE };
    const int timeRows[] = { DURATION, MOVING_TIME, STILL_TIME, MAX_SPEED, AVG_SPEED, AVG_MOVING_SPEED };
    const int elevationAndTimeRows[]
        = { ASCENT_TIME, DESCENT_TIME, FLAT_TIME, ASCENT_SPEED, DESCENT_SPEED, FLAT_SPEED };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(c.track);
        EXPECT_EQ(window.value(POINTS), c.points);
        EXPECT_EQ(window.value(MIN_ALTITUDE), c.minAltitude);
        const bool elevations = *c.minAltitude != '\0';
        const bool timed = *c.duration != '\0';
        for (int row : elevationRows)
            EXPECT_EQ(window.value(row).isEmpty(), !elevations) << window.label(row).toStdString();
        for (int row : timeRows)
            EXPECT_EQ(window.value(row).isEmpty(), !timed) << window.label(row).toStdString();
        for (int row : elevationAndTimeRows)
            EXPECT_EQ(window.value(row).isEmpty(), !elevations || !timed) << window.label(row).toStdString();
        EXPECT_EQ(window.value(DURATION), c.duration);
        EXPECT_EQ(window.value(STILL_TIME), timed ? "00:00:00" : "");
        EXPECT_FALSE(window.value(DISTANCE).isEmpty());
        for (int row = 0; row < 30; ++row) {
            const QString value = window.value(row);
            EXPECT_FALSE(value.contains(QLatin1String("nan")) || value.contains(QLatin1String("inf"))
                || value.contains(QLatin1String("e+")) || value.contains(QLatin1String("e-"))
                || value.startsWith(QLatin1Char('-')))
                << "row " << row << ": " << value.toStdString();
        }
        EXPECT_EQ(window.value(DATE).isEmpty(), !c.knownStart);

        // Every point but the first has a speed where time passed since the one before.
        const size_t count = window.value(POINTS).toUInt();
        for (int round = 0; round < 2; ++round) {
            window.clickTimeCheckBox();
            window.dialog.repaint();
            ASSERT_EQ(window.curves().size(), c.speeds > 0 ? 2u : 1u);
            // Against time (the first round) a track without times has no point to place, and
            // the altitude curve only points that have an elevation.
            const bool againstTime = round == 0;
            EXPECT_EQ(window.curve("Altitude")->dataSize(),
                (againstTime && !c.knownStart) || !elevations ? 0u : count);
            EXPECT_EQ(window.plot()->axisEnabled(QwtPlot::yRight), c.speeds > 0);
            if (c.speeds > 0) {
                EXPECT_EQ(window.curve("Speed")->dataSize(), c.speeds);
            }
        }
        window.rightClickOnCanvas();
    }
}

TEST(TrackStatisticsDialogTest, MalbunDriveShowsTheWholeFile)
{
    TESSALINE_REQUIRE_TESTDATA();
    const std::string path = TestSupport::testDataPath("tracks/malbun-drive.gpx");
    const auto shown = MapTrack::TrackManager::openFile(path);
    const auto model = MapTrack::TrackManager::openFile(path);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(model, nullptr);
    // The planned route comes first, then the two segments of the drive.
    ASSERT_EQ(model->segments.size(), 3u);

    size_t points = 0;
    double distance = 0;
    // The drive's distance, without the route's, which has no times.
    double timedDistance = 0;
    double ascent = 0;
    double descent = 0;
    int64_t duration = 0;
    int64_t moving = 0;
    float minAltitude = std::numeric_limits<float>::max();
    float maxAltitude = std::numeric_limits<float>::lowest();
    float maxSpeed = 0;
    std::vector<const TrackPoint*> all;
    for (const auto& segment : model->segments) {
        segment->calculateTrackMetrics(true, true);
        points += segment->points.size();
        distance += segment->distance;
        if (segment->totalDuration > 0)
            timedDistance += segment->distance;
        ascent += segment->ascent;
        descent += segment->descent;
        duration += segment->totalDuration;
        moving += segment->movingDuration;
        minAltitude = std::min(minAltitude, segment->minAltitude);
        maxAltitude = std::max(maxAltitude, segment->maxAltitude);
        maxSpeed = std::max(maxSpeed, segment->maxSpeed);
        for (const auto& point : segment->points)
            all.push_back(point.get());
    }
    ASSERT_GT(duration, 0);
    ASSERT_LT(timedDistance, distance);

    TimeZoneScope zone("Europe/Vaduz");
    Window window(shown);
    EXPECT_EQ(window.value(NAME), QString::fromUtf8("Vaduz \xE2\x80\x93 Malbun & back"));
    EXPECT_EQ(window.value(POINTS).toULongLong(), points);
    // The route has no times: the date is the drive's start, 07:30 UTC, 09:30 in Vaduz's
    // summer time.
    EXPECT_EQ(window.value(DATE), "2013-08-03 09:30:00");
    const std::vector<std::pair<int, double>> numbers { { DISTANCE, distance }, { MIN_ALTITUDE, minAltitude },
        { MAX_ALTITUDE, maxAltitude }, { GAIN, ascent }, { LOSS, descent }, { MAX_SPEED, maxSpeed },
        { AVG_SPEED, timedDistance / (duration / 3600.0) },
        { AVG_MOVING_SPEED, timedDistance / (moving / 3600.0) } };
    for (const auto& [row, value] : numbers)
        EXPECT_NEAR(leadingNumber(window.value(row)), value, 1e-5 * std::max(1.0, std::fabs(value)))
            << window.label(row).toStdString() << " " << window.value(row).toStdString();
    // The drive's own pace: the route beside it takes no time and adds no distance to it.
    EXPECT_NEAR(leadingNumber(window.value(AVG_SPEED)), 27.9, 0.3);
    EXPECT_EQ(window.value(DURATION), TrackStatisticsDialog::convertSecondsToTimeString(duration));
    EXPECT_EQ(window.value(STILL_TIME), TrackStatisticsDialog::convertSecondsToTimeString(duration - moving));

    // One altitude sample per point that has an elevation (the route's have none), in
    // order; the distance axis ends at the whole distance, the time axis at the whole
    // duration.
    all.erase(std::remove_if(all.begin(), all.end(),
                  [](const TrackPoint* point) { return std::isnan(point->altitude); }),
        all.end());
    const std::vector<QPointF> altitude = window.samples("Altitude");
    ASSERT_EQ(altitude.size(), all.size());
    for (size_t i = 0; i < altitude.size(); ++i)
        ASSERT_EQ(altitude[i].y(), all[i]->altitude) << i;
    EXPECT_NEAR(window.xAxis().maxValue(), distance, 1e-4);
    EXPECT_NEAR(altitude.back().x(), distance, 1e-3);
    // The route's steps take no time and show no speed: the curve starts on the drive.
    const std::vector<QPointF> speeds = window.samples("Speed");
    ASSERT_FALSE(speeds.empty());
    EXPECT_GT(speeds.front().x(), model->segments.front()->distance);
    for (const QPointF& speed : speeds)
        ASSERT_GE(speed.y(), 0.0);
    EXPECT_TRUE(window.dialog.grab().save(screenshotPath("track-statistics-distance.png")));
    window.clickTimeCheckBox();
    EXPECT_EQ(window.xAxis().maxValue(), duration * 1000.0);
    EXPECT_TRUE(window.dialog.grab().save(screenshotPath("track-statistics-time.png")));

    // The window left its speeds in the track's points; saved, they read as metres per second.
    TestSupport::TempDir dir;
    const std::string saved = dir.file("saved.gpx");
    ASSERT_TRUE(MapTrack::TrackManager::exportTrackToFile(saved, shown.get()));
    EXPECT_EQ(TrackFixtures::expectSpeedsInMetresPerSecond(TestSupport::readFile(saved)), speeds.size());
}

// A planned route read from GPX shows the elevations and times its points give, as a track
// does, and keeps them when saved.
TEST(TrackStatisticsDialogTest, ARouteShowsItsElevationsAndTimesAndKeepsThemWhenSaved)
{
    TestSupport::TempDir dir;
    const std::string route = "<gpx version=\"1.1\"><rte><name>Planned</name>"
                              "<rtept lat=\"47.11\" lon=\"9.58\"><ele>500.5</ele><time>2013-08-03T07:30:00Z</time></rtept>"
                              "<rtept lat=\"47.12\" lon=\"9.58\"><ele>620</ele><time>2013-08-03T07:40:00Z</time></rtept>"
                              "<rtept lat=\"47.13\" lon=\"9.58\"><ele>580</ele><time>2013-08-03T07:50:00Z</time></rtept>"
                              "</rte></gpx>";
    const auto track = TrackFixtures::openText(dir, "planned.gpx", route);
    ASSERT_NE(track, nullptr);
    const float altitudes[] = { 500.5f, 620.0f, 580.0f };
    // 07:30 UTC of 3 August 2013, then every ten minutes.
    const int64_t times[] = { 1375515000, 1375515600, 1375516200 };

    UnitsScope units(true);
    {
        Window window(track);
        EXPECT_EQ(window.value(NAME), "Planned");
        EXPECT_EQ(leadingNumber(window.value(MIN_ALTITUDE)), 500.5) << window.value(MIN_ALTITUDE).toStdString();
        EXPECT_EQ(leadingNumber(window.value(MAX_ALTITUDE)), 620.0) << window.value(MAX_ALTITUDE).toStdString();
        EXPECT_EQ(window.value(DURATION), "00:20:00");
        const std::vector<QPointF> curve = window.samples("Altitude");
        ASSERT_EQ(curve.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(curve[i].y(), altitudes[i]) << i;
    }

    const std::string saved = dir.file("saved.gpx");
    ASSERT_TRUE(MapTrack::TrackManager::exportTrackToFile(saved, track.get()));
    const auto back = MapTrack::TrackManager::openFile(saved);
    ASSERT_NE(back, nullptr);
    const auto points = TrackFixtures::allPoints(*back);
    ASSERT_EQ(points.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(points[i]->altitude, altitudes[i]) << i;
        EXPECT_EQ(points[i]->time, times[i]) << i;
    }
}

// A point whose file gives no elevation does not lie at sea level: six points at 1000 m of
// which the fourth has none stay at 1000 m with no gain, loss, ascent or descent; so do
// elevations given on the first and last point only. Saved and stored, they stay so.
TEST(TrackStatisticsDialogTest, PointsWithoutAnElevationAreNotAtSeaLevel)
{
    TestSupport::TempDir dir;
    const std::vector<std::pair<int, QString>> atThousand { { MIN_ALTITUDE, "1000m" },
        { MAX_ALTITUDE, "1000m" }, { GAIN, "0m" }, { LOSS, "0m" } };
    const std::vector<std::pair<int, QString>> atHundredForty { { MIN_ALTITUDE, "140m" },
        { MAX_ALTITUDE, "140m" }, { GAIN, "0m" }, { LOSS, "0m" } };
    const struct {
        const char* name;
        std::vector<const char*> elevations;
        ShownElevations expected;
    } cases[] = {
        { "six points at 1000 m, the fourth without an elevation",
            { "1000", "1000", "1000", nullptr, "1000", "1000" }, { atThousand, 5, true } },
        { "elevations on the first and the last point only", { "140", nullptr, nullptr, nullptr, "140" },
            { atHundredForty, 2, true } },
    };
    TimeZoneScope zone("UTC");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectElevationsThroughSavesAndDatabase(
            TrackFixtures::openText(dir, "elevations.gpx", timedGpx(c.elevations)), c.expected);
    }
}

// Over a point without an elevation the read-out shows its distance or time and its speed,
// without an altitude line.
TEST(TrackStatisticsDialogTest, TheReadOutOverAPointWithoutAnElevationHasNoAltitudeLine)
{
    TestSupport::TempDir dir;
    const auto track = TrackFixtures::openText(
        dir, "elevations.gpx", timedGpx({ "1000", "1000", "1000", nullptr, "1000", "1000" }));
    ASSERT_NE(track, nullptr);
    UnitsScope units(true);
    Window window(track);
    const auto& points = track->segments[0]->points;
    const QString speed = window.dialog.convertKMToImperialIfNecessary(points[3]->speed, true);
    ASSERT_FALSE(speed.isEmpty());

    window.hoverCanvas(window.canvasPixel(points[3]->distance));
    EXPECT_EQ(window.readOuts(),
        std::vector<std::string> { "Distance: "
            + window.dialog.convertKMToImperialIfNecessary(points[3]->distance, false).toStdString()
            + "\nSpeed: " + speed.toStdString() });
    window.hoverCanvas(window.canvasPixel(points[2]->distance));
    const std::vector<std::string> beside = window.readOuts();
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_NE(beside[0].find("\nAltitude: 1000m\n"), std::string::npos) << beside[0];

    window.clickTimeCheckBox();
    window.hoverCanvas(window.canvasPixel(30000));
    EXPECT_EQ(
        window.readOuts(), std::vector<std::string> { "Time: 00:00:30\nSpeed: " + speed.toStdString() });
}

// The drive's route gives no elevations: the lowest point is the drive's, at 460 m.
TEST(TrackStatisticsDialogTest, MalbunDriveIsNoLowerThanItsPoints)
{
    TESSALINE_REQUIRE_TESTDATA();
    const auto track = MapTrack::TrackManager::openFile(TestSupport::testDataPath("tracks/malbun-drive.gpx"));
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->segments.size(), 3u);
    const auto& route = track->segments.front()->points;
    ASSERT_FALSE(route.empty());
    for (const auto& point : route)
        EXPECT_TRUE(std::isnan(point->altitude));
    const size_t withElevation = TrackFixtures::allPoints(*track).size() - route.size();
    TimeZoneScope zone("Europe/Vaduz");
    expectElevationsThroughSavesAndDatabase(track, { { { MIN_ALTITUDE, "460m" } }, withElevation, false });
}

// A track at one speed throughout (a planner's, a point every 10 s at equal steps) shows a
// level speed curve: the speeds differ only by rounding, and the speed axis spans a range
// that can be read, not one of those rounding differences with every label the same.
TEST(TrackStatisticsDialogTest, AnEvenSpeedShowsOnAReadableAxis)
{
    TestSupport::TempDir dir;
    const auto track = TrackFixtures::openText(dir, "even.gpx", timedGpx({ "1000", "1000", "1000", "1000", "1000" }));
    ASSERT_TRUE(track);
    for (const bool againstTime : { false, true }) {
        SCOPED_TRACE(againstTime ? "against time" : "against distance");
        Window w(track);
        w.child<QCheckBox>("cbxXTime")->setChecked(againstTime);
        const QwtScaleDiv& division = w.plot()->axisScaleDiv(QwtPlot::yRight);
        const auto ticks = division.ticks(QwtScaleDiv::MajorTick);
        ASSERT_GE(ticks.size(), 2);
        // About 40 km/h (111 m in 10 s): the axis holds it, with major ticks at least
        // 0.1 km/h apart, so that no two labels read alike.
        EXPECT_LT(division.lowerBound(), 40.0);
        EXPECT_GT(division.upperBound(), 40.0);
        EXPECT_GE(ticks[1] - ticks[0], 0.1);
    }
}
