// The default theme's symbols rasterised by SvgFileReader look like the same icons
// rasterised by QtSVGProcessor: a coarse colour distance per icon stays below a bound, and
// a sheet of both pairs is written into the build folder for a person to compare.

#include "graphics/QtSVGProcessor.h"
#include "graphics/SvgFileReader.h"
#include "tests/graphics/SymbolSources.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Pixels = std::unique_ptr<unsigned char, FreeDeleter>;

constexpr int kCells = 16;
// Largest mean distance between the two renderings' cells, in 0-255 units of premultiplied
// colour and alpha. Our fills run through AGG's contour generator, which offsets every
// outline by half a pixel: at 12 to 22 pixels that makes the symbols visibly bolder than
// Qt's and costs 15 to 35 units (about 5 without the offset). A misplaced or missing part,
// a hole filled or a fill dropped, costs 45 and more.
constexpr double kMaxMeanCellDistance = 40.0;

// A 16 × 16 grid of cell averages (premultiplied red, green, blue and alpha) of a
// width × height picture in the bitmap layout.
std::vector<double> cellAverages(const unsigned char* pixels, int width, int height)
{
    std::vector<double> sums(kCells * kCells * 4, 0.0);
    std::vector<double> weights(kCells * kCells, 0.0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
            const int cell = (y * kCells / height) * kCells + x * kCells / width;
            const double a = p[3] / 255.0;
            sums[cell * 4 + 0] += p[2] * a;
            sums[cell * 4 + 1] += p[1] * a;
            sums[cell * 4 + 2] += p[0] * a;
            sums[cell * 4 + 3] += p[3];
            weights[cell] += 1.0;
        }
    }
    for (int cell = 0; cell < kCells * kCells; ++cell)
        for (int c = 0; c < 4; ++c)
            sums[cell * 4 + c] = weights[cell] > 0 ? sums[cell * 4 + c] / weights[cell] : 0.0;
    return sums;
}

// The mean over cells of the Euclidean distance of their averages, divided by 2 so that
// the value stays within 0 … 255.
double meanCellDistance(const std::vector<double>& a, const std::vector<double>& b)
{
    double total = 0;
    for (int cell = 0; cell < kCells * kCells; ++cell) {
        double square = 0;
        for (int c = 0; c < 4; ++c) {
            const double d = a[cell * 4 + c] - b[cell * 4 + c];
            square += d * d;
        }
        total += std::sqrt(square) / 2.0;
    }
    return total / (kCells * kCells);
}

QImage toImage(const unsigned char* pixels, int width, int height)
{
    return QImage(pixels, width, height, width * 4, QImage::Format_ARGB32).copy();
}

TEST(SvgSymbolComparison, OurRasterisingLooksLikeQtsOnTheDefaultThemesSymbols)
{
    const std::string cartoDir = TESSALINE_CARTO_ICONS_DIR;
    if (!std::filesystem::is_directory(cartoDir))
        GTEST_SKIP() << "the CC0 carto icons are not at " << cartoDir
                     << " (scripts/setup extracts them; TESSALINE_CARTO_ICONS points elsewhere)";
    const std::vector<SymbolSources::Symbol> symbols
        = SymbolSources::readSymbols(TESSALINE_IMAGE_LIST, cartoDir, TESSALINE_PROJECT_IMAGES_DIR);
    ASSERT_FALSE(symbols.empty()) << "no symbols listed in " << TESSALINE_IMAGE_LIST;

    // The sheet: one row per symbol, Qt's rendering left and ours right, four times enlarged
    // on a light background.
    constexpr int zoom = 4, cell = 24 * zoom, gap = 8;
    QImage sheet(2 * cell + 3 * gap, int(symbols.size()) * (cell + gap) + gap, QImage::Format_ARGB32);
    sheet.fill(QColor(236, 236, 228));
    QPainter painter(&sheet);

    SvgFileReader ours;
    QtSVGProcessor qt;
    double worst = 0, total = 0;
    std::string worstName;
    for (size_t i = 0; i < symbols.size(); ++i) {
        const SymbolSources::Symbol& symbol = symbols[i];
        int ow = 0, oh = 0, qw = 0, qh = 0;
        Pixels mine(ours.loadImageFromFile(symbol.svg.c_str(), ow, oh, nullptr, symbol.width, symbol.height));
        Pixels theirs(qt.loadImageFromFile(symbol.svg.c_str(), qw, qh, nullptr, symbol.width, symbol.height));
        ASSERT_TRUE(theirs) << symbol.name << ": Qt cannot read " << symbol.svg;
        ASSERT_TRUE(mine) << symbol.name << ": SvgFileReader cannot read " << symbol.svg;
        ASSERT_EQ(ow, symbol.width) << symbol.name;
        ASSERT_EQ(oh, symbol.height) << symbol.name;

        const double distance
            = meanCellDistance(cellAverages(mine.get(), ow, oh), cellAverages(theirs.get(), qw, qh));
        EXPECT_LT(distance, kMaxMeanCellDistance) << symbol.name << " from " << symbol.svg;
        total += distance;
        if (distance > worst) {
            worst = distance;
            worstName = symbol.name;
        }

        const int top = gap + int(i) * (cell + gap);
        painter.drawImage(QRect(gap, top, qw * zoom, qh * zoom), toImage(theirs.get(), qw, qh));
        painter.drawImage(QRect(2 * gap + cell, top, ow * zoom, oh * zoom), toImage(mine.get(), ow, oh));
    }
    painter.end();
    const std::string sheetPath = std::string(TESSALINE_SVG_SHEET_DIR) + "/svg_symbols_qt_vs_ours.png";
    EXPECT_TRUE(sheet.save(QString::fromStdString(sheetPath)));
    std::printf("%zu symbols, mean cell distance %.2f on average, worst %.2f (%s); sheet: %s\n",
        symbols.size(), total / double(symbols.size()), worst, worstName.c_str(), sheetPath.c_str());
}

} // namespace
