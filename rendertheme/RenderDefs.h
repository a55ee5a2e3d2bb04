#pragma once

#include <map>
#include <string>

namespace MapRenderTheme {

// The theme's enumerations and the process-wide tables from their upper-case names to
// their values. The values are handed to paints unchanged, so they must not be renumbered.
class RenderDefs {
public:
    enum class FontFamily : int { DEFAULT = 0, DEFAULT_BOLD = 1, MONOSPACE = 2, SANS_SERIF = 3, SERIF = 4 };
    enum class FontStyle : int { BOLD = 0, BOLD_ITALIC = 1, ITALIC = 2, NORMAL = 3 };
    enum class Style : int { FILL = 0, STROKE = 1 };
    enum class Align : int { CENTER = 0, LEFT = 1, RIGHT = 2 };
    enum class Cap : int { BUTT = 0, ROUND = 1, SQUARE = 2 };
    enum class Position : int { BELOW = 0, ABOVE = 1, LEFT = 2, RIGHT = 3 };
    enum class Scaling : int { DEFAULT = 0, TILING = 1, SIZE = 2, PERCENT = 3 };

    static std::map<std::string, FontFamily> FontFamilyMap;
    static std::map<std::string, FontStyle> FontStyleMap;
    static std::map<std::string, Style> StyleMap;
    static std::map<std::string, Align> AlignMap;
    static std::map<std::string, Cap> CapMap;
    static std::map<std::string, Position> PositionMap;
    static std::map<std::string, Scaling> ScalingMap;

    // Fills the seven tables once; later calls change nothing.
    static void initMaps();

    // Upper-cases ASCII letters only; bytes of 0x80 and above stay, whatever the locale.
    static std::string toUpperAscii(const std::string& text);

    // Looks an attribute value up in one of the tables after upper-casing it. A value that
    // names no entry leaves `result` as it was (the attribute keeps its default) and
    // returns false.
    template <typename E>
    static bool lookup(const std::map<std::string, E>& table, const std::string& value, E& result)
    {
        const auto it = table.find(toUpperAscii(value));
        if (it == table.end())
            return false;
        result = it->second;
        return true;
    }
};

} // namespace MapRenderTheme
