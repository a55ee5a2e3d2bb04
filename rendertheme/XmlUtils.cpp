/*
 * Parses theme attribute text into numbers and booleans, bounds symbol requests, and resolves
 * symbol sources before the graphic adapter decodes them. The float and integer parsers share
 * stripDp, which removes a "dp" suffix so the number is scaled by the density factor. The
 * non-negative variants wrap these parsers, and parseFloatArray calls parseFloat on each comma
 * piece. createBitmap clamps the request and rewrites its source before it asks the adapter to
 * decode, so the decode sees sizes within the limits.
 */
#include "rendertheme/XmlUtils.h"

#include "core/CNumbers.h"
#include "core/MapSettings.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace MapRenderTheme {

namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    // Compares at most the prefix length, so a text shorter than the prefix compares unequal.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Splits off a lower-case "dp" suffix; false when there is none.
bool stripDp(const std::string& text, std::string& number)
{
    // Only a lower-case suffix counts: "5dp" gives the number "5", and a lone "dp" gives an empty
    // number.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "dp") != 0)
        return false;
    number = text.substr(0, text.size() - 2);
    return true;
}

std::string toLowerAscii(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

} // namespace

int XmlUtils::atoiC(const std::string& text)
{
    size_t i = 0;
    // Skips a space and the control characters tab through carriage return, as isspace does in the
    // C locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Holding the magnitude at INT_MAX + 1 keeps the long long from overflowing on long digit
        // runs and still lets a minus sign reach INT_MIN exactly: "-2147483648" and "-9999999999"
        // both give -2147483648.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // saturate, keep reading digits
    }
    if (negative)
        value = -value;
    // Only a positive value can exceed INT_MAX here, so "2147483648" becomes 2147483647.
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

int XmlUtils::truncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // 2147483520 is the largest float below 2^31: every float up to it converts exactly.
    if (value >= 2147483520.0f)
        return 2147483520;
    // -2^31 is itself a float, so anything at or below it maps to INT_MIN. Between the bounds the
    // cast truncates toward zero, so -3.7 gives -3.
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

float XmlUtils::parseFloat(const std::string& /*name*/, const std::string& text)
{
    std::string number;
    if (stripDp(text, number))
        return static_cast<float>(MapCore::CNumbers::atof(number)) * MapCore::MapSettings::getDPScaleFactor();
    return static_cast<float>(MapCore::CNumbers::atof(text));
}

int XmlUtils::parseInteger(const std::string& /*name*/, const std::string& text)
{
    std::string number;
    if (stripDp(text, number))
        return truncateToInt(static_cast<float>(atoiC(number)) * MapCore::MapSettings::getDPScaleFactor());
    // Passing through a float is deliberate: large integers come back at float precision.
    return truncateToInt(static_cast<float>(atoiC(text)));
}

float XmlUtils::parseNonNegativeFloat(const std::string& name, const std::string& text)
{
    const float value = parseFloat(name, text);
    // A negative value is replaced by 1, not clamped to 0. NaN compares false and passes through
    // unchanged.
    return value < 0 ? 1.0f : value;
}

int XmlUtils::parseNonNegativeInteger(const std::string& name, const std::string& text)
{
    const int value = parseInteger(name, text);
    return value < 0 ? 1 : value;
}

bool XmlUtils::parseBoolean(const std::string& /*name*/, const std::string& text)
{
    const std::string lower = toLowerAscii(text);
    if (lower == "true")
        return true;
    if (lower == "false")
        return false;
    // Any other text falls through to atoiC: "yes" gives false, while "2" and " -1" give true.
    return atoiC(text) != 0;
}

bool XmlUtils::parseFloatArray(const std::string& name, const std::string& text, std::vector<float>& out,
                               float factor)
{
    // Read as a stream reads lines ending in ",": every piece counts, also the empty one
    // after a final comma, and an empty text is one empty piece.
    size_t start = 0;
    while (true) {
        // "1,,2," gives the four pieces "1", "", "2" and "", each parsed and multiplied by the
        // factor. The function returns true in every case.
        const size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            out.push_back(parseFloat(name, text.substr(start)) * factor);
            break;
        }
        out.push_back(parseFloat(name, text.substr(start, comma - start)) * factor);
        start = comma + 1;
    }
    return true;
}

float XmlUtils::clampSymbolSize(float value)
{
    if (!(value > 0))
        return 0; // negative and NaN
    return value > MAX_SYMBOL_SIZE ? MAX_SYMBOL_SIZE : value;
}

float XmlUtils::clampSymbolScale(float value)
{
    // A NaN scale falls back to 1, an unscaled symbol. For sizes, NaN gives 0 instead.
    if (std::isnan(value))
        return 1.0f;
    if (value < 0)
        return 0;
    return value > MAX_SYMBOL_SCALE ? MAX_SYMBOL_SCALE : value;
}

void XmlUtils::clampBitmapProperties(BitmapProperties& properties)
{
    properties.width = clampSymbolSize(properties.width);
    properties.height = clampSymbolSize(properties.height);
    properties.scale = clampSymbolScale(properties.scale);
}

std::string XmlUtils::resolveSource(const std::string& relativePathPrefix, const std::string& src)
{
    // The longer prefix is tested first: "file:/a.png" with prefix "/t/" gives "/t/a.png", where
    // stripping only "file:" would give "/t//a.png".
    if (startsWith(src, "file:/"))
        return relativePathPrefix + src.substr(6);
    if (startsWith(src, "file:"))
        return relativePathPrefix + src.substr(5);
    if (startsWith(src, "qrc:") || startsWith(src, "jar:")) {
        // Embedded resources live under ":/"; "jar:x" and "jar:/x" name the same one.
        size_t start = 4;
        while (start < src.size() && src[start] == '/')
            ++start;
        return ":/" + src.substr(start);
    }
    return relativePathPrefix + src;
}

std::shared_ptr<Bitmap> XmlUtils::createBitmap(GraphicAdapter& adapter, const std::string& relativePathPrefix,
                                               const std::shared_ptr<BitmapProperties>& properties)
{
    if (!properties || properties->src.empty())
        return nullptr;
    // Both steps write into the shared properties record, so the caller sees the clamped sizes and
    // the resolved source afterwards.
    clampBitmapProperties(*properties);
    properties->src = resolveSource(relativePathPrefix, properties->src);
    // An explicit size of nothing asks for an empty bitmap: there is nothing to decode.
    const bool explicitSize = properties->scaling == RenderDefs::Scaling::SIZE
        || properties->scaling == RenderDefs::Scaling::PERCENT;
    if (explicitSize && (properties->width <= 0 || properties->height <= 0))
        return nullptr;
    // Passes the engine-wide flag for scaling theme bitmaps, read at the time of the call.
    return adapter.decodeStream(properties, MapCore::MapSettings::getInstance()->scaleThemeBitmaps);
}

void splitByDelimiter(const std::string& text, char delimiter, std::vector<std::string>& pieces)
{
    size_t start = 0;
    // The loop condition means that an empty text, or a final delimiter, adds no piece: "a,,b,"
    // gives "a", "", "b".
    while (start < text.size()) {
        const size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

int randCust()
{
    static uint32_t state = 0;
    // The fixed start state and constants give the same sequence in every run. The mask keeps each
    // result within 0 to 2^31-1.
    state = (state * 1103515245u + 12345u) & 0x7FFFFFFFu;
    return static_cast<int>(state);
}

} // namespace MapRenderTheme
