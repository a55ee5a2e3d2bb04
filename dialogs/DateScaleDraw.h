#pragma once

#include <qwt_date_scale_draw.h>

// The labels of a time axis whose values are milliseconds: clock times "hh:mm:ss" for
// every interval from seconds to months, so that an axis starting at 0 in UTC reads as
// the time elapsed since the start. Milliseconds and years keep Qwt's own formats.
class DateScaleDraw : public QwtDateScaleDraw {
public:
    explicit DateScaleDraw(Qt::TimeSpec timeSpec);
};
