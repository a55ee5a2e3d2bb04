#pragma once

#include <memory>

namespace MapGenerator {

class MapView;
class MapViewPosition;

// Rounds half away from zero: roundCust(0.5) is 1, roundCust(-0.5) is -1.
double roundCust(double x);

// Turns pointer input into map movement. A drag with the primary button moves the map
// content with the pointer, one to one. A pinch first scales the picture on screen about
// its focus (through the frame buffer's display transform) and, when it ends, zooms by the
// whole number of levels nearest to the pinch scale; the zoom animation takes the picture
// from the pinched scale to the new level. Used on the GUI thread only.
class TouchEventHandler {
public:
    // The button number of onActionDown that drags: the left mouse button, or a finger.
    static const int PRIMARY_BUTTON = 1;

    // Works on the view's position as it is now: the view makes a new handler with each
    // new position.
    explicit TouchEventHandler(MapView* mapView);
    TouchEventHandler(const TouchEventHandler&) = delete;
    TouchEventHandler& operator=(const TouchEventHandler&) = delete;

    // Each returns whether it took the event.
    bool onActionDown(float x, float y, int button);
    bool onActionMove(float x, float y);
    bool onActionUp(float x, float y);
    // A pinch: onScaleBegin, any number of onScale with the factor since the last one,
    // then onScaleEnd. A factor that is no scale (not above 0, or not finite) is not taken.
    bool onScaleBegin(float focusX, float focusY);
    bool onScale(float factor);
    bool onScaleEnd();

    // The current pinch: the scale the display transform shows, the product of all its
    // factors, and the view pixel it scales about.
    float getAppliedScale() const { return m_appliedScale; }
    float getAccumulatedScale() const { return m_accumulatedScale; }
    float getPivotX() const { return m_pivotX; }
    float getPivotY() const { return m_pivotY; }

private:
    static const int STATE_IDLE = -1;
    static const int STATE_DRAGGING = 1;

    MapView* m_mapView;
    std::shared_ptr<MapViewPosition> m_position;
    double m_lastX = -1;
    double m_lastY = -1;
    int m_actionState = STATE_IDLE;
    // Changes of the pinch scale smaller than this collect until they add up, which keeps
    // the repaints down.
    float m_scaleThreshold = 0.05f;
    float m_pivotX = 0;
    float m_pivotY = 0;
    float m_appliedScale = 1.0f;
    float m_accumulatedScale = 1.0f;
};

} // namespace MapGenerator
