#pragma once

#include "rendertheme/Bitmap.h"
#include "rendertheme/BitmapProperties.h"
#include "rendertheme/GraphicAdapter.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace MapRenderTheme {

// The attributes of one theme element as (name, value) pairs in document order.
using AttributeList = std::vector<std::pair<std::string, std::string>>;

// Attribute parsers shared by every theme builder, and the resolution of symbol sources.
// Every number is read as the "C" locale reads it, whatever the process locale. The
// parsers take the attribute name first; they do not use it.
class XmlUtils {
public:
    // Limits on what a theme may ask of a symbol or pattern bitmap: 2048 pixels (or per
    // cent) a side and a scale of 16 keep one decoded symbol within a few tens of MiB.
    static constexpr float MAX_SYMBOL_SIZE = 2048.0f;
    static constexpr float MAX_SYMBOL_SCALE = 16.0f;

    // The decoded bitmap of the properties' source; null when the properties are missing,
    // their source is empty, or the requested size leaves nothing to draw. Resolves `src`
    // in place: "file:" and "file:/" sources and bare names are relative to the prefix,
    // "jar:" and "qrc:" sources name embedded resources (":/" followed by the path).
    static std::shared_ptr<Bitmap> createBitmap(GraphicAdapter& adapter, const std::string& relativePathPrefix,
                                                const std::shared_ptr<BitmapProperties>& properties);
    // The path under which a source is looked up.
    static std::string resolveSource(const std::string& relativePathPrefix, const std::string& src);

    // A trailing "dp" multiplies by the engine's density factor.
    static float parseFloat(const std::string& name, const std::string& text);
    static int parseInteger(const std::string& name, const std::string& text);
    // Negative results become 1.
    static float parseNonNegativeFloat(const std::string& name, const std::string& text);
    static int parseNonNegativeInteger(const std::string& name, const std::string& text);
    // "true" and "false" in any letter case, otherwise whether the leading integer is not 0.
    static bool parseBoolean(const std::string& name, const std::string& text);
    // Appends every comma-separated piece (an empty one reads as 0) times the factor.
    static bool parseFloatArray(const std::string& name, const std::string& text, std::vector<float>& out,
                                float factor);

    // The leading decimal integer as atoi reads it (white space, sign, digits; 0 when there
    // are none), saturated at the limits of int instead of overflowing.
    static int atoiC(const std::string& text);
    // Float to int, truncated toward zero; NaN gives 0 and values beyond int saturate.
    static int truncateToInt(float value);

    // Keeps a requested symbol width or height within [0, MAX_SYMBOL_SIZE] (NaN gives 0).
    static float clampSymbolSize(float value);
    // Keeps a requested symbol scale within [0, MAX_SYMBOL_SCALE] (NaN gives 1).
    static float clampSymbolScale(float value);
    // Bounds the sizes of a request record in place.
    static void clampBitmapProperties(BitmapProperties& properties);
};

// Appends the pieces of the text between delimiter characters. An empty text gives none;
// empty pieces before and between delimiters are kept; a final delimiter adds none.
void splitByDelimiter(const std::string& text, char delimiter, std::vector<std::string>& pieces);

// A process-wide linear congruential generator (state starts at 0).
int randCust();

} // namespace MapRenderTheme
