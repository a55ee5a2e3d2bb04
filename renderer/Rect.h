#pragma once

namespace MapGenerator {

// An axis-aligned rectangle in tile pixels; width is right - left, height bottom - top.
template <typename T> class Rect {
public:
    Rect() = default;
    Rect(T left, T top, T right, T bottom)
        : left(left)
        , top(top)
        , right(right)
        , bottom(bottom)
    {
    }

    T width() const { return right - left; }
    T height() const { return bottom - top; }

    T left = 0;
    T top = 0;
    T right = 0;
    T bottom = 0;
};

} // namespace MapGenerator
