#pragma once

#include "core/CNumbers.h"

#include <QString>

// A coordinate as the web services receive it and as the user is shown it to copy: degrees
// with six decimals, about 0.1 m on the ground everywhere, so a service answers for the
// place that was clicked. A decimal point whatever the locale, and never an exponent.
inline QString serviceCoordinate(double degrees)
{
    return QString::fromStdString(MapCore::CNumbers::formatDouble(degrees, 6));
}
