/*
 * Holds the helpers of the window tests that live outside the header. Two of them are waits: one
 * polls a condition while running the event loop, and one waits for a map view and its overlay
 * controller to go quiet. Two count pixels in grabbed images, and the last clicks a list row and
 * then Ctrl+clicks it. The waits never block the loop: each pass handles events for up to 5 ms,
 * then sleeps 1 ms, so queued repaints and signals arrive while the test waits.
 */
#include "tests/gui/WidgetTesting.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

namespace WidgetTesting {

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the clock, so one that already holds returns true even with
    // a timeout of 0; the clock is only checked after a failed check.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

bool waitUntilSettled(MapGenerator::MapView& view)
{
    // A view with no overlay controller counts as settled as soon as the view is idle.
    const auto settled = [&view] {
        MapGenerator::OverlayController* overlays = view.getOverlayController();
        return view.isIdle()
            && (!overlays
                || (!overlays->isRedrawRequested() && !overlays->isResizeRequested()
                    && overlays->isAsleep()));
    };
    if (!waitFor(settled))
        return false;
    // The last repaints are queued from the threads into the event loop.
    QApplication::processEvents();
    // Checking again after the last events are handled catches work those events started; true
    // from waitFor alone could be out of date.
    return settled();
}

int pixelsOtherThan(const QImage& image, QRgb colour, QRect area)
{
    // A default QRect is null, so by default the whole image is counted.
    if (area.isNull())
        area = image.rect();
    int count = 0;
    // Bottom and right are inclusive in QRect, hence the <= bounds.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
                ++count;
    return count;
}

int differencesFromShifted(
    const QImage& before, const QImage& after, QPoint drag, int& compared, QRect inPlace)
{
    const int margin = 16;
    int differing = 0;
    compared = 0;
    // Every third pixel on each axis, 16 pixels in from the edges. For a drag of (10, 0), the
    // after pixel (30, 16) is compared with the before pixel (20, 16). Pairs whose source falls
    // outside before's margin, or where either point lies in inPlace, are not counted in compared.
    for (int y = margin; y < after.height() - margin; y += 3) {
        for (int x = margin; x < after.width() - margin; x += 3) {
            const QPoint from = QPoint(x, y) - drag;
            if (from.x() < margin || from.y() < margin || from.x() >= before.width() - margin
                || from.y() >= before.height() - margin || inPlace.contains(x, y) || inPlace.contains(from))
                continue;
            ++compared;
            differing += after.pixel(x, y) != before.pixel(from);
        }
    }
    return differing;
}

void clickThenDeselect(QListWidget* list, int row)
{
    const QPoint centre = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    // The same point with Ctrl toggles the row's selection off while leaving it current.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, centre);
}

} // namespace WidgetTesting
