#pragma once

#include <QString>

#include <qwt_date_scale_draw.h>

// The labels of a time axis whose values are milliseconds since a start: the time elapsed,
// "hh:mm:ss" with hours not wrapped at a day, so that 48 hours read "48:00:00". The ticks
// are those of a date scale in the given time specification, which falls on whole
// seconds, minutes, hours and days from 0 in UTC.
class DateScaleDraw : public QwtDateScaleDraw {
public:
    explicit DateScaleDraw(Qt::TimeSpec timeSpec);

    QwtText label(double milliseconds) const override;

    // "hh:mm:ss" with hours not wrapped at a day: 90061 gives "25:01:01".
    static QString elapsedTimeText(long long seconds);
};
