#pragma once

#include "core/Matrix.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <agg_trans_affine.h>
#pragma GCC diagnostic pop

namespace MapGenerator {

// A 2D affine transform on AGG's; drawing code hands m_matrix to the drawing context as an
// image transform. Angles in radians; every operation applies after the transform built
// so far.
class AGGMatrix : public MapCore::Matrix {
public:
    AGGMatrix() = default;

    void resetMatrix() override;
    // Within 1e-14.
    bool isIdentity() override;
    void rotate(float angle) override;
    // About the pivot (px, py).
    void rotate(float angle, float px, float py) override;
    void scale(float sx, float sy) override;
    // About the pivot: a point p becomes (p − pivot) × s + pivot.
    void scale(float sx, float sy, float px, float py) override;
    void translate(float dx, float dy) override;

    agg::trans_affine m_matrix;
};

} // namespace MapGenerator
