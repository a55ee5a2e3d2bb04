#pragma once

#include "rendertheme/Paint.h"

namespace MapGenerator {

// Holds a paint's process-wide font lock for one measuring or drawing step: the font
// engine's face table is shared with the other threads that draw text.
class PaintFontLock {
public:
    explicit PaintFontLock(MapRenderTheme::Paint& paint)
        : m_paint(paint)
    {
        m_paint.lockFont();
    }
    ~PaintFontLock() { m_paint.unlockFont(); }
    PaintFontLock(const PaintFontLock&) = delete;
    PaintFontLock& operator=(const PaintFontLock&) = delete;

private:
    MapRenderTheme::Paint& m_paint;
};

} // namespace MapGenerator
