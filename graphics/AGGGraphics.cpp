/*
 * Turns render-theme requests into engine objects. It sends each symbol source to the SVG or
 * raster decoder, and each paint request gets a fresh AGGPaint. Colours come back as ints packed
 * red, green, blue, alpha from the high byte down, both from the fixed Color values and from
 * parsed text.
 */
#include "graphics/AGGGraphics.h"

#include "core/CNumbers.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGPaint.h"

#include <cstdint>

namespace MapGenerator {

// Created during static initialisation, so it exists before any code in main runs.
std::shared_ptr<AGGGraphics> AGGGraphics::INSTANCE = std::make_shared<AGGGraphics>();

namespace {

// Reads up to `count` fields of at most two hexadecimal digits each, as a scanf of "%2x"
// fields does: blanks before a field are skipped, and reading stops at the first field
// that starts with no hexadecimal digit. Returns the number of fields read.
int readHexFields(const std::string& text, unsigned* fields, int count)
{
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
            ++pos;
        unsigned value = 0;
        int digits = 0;
        while (digits < 2 && pos < text.size() && MapCore::CNumbers::hexDigitValue(text[pos]) >= 0) {
            value = value * 16 + static_cast<unsigned>(MapCore::CNumbers::hexDigitValue(text[pos]));
            ++pos;
            ++digits;
        }
        // A field with no leading digit ends the scan, and the later fields keep the values the
        // caller stored. For example, "12zz5678" fills only field 0 (0x12) and returns 1.
        if (digits == 0)
            return i;
        fields[i] = value;
    }
    return count;
}

struct NamedColour {
    const char* name;
    uint32_t value;
};

// Packed the same way as parseColor's result, with alpha in the low byte, so a match is returned
// unchanged.
const NamedColour kNamedColours[] = {
    {"red", 0xFF0000FFu},   {"blue", 0x0000FFFFu},    {"green", 0x00FF00FFu},     {"black", 0x000000FFu},
    {"white", 0xFFFFFFFFu}, {"gray", 0xBEBEBEFFu},    {"cyan", 0x00FFFFFFu},      {"magenta", 0xFF00FFFFu},
    {"yellow", 0xFFFF00FFu}, {"lightgray", 0xD3D3D3FFu}, {"darkgray", 0x696969FFu},
};

} // namespace

std::shared_ptr<MapRenderTheme::Bitmap> AGGGraphics::decodeStream(
    const std::shared_ptr<MapRenderTheme::BitmapProperties>& properties, bool scaleBySettings)
{
    if (!properties)
        return nullptr;
    const std::string& src = properties->src;
    // The test is case-sensitive, so ".SVG" takes the raster path. Setting svg changes the shared
    // properties object, and every other holder sees the change.
    if (src.size() >= 4 && src.compare(src.size() - 4, 4, ".svg") == 0) {
        properties->svg = true;
        return AGGBitmap::getBitmapFromSVGFile(properties, scaleBySettings);
    }
    return AGGBitmap::getBitmapFromFile(properties, scaleBySettings, false);
}

int AGGGraphics::getColor(Color color)
{
    switch (color) {
    case CYAN:
        return 0x00FFFFFF;
    case TRANSPARENT:
        return 0x00000000;
    case WHITE:
        return static_cast<int>(0xFFFFFFFFu);
    default:
        // Any other Color value is opaque black.
        return 0x000000FF;
    }
}

std::shared_ptr<MapRenderTheme::Paint> AGGGraphics::getPaint() { return std::make_shared<AGGPaint>(); }

std::shared_ptr<MapRenderTheme::Paint> AGGGraphics::getPaintStatic() { return std::make_shared<AGGPaint>(); }

int AGGGraphics::parseColor(const std::string& text)
{
    if (text.empty())
        return 0x000000FF;
    if (text[0] == '#') {
        const std::string rest = text.substr(1);
        unsigned red = 0, green = 0, blue = 0, alpha = 255;
        // Only these two lengths are parsed. Any other length after '#' keeps the defaults and
        // yields opaque black.
        if (rest.size() == 8) {
            // The fields are preset so that any field left unread keeps its default.
            unsigned fields[4] = {alpha, red, green, blue};
            readHexFields(rest, fields, 4);
            alpha = fields[0];
            red = fields[1];
            green = fields[2];
            blue = fields[3];
        } else if (rest.size() == 6) {
            unsigned fields[3] = {red, green, blue};
            readHexFields(rest, fields, 3);
            red = fields[0];
            green = fields[1];
            blue = fields[2];
        }
        // "#80FF0000" gives alpha 0x80 and red 0xFF, so it returns 0xFF000080.
        return static_cast<int>(red << 24 | green << 16 | blue << 8 | alpha);
    }
    for (const NamedColour& colour : kNamedColours) {
        if (text == colour.name)
            return static_cast<int>(colour.value);
    }
    return 0x000000FF;
}

} // namespace MapGenerator
