#pragma once

#include "rendertheme/BitmapProperties.h"

namespace MapRenderTheme {

// A symbol or pattern bitmap: pixels in rows top to bottom, each pixel's bytes in the
// order blue, green, red, alpha.
//
// There is no virtual destructor: bitmaps are always released through a shared pointer
// created from the concrete type. The destructor is protected so that a delete through
// this interface cannot compile.
class Bitmap {
public:
    // Marks the bitmap as released ahead of its destructor.
    virtual void destroy() = 0;
    virtual int getHeight() = 0;
    virtual unsigned char* getPixels() = 0;
    virtual int getWidth() = 0;
    virtual int getBytesPerPixel() { return 4; }
    // Copies every field into this bitmap's own record.
    virtual void setBitmapProperties(const BitmapProperties& properties)
    {
        if (&properties != &m_bitmapProperties)
            m_bitmapProperties = properties;
    }

    const BitmapProperties& getBitmapProperties() const { return m_bitmapProperties; }

protected:
    Bitmap() = default;
    Bitmap(const Bitmap&) = default;
    Bitmap& operator=(const Bitmap&) = default;
    ~Bitmap() = default;

    BitmapProperties m_bitmapProperties;
};

} // namespace MapRenderTheme
