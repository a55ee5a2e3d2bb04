#pragma once

// Input and waiting helpers of the window tests: mouse and wheel events sent straight to a
// widget (the offscreen platform has no pointer to move), and waits that run the event
// loop so that queued repaints arrive.

#include "mapview/MapView.h"
#include "mapview/OverlayController.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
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

inline void wheel(QWidget* widget, QPoint position, int delta)
{
    QWheelEvent event(QPointF(position), QPointF(widget->mapToGlobal(position)), QPoint(), QPoint(0, delta),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Sends a key press or release; returns whether the widget accepted it.
inline bool sendKey(QWidget* widget, QEvent::Type type, int key)
{
    QKeyEvent event(type, key, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// Runs the event loop until the condition holds; false after the timeout.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000);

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

} // namespace WidgetTesting
