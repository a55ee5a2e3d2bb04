/*
 * Maps a font family and style to a TrueType file name under the font directory. The unicode flag
 * overrides both and picks one fixed file.
 */
#include "graphics/StandardFontProvider.h"

using MapRenderTheme::RenderDefs;

// A null directory becomes empty. The directory is joined to the name with no separator added, so
// it must end with one.
StandardFontProvider::StandardFontProvider(const char* fontDirectory)
    : m_fontDirectory(fontDirectory ? fontDirectory : "")
{
}

std::string StandardFontProvider::getPathToFontFile(RenderDefs::FontFamily family, RenderDefs::FontStyle style,
                                                    bool unicodeFont)
{
    if (unicodeFont)
        return m_fontDirectory + "unifont-6.3.20131020.ttf";

    // BOLD_ITALIC sets both flags, so for SERIF it selects the -BoldItalic file.
    const bool bold = style == RenderDefs::FontStyle::BOLD || style == RenderDefs::FontStyle::BOLD_ITALIC;
    const bool italic = style == RenderDefs::FontStyle::BOLD_ITALIC || style == RenderDefs::FontStyle::ITALIC;

    std::string name;
    switch (family) {
    case RenderDefs::FontFamily::SERIF:
        name = "DejaVuSerif";
        name += bold && italic ? "-BoldItalic" : bold ? "-Bold" : italic ? "-Italic" : "";
        break;
    case RenderDefs::FontFamily::MONOSPACE:
        name = "DejaVuSansMono";
        name += bold && italic ? "-BoldOblique" : bold ? "-Bold" : italic ? "-Oblique" : "";
        break;
    case RenderDefs::FontFamily::DEFAULT_BOLD:
        // Always the bold face: only the slant follows the style.
        name = "DejaVuSans-Bold";
        // With a slant the name becomes the -BoldOblique face; without one it stays plain -Bold,
        // whatever the bold flag says.
        name += italic ? "Oblique" : "";
        break;
    default:
        name = "DejaVuSans";
        name += bold && italic ? "-BoldOblique" : bold ? "-Bold" : italic ? "-Oblique" : "";
        break;
    }
    return m_fontDirectory + name + ".ttf";
}
