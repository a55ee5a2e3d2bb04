/*
 * Reads the numbers typed for latitudes, longitudes and altitudes. read trims the text, tries the
 * C form first and then the user's locale with group separators refused, and keeps only a finite
 * value within the quantity's bound. refusal gives one message per quantity, and readField joins
 * the two, handing that message to refuseField when read refuses the field's text.
 */
#include "dialogs/TypedCoordinate.h"

#include "core/CoordinatesUtil.h"
#include "dialogs/PlainTextMessage.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>

#include <cmath>
#include <limits>

namespace TypedCoordinate {

namespace {

// The largest magnitude taken: the coordinate bounds, or the largest float for an altitude.
double limitOf(Quantity quantity)
{
    switch (quantity) {
    case Quantity::Latitude:
        return MapCore::CoordinatesUtil::LATITUDE_MAX;
    case Quantity::Longitude:
        return MapCore::CoordinatesUtil::LONGITUDE_MAX;
    case Quantity::Altitude:
        break;
    }
    return std::numeric_limits<float>::max();
}

} // namespace

std::optional<double> read(const QString& text, Quantity quantity)
{
    const QString number = text.trimmed();
    bool ok = false;
    // The "C" form, which takes no group separator.
    double value = number.toDouble(&ok);
    // Under German, "52,5" fails the C form and is read here as 52.5; "52.5" never gets this far
    // in any locale.
    if (!ok) {
        QLocale locale;
        locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
        value = locale.toDouble(number, &ok);
    }
    // Both forms also read "nan" and "inf".
    if (!ok || !std::isfinite(value) || std::fabs(value) > limitOf(quantity))
        return std::nullopt;
    return value;
}

QString refusal(Quantity quantity)
{
    switch (quantity) {
    case Quantity::Latitude:
        return QCoreApplication::translate(
            "TypedCoordinate", "The latitude must be a number from -90 to 90.");
    case Quantity::Longitude:
        return QCoreApplication::translate(
            "TypedCoordinate", "The longitude must be a number from -180 to 180.");
    case Quantity::Altitude:
        break;
    }
    // A float's range, rounded inwards: every refused altitude lies outside it.
    return QCoreApplication::translate(
        "TypedCoordinate", "The altitude must be a number from -3.4e38 to 3.4e38.");
}

std::optional<double> readField(QWidget* parent, QLineEdit* field, Quantity quantity)
{
    const std::optional<double> value = read(field->text(), quantity);
    if (!value)
        refuseField(parent, field, refusal(quantity));
    return value;
}

} // namespace TypedCoordinate
