/*
 * Parses an SVG file into an AGG path renderer, records a positive document size, and scales the
 * stored paths to whatever buffer size renderImage is given. renderImage draws nothing until
 * openFile has succeeded.
 */
#include "graphics/svg/AGGSVGRenderer.h"

#include "graphics/ImageLimits.h"
#include "graphics/svg/SvgParser.h"

#include <cstring>

AGGSVGRenderer::AGGSVGRenderer()
    : m_width(0)
    , m_height(0)
{
}

bool AGGSVGRenderer::openFile(const char* path)
{
    // Clearing first means a failed open leaves an empty renderer with zero size, which
    // renderImage then refuses.
    m_path.remove_all();
    m_width = 0;
    m_height = 0;
    if (!path)
        return false;
    try {
        agg::svg::parser parser(m_path);
        parser.parse(path);
        m_path.arrange_orientations();

        double width = parser.view_box_width() - parser.view_box_x();
        double height = parser.view_box_height() - parser.view_box_y();
        // The negated test also catches NaN. When the view box gives no positive size, for example
        // when no viewBox was read, the extent of the parsed coordinates is used instead.
        if (!(width > 0.0 && height > 0.0)) {
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            width = height = 0;
            if (m_path.bounding_rect(&x1, &y1, &x2, &y2)) {
                width = x2 - x1;
                height = y2 - y1;
            }
        }
        if (!(width > 0.0 && height > 0.0)) {
            m_path.remove_all();
            return false;
        }
        m_width = float(width);
        m_height = float(height);
        return true;
    } catch (...) {
        m_path.remove_all();
        return false;
    }
}

bool AGGSVGRenderer::renderImage(unsigned char* buffer, int width, int height)
{
    if (!buffer || !MapGenerator::isAcceptableImageSize(width, height) || m_width <= 0 || m_height <= 0)
        return false;
    std::memset(buffer, 0, MapGenerator::imageByteSize(width, height, 4));
    try {
        agg::rendering_buffer rbuf(buffer, unsigned(width), unsigned(height), width * 4);
        const agg::trans_affine mtx
            = agg::trans_affine_scaling(width / double(m_width), height / double(m_height));
        return m_path.render(rbuf, mtx);
    } catch (...) {
        return false;
    }
}
