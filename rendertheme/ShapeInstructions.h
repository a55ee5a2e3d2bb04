/*
 * Declares builder and instruction pairs for areas, lines and circles. Each builder parses its
 * attributes in its constructor and keeps the results in public fields. build() passes the builder
 * to the instruction's constructor, which copies those fields. Area and Line draw only for ways,
 * Circle only for nodes, and none of them reacts to text scaling.
 */
#pragma once

#include "rendertheme/Bitmap.h"
#include "rendertheme/BitmapProperties.h"
#include "rendertheme/GraphicAdapter.h"
#include "rendertheme/Paint.h"
#include "rendertheme/RenderInstruction.h"
#include "rendertheme/XmlUtils.h"

#include <memory>
#include <string>

namespace MapRenderTheme {

// Forward declarations let each builder's build() name its instruction type before that class is
// defined.
class Area;
class Circle;
class Line;

// Theme lengths become pixels at load time: value × map scale factor × user scale factor.
float themeLengthFactor();

class AreaBuilder {
public:
    AreaBuilder(GraphicAdapter& adapter, const std::string& elementName, const AttributeList& attributes, int level,
                const std::string& relativePathPrefix);
    std::shared_ptr<Area> build();

    // Carries the bitmap shader when a src is given.
    std::shared_ptr<Paint> fill;
    // Handed unchanged to the callback with each draw.
    int level;
    std::shared_ptr<Paint> stroke;
    // The 1.0 default is used as given and is not multiplied by themeLengthFactor, unlike a parsed
    // stroke-width.
    float strokeWidth = 1.0f;
};

// A filled and outlined way; a "src" pattern becomes the fill's shader.
class Area : public RenderInstruction {
public:
    explicit Area(AreaBuilder& builder);
    ~Area();

    void destroy() override;
    void renderNode(RenderCallback&, std::vector<MapCore::Tag>&) override {}
    void renderWay(RenderCallback& callback, std::vector<MapCore::Tag>& tags) override;
    void scaleStrokeWidth(float factor) override;
    void scaleTextSize(float) override {}

    std::shared_ptr<Paint> fill;
    int level;
    std::shared_ptr<Paint> stroke;
    // Base width. The paint's width is this times the last scaleStrokeWidth factor.
    float strokeWidth;
};

class LineBuilder {
public:
    LineBuilder(GraphicAdapter& adapter, const std::string& elementName, const AttributeList& attributes, int level,
                const std::string& relativePathPrefix);
    std::shared_ptr<Line> build();

    int level;
    std::shared_ptr<Paint> paint;
    // The same unscaled 1.0 default as in AreaBuilder.
    float strokeWidth = 1.0f;
};

// A stroked way; a "src" pattern becomes the stroke's shader.
class Line : public RenderInstruction {
public:
    explicit Line(LineBuilder& builder);
    ~Line();

    void destroy() override;
    void renderNode(RenderCallback&, std::vector<MapCore::Tag>&) override {}
    void renderWay(RenderCallback& callback, std::vector<MapCore::Tag>& tags) override;
    void scaleStrokeWidth(float factor) override;
    void scaleTextSize(float) override {}

    int level;
    std::shared_ptr<Paint> paint;
    // Base width that scaleStrokeWidth multiplies.
    float strokeWidth;
};

class CircleBuilder {
public:
    CircleBuilder(GraphicAdapter& adapter, const std::string& elementName, const AttributeList& attributes, int level);
    std::shared_ptr<Circle> build();

    std::shared_ptr<Paint> fill;
    int level;
    // Stays 0 unless "radius" or "r" is given.
    float radius = 0;
    bool scaleRadius = false;
    std::shared_ptr<Paint> stroke;
    float strokeWidth = 1.0f;
};

// A circle at a point of interest; with "scale-radius" it grows with the zoom level.
class Circle : public RenderInstruction {
public:
    explicit Circle(CircleBuilder& builder);

    void destroy() override;
    void renderNode(RenderCallback& callback, std::vector<MapCore::Tag>& tags) override;
    void renderWay(RenderCallback&, std::vector<MapCore::Tag>&) override {}
    void scaleStrokeWidth(float factor) override;
    void scaleTextSize(float) override {}

    std::shared_ptr<Paint> fill;
    int level;
    // Base radius in pixels. Only scaling circles draw anything other than this.
    float radius;
    // The radius actually drawn. It is changed only by scaleStrokeWidth on a scaling circle.
    float renderRadius;
    bool scaleRadius;
    std::shared_ptr<Paint> stroke;
    float strokeWidth;
};

} // namespace MapRenderTheme
