// The route options window through its real widgets: the directions request URL for
// every option, the options read from the settings (also values out of range) and stored
// whenever the window closes, the anchor points, and the three buttons' signals.

#include "dialogs/RouteCreateDialog.h"
#include "core/GlobalSettings.h"
#include "tests/dialogs/DialogWidgets.h"
#include "tests/dialogs/SettingsStore.h"
#include "tests/support/TestSupport.h"
#include "trackreader/GpsTrack.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using DialogWidgets::child;
using DialogWidgets::press;

namespace {

// A loopback address is written as the directions base URL, so none of the expected URLs point at
// the public service. prefix() builds every expected URL from it.
const char* const BASE = "http://127.0.0.1:8089/mq";
// The key is stored already percent-encoded, and the expected URLs carry it unchanged: an encoded
// key is passed on as stored, not encoded a second time.
const char* const KEY = "Test%7Ckey%2C0123456789%3Dabcdefghi";
// What every URL carries between the key and the options.
const char* const FIXED = "&doReverseGeocode=false&narrativeType=none&manMaps=false&fullShape=true";

// This is also the order in which the avoids parameters appear in the URL. The "ticked backwards"
// case shows that the URL follows this order, not the order of the clicks.
const char* const AVOID_BOXES[]
    = { "cbxLimitedAccess", "cbxTollRoads", "cbxFerry", "cbxUnpaved", "cbxSeasonalClosure", "cbxCountryCrossing" };

// Every key of the store with its value as text.
QMap<QString, QString> storeContents()
{
    // A snapshot of the whole store. Two equal snapshots taken around some presses show that no
    // key was added, removed or changed in between.
    QMap<QString, QString> contents;
    for (const QString& key : SettingsStore::keys())
        contents.insert(key, SettingsStore::value(key.toLatin1().constData()).toString());
    return contents;
}

class RouteCreateDialogTest : public ::testing::Test {
protected:
    // Each test starts from a store holding only the local base URL and the key. TearDown empties
    // the store again, so no routing option written by one test is read by the next.
    void SetUp() override { SettingsStore::write({ { "directionsBaseUrl", BASE }, { "mapquestApiKey", KEY } }); }
    void TearDown() override { SettingsStore::startFresh(); }

    static QString prefix(const char* operation)
    {
        // Example: prefix("route") gives BASE +
        // "/directions/v2/route?&ambiguities=ignore&inFormat=kvp&outFormat=json&key=" + KEY +
        // FIXED. Only the options that follow differ from case to case.
        return QStringLiteral("%1/directions/v2/%2?&ambiguities=ignore&inFormat=kvp&outFormat=json&key=%3%4")
            .arg(QLatin1String(BASE), QLatin1String(operation), QLatin1String(KEY), QLatin1String(FIXED));
    }

    // The URL that "Calculate route" hands on.
    static QString calculate(RouteCreateDialog& dialog)
    {
        // The spy must exist before the press, or the single emission would not be recorded.
        QSignalSpy urls(&dialog, &RouteCreateDialog::route_startRouteCalculation);
        press(dialog, "btnCalculate");
        EXPECT_EQ(urls.count(), 1);
        // When no URL was emitted this returns an empty text, so the caller's comparison fails
        // with a readable message instead of reading an empty list.
        return urls.isEmpty() ? QString() : urls.front().front().toString();
    }

};

TEST_F(RouteCreateDialogTest, TheFormAndItsDefaults)
{
    // This removes the base URL and key that SetUp wrote, so the dialog has to fall back to its
    // built-in address and key as well as its default options.
    SettingsStore::startFresh();
    RouteCreateDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create route"));
    EXPECT_EQ(dialog.size(), QSize(640, 418));
    auto* type = child<QComboBox>(dialog, "cboRouteType");
    auto* grade = child<QComboBox>(dialog, "cboRouteGrade");
    auto* factor = child<QDoubleSpinBox>(dialog, "spnCyclingFactor");
    EXPECT_EQ(type->count(), 5);
    EXPECT_EQ(type->itemText(2), QStringLiteral("Bicycle"));
    EXPECT_EQ(grade->count(), 7);
    EXPECT_EQ(grade->itemText(6), QStringLiteral("Favor all hills"));
    EXPECT_EQ(child<QLabel>(dialog, "label")->text(), QStringLiteral("Grade (cycling only):"));
    EXPECT_EQ(child<QPushButton>(dialog, "btnSetAnchorsPoints")->text(),
        QStringLiteral("Set current track points as route anchor points"));
    EXPECT_EQ(type->currentIndex(), 0);
    EXPECT_EQ(grade->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(factor->value(), 1.0);
    EXPECT_DOUBLE_EQ(factor->minimum(), 0.1);
    EXPECT_DOUBLE_EQ(factor->maximum(), 100.0);
    EXPECT_DOUBLE_EQ(factor->singleStep(), 0.5);
    EXPECT_EQ(factor->decimals(), 2);
    for (const char* name : AVOID_BOXES)
        EXPECT_FALSE(child<QCheckBox>(dialog, name)->isChecked()) << name;
    EXPECT_TRUE(dialog.anchorPoints.empty());

    // The public service over HTTPS with the built-in key; every option at its default.
    const CGlobalSettings* fresh = CGlobalSettings::getInstance();
    // The built-in values are checked only by their form (an https address, a key of 35
    // characters), so the test never spells out the key itself.
    EXPECT_TRUE(fresh->directionsBaseUrl.startsWith(QLatin1String("https://")));
    EXPECT_EQ(fresh->mapquestApiKey.size(), 35);
    // The expected URL is assembled from the settings object's own address and key. This shows
    // that the dialog uses exactly those values.
    const QString url = calculate(dialog);
    EXPECT_EQ(url,
        fresh->directionsBaseUrl + "/directions/v2/route?&ambiguities=ignore&inFormat=kvp&outFormat=json&key="
            + fresh->mapquestApiKey + FIXED + "&cyclingRoadFactor=1&roadGradeStrategy=DEFAULT_STRATEGY&routeType=fastest");
    // With no box ticked, the URL has no avoids parameter at all, not even an empty one.
    EXPECT_FALSE(url.contains(QLatin1String("avoids")));
}

TEST_F(RouteCreateDialogTest, TheUrlCarriesEveryOptionInItsFixedPlace)
{
    struct Case {
        const char* name;
        std::vector<const char*> checked; // in the order they are ticked
        bool optimized;
        int type;
        int grade;
        double factor;
        const char* operation;
        const char* options;
    };
    // The options always follow the order avoids, cyclingRoadFactor, roadGradeStrategy, routeType.
    // The grade index maps 0..6 to DEFAULT_STRATEGY through FAVOR_ALL_HILLS, and the type index
    // maps 0..4 to fastest through multimodal. The factor drops trailing zeros, so 1.0 gives "1"
    // and 100.0 gives "100", while 12.25 stays "12.25". Only "optimized" changes the operation
    // from route to optimizedroute.
    const Case cases[] = {
        { "defaults", {}, false, 0, 0, 1.0, "route", "&cyclingRoadFactor=1&roadGradeStrategy=DEFAULT_STRATEGY&routeType=fastest" },
        { "all six avoids, ticked backwards",
            { "cbxCountryCrossing", "cbxSeasonalClosure", "cbxUnpaved", "cbxFerry", "cbxTollRoads", "cbxLimitedAccess" },
            false, 0, 0, 1.0, "route",
            "&avoids=Limited+Access&avoids=Toll+Road&avoids=Ferry&avoids=Unpaved&avoids=Seasonal+Closure"
            "&avoids=Country+Crossing&cyclingRoadFactor=1&roadGradeStrategy=DEFAULT_STRATEGY&routeType=fastest" },
        { "toll roads and ferry, shortest, avoid all hills", { "cbxFerry", "cbxTollRoads" }, false, 1, 3, 2.5, "route",
            "&avoids=Toll+Road&avoids=Ferry&cyclingRoadFactor=2.5&roadGradeStrategy=AVOID_ALL_HILLS&routeType=shortest" },
        { "bicycle uphill", {}, false, 2, 1, 0.1, "route",
            "&cyclingRoadFactor=0.1&roadGradeStrategy=AVOID_UP_HILL&routeType=bicycle" },
        { "optimised pedestrian", {}, true, 3, 2, 0.5, "optimizedroute",
            "&cyclingRoadFactor=0.5&roadGradeStrategy=AVOID_DOWN_HILL&routeType=pedestrian" },
        { "multimodal favouring uphill", {}, false, 4, 4, 12.25, "route",
            "&cyclingRoadFactor=12.25&roadGradeStrategy=FAVOR_UP_HILL&routeType=multimodal" },
        { "favour downhill at the largest factor", {}, false, 0, 5, 100.0, "route",
            "&cyclingRoadFactor=100&roadGradeStrategy=FAVOR_DOWN_HILL&routeType=fastest" },
        { "favour all hills", { "cbxUnpaved" }, false, 0, 6, 33.33, "route",
            "&avoids=Unpaved&cyclingRoadFactor=33.33&roadGradeStrategy=FAVOR_ALL_HILLS&routeType=fastest" },
    };
    // The whole table runs under each locale TestSupport offers, with the same expected strings
    // each time. A factor such as 2.5 must therefore appear as "2.5" whatever locale is set.
    TestSupport::inEachLocale([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case builds its own dialog, which starts from the store written in SetUp.
            RouteCreateDialog dialog;
            for (const char* box : c.checked)
                child<QCheckBox>(dialog, box)->click();
            child<QCheckBox>(dialog, "cbxOptimizedRoute")->setChecked(c.optimized);
            child<QComboBox>(dialog, "cboRouteType")->setCurrentIndex(c.type);
            child<QComboBox>(dialog, "cboRouteGrade")->setCurrentIndex(c.grade);
            // 33.33 and 12.25 fit the spin box's two decimals, so they reach the URL unrounded.
            child<QDoubleSpinBox>(dialog, "spnCyclingFactor")->setValue(c.factor);
            EXPECT_EQ(calculate(dialog), prefix(c.operation) + QLatin1String(c.options));
        }
    });
}

TEST_F(RouteCreateDialogTest, StoredValuesOutOfRangeAreShownAsTheControlsAllowAndStoredSo)
{
    struct Case {
        const char* name;
        QVariant type;
        QVariant grade;
        QVariant factor;
        int shownType;
        int shownGrade;
        double shownFactor;
        const char* options;
    };
    // Index 9 (grade 7) lies beyond the 5 types and 7 grades, and so do the negative indices: each
    // shows as -1, no entry. The URL then falls back to DEFAULT_STRATEGY and fastest. 250 is
    // clamped to 100 and 0.05 to the minimum 0.1, but 0.004 shows the default 1.0 instead. 3.14159
    // shows as 3.14 with two decimals.
    const Case cases[] = {
        { "indices beyond the lists, factor above 100", 9, 7, 250.0, -1, -1, 100.0,
            "&cyclingRoadFactor=100&roadGradeStrategy=DEFAULT_STRATEGY&routeType=fastest" },
        { "negative indices, a factor below the smallest", -3, -1, 0.05, -1, -1, 0.1,
            "&cyclingRoadFactor=0.1&roadGradeStrategy=DEFAULT_STRATEGY&routeType=fastest" },
        { "a factor that is no usable value", 1, 2, 0.004, 1, 2, 1.0,
            "&cyclingRoadFactor=1&roadGradeStrategy=AVOID_DOWN_HILL&routeType=shortest" },
        { "a factor with more decimals than shown", 4, 6, 3.14159, 4, 6, 3.14,
            "&cyclingRoadFactor=3.14&roadGradeStrategy=FAVOR_ALL_HILLS&routeType=multimodal" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore::write({ { "directionsBaseUrl", BASE }, { "mapquestApiKey", KEY },
            { "routing_routeTypeIdx", c.type }, { "routing_gradeIdx", c.grade }, { "routing_cyclingFactor", c.factor } });
        RouteCreateDialog dialog;
        EXPECT_EQ(child<QComboBox>(dialog, "cboRouteType")->currentIndex(), c.shownType);
        EXPECT_EQ(child<QComboBox>(dialog, "cboRouteGrade")->currentIndex(), c.shownGrade);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "spnCyclingFactor")->value(), c.shownFactor);
        // Even with no entry chosen, the URL carries the default strategy and route type.
        EXPECT_EQ(calculate(dialog), prefix("route") + QLatin1String(c.options));
        // Closing stores what is shown, no chosen entry as -1; the next window shows it again.
        dialog.reject();
        EXPECT_EQ(SettingsStore::value("routing_routeTypeIdx").toInt(), c.shownType);
        EXPECT_EQ(SettingsStore::value("routing_gradeIdx").toInt(), c.shownGrade);
        EXPECT_DOUBLE_EQ(SettingsStore::value("routing_cyclingFactor").toDouble(), c.shownFactor);
        // After reload the next dialog reads what the closed one wrote, so a stored -1 must
        // survive the whole round trip.
        SettingsStore::reload();
        RouteCreateDialog again;
        EXPECT_EQ(child<QComboBox>(again, "cboRouteType")->currentIndex(), c.shownType);
    }
}

TEST_F(RouteCreateDialogTest, CalculatingStoresNothingAndClosingStoresAllTenOptions)
{
    SettingsStore::startFresh();
    {
        // The store is built by hand with only two keys. The block releases the handle before
        // reload reads the store again.
        const auto store = SettingsStore::open();
        store->setValue(QStringLiteral("directionsBaseUrl"), QString::fromLatin1(BASE));
        store->setValue(QStringLiteral("mapquestApiKey"), QString::fromLatin1(KEY));
    }
    SettingsStore::reload();

    // The two passes set opposite values: all boxes off with type 2 on the first, all on with type
    // 3 on the second. Each pass's stored values therefore differ from what the store already
    // holds.
    for (const bool escape : { false, true }) {
        SCOPED_TRACE(escape ? "Escape" : "the Close button");
        RouteCreateDialog dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, TestSupport::WORK_TIMEOUT_MS));
        for (const char* box : AVOID_BOXES)
            child<QCheckBox>(dialog, box)->setChecked(escape);
        child<QCheckBox>(dialog, "cbxOptimizedRoute")->setChecked(escape);
        child<QComboBox>(dialog, "cboRouteType")->setCurrentIndex(escape ? 3 : 2);
        child<QComboBox>(dialog, "cboRouteGrade")->setCurrentIndex(escape ? 5 : 1);
        child<QDoubleSpinBox>(dialog, "spnCyclingFactor")->setValue(escape ? 7.5 : 0.25);

        // Two presses, two URLs; the store is not touched in between.
        const QMap<QString, QString> before = storeContents();
        QSignalSpy urls(&dialog, &RouteCreateDialog::route_startRouteCalculation);
        press(dialog, "btnCalculate");
        press(dialog, "btnCalculate");
        ASSERT_EQ(urls.count(), 2);
        // Pressing twice with no change gives the same URL twice.
        EXPECT_EQ(urls[0][0].toString(), urls[1][0].toString());
        EXPECT_EQ(storeContents(), before);
        // The store still holds the earlier value: nothing in the first pass, so 0 against 2, and
        // the first pass's 2 against 3 in the second.
        EXPECT_NE(SettingsStore::value("routing_routeTypeIdx").toInt(), escape ? 3 : 2);

        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(
                child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Close), Qt::LeftButton);
        EXPECT_TRUE(dialog.isHidden());

        // These are all ten options the dialog stores, with the values set above.
        const std::pair<const char*, QVariant> stored[] = {
            { "routing_limitedAccess", escape },
            { "routing_tollRoads", escape },
            { "routing_ferry", escape },
            { "routing_unpaved", escape },
            { "routing_seasonalClosure", escape },
            { "routing_countryCrossing", escape },
            { "routing_optimizedRoute", escape },
            { "routing_routeTypeIdx", escape ? 3 : 2 },
            { "routing_gradeIdx", escape ? 5 : 1 },
            { "routing_cyclingFactor", escape ? 7.5 : 0.25 },
        };
        for (const auto& [key, value] : stored)
            EXPECT_EQ(SettingsStore::value(key).toString(), value.toString()) << key;
        // Nothing in this test wrote recentMaps, so its presence shows that closing writes the
        // whole settings object, not only the routing keys.
        EXPECT_TRUE(SettingsStore::keys().contains(QStringLiteral("recentMaps"))) << "the whole store is written";

        // Closing again without a change still writes.
        SettingsStore::open()->remove(QStringLiteral("routing_gradeIdx"));
        // show() and reject() with nothing changed must bring the removed key back.
        dialog.show();
        dialog.reject();
        EXPECT_TRUE(SettingsStore::keys().contains(QStringLiteral("routing_gradeIdx")));
    }
}

TEST_F(RouteCreateDialogTest, AnchorPointsAreReplacedWholeAndShared)
{
    RouteCreateDialog dialog;
    std::vector<std::shared_ptr<MapTrack::TrackPoint>> points;
    // The three points differ only in their first argument (47, 48, 49), so each is a distinct
    // object.
    for (int i = 0; i < 3; ++i)
        points.push_back(std::make_shared<MapTrack::TrackPoint>(47.0 + i, 9.5, 0.0f, 0, -1.0f, int16_t(-1), 0.0f, -1));
    dialog.setOriginalTrackPoints({});
    EXPECT_TRUE(dialog.anchorPoints.empty());
    // Three points first, then two: the second call must leave exactly those two, in the order
    // given.
    dialog.setOriginalTrackPoints(points);
    dialog.setOriginalTrackPoints({ points[2], points[0] });
    ASSERT_EQ(dialog.anchorPoints.size(), 2u) << "replaced, never appended";
    // Comparing shared_ptrs compares the pointers, so equality here means the very same object.
    EXPECT_EQ(dialog.anchorPoints[0], points[2]) << "the same object, not a copy";
    EXPECT_EQ(dialog.anchorPoints[1], points[0]);
    dialog.setOriginalTrackPoints({});
    EXPECT_TRUE(dialog.anchorPoints.empty());

    // Reset and the anchor button only ask; the dialog changes no anchors itself.
    dialog.setOriginalTrackPoints(points);
    QSignalSpy resets(&dialog, &RouteCreateDialog::route_resetTrackPoints);
    QSignalSpy anchors(&dialog, &RouteCreateDialog::route_setCurrentPointsAsAnchorPoints);
    QSignalSpy urls(&dialog, &RouteCreateDialog::route_startRouteCalculation);
    press(dialog, "btnReset");
    EXPECT_EQ(resets.count(), 1);
    press(dialog, "btnSetAnchorsPoints");
    EXPECT_EQ(anchors.count(), 1);
    // Neither button asks for a route calculation.
    EXPECT_EQ(urls.count(), 0);
    // Element-wise pointer equality: the anchors still hold the same three objects after both
    // presses.
    EXPECT_EQ(dialog.anchorPoints, points);
    // They act when the button goes down.
    QTest::mousePress(child<QPushButton>(dialog, "btnReset"), Qt::LeftButton);
    // The count rises on the press alone, before any release.
    EXPECT_EQ(resets.count(), 2);
    // The release leaves the button up again; what it emits is not checked.
    QTest::mouseRelease(child<QPushButton>(dialog, "btnReset"), Qt::LeftButton);
}

TEST_F(RouteCreateDialogTest, TheServiceAddressAndKeyComeFromTheSettings)
{
    // A trailing "/" on the address is not doubled; a key character that would end the
    // value is encoded, an encoded key stays as stored.
    SettingsStore::write({ { "directionsBaseUrl", "http://127.0.0.1:8089/other/" }, { "mapquestApiKey", "a&b c%7Cd" } });
    RouteCreateDialog dialog;
    const QString url = calculate(dialog);
    // The trailing "/" of the stored address yields "other/directions", not "other//directions".
    EXPECT_TRUE(url.startsWith(QLatin1String("http://127.0.0.1:8089/other/directions/v2/route?&"))) << url.toStdString();
    // "&" becomes %26 and the space becomes %20, while the stored "%7C" passes through as it is.
    EXPECT_TRUE(url.contains(QLatin1String("&key=a%26b%20c%7Cd&doReverseGeocode=false"))) << url.toStdString();
}

} // namespace
