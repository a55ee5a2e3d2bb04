#include "graphics/AGGMatrix.h"

#include <cmath>

namespace MapGenerator {

void AGGMatrix::resetMatrix() { m_matrix.reset(); }

bool AGGMatrix::isIdentity()
{
    // An absolute tolerance on each of the six values: AGG 2.6's own test compares by
    // relative magnitude, which would call a translation of 1e-15 a real one.
    const double epsilon = 1e-14;
    return std::fabs(m_matrix.sx - 1.0) <= epsilon && std::fabs(m_matrix.shy) <= epsilon &&
           std::fabs(m_matrix.shx) <= epsilon && std::fabs(m_matrix.sy - 1.0) <= epsilon &&
           std::fabs(m_matrix.tx) <= epsilon && std::fabs(m_matrix.ty) <= epsilon;
}

void AGGMatrix::rotate(float angle) { m_matrix.rotate(static_cast<double>(angle)); }

void AGGMatrix::rotate(float angle, float px, float py)
{
    m_matrix.translate(-static_cast<double>(px), -static_cast<double>(py));
    m_matrix.rotate(static_cast<double>(angle));
    m_matrix.translate(static_cast<double>(px), static_cast<double>(py));
}

void AGGMatrix::scale(float sx, float sy) { m_matrix.scale(static_cast<double>(sx), static_cast<double>(sy)); }

void AGGMatrix::scale(float sx, float sy, float px, float py)
{
    const double x = sx;
    const double y = sy;
    m_matrix.sx *= x;
    m_matrix.shx *= x;
    m_matrix.shy *= y;
    m_matrix.sy *= y;
    m_matrix.tx = (m_matrix.tx - px) * x + px;
    m_matrix.ty = (m_matrix.ty - py) * y + py;
}

void AGGMatrix::translate(float dx, float dy)
{
    m_matrix.tx += dx;
    m_matrix.ty += dy;
}

} // namespace MapGenerator
