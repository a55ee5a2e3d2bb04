#pragma once

#include "core/MapTypes.h"
#include "rendertheme/Paint.h"

#include <memory>
#include <vector>

namespace MapGenerator {

enum ShapeType { CIRCLE = 0, WAY = 1 };

// A drawable shape of one tile. No virtual destructor: shapes are always owned by shared
// pointers made from the concrete type, and the protected destructor keeps a delete
// through this base from compiling.
class ShapeContainer {
public:
    virtual int getShapeType() = 0;

protected:
    ShapeContainer() = default;
    ShapeContainer(const ShapeContainer&) = default;
    ShapeContainer& operator=(const ShapeContainer&) = default;
    ~ShapeContainer() = default;
};

class CircleContainer final : public ShapeContainer {
public:
    CircleContainer(const std::shared_ptr<MapCore::Point>& center, float radius)
        : center(center)
        , radius(radius)
    {
    }

    int getShapeType() override { return CIRCLE; }

    // Shared by the fill and the stroke container of one circle.
    std::shared_ptr<MapCore::Point> center;
    float radius;
};

class WayContainer final : public ShapeContainer {
public:
    explicit WayContainer(const std::vector<std::vector<MapCore::Point>>& coordinates)
        : coordinates(coordinates)
    {
    }

    int getShapeType() override { return WAY; }

    // Blocks in tile pixels, in map-file order; only block 0 decides closure and decorations.
    std::vector<std::vector<MapCore::Point>> coordinates;
};

// A shape with the theme paint that draws it. The paint belongs to the loaded theme, which
// outlives every container: the renderer clears its lists after each tile and before the
// theme is released.
class ShapePaintContainer {
public:
    ShapePaintContainer(const std::shared_ptr<ShapeContainer>& shape, MapRenderTheme::Paint* paint)
        : paint(paint)
        , shape(shape)
    {
    }

    MapRenderTheme::Paint* paint;
    std::shared_ptr<ShapeContainer> shape;
};

} // namespace MapGenerator
