/*
 * Loads the routing options from the shared settings into the form, turns them into a directions
 * request URL on demand, and writes them back whenever the dialog closes, by OK or not. The anchor
 * point list is edited from outside: it is replaced, appended to, or thinned by pointer identity,
 * and the dialog itself only stores it. Calculate builds the URL and emits it. Reset and
 * set-anchors only forward the button press to the dialog's own signals, so whoever listens does
 * the work.
 */
#include "dialogs/RouteCreateDialog.h"

#include "core/GlobalSettings.h"
#include "trackreader/GpsTrack.h"

#include "ui_RouteCreateDialog.h"

#include <QPushButton>

#include <algorithm>
#include <unordered_set>

namespace {

// The query values of the combo boxes' entries, by index.
const char* const ROUTE_TYPES[] = { "fastest", "shortest", "bicycle", "pedestrian", "multimodal" };
// One strategy for each entry of the grade combo box, in the form's order. A combo entry added
// without a value here sends the first strategy for it.
const char* const GRADE_STRATEGIES[] = { "DEFAULT_STRATEGY", "AVOID_UP_HILL", "AVOID_DOWN_HILL", "AVOID_ALL_HILLS",
    "FAVOR_UP_HILL", "FAVOR_DOWN_HILL", "FAVOR_ALL_HILLS" };

// The entry of the table at index; the first entry for any index outside it (no chosen
// entry included).
template <size_t N> QLatin1String valueAt(const char* const (&table)[N], int index)
{
    // Index -1 (no entry chosen), or 7 with the seven grade strategies, gives DEFAULT_STRATEGY;
    // index 2 gives AVOID_DOWN_HILL.
    return QLatin1String(index >= 0 && static_cast<size_t>(index) < N ? table[index] : table[0]);
}

} // namespace

RouteCreateDialog::RouteCreateDialog(QWidget* parent)
    : QDialog(parent)
    , form(std::make_unique<Ui_RouteCreateDialog>())
    , settings(CGlobalSettings::getInstance())
{
    form->setupUi(this);
    // An index outside a combo's entries leaves it with no chosen entry.
    form->cboRouteGrade->setCurrentIndex(settings->routing_gradeIdx);
    form->cboRouteType->setCurrentIndex(settings->routing_routeTypeIdx);
    // setValue clamps a stored factor outside the spin box's range, and the clamped value is what
    // saveSetting writes back.
    form->spnCyclingFactor->setValue(settings->routing_cyclingFactor);
    form->cbxLimitedAccess->setChecked(settings->routing_limitedAccess);
    form->cbxTollRoads->setChecked(settings->routing_tollRoads);
    form->cbxFerry->setChecked(settings->routing_ferry);
    form->cbxUnpaved->setChecked(settings->routing_unpaved);
    form->cbxSeasonalClosure->setChecked(settings->routing_seasonalClosure);
    form->cbxCountryCrossing->setChecked(settings->routing_countryCrossing);
    form->cbxOptimizedRoute->setChecked(settings->routing_optimizedRoute);

    // However the dialog closes, the options are kept.
    connect(this, &QDialog::accepted, this, &RouteCreateDialog::saveSetting);
    // Closing the window by its close button or Escape also rejects, so the options are saved then
    // too.
    connect(this, &QDialog::rejected, this, &RouteCreateDialog::saveSetting);
    // Connected to pressed, so the request goes out on the mouse press rather than on release.
    connect(form->btnCalculate, &QPushButton::pressed, this, &RouteCreateDialog::startRouteCalculation);
    // These two buttons forward straight to the dialog's own signals; the dialog does nothing else
    // for them.
    connect(form->btnReset, &QPushButton::pressed, this, &RouteCreateDialog::route_resetTrackPoints);
    connect(form->btnSetAnchorsPoints, &QPushButton::pressed, this,
        &RouteCreateDialog::route_setCurrentPointsAsAnchorPoints);
}

RouteCreateDialog::~RouteCreateDialog() = default;

void RouteCreateDialog::setOriginalTrackPoints(const std::vector<std::shared_ptr<MapTrack::TrackPoint>>& points)
{
    // Any earlier anchors are dropped, including points appended before.
    anchorPoints = points;
}

void RouteCreateDialog::appendAnchorPoint(std::shared_ptr<MapTrack::TrackPoint> point)
{
    // Duplicates are kept: appending the same point twice lists it twice.
    anchorPoints.push_back(std::move(point));
}

void RouteCreateDialog::removeAnchorPoints(const std::vector<std::shared_ptr<MapTrack::TrackPoint>>& points)
{
    // By identity: a route's points are new objects, never the anchors themselves.
    std::unordered_set<const MapTrack::TrackPoint*> removed;
    for (const auto& point : points)
        removed.insert(point.get());
    // Erase-remove keeps the remaining anchors in order and drops every copy of a removed point:
    // with anchors {A, B, C, B} and points {B}, the result is {A, C}.
    anchorPoints.erase(std::remove_if(anchorPoints.begin(), anchorPoints.end(),
                           [&removed](const auto& anchor) { return removed.count(anchor.get()) != 0; }),
        anchorPoints.end());
}

QString RouteCreateDialog::routeRequestUrl() const
{
    QString url = CGlobalSettings::joinServiceUrl(settings->directionsBaseUrl, QStringLiteral("/directions/v2/"));
    // The endpoint is optimizedroute when that box is checked, else route.
    url += form->cbxOptimizedRoute->isChecked() ? QLatin1String("optimizedroute") : QLatin1String("route");
    url += QLatin1String("?&ambiguities=ignore&inFormat=kvp&outFormat=json");
    url += QLatin1String("&key=") + settings->urlEncodedMapquestApiKey();
    url += QLatin1String("&doReverseGeocode=false&narrativeType=none&manMaps=false&fullShape=true");
    // Each checked box adds one avoids parameter, in this order, with '+' standing for a space in
    // the query: Toll and Ferry checked give &avoids=Toll+Road&avoids=Ferry.
    const struct {
        const QCheckBox* box;
        const char* value;
    } avoids[] = {
        { form->cbxLimitedAccess, "Limited+Access" },
        { form->cbxTollRoads, "Toll+Road" },
        { form->cbxFerry, "Ferry" },
        { form->cbxUnpaved, "Unpaved" },
        { form->cbxSeasonalClosure, "Seasonal+Closure" },
        { form->cbxCountryCrossing, "Country+Crossing" },
    };
    for (const auto& avoid : avoids)
        if (avoid.box->isChecked())
            url += QLatin1String("&avoids=") + QLatin1String(avoid.value);
    // Six significant digits with a decimal point, whatever the locale: 1, 0.5, 12.25, 100.
    url += QLatin1String("&cyclingRoadFactor=") + QString::number(form->spnCyclingFactor->value(), 'g', 6);
    // A combo with no chosen entry (index -1) sends the first value of its table through valueAt.
    url += QLatin1String("&roadGradeStrategy=") + valueAt(GRADE_STRATEGIES, form->cboRouteGrade->currentIndex());
    url += QLatin1String("&routeType=") + valueAt(ROUTE_TYPES, form->cboRouteType->currentIndex());
    return url;
}

void RouteCreateDialog::startRouteCalculation()
{
    emit route_startRouteCalculation(routeRequestUrl());
}

void RouteCreateDialog::saveSetting()
{
    // Every control is read back, including those the user left alone, before the whole store is
    // written.
    settings->routing_limitedAccess = form->cbxLimitedAccess->isChecked();
    settings->routing_tollRoads = form->cbxTollRoads->isChecked();
    settings->routing_ferry = form->cbxFerry->isChecked();
    settings->routing_unpaved = form->cbxUnpaved->isChecked();
    settings->routing_seasonalClosure = form->cbxSeasonalClosure->isChecked();
    settings->routing_countryCrossing = form->cbxCountryCrossing->isChecked();
    settings->routing_optimizedRoute = form->cbxOptimizedRoute->isChecked();
    settings->routing_cyclingFactor = form->spnCyclingFactor->value();
    // An index of -1 is stored as it is and shows as no chosen entry at the next construction.
    settings->routing_routeTypeIdx = form->cboRouteType->currentIndex();
    settings->routing_gradeIdx = form->cboRouteGrade->currentIndex();
    settings->saveSettings();
}
