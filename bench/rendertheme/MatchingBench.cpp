// Matches the ways and points of interest of every zoom-14 tile of a real map file against
// the sample theme, once with the way-matching cache emptied before every pass and once
// with the cache kept warm, and reports matches per second. Beside that, the sample theme's
// load and the check that a chosen theme file is a whole theme, which runs on the GUI thread.

#include "core/MercatorProjection.h"
#include "core/SimpleCFile.h"
#include "mapreader/MapDatabase.h"
#include "rendertheme/RenderThemeHandler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace MapRenderTheme;

namespace {

// Folder of the test data, fixed at build time by the TESSALINE_TESTDATA_DIR macro.
const std::string TESTDATA = TESSALINE_TESTDATA_DIR;

// A bitmap without pixels: it reports a size of 0 x 0 and null pixels, and destroy has nothing to
// free.
class NullBitmap : public Bitmap {
public:
    void destroy() override {}
    int getHeight() override { return 0; }
    unsigned char* getPixels() override { return nullptr; }
    int getWidth() override { return 0; }
};

// Measures every text as 0 wide and 0 high and ignores every style setter. Only the bitmap shader
// is stored, because getBitmapShader returns a reference and so needs a member to refer to.
class NullPaint : public Paint {
public:
    int getColor() override { return 0; }
    float getTextHeight(const std::string&) override { return 0; }
    float getTextWidth(const std::string&) override { return 0; }
    float getStrokeWidth() override { return 0; }
    void setBitmapShader(const std::shared_ptr<Bitmap>& bitmap) override { m_shader = bitmap; }
    std::shared_ptr<Bitmap>& getBitmapShader() override { return m_shader; }
    void setColor(int) override {}
    void setDashPathEffect(std::vector<float>&) override {}
    void setStrokeCap(RenderDefs::Cap) override {}
    void setStrokeWidth(float) override {}
    void setStyle(RenderDefs::Style) override {}
    void setTextAlign(RenderDefs::Align) override {}
    void setTextSize(float) override {}
    void setTypeface(RenderDefs::FontFamily, RenderDefs::FontStyle, bool) override {}
    void destroy() override {}
    void updateFont() override {}
    void lockFont() override {}
    void unlockFont() override {}

private:
    std::shared_ptr<Bitmap> m_shader;
};

// Lets the theme loader build paints and decode symbol images without any graphics library. Each
// decode gives a fresh empty NullBitmap, each getPaint gives a fresh NullPaint, and every colour
// is 0.
class NullAdapter : public GraphicAdapter {
public:
    std::shared_ptr<Bitmap> decodeStream(const std::shared_ptr<BitmapProperties>&, bool) override
    {
        return std::make_shared<NullBitmap>();
    }
    int getColor(Color) override { return 0; }
    std::shared_ptr<Paint> getPaint() override { return std::make_shared<NullPaint>(); }
    int parseColor(const std::string&) override { return 0; }
};

// Counts the reports; the renderer would copy paints and positions here.
class CountingCallback : public RenderCallback {
public:
    void renderArea(const std::shared_ptr<Paint>&, const std::shared_ptr<Paint>&, int) override { ++count; }
    void renderAreaCaption(const std::string&, Caption*) override { ++count; }
    void renderAreaSymbol(Symbol*) override { ++count; }
    void renderPointOfInterestCaption(const std::string&, Caption*) override { ++count; }
    void renderPointOfInterestCircle(float, const std::shared_ptr<Paint>&, const std::shared_ptr<Paint>&, int) override
    {
        ++count;
    }
    void renderPointOfInterestSymbol(Symbol*) override { ++count; }
    void renderWay(const std::shared_ptr<Paint>&, int) override { ++count; }
    void renderWaySymbol(LineSymbol*) override { ++count; }
    void renderWayText(const std::string&, PathText*) override { ++count; }

    // Raised by all nine callbacks. A new callback starts at 0, so after one pass it holds the
    // number of reports in that pass.
    long long count = 0;
};

// A way as the matcher takes it: its tags and whether its outline is closed.
struct Element {
    std::vector<MapCore::Tag> tags;
    RuleDefsClosed::Closed closed;
};

// tiles counts only the tiles that returned data; a non-empty error marks the fixture as unusable,
// and every benchmark skips on it.
struct Fixture {
    std::shared_ptr<RenderTheme> theme;
    std::vector<Element> ways;
    std::vector<std::vector<MapCore::Tag>> pois;
    size_t tiles = 0;
    std::string error;
};

const uint8_t ZOOM = 14;

Fixture& fixture()
{
    // Built by an immediately invoked lambda. C++ initialises a function-local static only on the
    // first call, so the theme load and the map read happen once for all the benchmarks that use
    // it.
    static Fixture f = [] {
        Fixture result;
        XmlRenderTheme identity(TESTDATA + "/rendertheme-osmarender/osmarender.xml",
                                TESTDATA + "/rendertheme-osmarender/");
        // The NullAdapter lets the theme load its rules and images without drawing anything.
        result.theme = RenderThemeHandler::getRenderTheme(std::make_shared<NullAdapter>(), identity);
        if (!result.theme) {
            result.error = "the sample theme did not load";
            return result;
        }
        MapReader::MapDatabase database;
        // Allocated with new; when opening fails it is deleted here, otherwise it is handed to
        // database.openFile.
        auto* file = new SimpleCFile();
        if (!file->openFile(TESTDATA + "/real/liechtenstein.map", "rb")) {
            delete file;
            result.error = "liechtenstein.map cannot be opened";
            return result;
        }
        auto opened = database.openFile(file);
        if (!opened || !opened->isSuccess()) {
            result.error = "liechtenstein.map is not readable";
            return result;
        }
        const auto box = database.getMapFileInfo()->boundingBox;
        const long long x0 = MapCore::MercatorProjection::longitudeToTileX(box->minLongitude, ZOOM);
        const long long x1 = MapCore::MercatorProjection::longitudeToTileX(box->maxLongitude, ZOOM);
        const long long y0 = MapCore::MercatorProjection::latitudeToTileY(box->maxLatitude, ZOOM);
        const long long y1 = MapCore::MercatorProjection::latitudeToTileY(box->minLatitude, ZOOM);
        // Inclusive ranges: columns x0 to x1, and rows y0 to y1 from the northern edge to the
        // southern one. A tile without data is skipped and is not counted in tiles.
        for (long long x = x0; x <= x1; ++x) {
            for (long long y = y0; y <= y1; ++y) {
                auto data = database.readMapData(MapCore::Tile(x, y, ZOOM));
                if (!data)
                    continue;
                ++result.tiles;
                for (const auto& poi : data->pointOfInterests)
                    result.pois.push_back(poi.tags);
                for (const auto& way : data->ways) {
                    // A way is closed when its first ring has more than one point and its first
                    // and last points are equal. A ring of 5 points whose fifth repeats the first
                    // gives YES; an empty or single-point ring gives NO.
                    bool closed = false;
                    if (!way.geoPoints.empty() && way.geoPoints[0].size() > 1)
                        closed = way.geoPoints[0].front() == way.geoPoints[0].back();
                    result.ways.push_back({ way.tags, closed ? RuleDefsClosed::YES : RuleDefsClosed::NO });
                }
            }
        }
        // Only copies of the tags are kept in the fixture, so the file can be closed once reading
        // is done.
        database.closeFile();
        if (result.ways.empty())
            result.error = "no ways were read";
        return result;
    }();
    return f;
}

long long matchAll(Fixture& f, CountingCallback& callback)
{
    // Ways are matched through the theme's matchWay, which has the matching cache; points of
    // interest go rule by rule over rulesList through matchNode.
    for (auto& element : f.ways)
        f.theme->matchWay(callback, element.tags, ZOOM, element.closed);
    for (auto& tags : f.pois) {
        for (const auto& rule : f.theme->rulesList)
            rule->matchNode(callback, tags, ZOOM);
    }
    // Returns the callback's total, which also includes earlier passes if the same callback is
    // reused.
    return callback.count;
}

void report(benchmark::State& state, const Fixture& f)
{
    // One match is counted per element per pass: 30,000 ways and 5,000 points give 35,000 per
    // iteration. kIsRate multiplies that by the iterations and divides by the elapsed time.
    const double perPass = static_cast<double>(f.ways.size() + f.pois.size());
    state.counters["matches/s"] = benchmark::Counter(perPass * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    // kIsRate with kInvert gives elapsed time over tiles x iterations. For example, 200 tiles in
    // 10 iterations over 0.5 s is 4,000 tiles per second, which inverted is 250 µs per tile.
    state.counters["tiles"] = static_cast<double>(f.tiles);
    // Seconds of matching per tile (shown with an SI prefix: u is microseconds).
    state.counters["s/tile"] = benchmark::Counter(static_cast<double>(f.tiles) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The reports of a cold pass and of a warm pass must agree before either is timed.
bool checkResult(benchmark::State& state, Fixture& f)
{
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return false;
    }
    // Clearing first makes the first pass cold; the second pass then runs on what the first
    // cached. The cache is left warm, which the warm benchmark relies on.
    f.theme->matchingCache->clear();
    CountingCallback cold;
    matchAll(f, cold);
    CountingCallback warm;
    matchAll(f, warm);
    // A count of zero is rejected as well, so a theme that reports nothing is never timed.
    if (cold.count == 0 || cold.count != warm.count) {
        state.SkipWithError("cached matching reports differ from uncached matching");
        return false;
    }
    return true;
}

void BM_MatchZoom14Cold(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!checkResult(state, f))
        return;
    for (auto _ : state) {
        // Pausing keeps the clear out of the measured time, while every timed pass still starts
        // from an empty cache.
        state.PauseTiming();
        f.theme->matchingCache->clear();
        state.ResumeTiming();
        // A new callback each iteration, so the count returned covers this pass alone.
        CountingCallback callback;
        benchmark::DoNotOptimize(matchAll(f, callback));
    }
    report(state, f);
}

void BM_MatchZoom14Warm(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!checkResult(state, f))
        return;
    // Nothing clears the cache here, so every pass runs on the cache filled by checkResult and by
    // the passes before it.
    for (auto _ : state) {
        CountingCallback callback;
        benchmark::DoNotOptimize(matchAll(f, callback));
    }
    report(state, f);
}

// The same theme file that fixture loads, named once for the load and the check.
const std::string SAMPLE_THEME = TESTDATA + "/rendertheme-osmarender/osmarender.xml";

void BM_LoadSampleTheme(benchmark::State& state)
{
    const auto adapter = std::make_shared<NullAdapter>();
    XmlRenderTheme identity(SAMPLE_THEME, TESTDATA + "/rendertheme-osmarender/");
    // A first load must give rules before timing, so a theme that loads but is empty is caught.
    const auto first = RenderThemeHandler::getRenderTheme(adapter, identity);
    if (!first || first->rulesList.empty()) {
        state.SkipWithError("the sample theme did not load");
        return;
    }
    for (auto _ : state) {
        // Each iteration parses the whole file again and builds a new theme with the same adapter.
        auto theme = RenderThemeHandler::getRenderTheme(adapter, identity);
        benchmark::DoNotOptimize(theme);
    }
}

void BM_CheckSampleTheme(benchmark::State& state)
{
    // Checked once before timing; inside the loop, DoNotOptimize keeps each call from being
    // removed.
    if (!RenderThemeHandler::isWellFormedRenderTheme(SAMPLE_THEME)) {
        state.SkipWithError("the sample theme fails the check");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderThemeHandler::isWellFormedRenderTheme(SAMPLE_THEME));
}

} // namespace

BENCHMARK(BM_MatchZoom14Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchZoom14Warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSampleTheme)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckSampleTheme)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
