#pragma once

#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

// Coordinates and altitudes that a user types, into the search dock's "Go" fields and into
// the waypoint dialog: one reading of the number and one message for each refusal, so that
// a value one of them takes the other takes too.
namespace TypedCoordinate {

enum class Quantity {
    // Degrees, -90..90.
    Latitude,
    // Degrees, -180..180.
    Longitude,
    // Metres, kept as a float: beyond a float's range it would become infinite.
    Altitude,
};

// The number typed, when it is finite and within the quantity's bounds (the bounds
// included). Blanks around it, a sign and an exponent are allowed. A decimal point is read
// in every locale, and the decimal separator of the user's locale as well (the comma of
// German, in which the settings show "2,00"). Group separators are refused, not guessed at:
// "1,234" under English is no coordinate rather than 1234.
std::optional<double> read(const QString& text, Quantity quantity);

// What refuses a typed value of the quantity, whatever was wrong with it ("The latitude
// must be a number from -90 to 90.").
QString refusal(Quantity quantity);

// The field's value as read. A refused value is said in a warning box over the parent, and
// the field takes the focus with its text selected, for the user to type over it.
std::optional<double> readField(QWidget* parent, QLineEdit* field, Quantity quantity);

} // namespace TypedCoordinate
