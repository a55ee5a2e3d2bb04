/*
 * Implements the engine's process-wide settings object. It is a lazily created singleton whose
 * static accessors all go through getInstance. It checks that control characters stay out of the
 * user agent, and it derives the scaled tile size from the scale factor. setScaleFactor keeps the
 * two fields in step, and getTileSizeScaledInt turns the float size into a bounded whole-pixel
 * size.
 */
#include "core/MapSettings.h"

#include <algorithm>

namespace MapCore {

MapSettings* MapSettings::m_Settings = nullptr;
const char* const MapSettings::DEFAULT_USER_AGENT = "TessalineMap/" TESSALINE_VERSION;

namespace {
const int MAX_TILE_SIZE_SCALED = 1 << 16;
}

MapSettings::MapSettings()
    : tileSizeScaled(static_cast<float>(Tile::TILE_SIZE) * 1.0f)
{
}

MapSettings::~MapSettings()
{
    if (m_Settings == this)
        m_Settings = nullptr;
}

MapSettings* MapSettings::getInstance()
{
    if (!m_Settings)
        m_Settings = new MapSettings();
    return m_Settings;
}

bool MapSettings::isUsableUserAgent(const std::string& userAgent)
{
    return std::none_of(userAgent.begin(), userAgent.end(), [](char c) {
        // The cast to unsigned char keeps bytes of 0x80 and above, which a signed char would make
        // negative, from counting as control characters: "Map\r\nX" fails, "Mäp" passes.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

std::string MapSettings::usableUserAgent(const std::string& userAgent)
{
    return isUsableUserAgent(userAgent) ? userAgent : std::string(DEFAULT_USER_AGENT);
}

float MapSettings::getTileSizeScaled() { return getInstance()->tileSizeScaled; }

int MapSettings::getTileSizeScaledInt()
{
    const float size = getTileSizeScaled();
    // Written so that NaN fails the first test; the upper bound keeps the conversion defined
    // (no bitmap that large can be allocated anyway).
    if (!(size >= 1.0f))
        return 1;
    if (size >= static_cast<float>(MAX_TILE_SIZE_SCALED))
        return MAX_TILE_SIZE_SCALED;
    // Fractions are cut, not rounded: a size of 383.9 gives 383.
    return static_cast<int>(size);
}

float MapSettings::getScaleFactor() { return getInstance()->scaleFactor; }

void MapSettings::setScaleFactor(float factor)
{
    MapSettings* settings = getInstance();
    settings->scaleFactor = factor;
    // The factor is taken as given; the settings store passes only values within
    // MAP_SCALE_FACTOR_RANGE.
    settings->tileSizeScaled = static_cast<float>(Tile::TILE_SIZE) * factor;
}

float MapSettings::getDPScaleFactor() { return getInstance()->dpScaleFactor; }

// Resets the tunable values, setting scaleFactor and tileSizeScaled directly to a consistent pair;
// directories and startPosition keep their values.
void MapSettings::loadDefaultSettings()
{
    defaultTextScale = 1.0f;
    diskCacheCapacity = 200;
    memoryCacheCapacity = 100;
    useUnifont = false;
    persistentMapCache = false;
    userAgent = DEFAULT_USER_AGENT;
    useMetricUnits = true;
    scaleFactor = 1.0f;
    tileSizeScaled = static_cast<float>(Tile::TILE_SIZE);
    scaleThemeBitmaps = true;
    dpScaleFactor = 1.0f;
}

} // namespace MapCore
