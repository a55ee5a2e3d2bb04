// One typical tile's drawing into a 256 x 256 buffer: about 2,000 path vertices in
// anti-aliased strokes of widths 1 to 8 with round joins, 20 filled polygons and 100
// short labels with halos. Reports tiles per second.

#include "graphics/AGGPaint.h"
#include "graphics/Agg2D.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// labels, labelX and labelY are parallel: entry i of each belongs to the same label.
struct Scene {
    std::vector<std::vector<double>> lines;    // x, y pairs
    std::vector<std::vector<double>> polygons; // x, y pairs
    // One unsigned int per character, copied from the ASCII names, the form Agg2D::text is given
    // here.
    std::vector<std::vector<unsigned int>> labels;
    std::vector<double> labelX, labelY;
};

Scene makeScene()
{
    // A fixed seed makes every run and every iteration draw the same scene, so timings compare.
    std::mt19937 random(42);
    // The range reaches 20 pixels past each edge of the 256-pixel tile, so some geometry starts
    // outside and is clipped.
    std::uniform_real_distribution<double> coord(-20.0, 276.0);
    // Each vertex moves up to 12 pixels per axis from the previous one, a random walk.
    std::uniform_real_distribution<double> step(-12.0, 12.0);
    Scene scene;
    // 100 lines of 20 vertices: 2,000 vertices.
    for (int i = 0; i < 100; ++i) {
        std::vector<double> xy;
        double x = coord(random), y = coord(random);
        for (int k = 0; k < 20; ++k) {
            xy.push_back(x);
            xy.push_back(y);
            x += step(random);
            y += step(random);
        }
        scene.lines.push_back(xy);
    }
    for (int i = 0; i < 20; ++i) {
        std::vector<double> xy;
        const double cx = coord(random), cy = coord(random);
        for (int k = 0; k < 8; ++k) {
            // k runs 0 to 7 in steps of pi/4, eight vertices round the centre.
            const double a = k * 3.14159265358979 / 4;
            // The radius lies between 10 and 25 because |sin| is in 0..1; for i = 0, k = 0 it is
            // exactly 10.
            const double r = 10 + 15 * std::fabs(std::sin(a * 3 + i));
            xy.push_back(cx + r * std::cos(a));
            xy.push_back(cy + r * std::sin(a));
        }
        scene.polygons.push_back(xy);
    }
    const char* names[] = {"Main St", "Oak", "Park", "Hill Rd", "River", "Mill", "Elm", "Church"};
    for (int i = 0; i < 100; ++i) {
        const std::string name = names[i % 8];
        scene.labels.emplace_back(name.begin(), name.end());
        // Positions stay within 10..245: i = 1 gives x = 47; i = 7 gives 10 + 259 % 236 = 33.
        scene.labelX.push_back(10 + (i * 37) % 236);
        scene.labelY.push_back(10 + (i * 53) % 236);
    }
    return scene;
}

// Bit flags: All is 1 | 2 | 4, and drawTile tests each bit on its own.
enum Parts { Areas = 1, Lines = 2, Labels = 4, All = 7 };

void drawTile(Agg2D& ctx, const Scene& scene, const std::string& font, int parts = All)
{
    // The whole buffer is cleared each call, so repeated draws into the same pixels start from the
    // same state.
    ctx.clearAll(242, 239, 233, 255);
    // Areas are filled with no outline.
    ctx.noLine();
    if (parts & Areas)
    for (size_t i = 0; i < scene.polygons.size(); ++i) {
        ctx.fillColor(170, 211, 223, 255);
        std::vector<double> xy = scene.polygons[i];
        ctx.polygon(xy.data(), int(xy.size() / 2));
    }
    // Lines are stroked only; the fill stays off until the labels set it again.
    ctx.noFill();
    for (size_t i = 0; (parts & Lines) && i < scene.lines.size(); ++i) {
        // The red channel takes seven values, 90 to 210, and the width eight values, 1 to 8.
        ctx.lineColor(90 + int(i % 7) * 20, 90, 140, 255);
        ctx.lineWidth(1.0 + double(i % 8));
        const std::vector<double>& xy = scene.lines[i];
        // Without resetting, each drawPath would stroke every earlier line again.
        ctx.resetPath();
        ctx.moveTo(xy[0], xy[1]);
        for (size_t k = 2; k < xy.size(); k += 2)
            ctx.lineTo(xy[k], xy[k + 1]);
        ctx.drawPath(Agg2D::StrokeOnly);
    }
    // The font is set even when labels are left out, so every part's timing includes this call.
    ctx.font(font.c_str(), 11, false, false, Agg2D::VectorFontCache, 0.0);
    ctx.textAlignment(Agg2D::AlignCenter, Agg2D::AlignCenter);
    for (size_t i = 0; (parts & Labels) && i < scene.labels.size(); ++i) {
        std::vector<unsigned int> text = scene.labels[i];
        // Halo: a stroked outline first, then the filled glyphs.
        ctx.noFill();
        ctx.lineColor(255, 255, 255, 255);
        ctx.lineWidth(3.0);
        // Drawn twice at the same point: first the white 3-pixel outline, then the dark fill on
        // top.
        ctx.text(scene.labelX[i], scene.labelY[i], text);
        ctx.noLine();
        ctx.fillColor(20, 20, 20, 255);
        ctx.text(scene.labelX[i], scene.labelY[i], text);
    }
}

void BM_TypicalTile(benchmark::State& state)
{
    const std::string font = std::string(TESSALINE_RESOURCE_DIR) + "/fonts/DejaVuSans.ttf";
    const Scene scene = makeScene();
    std::vector<uint8_t> pixels(256 * 256 * 4);
    Agg2D ctx;
    ctx.attach(pixels.data(), 256, 256, 256 * 4);
    // flipText(true) is set on every context here, the same way in both benchmarks.
    ctx.flipText(true);

    // Check the result before timing: lines, areas and dark label text all drawn.
    drawTile(ctx, scene, font);
    int area = 0, dark = 0, white = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // The comparisons run in blue, green, red order: 223, 211, 170 is the area fill colour
        // (170, 211, 223) as stored in the buffer.
        if (pixels[i] == 223 && pixels[i + 1] == 211 && pixels[i + 2] == 170)
            ++area;
        if (pixels[i] < 40 && pixels[i + 1] < 40 && pixels[i + 2] < 40)
            ++dark;
        if (pixels[i] == 255 && pixels[i + 1] == 255 && pixels[i + 2] == 255)
            ++white;
    }
    // Area pixels can only come from polygons, dark ones from label glyphs filled at 20 and white
    // ones from the halos. Too few of any means that part was not drawn, most likely because the
    // font did not load.
    if (area < 500 || dark < 300 || white < 300) {
        state.SkipWithError("the tile was not drawn as expected (font missing?)");
        return;
    }

    for (auto _ : state) {
        drawTile(ctx, scene, font);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    // kIsRate divides the iteration count by the elapsed time, giving tiles per second.
    state.counters["tiles/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// The same tile's parts on their own, to see where the time goes.
void BM_TilePart(benchmark::State& state)
{
    const std::string font = std::string(TESSALINE_RESOURCE_DIR) + "/fonts/DejaVuSans.ttf";
    const Scene scene = makeScene();
    std::vector<uint8_t> pixels(256 * 256 * 4);
    Agg2D ctx;
    ctx.attach(pixels.data(), 256, 256, 256 * 4);
    ctx.flipText(true);
    // The argument is one Parts value, so only that part is drawn over the background.
    const int part = int(state.range(0));
    drawTile(ctx, scene, font, part);
    int changed = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        changed += (pixels[i] != 233 || pixels[i + 1] != 239 || pixels[i + 2] != 242) ? 1 : 0;
    if (changed < 300) {
        state.SkipWithError("the part drew nothing");
        return;
    }
    for (auto _ : state) {
        drawTile(ctx, scene, font, part);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.counters["tiles/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A paint measuring label texts, as label placement does for every caption and way name.
void BM_MeasureLabels(benchmark::State& state)
{
    const std::string font = std::string(TESSALINE_RESOURCE_DIR) + "/fonts/DejaVuSans.ttf";
    const std::vector<std::string> texts = {"Main St", "Oak", "Park", "Hill Road", "River",
                                            "Mühlbachstraße", "Elm", "Church of Saint Florin"};
    MapGenerator::AGGPaint paint;
    // The font is set on the paint's Agg2D directly, and the text size is also set through the
    // paint, before any width is measured.
    paint.m_agg2d.font(font.c_str(), 11, false, false, Agg2D::VectorFontCache, 0.0);
    paint.setTextSize(11);
    for (const std::string& text : texts) {
        // Written as !(w > 0) so that a NaN width fails the check as well as a zero width.
        if (!(paint.getTextWidth(text) > 0.0f)) {
            state.SkipWithError("a label measured no width (font missing?)");
            return;
        }
    }
    for (auto _ : state) {
        float total = 0;
        for (const std::string& text : texts)
            total += paint.getTextWidth(text);
        benchmark::DoNotOptimize(total);
    }
    // Each iteration measures all eight texts, so the rate counts iterations times eight.
    state.counters["texts/s"] = benchmark::Counter(double(state.iterations() * texts.size()),
                                                   benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TypicalTile)->Unit(benchmark::kMicrosecond);
// Three runs, one for each part drawn alone.
BENCHMARK(BM_TilePart)->Arg(Areas)->Arg(Lines)->Arg(Labels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasureLabels)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
