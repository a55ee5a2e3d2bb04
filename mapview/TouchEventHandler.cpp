/*
 * Turns pointer and pinch events into map movement. A primary-button press starts a drag whose
 * moves shift the map centre by the pointer's displacement. A pinch scales the frame buffer around
 * a pivot while it runs, and converts its applied scale into whole zoom levels when it ends.
 * onScaleBegin must come before onScale and onScaleEnd, because it resets both scales to 1 and
 * fixes the pivot.
 */
#include "mapview/TouchEventHandler.h"

#include "mapview/FrameBuffer.h"
#include "mapview/MapView.h"
#include "mapview/MapViewPosition.h"

#include <cmath>

namespace MapGenerator {

// Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3, -1.4 gives -1.
double roundCust(double x)
{
    return x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
}

TouchEventHandler::TouchEventHandler(MapView* mapView)
    : m_mapView(mapView)
    , m_position(mapView->getMapViewPosition())
{
}

bool TouchEventHandler::onActionDown(float x, float y, int button)
{
    if (button != PRIMARY_BUTTON)
        return false;
    m_actionState = STATE_DRAGGING;
    m_lastX = x;
    m_lastY = y;
    return true;
}

bool TouchEventHandler::onActionMove(float x, float y)
{
    if (m_actionState != STATE_DRAGGING)
        return false;
    // Displacement since the previous event, which then becomes the reference: moving from x 100
    // to 110 shifts the centre by 10.
    const double dx = x - m_lastX;
    const double dy = y - m_lastY;
    m_lastX = x;
    m_lastY = y;
    if (m_position)
        m_position->moveCenter(static_cast<float>(dx), static_cast<float>(dy));
    return true;
}

bool TouchEventHandler::onActionUp(float, float)
{
    // Ends a drag whatever the position or button.
    m_actionState = STATE_IDLE;
    return true;
}

bool TouchEventHandler::onScaleBegin(float focusX, float focusY)
{
    m_appliedScale = 1.0f;
    m_accumulatedScale = 1.0f;
    // A focus at 0 or below on either axis, including the left or top edge, falls back to the
    // view's middle.
    if (focusX > 0 && focusY > 0) {
        m_pivotX = focusX;
        m_pivotY = focusY;
    } else {
        m_pivotX = static_cast<float>(m_mapView->getWidth() / 2);
        m_pivotY = static_cast<float>(m_mapView->getHeight() / 2);
    }
    return true;
}

bool TouchEventHandler::onScale(float factor)
{
    // The pinch scale is divided by and its logarithm becomes a number of zoom levels: a
    // factor that makes it zero, negative, infinite or not a number is no pinch.
    const float accumulated = m_accumulatedScale * factor;
    if (!(accumulated > 0.0f) || !std::isfinite(accumulated))
        return false;
    m_accumulatedScale = accumulated;
    // Redraws only when the accumulated scale leaves the threshold band around the applied one.
    // The buffer is post-scaled by the ratio, so the steps compose: applied 1.0 and accumulated
    // 1.3 scale by 1.3, then 1.56 scales by 1.2.
    if (m_accumulatedScale < m_appliedScale - m_scaleThreshold
        || m_accumulatedScale > m_appliedScale + m_scaleThreshold) {
        const float change = m_accumulatedScale / m_appliedScale;
        if (auto frameBuffer = m_mapView->getFrameBuffer())
            frameBuffer->matrixPostScale(change, change, m_pivotX, m_pivotY);
        m_mapView->requestPaint();
        m_appliedScale = m_accumulatedScale;
    }
    return true;
}

bool TouchEventHandler::onScaleEnd()
{
    // Levels are log2 of the applied scale, rounded: 1.5 gives 0.58, so 1 level; 0.7 gives -0.51,
    // so -1. A pinch that never passed the threshold keeps 1.0, giving 0 levels.
    const int levels = static_cast<int>(roundCust(std::log(m_appliedScale) / std::log(2.0)));
    if (m_position)
        m_position->zoom(levels, m_appliedScale);
    return true;
}

} // namespace MapGenerator
