#pragma once

// Input and waiting helpers of the window tests: mouse and wheel events sent straight to a
// widget (the offscreen platform has no pointer to move), and waits that run the event
// loop so that queued repaints arrive.

#include "mapview/MapView.h"
#include "mapview/OverlayController.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QStringList>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <functional>

namespace WidgetTesting {

// Sends one mouse event; returns whether the widget accepted it.
inline bool sendMouse(QWidget* widget, QEvent::Type type, QPoint position, Qt::MouseButton button,
    Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(
        type, QPointF(position), QPointF(widget->mapToGlobal(position)), button, buttons, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

inline void press(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(widget, QEvent::MouseButtonPress, position, button, button);
}

inline void release(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(widget, QEvent::MouseButtonRelease, position, button, Qt::NoButton);
}

// A press, moves in steps and a release with the left button, as a hand drags.
inline void dragWithLeftButton(QWidget* widget, QPoint from, QPoint by, int steps = 8)
{
    press(widget, from);
    for (int step = 1; step <= steps; ++step)
        sendMouse(widget, QEvent::MouseMove, from + by * step / steps, Qt::NoButton, Qt::LeftButton);
    release(widget, from + by);
}

// A wheel turn by angleDelta (x across, y the usual vertical wheel); returns whether the
// widget accepted it.
inline bool wheel(QWidget* widget, QPoint position, QPoint angleDelta)
{
    QWheelEvent event(QPointF(position), QPointF(widget->mapToGlobal(position)), QPoint(), angleDelta,
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

inline bool wheel(QWidget* widget, QPoint position, int delta)
{
    return wheel(widget, position, QPoint(0, delta));
}

// Sends a key press or release; returns whether the widget accepted it.
inline bool sendKey(QWidget* widget, QEvent::Type type, int key)
{
    QKeyEvent event(type, key, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// Clicks the list's row, then Ctrl+clicks it: the row stays current but is no longer
// selected, so not highlighted.
void clickThenDeselect(QListWidget* list, int row);

// Runs the event loop until the condition holds; false after the timeout.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = TestSupport::WORK_TIMEOUT_MS);

// Waits until the tile worker has nothing left and the overlay thread has drawn every
// request, with the repaints they asked for delivered.
bool waitUntilSettled(MapGenerator::MapView& view);

// The widget as painted now.
inline QImage grabbed(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// How many pixels of the image differ from the colour.
int pixelsOtherThan(const QImage& image, QRgb colour, QRect area = QRect());

// The pixels of the picture after a drag that differ from the picture before it shifted by
// the drag, probed away from the edges where both show the same part of the map and outside
// the part that stays in place (the scale bar's corner); how many were compared goes to
// compared.
int differencesFromShifted(
    const QImage& before, const QImage& after, QPoint drag, int& compared, QRect inPlace = QRect());

// Closes the next popup menu that opens and keeps the texts and enabled states of its
// entries; runs the entry with the given text first, if any.
class PopupWatcher {
public:
    explicit PopupWatcher(const QString& choose = QString())
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, choose] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            m_timer.stop();
            opened = true;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                entries << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
                if (action->text() == choose)
                    chosen = action;
            }
            menu->close();
            if (chosen)
                chosen->trigger();
        });
        m_timer.start();
    }

    bool opened = false;
    QStringList entries;

private:
    QTimer m_timer;
};

} // namespace WidgetTesting
