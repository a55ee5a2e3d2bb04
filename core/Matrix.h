#pragma once

namespace MapCore {

// The engine's 2D affine transform. Angles in radians. Each operation appends to the
// transform built so far.
class Matrix {
public:
    Matrix() = default;
    virtual ~Matrix() = default;

    virtual void resetMatrix() = 0;
    virtual bool isIdentity() = 0;
    virtual void rotate(float angle) = 0;
    virtual void rotate(float angle, float px, float py) = 0;
    virtual void scale(float sx, float sy) = 0;
    virtual void scale(float sx, float sy, float px, float py) = 0;
    virtual void translate(float dx, float dy) = 0;
};

} // namespace MapCore
