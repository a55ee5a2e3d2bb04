#pragma once

#include <string>

// Where the render-theme checks find their files and put their picture.
struct MapRenderThemeTestingPaths {
    // The theme and the prefix of its relative symbol paths, for the rendered tile.
    std::string themeFile;
    std::string themePrefix;
    // The theme loaded against the dummy drawing classes, and its prefix.
    std::string externalThemeFile;
    std::string externalThemePrefix;
    // The vector map file of the rendered tile; it must hold the position below.
    std::string mapFile;
    // The folder that receives "test2.bmp".
    std::string outputFolder;
};

// Developer checks of the render theme: a theme loaded against drawing classes that draw
// nothing, a caption builder, the key and value matchers, and one tile of a real map
// rendered into "test2.bmp". A failed check stops the process with the failed expression.
class MapRenderThemeTesting {
public:
    // The rendered tile: the zoom-18 tile of the old town of Vaduz, Liechtenstein.
    static const double TILE_LATITUDE;
    static const double TILE_LONGITUDE;
    static const int TILE_ZOOM_LEVEL = 18;

    explicit MapRenderThemeTesting(MapRenderThemeTestingPaths paths);

    void test();
    // Renders the tile with every debug mark on; reports only through the image and the
    // debug output.
    void testTileRendere();
    void testExternalRenderTheme();
    void testValidRenderTheme();
    void testCaptionBuilder();
    void testValueMatcher();
    void testKeyMatcher();

private:
    MapRenderThemeTestingPaths m_paths;
};
