// The map view over real map files: what it composes, the road of a redraw, theme changes,
// map switches and bad input.

#include "core/MercatorProjection.h"
#include "mapview/InMemoryTileCache.h"
#include "mapview/JobQueue.h"
#include "mapview/MapScaleBar.h"
#include "mapview/MapViewPosition.h"
#include "mapview/OverlayController.h"
#include "mapview/TileCache.h"
#include "renderer/DatabaseRenderer.h"
#include "tests/mapview/ViewFixture.h"
#include "tests/mapview/WrappedCodecs.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <sys/stat.h>

using namespace MapGenerator;
using MapCore::GeoPoint;
using MapCore::MercatorProjection;
using MapCore::Tile;

namespace {

uint32_t backgroundPixel()
{
    const uint32_t c = FrameBuffer::MAP_VIEW_BACKGROUND;
    const unsigned char bytes[4] = { static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c >> 16),
        static_cast<unsigned char>(c >> 24), static_cast<unsigned char>(c) };
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

using TileKey = std::tuple<long long, long long, int>;

class MapViewTest : public ViewFixture {
protected:
    // Opens the map as a map switch does, with a recorder in place before the first job.
    std::shared_ptr<RecordingProcessor> openRecorded(TestMapView& view, const std::string& path)
    {
        view.initialize(MapJobProcessor::VECTOR_MAP, nullptr);
        view.onSizeChanged(view.getWidth(), view.getHeight());
        auto recorder = record(view);
        EXPECT_EQ(view.setMapFile(path), MapReader::FileOpenResult::SUCCESS);
        EXPECT_TRUE(view.waitUntilIdle());
        return recorder;
    }

    // The picture of the view's position made by a fresh renderer that renders the same
    // tiles in the same order (labels at tile borders depend on which neighbour came first),
    // each visible tile placed at its view position.
    std::vector<uint32_t> reference(
        TestMapView& view, const std::string& path, const std::vector<Tile>& order)
    {
        auto database = RenderEnvironment::openMap(path);
        EXPECT_TRUE(database);
        DatabaseRenderer renderer(database);
        auto theme = std::make_shared<MapRenderTheme::XmlRenderTheme>(themeFile, themeDirectory);
        std::map<TileKey, std::shared_ptr<AGGBitmap>> rendered;
        for (const Tile& tile : order) {
            auto bitmap = std::make_shared<AGGBitmap>(256, 256, 4);
            EXPECT_TRUE(renderer.executeJob(
                RenderEnvironment::makeJob(theme, tile.tileX, tile.tileY, tile.zoomLevel), bitmap));
            rendered[TileKey(tile.tileX, tile.tileY, tile.zoomLevel)] = bitmap;
        }

        const int width = view.getWidth();
        const int height = view.getHeight();
        std::vector<uint32_t> picture(size_t(width) * height, backgroundPixel());
        const auto position = view.getMapViewPosition()->getMapPosition();
        long long left;
        long long top;
        FrameBuffer::getViewOrigin(*position, width, height, left, top);
        for (const auto& [key, bitmap] : rendered) {
            const auto [tx, ty, zoom] = key;
            if (zoom != position->zoomLevel)
                continue;
            const long long x0 = tx * 256 - left;
            const long long y0 = ty * 256 - top;
            for (int y = 0; y < 256; ++y) {
                for (int x = 0; x < 256; ++x) {
                    if (x0 + x < 0 || y0 + y < 0 || x0 + x >= width || y0 + y >= height)
                        continue;
                    std::memcpy(&picture[size_t(y0 + y) * width + size_t(x0 + x)],
                        bitmap->getPixels() + (size_t(y) * 256 + x) * 4, 4);
                }
            }
        }
        return picture;
    }

    // Every pixel of the front bitmap equal to the picture's: the count of those that differ.
    static size_t differences(TestMapView& view, const std::vector<uint32_t>& picture)
    {
        auto frameBuffer = view.getFrameBuffer();
        MapCore::CoreMutexLocker locker(frameBuffer->getLock());
        const auto front = frameBuffer->getFrontBitmap();
        size_t differing = 0;
        for (size_t i = 0; i < picture.size(); ++i) {
            uint32_t value;
            std::memcpy(&value, front->getPixels() + i * 4, 4);
            differing += value != picture[i];
        }
        return differing;
    }

    static std::vector<uint32_t> frontPixels(TestMapView& view)
    {
        auto frameBuffer = view.getFrameBuffer();
        MapCore::CoreMutexLocker locker(frameBuffer->getLock());
        const auto front = frameBuffer->getFrontBitmap();
        std::vector<uint32_t> pixels(size_t(front->getWidth()) * front->getHeight());
        std::memcpy(pixels.data(), front->getPixels(), pixels.size() * 4);
        return pixels;
    }

    static size_t visibleTiles(TestMapView& view)
    {
        long long left;
        long long top;
        const auto position = view.getMapViewPosition()->getMapPosition();
        FrameBuffer::getViewOrigin(*position, view.getWidth(), view.getHeight(), left, top);
        const long long columns = (left + view.getWidth()) / 256 - left / 256 + 1;
        const long long rows = (top + view.getHeight()) / 256 - top / 256 + 1;
        return size_t(columns * rows);
    }
};

// Once the worker is idle, the frame buffer holds exactly the pixels of the tiles rendered
// one by one, placed at their view positions.
TEST_F(MapViewTest, ComposesExactlyTheRenderedTiles)
{
    TestMapView view(1280, 800);
    const std::string path = mapPath("liechtenstein.map");
    auto recorder = openRecorded(view, path);
    EXPECT_GT(view.repaints, 0);
    EXPECT_GE(recorder->tiles().size(), visibleTiles(view));
    EXPECT_EQ(view.getFailedTileCount(), 0);
    EXPECT_EQ(differences(view, reference(view, path, recorder->tiles())), 0u);
}

// A pan shows the old picture moved at once through the display transform, before any
// tile is drawn, and ends with exactly the tiles of the new position.
TEST_F(MapViewTest, APanMovesThePictureAtOnceAndEndsExact)
{
    TestMapView view(1280, 800);
    const std::string path = mapPath("liechtenstein.map");
    auto recorder = openRecorded(view, path);
    const auto before = frontPixels(view);

    // While paused the view does not redraw, so what shows is the old picture and the
    // transform that the widget paints it through.
    view.onPause();
    view.getMapViewPosition()->moveCenter(300, -200);
    const auto& m = view.getFrameBuffer()->getMatrix()->m_matrix;
    EXPECT_NEAR(m.tx, 300, 1);
    EXPECT_NEAR(m.ty, -200, 1);
    EXPECT_EQ(frontPixels(view), before);
    view.onResume();

    // The first redraw draws the cached tiles: the overlapping part is the old picture,
    // moved by the pan.
    const int dx = static_cast<int>(std::lround(m.tx));
    const int dy = static_cast<int>(std::lround(m.ty));
    view.redraw();
    EXPECT_TRUE(view.getFrameBuffer()->getMatrix()->isIdentity());
    const auto moved = frontPixels(view);
    size_t overlapDifferences = 0;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1280; ++x)
            if (x - dx >= 0 && x - dx < 1280 && y - dy >= 0 && y - dy < 800)
                overlapDifferences += moved[size_t(y) * 1280 + x] != before[size_t(y - dy) * 1280 + (x - dx)];
    EXPECT_EQ(overlapDifferences, 0u);

    ASSERT_TRUE(view.waitUntilIdle());
    EXPECT_EQ(differences(view, reference(view, path, recorder->tiles())), 0u);

    // A view opened directly at the new centre, rendering every tile afresh (its own disk
    // cache folder), shows the same picture.
    TestSupport::TempDir otherCache;
    MapCore::MapSettings::getInstance()->cacheDirectory = otherCache.path() + "/";
    MapCore::MapSettings::getInstance()->startPosition = view.getMapViewPosition()->getMapPosition();
    TestMapView direct(1280, 800);
    ASSERT_TRUE(direct.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, path));
    ASSERT_TRUE(direct.waitUntilIdle());
    EXPECT_EQ(differences(direct, frontPixels(view)), 0u);
}

// A second redraw renders nothing; with the memory cache cleared the tiles come from disk.
TEST_F(MapViewTest, RedrawTakesTilesFromTheMemoryCacheThenFromDisk)
{
    TestMapView view(1280, 800);
    ASSERT_TRUE(
        view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
    ASSERT_TRUE(view.waitUntilIdle());
    auto recorder = record(view);
    const auto picture = frontPixels(view);

    view.redraw();
    ASSERT_TRUE(view.waitUntilIdle());
    EXPECT_EQ(recorder->calls, 0);

    auto* memory = dynamic_cast<InMemoryTileCache*>(view.getMemoryTileCache().get());
    ASSERT_TRUE(memory);
    memory->clear();
    view.getFrameBuffer()->clear(true);
    view.redraw();
    ASSERT_TRUE(view.waitUntilIdle());
    EXPECT_EQ(recorder->calls, 0) << "every tile was on disk";
    EXPECT_EQ(memory->getEntryCount(), visibleTiles(view));
    EXPECT_EQ(frontPixels(view), picture);
}

// Two job objects for the same tile: the worker produces the tile once and skips the
// second, which a cache holds by then.
TEST_F(MapViewTest, TwoJobsForOneTileAreProducedOnce)
{
    TestMapView view(256, 256);
    ASSERT_TRUE(
        view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
    ASSERT_TRUE(view.waitUntilIdle());
    auto recorder = record(view);
    view.getMapWorker()->pause();
    view.getMapWorker()->awaitPausing();
    const auto position = view.getMapViewPosition()->getMapPosition();
    const auto tile
        = std::make_shared<Tile>(MercatorProjection::longitudeToTileX(position->geoPoint.longitude, 15),
            MercatorProjection::latitudeToTileY(position->geoPoint.latitude, 15), 15);
    for (int i = 0; i < 2; ++i)
        view.getJobQueue()->addJob(view.createTileJob(*tile));
    EXPECT_EQ(view.getJobQueue()->size(), 2u);
    view.getMapWorker()->proceed();
    ASSERT_TRUE(view.waitUntilIdle());
    EXPECT_EQ(recorder->calls, 1);
}

// The picture as an image: nothing before a map has a frame buffer, then the front bitmap
// written as a file of the view's size; the settings' persistence reaches the disk cache.
TEST_F(MapViewTest, SavesThePictureAndAppliesSettings)
{
    TestMapView view(320, 200);
    TestSupport::TempDir folder;
    EXPECT_EQ(view.getMapAsImage(), nullptr);
    EXPECT_FALSE(view.saveMapToImage(folder.file("none.png")));

    ASSERT_TRUE(
        view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
    ASSERT_TRUE(view.waitUntilIdle());
    const auto image = view.getMapAsImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 320);
    // The picture is the front bitmap with the scale bar blended into its lower left
    // corner, 5 pixels from both edges: equal outside the bar's box, drawn on inside it.
    const auto front = frontPixels(view);
    const int barLeft = 5, barTop = 200 - MapScaleBar::BITMAP_HEIGHT - 5;
    const int barRight = barLeft + MapScaleBar::BITMAP_WIDTH, barBottom = barTop + MapScaleBar::BITMAP_HEIGHT;
    int differentOutside = 0, differentInside = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const size_t at = size_t(y) * 320 + size_t(x);
            const bool different = std::memcmp(image->getPixels() + at * 4, &front[at], 4) != 0;
            const bool inside = x >= barLeft && x < barRight && y >= barTop && y < barBottom;
            (inside ? differentInside : differentOutside) += different ? 1 : 0;
        }
    }
    EXPECT_EQ(differentOutside, 0);
    EXPECT_GT(differentInside, 100);
    ASSERT_TRUE(view.saveMapToImage(folder.file("map.png")));
    AGGBitmap readBack(320, 200, 4);
    EXPECT_TRUE(readBack.loadFromFile(folder.file("map.png"), "png"));

    EXPECT_TRUE(view.getDiskTileCache()->isPersistent());
    MapCore::MapSettings::getInstance()->persistentMapCache = false;
    const int repaints = view.repaints;
    view.handleSettingsChanged();
    EXPECT_FALSE(view.getDiskTileCache()->isPersistent());
    // The overlay thread may add a repaint of its own.
    EXPECT_GE(view.repaints, repaints + 1);
}

// The picture saved over a file replaces it only when written whole: with a write that
// fails (past the file size limit, as on a full disk) the old file stays byte for byte and
// nothing is left beside it; an ordinary save replaces it, keeping its permissions, also
// under a name as long as the file system takes.
TEST_F(MapViewTest, ASavedPictureReplacesAFileOnlyWhenWhole)
{
    TestMapView view(320, 200);
    ASSERT_TRUE(
        view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
    ASSERT_TRUE(view.waitUntilIdle());
    const std::string old(64 << 10, 'o');
    const std::string longName = std::string(255 - 4, 'm') + ".png";
    for (const std::string& name : { std::string("map.png"), std::string("map.jpg"), longName }) {
        SCOPED_TRACE(name.size() > 20 ? "a name of 255 bytes" : name);
        TestSupport::TempDir folder;
        const std::string path = folder.file(name);
        ASSERT_TRUE(TestSupport::writeFile(path, old));
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        const auto names = [&folder]() {
            std::vector<std::string> found;
            for (const auto& item : std::filesystem::directory_iterator(folder.path()))
                found.push_back(item.path().filename().string());
            return found;
        };
        {
            FailingImageSaves failing(view, 4 << 10);
            EXPECT_FALSE(view.saveMapToImage(path));
            ASSERT_EQ(failing.limitedSaves(), 1);
        }
        EXPECT_TRUE(TestSupport::readFile(path) == old) << "the old file is not as it was";
        EXPECT_EQ(names(), std::vector<std::string> { name });

        ASSERT_TRUE(view.saveMapToImage(path));
        EXPECT_EQ(names(), std::vector<std::string> { name });
        struct stat saved;
        ASSERT_EQ(::stat(path.c_str(), &saved), 0);
        EXPECT_EQ(saved.st_mode & 07777, 0640u);
        AGGBitmap readBack(320, 200, 4);
        EXPECT_TRUE(readBack.loadFromFile(path, name.substr(name.size() - 3)));
    }
}

// A source that fails every tile leaves background tiles, an empty memory cache and a
// count of failures for the caller.
TEST_F(MapViewTest, AFailingSourceShowsBackgroundAndCachesNothing)
{
    TestMapView view(640, 480);
    view.initialize(MapJobProcessor::VECTOR_MAP, nullptr);
    view.onSizeChanged(640, 480);
    record(view, true);
    ASSERT_EQ(view.setMapFile(mapPath("liechtenstein.map")), MapReader::FileOpenResult::SUCCESS);
    ASSERT_TRUE(view.waitUntilIdle());
    const auto pixels = frontPixels(view);
    EXPECT_EQ(std::set<uint32_t>(pixels.begin(), pixels.end()), std::set<uint32_t> { backgroundPixel() });
    EXPECT_EQ(dynamic_cast<InMemoryTileCache*>(view.getMemoryTileCache().get())->getEntryCount(), 0u);
    EXPECT_GE(size_t(view.getFailedTileCount()), visibleTiles(view));
}

// Redraw does nothing at all before the view has a size or while it is paused.
TEST_F(MapViewTest, RedrawDoesNothingUnsizedOrPaused)
{
    TestMapView unsized(0, 0);
    ASSERT_TRUE(
        unsized.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
    unsized.redraw();
    EXPECT_EQ(unsized.repaints, 0);
    EXPECT_TRUE(unsized.getJobQueue()->isEmpty());

    TestMapView view(512, 512);
    ASSERT_TRUE(
        view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
    ASSERT_TRUE(view.waitUntilIdle());
    view.onPause();
    // A picture the overlay thread was drawing asks for its repaint before it pauses.
    view.getOverlayController()->awaitPausing();
    const int repaints = view.repaints;
    view.getMapViewPosition()->moveCenter(2000, 0);
    view.redraw();
    EXPECT_EQ(view.repaints, repaints);
    EXPECT_TRUE(view.getJobQueue()->isEmpty());
    view.onResume();
}

// A 600-pixel view whose left edge lies on a tile border covers three columns; one whose
// centre lies on a tile border covers four.
TEST_F(MapViewTest, ColumnsOnAndOffTileBorders)
{
    TestMapView view(600, 100);
    ASSERT_TRUE(
        view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
    view.getMapWorker()->pause();
    view.getMapWorker()->awaitPausing();
    struct Case {
        const char* name;
        double centreX; // map pixels at zoom 16
        size_t columns;
    };
    const long long column = 34280; // near Vaduz
    const Case cases[] = {
        { "left edge on a border", column * 256.0 + 300.5, 3 },
        { "centre on a border", column * 256.0 + 0.5, 4 },
        { "left edge 232 pixels into a tile", column * 256.0 + 20.5, 4 },
        { "left edge 56 pixels into a tile", column * 256.0 + 100.5, 3 },
    };
    const double centreY = 22940 * 256.0 + 128.5; // the 100 rows inside one tile row
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.getJobQueue()->clear();
        view.getMapViewPosition()->setZoomLevelInternal(16);
        view.getMapViewPosition()->setCenterInternal(
            GeoPoint(MercatorProjection::pixelYToLatitude(centreY, 16, 256),
                MercatorProjection::pixelXToLongitude(c.centreX, 16, 256)));
        view.redraw();
        std::set<long long> columns;
        while (auto job = view.getJobQueue()->poll())
            columns.insert(job->tile->tileX);
        EXPECT_EQ(columns.size(), c.columns);
    }
    view.getMapWorker()->proceed();
}

// Opening the same file again rebuilds every per-map object and reopens the file.
TEST_F(MapViewTest, TheSameMapOpenedTwiceIsRebuilt)
{
    TestMapView view(512, 512);
    const std::string path = mapPath("liechtenstein.map");
    ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, path));
    const auto firstFrameBuffer = view.getFrameBuffer();
    const auto firstQueue = view.getJobQueue();
    ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, path));
    EXPECT_NE(view.getFrameBuffer(), firstFrameBuffer);
    EXPECT_NE(view.getJobQueue(), firstQueue);
    EXPECT_EQ(view.getMapPath(), path);
    EXPECT_EQ(view.getMapIdentifier(), MapView::computeMapIdentifier(path));
    EXPECT_TRUE(view.waitUntilIdle());
    EXPECT_EQ(view.getLoadedMapType(), MapJobProcessor::VECTOR_MAP);
}

// A user's update of a map: the new file saved over the old one at the same path is drawn
// from the new file, after a restart, when it is opened again while it is open, and when
// the open view is asked for the same path again, none of the old file's tiles in either
// cache.
TEST_F(MapViewTest, AMapFileSavedOverTheOldOneIsDrawnFromTheNewFile)
{
    namespace fs = std::filesystem;
    MapCore::MapSettings::getInstance()->startPosition
        = std::make_shared<MapCore::MapPosition>(GeoPoint(47.1410, 9.5215), 15);
    const auto pictureOf = [](const std::string& path) {
        TestMapView view(384, 384);
        EXPECT_TRUE(view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, path));
        EXPECT_TRUE(view.waitUntilIdle());
        return frontPixels(view);
    };
    const std::string liechtenstein = mapPath("liechtenstein.map");
    const std::string andorra = mapPath("andorra.map");
    const auto liechtensteinPicture = pictureOf(liechtenstein);
    const auto andorraPicture = pictureOf(andorra);
    ASSERT_NE(liechtensteinPicture, andorraPicture);

    TestSupport::TempDir dir;
    const std::string path = dir.file("region.map");
    const auto saveOver = [&path](const std::string& from) {
        fs::copy_file(from, path, fs::copy_options::overwrite_existing);
    };
    saveOver(liechtenstein);
    EXPECT_EQ(pictureOf(path), liechtensteinPicture);
    saveOver(andorra);
    EXPECT_EQ(pictureOf(path), andorraPicture) << "after a restart";

    TestMapView view(384, 384);
    ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, path));
    ASSERT_TRUE(view.waitUntilIdle());
    saveOver(liechtenstein);
    ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, path));
    ASSERT_TRUE(view.waitUntilIdle());
    EXPECT_EQ(frontPixels(view), liechtensteinPicture) << "opened again while it was open";
    saveOver(andorra);
    EXPECT_EQ(view.setMapFile(path), MapReader::FileOpenResult::SUCCESS);
    ASSERT_TRUE(view.waitUntilIdle());
    EXPECT_EQ(frontPixels(view), andorraPicture) << "the open view asked for the same path again";
}

// A theme change of a vector map drops the old theme's tiles from both caches.
TEST_F(MapViewTest, ThemeChangeClearsBothCaches)
{
    TestMapView view(512, 512);
    const std::string path = mapPath("liechtenstein.map");
    ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, path));
    ASSERT_TRUE(view.waitUntilIdle());
    const auto position = view.getMapViewPosition()->getMapPosition();
    const Tile middle(MercatorProjection::longitudeToTileX(position->geoPoint.longitude, position->zoomLevel),
        MercatorProjection::latitudeToTileY(position->geoPoint.latitude, position->zoomLevel),
        position->zoomLevel);
    auto oldJob = view.createTileJob(middle);
    ASSERT_TRUE(view.getMemoryTileCache()->containsKey(oldJob));
    ASSERT_TRUE(view.getDiskTileCache()->containsKey(oldJob));

    // Paused, so that the worker does not render the same tiles again meanwhile.
    view.getMapWorker()->pause();
    view.getMapWorker()->awaitPausing();
    EXPECT_FALSE(view.setRenderTheme(themeDirectory + "missing.xml", themeDirectory, true));
    EXPECT_TRUE(view.getMemoryTileCache()->containsKey(oldJob))
        << "a theme that does not open changes nothing";
    ASSERT_TRUE(view.setRenderTheme(themeFile, themeDirectory, true));
    EXPECT_FALSE(view.getMemoryTileCache()->containsKey(oldJob));
    EXPECT_FALSE(view.getDiskTileCache()->containsKey(oldJob));
    EXPECT_FALSE(view.getJobQueue()->isEmpty());
    view.getMapWorker()->proceed();
    EXPECT_TRUE(view.waitUntilIdle());
}

// A path that does not exist, a file that is not a map, truncated maps and a tile file that
// does not exist fail to open and leave the open map as it was: its path, position and
// picture, and redraws that go on drawing it.
TEST_F(MapViewTest, BadMapFilesLeaveAWorkingView)
{
    TestSupport::TempDir folder;
    const std::string liechtenstein = mapPath("liechtenstein.map");
    const std::string whole = TestSupport::readFile(liechtenstein);
    ASSERT_GT(whole.size(), 10000u);
    ASSERT_TRUE(TestSupport::writeFile(folder.file("text.map"), "this is not a map file\n"));
    ASSERT_TRUE(TestSupport::writeFile(folder.file("header-only.map"), whole.substr(0, 60)));
    ASSERT_TRUE(TestSupport::writeFile(folder.file("cut.map"), whole.substr(0, whole.size() / 2)));
    struct Case {
        const char* name;
        int type;
        std::string path;
        // Whether a result says what is wrong: a map file that does not open at all has none.
        bool explained;
    };
    const Case cases[] = {
        { "no such file", MapJobProcessor::VECTOR_MAP, folder.file("missing.map"), false },
        { "empty path", MapJobProcessor::VECTOR_MAP, "", false },
        { "not a map", MapJobProcessor::VECTOR_MAP, folder.file("text.map"), true },
        { "cut inside the header", MapJobProcessor::VECTOR_MAP, folder.file("header-only.map"), true },
        { "cut in half", MapJobProcessor::VECTOR_MAP, folder.file("cut.map"), true },
        { "no such tile file", MapJobProcessor::SQLITE_TILES, folder.file("missing.sqlitedb"), true },
    };
    TestMapView view(512, 512);
    ASSERT_TRUE(view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, liechtenstein));
    const int32_t identifier = view.getMapIdentifier();
    view.getMapViewPosition()->setZoomLevel(13);
    // Back and forth, so that the view stays on the map.
    int step = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(view.waitUntilIdle());
        const auto shown = view.getMapViewPosition()->getMapPosition();
        const auto picture = frontPixels(view);
        const auto frameBuffer = view.getFrameBuffer();

        EXPECT_FALSE(view.switchMapGenerator(c.type, -1, nullptr, c.path));
        ASSERT_EQ(view.getLastOpenResult() != nullptr, c.explained);
        if (c.explained) {
            EXPECT_FALSE(view.getLastOpenResult()->isSuccess());
            EXPECT_FALSE(view.getLastOpenResult()->getErrorMessage().empty());
        }
        EXPECT_EQ(view.getMapPath(), liechtenstein);
        EXPECT_EQ(view.getMapIdentifier(), identifier);
        EXPECT_EQ(view.getLoadedMapType(), MapJobProcessor::VECTOR_MAP);
        EXPECT_EQ(view.getFrameBuffer(), frameBuffer) << "nothing of the open map was rebuilt";
        EXPECT_EQ(view.getMapViewPosition()->getMapPosition()->geoPoint, shown->geoPoint);
        EXPECT_EQ(view.getMapViewPosition()->getMapPosition()->zoomLevel, shown->zoomLevel);
        EXPECT_EQ(frontPixels(view), picture);

        // The map goes on: a move draws the new place.
        const int repaints = view.repaints;
        view.getMapViewPosition()->moveCenter(step, step);
        step = -step;
        EXPECT_GT(view.repaints, repaints);
        ASSERT_TRUE(view.waitUntilIdle());
        EXPECT_NE(frontPixels(view), picture);
    }
    EXPECT_EQ(view.getFailedTileCount(), 0);
}

// A theme file whose root is not "rendertheme" is refused, and as the current theme of the
// settings it gives way to the default theme at a map switch. A theme that is gone by the
// time the tile worker loads it fails every tile: each is shown as background, and the
// view counts the failures.
TEST_F(MapViewTest, AThemeThatIsNoThemeIsRefusedAndOneThatFailsToLoadLeavesBackgroundTiles)
{
    TestSupport::TempDir folder;
    const std::string broken = folder.file("broken.xml");
    ASSERT_TRUE(TestSupport::writeFile(broken, "<?xml version=\"1.0\"?><notatheme/>"));
    MapCore::MapSettings::getInstance()->renderThemeFile = broken;
    TestMapView view(512, 512);
    ASSERT_TRUE(
        view.switchMapGenerator(MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
    EXPECT_EQ(view.getJobParameters()->theme->path, themeFile);
    EXPECT_FALSE(view.setRenderTheme(broken, folder.path() + "/", true));
    EXPECT_EQ(view.getJobParameters()->theme->path, themeFile);
    ASSERT_TRUE(view.waitUntilIdle());
    EXPECT_EQ(view.getFailedTileCount(), 0);

    const std::string vanishing = folder.file("vanishing.xml");
    ASSERT_TRUE(TestSupport::writeFile(vanishing, TestSupport::readFile(themeFile)));
    view.getMapWorker()->pause();
    view.getMapWorker()->awaitPausing();
    ASSERT_TRUE(view.setRenderTheme(vanishing, themeDirectory, true));
    ASSERT_EQ(std::remove(vanishing.c_str()), 0);
    view.getMapWorker()->proceed();
    ASSERT_TRUE(view.waitUntilIdle());
    EXPECT_GT(view.getFailedTileCount(), 0);
    const auto pixels = frontPixels(view);
    EXPECT_EQ(std::set<uint32_t>(pixels.begin(), pixels.end()), std::set<uint32_t> { backgroundPixel() });
}

} // namespace
