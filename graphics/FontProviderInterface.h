/*
 * Declares the abstract font-file lookup that callers use through a pointer or reference to an
 * implementation.
 */
#pragma once

#include "rendertheme/RenderDefs.h"

#include <string>

// Finds the TrueType file for a font family and style.
class FontProviderInterface {
public:
    virtual std::string getPathToFontFile(MapRenderTheme::RenderDefs::FontFamily family,
                                          MapRenderTheme::RenderDefs::FontStyle style, bool unicodeFont) = 0;

protected:
    FontProviderInterface() = default;
    FontProviderInterface(const FontProviderInterface&) = default;
    FontProviderInterface& operator=(const FontProviderInterface&) = default;
    // The destructor is protected and not virtual, so an object cannot be deleted through this
    // interface, only as its concrete type.
    ~FontProviderInterface() = default;
};
