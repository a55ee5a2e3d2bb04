/*
 * Snapshots a placed point label into a record that neighbouring tiles can redraw.
 */
#include "renderer/Dependency.h"

#include "renderer/PointTextContainer.h"

namespace MapGenerator {

// tiles starts with the drawing tile only. The boundary and paints are shared pointers, so the
// record and the label share those objects.
DependencyText::DependencyText(const PointTextContainer& label, const MapCore::Tile& tile)
    : boundary(label.boundary)
    , haloPaint(label.haloPaint)
    , textPaint(label.textPaint)
    , text(label.text)
    , tiles { tile }
    , forceDraw(label.forceDraw)
    , priority(label.priority)
    , backgroundFill(label.backgroundFill)
    , backgroundStroke(label.backgroundStroke)
    , backgroundOver(label.backgroundOver)
    , backgroundRounded(label.backgroundRounded)
    , backgroundExtent(label.backgroundExtent)
{
}

} // namespace MapGenerator
