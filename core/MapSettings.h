#pragma once

#include "core/MapTypes.h"

#include <memory>
#include <string>

namespace MapCore {

// The map engine's process-wide configuration. Fields are public: the settings store
// fills them at start-up, the GUI thread changes them, the engine's threads read them.
// Created on first use by any static accessor. The scale factor and the scaled tile size
// are atomic-free floats: a reader sees either the old or the new value of each.
class MapSettings {
public:
    static MapSettings* m_Settings;
    // The HTTP user agent of tile and web requests unless the user sets another: this
    // application and its version, as tile servers ask of their clients.
    static const char* const DEFAULT_USER_AGENT;

    // Whether a user agent can go into a request header as it stands: it holds no control
    // character (a byte below 0x20, or DEL), which could end the header line and add
    // headers or requests of the text's choosing. Bytes of UTF-8 sequences pass.
    static bool isUsableUserAgent(const std::string& userAgent);
    // The user agent as given when it is usable, else the default one.
    static std::string usableUserAgent(const std::string& userAgent);

    MapSettings();
    ~MapSettings();
    MapSettings(const MapSettings&) = delete;
    MapSettings& operator=(const MapSettings&) = delete;

    static MapSettings* getInstance();
    static float getTileSizeScaled();
    // The scaled tile size in whole pixels, at least 1: the one integer that every tile
    // bitmap, tile position and byte size of the map view is computed from, so that tiles
    // of any scale factor lie edge to edge.
    static int getTileSizeScaledInt();
    static float getScaleFactor();
    static void setScaleFactor(float factor);
    static float getDPScaleFactor();
    static float getUserScaleFactor() { return 1.0f; }

    void loadDefaultSettings();

    int diskCacheCapacity = 200;
    int memoryCacheCapacity = 100;
    float defaultTextScale = 1.0f;
    std::string fontDirectory;
    std::string cacheDirectory;
    std::string defaultRenderThemeFile;
    std::string defaultRenderThemeDirectory;
    std::string renderThemeFile;
    std::string renderThemeDirectory;
    std::string userAgent = DEFAULT_USER_AGENT;
    bool useUnifont = false;
    bool persistentMapCache = false;
    bool useMetricUnits = true;
    bool scaleThemeBitmaps = true;
    std::shared_ptr<MapPosition> startPosition;
    float scaleFactor = 1.0f;
    float tileSizeScaled = 256.0f;
    float dpScaleFactor = 1.0f;
};

} // namespace MapCore
