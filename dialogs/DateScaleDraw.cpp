/*
 * Labels a Qwt date scale with elapsed time rather than dates: each tick value in milliseconds
 * becomes hh:mm:ss, with .mmm added when it is not a whole second and a leading minus when it is
 * negative.
 */
#include "dialogs/DateScaleDraw.h"

#include <qwt_text.h>

#include <cmath>

DateScaleDraw::DateScaleDraw(Qt::TimeSpec timeSpec)
    : QwtDateScaleDraw(timeSpec)
{
}

QwtText DateScaleDraw::label(double milliseconds) const
{
    // Ticks fall on whole seconds, but for spans of a few seconds: those name their
    // milliseconds too.
    const long long whole = std::llround(std::fabs(milliseconds));
    // -1500.4 ms rounds to 1500, giving "00:00:01" plus ".500", then "-00:00:01.500".
    QString text = elapsedTimeText(whole / 1000);
    if (whole % 1000 != 0)
        text += QString::asprintf(".%03lld", whole % 1000);
    return QwtText(milliseconds < 0 ? QLatin1Char('-') + text : text);
}

QString DateScaleDraw::elapsedTimeText(long long seconds)
{
    // label always passes a non-negative count; the sign is handled here for other callers.
    if (seconds < 0)
        return QLatin1Char('-') + elapsedTimeText(-seconds);
    const long long hours = seconds / 3600;
    const long long minutes = (seconds - hours * 3600) / 60;
    const long long rest = (seconds - hours * 3600) % 60;
    // Hours are not wrapped at a day: 90000 s gives "25:00:00".
    return QString::asprintf("%02lld:%02lld:%02lld", hours, minutes, rest);
}
