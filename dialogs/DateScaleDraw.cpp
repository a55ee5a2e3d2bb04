#include "dialogs/DateScaleDraw.h"

#include <QString>

DateScaleDraw::DateScaleDraw(Qt::TimeSpec timeSpec)
    : QwtDateScaleDraw(timeSpec)
{
    const QString clockTime = QStringLiteral("hh:mm:ss");
    for (QwtDate::IntervalType type :
        { QwtDate::Second, QwtDate::Minute, QwtDate::Hour, QwtDate::Day, QwtDate::Week, QwtDate::Month })
        setDateFormat(type, clockTime);
}
