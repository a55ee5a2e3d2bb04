// Real maps rendered with the default theme: every tile renders, known features show the
// theme's colours where the map data puts them, a place's name is not covered by a name of
// lower priority, and side-by-side pictures with the sample theme are written to renders/
// in the build folder for a person to compare.

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "graphics/AGGBitmap.h"
#include "renderer/DatabaseRenderer.h"
#include "tests/gui/ThemeImages.h"
#include "tests/renderer/RealMapFixture.h"
#include "tests/renderer/RenderProbes.h"
#include "tests/renderer/TileTestFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace MapGenerator;
using namespace RealMaps;
using MapCore::MercatorProjection;
using MapRenderTheme::XmlRenderTheme;

namespace {

// Renders the real maps of Liechtenstein and Andorra with the default theme loaded in SetUp and
// checks the result in four ways: every tile renders, named places, street names and symbols reach
// the recorded mosaic, point labels of different priorities do not overlap, and pixels inside
// known ways show the theme's colours. ThemeImages is shared state: tests switch it to the sample
// theme's images only around the sample rendering and switch it back, and TearDown restores the
// default after every test. PointLabelRecorder replaces a renderer's canvasRasterer after the
// first job to capture one tile's labels. tilePixels, inside and hasTag feed the colour probes.
class DefaultThemeRender : public TileTestFixture {
protected:
    // Selects the default images before the theme is built, and creates the output folder with
    // mkpath, which also makes missing parents and succeeds when the folder already exists.
    void SetUp() override
    {
        TESSALINE_REQUIRE_TESTDATA();
        ThemeImages::useDefault();
        const std::string folder = TestSupport::resourceDir() + "/osmarender/";
        theme = std::make_shared<XmlRenderTheme>(folder + "osmarender.xml", folder);
        outputDir = TESSALINE_RENDER_OUTPUT_DIR;
        QDir().mkpath(QString::fromStdString(outputDir));
    }
    // An ASSERT that fails after useSample returns before the test switches back, so the default
    // is restored here for the next test.
    void TearDown() override { ThemeImages::useDefault(); }

    std::shared_ptr<XmlRenderTheme> theme;
    std::string outputDir;
};

TEST_F(DefaultThemeRender, EveryTileOfLiechtensteinRenders)
{
    renderEveryTile("liechtenstein.map", theme);
}

TEST_F(DefaultThemeRender, EveryTileOfAndorraRenders)
{
    renderEveryTile("andorra.map", theme);
}

// Two pictures of equal height next to each other, with a grey gap between them.
std::shared_ptr<AGGBitmap> besideEachOther(AGGBitmap& left, AGGBitmap& right)
{
    // With two 256-pixel tiles the result is 256 + 12 + 256 = 524 pixels wide.
    const int gap = 12;
    const int width = left.getWidth() + gap + right.getWidth();
    auto joined = std::make_shared<AGGBitmap>(width, left.getHeight(), 4);
    // Fills everything with grey first; the copies below overwrite both pictures, so only the gap
    // columns keep it.
    std::memset(joined->getPixels(), 0x80, size_t(width) * left.getHeight() * 4);
    // Rows follow the left picture's height, so the right one must be at least as tall.
    for (int y = 0; y < left.getHeight(); ++y) {
        unsigned char* row = joined->getPixels() + size_t(y) * width * 4;
        std::memcpy(row, left.getPixels() + size_t(y) * left.getWidth() * 4, size_t(left.getWidth()) * 4);
        // The right picture starts (left width + gap) pixels into each row, 4 bytes per pixel.
        std::memcpy(row + size_t(left.getWidth() + gap) * 4,
            right.getPixels() + size_t(y) * right.getWidth() * 4, size_t(right.getWidth()) * 4);
    }
    return joined;
}

TEST_F(DefaultThemeRender, MosaicsBesideTheSampleTheme)
{
    struct Case {
        const char* map;
        const char* name;
        double latitude;
        double longitude;
        uint8_t zoom;
        const char* place;
        size_t wayNames;
        size_t symbols;
    };
    // The last two fields are minimum counts of way names and symbols; 0 where the map gives none
    // at that zoom.
    const Case cases[] = {
        { "liechtenstein.map", "vaduz", 47.141, 9.521, 14, "Vaduz", 0, 0 },
        { "liechtenstein.map", "vaduz", 47.141, 9.521, 16, "Vaduz", 10, 4 },
        { "andorra.map", "andorra-la-vella", 42.507, 1.521, 15, "Andorra la Vella", 0, 2 },
    };
    auto sample
        = std::make_shared<XmlRenderTheme>(TestSupport::testDataPath("rendertheme-osmarender/osmarender.xml"),
            TestSupport::testDataPath("rendertheme-osmarender/"));
    for (const Case& c : cases) {
        const std::string name = std::string(c.name) + "-z" + std::to_string(c.zoom);
        SCOPED_TRACE(name);
        const MapCore::Tile centre = tileAt(c.latitude, c.longitude, c.zoom);

        // An earlier case may have left the sample images selected if its comparison ran.
        ThemeImages::useDefault();
        auto ours = openRenderer(c.map);
        ASSERT_TRUE(ours);
        auto recorder = record(*ours, theme, c.zoom);
        TileRecords records;
        auto picture = renderMosaic(*ours, theme, recorder.get(), centre, 1, &records);
        // The renderer is destroyed before the next one is opened; the records already hold what
        // was drawn.
        ours->destroy();

        // Names of places and streets and the symbols of the town reach the picture (the
        // streets of the Andorra map are too short for their names at zoom 15).
        size_t labels = 0, wayNames = 0, symbols = 0;
        bool placeNamed = false;
        for (const auto& entry : records) {
            labels += entry.second.labels.size();
            for (const Drawn& label : entry.second.labels)
                placeNamed = placeNamed || label.text == c.place;
            wayNames += entry.second.wayNames;
            // Symbols count both point symbols and those placed along ways.
            symbols += entry.second.symbols.size() + entry.second.waySymbols;
        }
        EXPECT_GE(labels, 1u);
        EXPECT_TRUE(placeNamed) << c.place;
        EXPECT_GE(wayNames, c.wayNames);
        EXPECT_GE(symbols, c.symbols);

        std::shared_ptr<AGGBitmap> output = picture;
        // Without the sample resources only our picture is saved, so the mosaic test still passes.
        if (ThemeImages::useSample(TESSALINE_THEME_RCC)) {
            auto theirs = openRenderer(c.map);
            ASSERT_TRUE(theirs);
            auto other = renderMosaic(*theirs, sample, nullptr, centre, 1);
            theirs->destroy();
            // Back to the default images right after the sample rendering, before anything else
            // uses the theme.
            ThemeImages::useDefault();
            output = besideEachOther(*picture, *other);
        }
        const std::string file = outputDir + "/default-theme-beside-sample-" + name + ".png";
        EXPECT_TRUE(AGGBitmap::saveBitmapToFile(file, output.get(), "png", 100)) << file;
    }
}

// Keeps the point labels that a tile draws: the first list drawNodes is handed (the second
// holds the area labels).
class PointLabelRecorder : public CanvasRasterer {
public:
    // Copying the vector shares the label containers, so the recorder sees them as the base class
    // leaves them after placing.
    void drawNodes(std::vector<std::shared_ptr<PointTextContainer>>& labels) override
    {
        // Only the first call of the renderer's life is kept; the counter is never reset, so the
        // recorder is installed just before the single tile it should watch.
        if (calls++ == 0)
            pointLabels = labels;
        CanvasRasterer::drawNodes(labels);
    }

    int calls = 0;
    std::vector<std::shared_ptr<PointTextContainer>> pointLabels;
};

TEST_F(DefaultThemeRender, AHigherPriorityNameIsNotCoveredByALowerOne)
{
    // The town Ordino and the village Segudet just above it want one place on this tile,
    // rendered alone.
    auto renderer = openRenderer("andorra.map");
    ASSERT_TRUE(renderer);
    // The theme loads with the first job; a tile far from the map leaves no records nearby.
    ASSERT_TRUE(renderer->executeJob(RenderEnvironment::makeJob(theme, 0, 0, 12), tileBitmap()));
    auto recorder = std::make_shared<PointLabelRecorder>();
    // Installed after the warm-up job, so its first drawNodes call belongs to tile 2065, 1511.
    renderer->canvasRasterer = recorder;
    ASSERT_TRUE(renderer->executeJob(RenderEnvironment::makeJob(theme, 2065, 1511, 12), tileBitmap()));
    renderer->destroy();

    const auto& placed = recorder->pointLabels;
    std::vector<std::string> texts;
    std::set<int> priorities;
    for (const auto& label : placed) {
        texts.push_back(label->text);
        priorities.insert(label->priority);
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Ordino"), texts.end())
        << ::testing::PrintToString(texts);
    // Towns, villages and smaller places share the tile.
    EXPECT_GE(priorities.size(), 3u);
    // A placed label spans int(x) to int(x + w) and int(y - h) to int(y), edges included.
    auto box = [](const PointTextContainer& l) {
        return std::array<int, 4> { int(l.x), int(l.y - l.height()), int(l.x + l.width()), int(l.y) };
    };
    for (size_t i = 0; i < placed.size(); ++i) {
        for (size_t j = i + 1; j < placed.size(); ++j) {
            // Labels of equal priority may overlap; only pairs of different priority are checked.
            if (placed[i]->priority == placed[j]->priority)
                continue;
            const auto a = box(*placed[i]);
            const auto b = box(*placed[j]);
            EXPECT_FALSE(a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3])
                << placed[i]->text << " (" << placed[i]->priority << ") and " << placed[j]->text << " ("
                << placed[j]->priority << ")";
        }
    }
}

// Tile pixels of a way's points.
std::vector<std::vector<MapCore::Point>> tilePixels(const MapReader::Way& way, const MapCore::Tile& tile)
{
    // Each geo block becomes one block of pixels relative to the tile's top-left corner; the
    // colour test treats block 0 as the outline and the rest as holes.
    const int size = MapCore::Tile::TILE_SIZE;
    std::vector<std::vector<MapCore::Point>> blocks;
    for (const auto& block : way.geoPoints) {
        blocks.emplace_back();
        for (const auto& point : block)
            blocks.back().emplace_back(
                MercatorProjection::longitudeToPixelX(point.longitude, tile.zoomLevel, size)
                    - tile.getPixelX(false),
                MercatorProjection::latitudeToPixelY(point.latitude, tile.zoomLevel, size)
                    - tile.getPixelY(false));
    }
    return blocks;
}

bool inside(const std::vector<MapCore::Point>& ring, double x, double y)
{
    bool in = false;
    // j trails i, so every edge from ring[j] to ring[i] is tested once, the first one being the
    // closing edge from the last point back to the first.
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        // The strict comparison counts a vertex lying exactly at height y for only one of its two
        // edges, and a horizontal edge never passes it, so the division never sees a zero height.
        if ((ring[i].y > y) != (ring[j].y > y)
            && x < (ring[j].x - ring[i].x) * (y - ring[i].y) / (ring[j].y - ring[i].y) + ring[i].x)
            in = !in;
    }
    return in;
}

bool hasTag(const MapReader::Way& way, const std::string& key, const std::vector<std::string>& values)
{
    for (const auto& tag : way.tags)
        if (tag.key == key && std::find(values.begin(), values.end(), tag.value) != values.end())
            return true;
    return false;
}

TEST_F(DefaultThemeRender, KnownFeaturesShowTheThemeColours)
{
    struct Feature {
        const char* what;
        uint8_t zoom;
        bool area;
        std::function<bool(const MapReader::Way&)> matches;
        std::vector<uint32_t> colours;
    };
    // Colours are written as 0xRRGGBBAA; a probe hits when the pixel is near any one of a
    // feature's colours.
    const Feature features[] = {
        { "primary road", 16, false,
            [](const MapReader::Way& w) {
                return hasTag(w, "highway", { "primary" }) && !hasTag(w, "tunnel", { "yes" });
            },
            { 0xF8CA7CFF } },
        { "river", 14, false,
            [](const MapReader::Way& w) {
                return hasTag(w, "waterway", { "river", "canal" }) && !hasTag(w, "tunnel", { "yes" });
            },
            { 0xA6CBE8FF } },
        { "lake or river bank", 14, true,
            [](const MapReader::Way& w) {
                return hasTag(w, "natural", { "water" }) || hasTag(w, "waterway", { "riverbank" });
            },
            { 0xA6CBE8FF } },
        // The ground and the two tree colours of the wood patterns.
        { "forest", 14, true,
            [](const MapReader::Way& w) {
                return hasTag(w, "landuse", { "forest" }) || hasTag(w, "natural", { "wood" });
            },
            { 0xB3D49AFF, 0x98BF7EFF, 0x7BA663FF, 0x7FAC6CFF, 0x6A9758FF } },
        { "building", 16, true,
            [](const MapReader::Way& w) {
                return hasTag(
                    w, "building", { "yes", "house", "residential", "commercial", "school", "church" });
            },
            { 0xD6CBC0FF } },
    };

    auto database = RenderEnvironment::openMap(TestSupport::testDataPath("real/liechtenstein.map"));
    ASSERT_TRUE(database);
    DatabaseRenderer renderer(database);
    auto bitmap = tileBitmap();
    // A probe is counted only at least 3 pixels inside the tile: with t = 256, from 3 to 253 in
    // both directions.
    const int t = tileSize();
    for (const Feature& feature : features) {
        SCOPED_TRACE(feature.what);
        const MapCore::Tile centre = tileAt(47.141, 9.521, feature.zoom);
        int samples = 0, hits = 0;
        // The centre tile and its eight neighbours, each rendered into the same bitmap before its
        // ways are read.
        for (long long y = centre.tileY - 1; y <= centre.tileY + 1; ++y) {
            for (long long x = centre.tileX - 1; x <= centre.tileX + 1; ++x) {
                const MapCore::Tile tile(x, y, feature.zoom);
                ASSERT_TRUE(
                    renderer.executeJob(RenderEnvironment::makeJob(theme, x, y, feature.zoom), bitmap));
                auto data = database->readMapData(tile);
                ASSERT_TRUE(data);
                auto probe = [&](double px, double py) {
                    if (px < 3 || py < 3 || px > t - 3 || py > t - 3)
                        return;
                    ++samples;
                    const uint32_t colour = RenderProbes::pixel(*bitmap, int(px), int(py));
                    for (uint32_t expected : feature.colours) {
                        // The tolerance 6 is handed to RenderProbes::near.
                        if (RenderProbes::near(colour, expected, 6)) {
                            ++hits;
                            break;
                        }
                    }
                };
                for (const auto& way : data->ways) {
                    if (!feature.matches(way))
                        continue;
                    const auto blocks = tilePixels(way, tile);
                    // Ways without points, or whose outline has fewer than two, give no segment
                    // and no area.
                    if (blocks.empty() || blocks[0].size() < 2)
                        continue;
                    if (!feature.area) {
                        // On the middle of the line: the middle of each segment.
                        for (size_t i = 0; i + 1 < blocks[0].size(); ++i)
                            probe((blocks[0][i].x + blocks[0][i + 1].x) / 2,
                                (blocks[0][i].y + blocks[0][i + 1].y) / 2);
                        continue;
                    }
                    // Inside the outline and outside its holes, on a grid of 8 pixels.
                    for (int py = 4; py < t; py += 8) {
                        for (int px = 4; px < t; px += 8) {
                            bool in = inside(blocks[0], px, py);
                            // The loop stops at the first hole containing the point.
                            for (size_t hole = 1; in && hole < blocks.size(); ++hole)
                                in = !inside(blocks[hole], px, py);
                            if (in)
                                probe(px, py);
                        }
                    }
                }
            }
        }
        // Other features drawn above (roads over a forest, names along a road) take some.
        EXPECT_GE(samples, 10);
        // Integer form of at least 60 percent hits: 25 samples need 15 hits.
        EXPECT_GE(hits * 10, samples * 6) << hits << " of " << samples << " probes";
    }
    renderer.destroy();
}

} // namespace
