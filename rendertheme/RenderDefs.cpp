/*
 * Defines the theme's name-to-enumeration tables and fills them on demand. Attribute parsing
 * upper-cases a value with toUpperAscii and looks it up in the matching table, so initMaps has to
 * have run before any lookup can find anything.
 */
#include "rendertheme/RenderDefs.h"

namespace MapRenderTheme {

std::map<std::string, RenderDefs::FontFamily> RenderDefs::FontFamilyMap;
std::map<std::string, RenderDefs::FontStyle> RenderDefs::FontStyleMap;
std::map<std::string, RenderDefs::Style> RenderDefs::StyleMap;
std::map<std::string, RenderDefs::Align> RenderDefs::AlignMap;
std::map<std::string, RenderDefs::Cap> RenderDefs::CapMap;
std::map<std::string, RenderDefs::Position> RenderDefs::PositionMap;
std::map<std::string, RenderDefs::Scaling> RenderDefs::ScalingMap;

// The guard tests only the font-family table, since all seven tables are filled together in one
// call.
void RenderDefs::initMaps()
{
    if (!FontFamilyMap.empty())
        return;

    // emplace never replaces a present entry.
    FontFamilyMap.emplace("DEFAULT", FontFamily::DEFAULT);
    FontFamilyMap.emplace("DEFAULT_BOLD", FontFamily::DEFAULT_BOLD);
    FontFamilyMap.emplace("MONOSPACE", FontFamily::MONOSPACE);
    FontFamilyMap.emplace("SANS_SERIF", FontFamily::SANS_SERIF);
    FontFamilyMap.emplace("SERIF", FontFamily::SERIF);

    FontStyleMap.emplace("BOLD", FontStyle::BOLD);
    FontStyleMap.emplace("BOLD_ITALIC", FontStyle::BOLD_ITALIC);
    FontStyleMap.emplace("ITALIC", FontStyle::ITALIC);
    FontStyleMap.emplace("NORMAL", FontStyle::NORMAL);

    StyleMap.emplace("FILL", Style::FILL);
    StyleMap.emplace("STROKE", Style::STROKE);

    AlignMap.emplace("CENTER", Align::CENTER);
    AlignMap.emplace("LEFT", Align::LEFT);
    AlignMap.emplace("RIGHT", Align::RIGHT);

    CapMap.emplace("BUTT", Cap::BUTT);
    CapMap.emplace("ROUND", Cap::ROUND);
    CapMap.emplace("SQUARE", Cap::SQUARE);

    // Position and Align both hold "LEFT" and "RIGHT"; the tables are separate, so each attribute
    // resolves within its own table.
    PositionMap.emplace("BELOW", Position::BELOW);
    PositionMap.emplace("ABOVE", Position::ABOVE);
    PositionMap.emplace("LEFT", Position::LEFT);
    PositionMap.emplace("RIGHT", Position::RIGHT);

    ScalingMap.emplace("DEFAULT", Scaling::DEFAULT);
    ScalingMap.emplace("TILING", Scaling::TILING);
    ScalingMap.emplace("SIZE", Scaling::SIZE);
    ScalingMap.emplace("PERCENT", Scaling::PERCENT);
}

// Works byte by byte on a copy: "Round" becomes "ROUND", while a byte such as 0xC3 lies outside
// 'a'..'z' and is kept.
std::string RenderDefs::toUpperAscii(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

} // namespace MapRenderTheme
