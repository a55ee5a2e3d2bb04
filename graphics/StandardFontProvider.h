#pragma once

#include "graphics/FontProviderInterface.h"

#include <string>

// Maps a font family and style to a DejaVu file, or to the Unicode font, in one folder.
// The provider does not check that the file exists.
class StandardFontProvider : public FontProviderInterface {
public:
    // The directory is used as a plain prefix; callers pass one that ends with "/".
    explicit StandardFontProvider(const char* fontDirectory);

    std::string getPathToFontFile(MapRenderTheme::RenderDefs::FontFamily family,
                                  MapRenderTheme::RenderDefs::FontStyle style, bool unicodeFont) override;

private:
    std::string m_fontDirectory;
};
