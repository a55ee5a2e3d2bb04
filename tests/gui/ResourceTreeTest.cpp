// The embedded resource trees: every path the application and themes use is there at its
// pixel size, the trees register themselves before main and unregister on request, and
// theme sources find their images through "qrc:" and "jar:" alike.

#include "graphics/AGGGraphics.h"
#include "rendertheme/RenderThemeHandler.h"
#include "rendertheme/ShapeInstructions.h"
#include "rendertheme/SymbolInstructions.h"
#include "tests/renderer/TileTestFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QResource>

#include <string>
#include <vector>

// Checks the resource trees built into the test binary. The path tables drive decoding and size
// checks, QDir entry counts catch files missing from the tables, and QResource reports how each
// entry is stored. The generated init and cleanup functions are called directly to switch a tree
// off and back on. The ThemeSources fixture writes one-rule themes into a temporary folder and
// loads them through RenderThemeHandler with AGG graphics. It then picks instructions from the
// first rule by index, so their bitmaps can be compared with what Qt decodes from the same tree.
int qInitResources_mapresources();
int qCleanupResources_mapresources();
int qInitResources_icons();
int qCleanupResources_icons();

namespace {

using MapRenderTheme::RenderTheme;

// Exact pixel size expected for one resource path.
struct Image {
    const char* path;
    int width;
    int height;
};

// The counts checked after the loops expect nine entries under patterns and nine under icons, so a
// file added to either folder needs a line here as well.
const Image FIXED_SIZES[] = {
    { ":/marker_green.png", 64, 64 },
    { ":/marker_red.png", 64, 64 },
    { ":/sample_pattern.png", 16, 16 },
    { ":/location_pos_marker.png", 64, 64 },
    { ":/location_dir_marker.png", 64, 64 },
    { ":/tessaline96.png", 96, 96 },
    { ":/patterns/access-destination.png", 16, 16 },
    { ":/patterns/access-private.png", 16, 16 },
    { ":/patterns/cemetery.png", 32, 32 },
    { ":/patterns/marsh.png", 32, 32 },
    { ":/patterns/military.png", 32, 32 },
    { ":/patterns/nature-reserve.png", 32, 16 },
    { ":/patterns/wood-coniferous.png", 64, 64 },
    { ":/patterns/wood-deciduous.png", 64, 64 },
    { ":/patterns/wood-mixed.png", 64, 64 },
    { ":/icons/icon_create_track-01.png", 100, 100 },
    { ":/icons/icon_open_map-01.png", 100, 100 },
    { ":/icons/icon_open_onlinemap-01.png", 100, 100 },
    { ":/icons/icon_open_rendertheme-01.png", 100, 100 },
    { ":/icons/icon_open_track-01.png", 100, 100 },
    { ":/icons/icon_reset_rendertheme-01.png", 100, 100 },
    { ":/icons/icon_route-01.png", 100, 100 },
    { ":/icons/icon_zoom_in-01.png", 100, 100 },
    { ":/icons/icon_zoom_out-01.png", 100, 100 },
};

// File names under ":/symbols/". The size of this array must equal the directory's entry count, so
// a new symbol file also needs a name here.
const char* const SYMBOLS[] = {
    "airport.png",
    "alpine_hut.png",
    "atm.png",
    "bakery.png",
    "bank.png",
    "bench.png",
    "bicycle_rental.png",
    "bus.png",
    "bus_sta.png",
    "cable_car.png",
    "cafe.png",
    "campSite.png",
    "cave_entrance.png",
    "chair_lift_2.png",
    "church.png",
    "cinema.png",
    "drinking_water.png",
    "fastfood.png",
    "firebrigade.png",
    "florist.png",
    "fountain.png",
    "gondola.png",
    "helipad.png",
    "hospital.png",
    "hostel.png",
    "hotel.png",
    "information.png",
    "kindergarten.png",
    "library.png",
    "mosque.png",
    "oneway.png",
    "parking.png",
    "peak.png",
    "petrolStation.png",
    "pharmacy.png",
    "playground.png",
    "postbox.png",
    "postoffice.png",
    "pub.png",
    "railway-crossing-small.png",
    "railway-crossing.png",
    "recycling.png",
    "restaurant.png",
    "school.png",
    "shelter.png",
    "soccer-borderless.png",
    "supermarket.png",
    "synagogue.png",
    "telephone.png",
    "tennis.png",
    "theatre.png",
    "toilets.png",
    "traffic_signal.png",
    "tree.png",
    "university.png",
    "viewpoint.png",
    "vulcan.png",
    "windmill.png",
};

// Pixels that are more than faintly drawn.
int drawnPixels(const QImage& image)
{
    int count = 0;
    // Converting first makes qAlpha read a real alpha channel whatever the stored format. Pixels
    // of an image without alpha come out at 255 and all count.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            count += qAlpha(argb.pixel(x, y)) > 64 ? 1 : 0;
    return count;
}

bool storedAsIs(const QString& path)
{
    // Reports how the entry was stored when the tree was built, not how it decodes.
    return QResource(path).compressionAlgorithm() == QResource::NoCompression;
}

TEST(ResourceTrees, EveryImageIsThereAtItsPixelSizeAndStoredUncompressed)
{
    for (const Image& image : FIXED_SIZES) {
        // Adds the path to every failure message raised in this iteration.
        SCOPED_TRACE(image.path);
        const QImage decoded(QString::fromLatin1(image.path));
        // Stops the whole test at the first image that fails to decode, so later entries go
        // unchecked.
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(decoded.width(), image.width);
        EXPECT_EQ(decoded.height(), image.height);
        EXPECT_GT(drawnPixels(decoded), 0);
        EXPECT_TRUE(storedAsIs(QString::fromLatin1(image.path)));
    }
    // Symbols come in the sizes their drawings need, from 4 by 4 up to 36 by 19.
    for (const char* name : SYMBOLS) {
        const QString path = QStringLiteral(":/symbols/") + QLatin1String(name);
        SCOPED_TRACE(name);
        const QImage decoded(path);
        ASSERT_FALSE(decoded.isNull());
        EXPECT_GE(decoded.width(), 4);
        EXPECT_LE(decoded.width(), 36);
        EXPECT_GE(decoded.height(), 4);
        EXPECT_LE(decoded.height(), 19);
        // At least 8 pixels, so a nearly empty symbol fails even if it has the right size.
        EXPECT_GE(drawnPixels(decoded), 8);
        EXPECT_TRUE(storedAsIs(path));
    }
    // Nothing beyond the lists.
    EXPECT_EQ(QDir(QStringLiteral(":/symbols")).count(), std::size(SYMBOLS));
    EXPECT_EQ(QDir(QStringLiteral(":/patterns")).count(), 9u);
    EXPECT_EQ(QDir(QStringLiteral(":/icons")).count(), 9u);
}

TEST(ResourceTrees, ThemeCopyIsTheThemeOnDiskStoredCompressed)
{
    QFile embedded(QStringLiteral(":/osmarender.xml"));
    ASSERT_TRUE(embedded.open(QIODevice::ReadOnly));
    // The embedded copy must match the source theme byte for byte.
    const std::string onDisk
        = TestSupport::readFile(TestSupport::resourceDir() + "/osmarender/osmarender.xml");
    // Without this, an unreadable disk file would compare as empty instead of failing here.
    ASSERT_FALSE(onDisk.empty());
    EXPECT_EQ(embedded.readAll().toStdString(), onDisk);
    // Unlike the images, the theme XML is expected to be compressed in the tree.
    EXPECT_FALSE(storedAsIs(QStringLiteral(":/osmarender.xml")));
}

TEST(ResourceTrees, RegisteredBeforeMainAndUnregisteredOnRequest)
{
    // Pairs a path known to live in one tree with that tree's generated registration functions.
    struct Tree {
        const char* probe;
        int (*init)();
        int (*cleanup)();
    };
    const Tree trees[] = {
        { ":/tessaline96.png", &qInitResources_mapresources, &qCleanupResources_mapresources },
        { ":/icons/icon_zoom_in-01.png", &qInitResources_icons, &qCleanupResources_icons },
    };
    for (const Tree& tree : trees) {
        SCOPED_TRACE(tree.probe);
        const QString probe = QString::fromLatin1(tree.probe);
        EXPECT_TRUE(QFile::exists(probe));
        // Unregistering must make the probe vanish. The init call below restores the tree, so
        // later tests in the same process still find it; skipping it would break them.
        EXPECT_EQ(tree.cleanup(), 1);
        EXPECT_FALSE(QFile::exists(probe));
        EXPECT_EQ(tree.init(), 1);
        EXPECT_TRUE(QFile::exists(probe));
    }
}

class ThemeSources : public TileTestFixture {
protected:
    // Loads a theme of one rule holding the given instruction elements.
    std::shared_ptr<RenderTheme> load(const std::string& instructions)
    {
        // The counter gives each load its own file name (theme1.xml, theme2.xml, ...), so several
        // loads in one test never overwrite each other.
        const std::string path = folder.file("theme" + std::to_string(++themes) + ".xml");
        EXPECT_TRUE(TestSupport::writeFile(path,
            "<rendertheme version=\"2\"><rule e=\"any\" k=\"*\" v=\"*\">" + instructions
                + "</rule></rendertheme>"));
        MapRenderTheme::XmlRenderTheme identity(path, folder.path() + "/");
        return MapRenderTheme::RenderThemeHandler::getRenderTheme(
            MapGenerator::AGGGraphics::INSTANCE, identity);
    }

    template <typename Instruction>
    static std::shared_ptr<Instruction> instruction(const std::shared_ptr<RenderTheme>& theme, size_t index)
    {
        // Returns null instead of indexing out of range when loading failed or the rule holds
        // fewer instructions. dynamic_pointer_cast also yields null for an instruction of another
        // type. Callers assert on null.
        if (!theme || theme->rulesList.empty() || theme->rulesList[0]->renderInstructions.size() <= index)
            return nullptr;
        return std::dynamic_pointer_cast<Instruction>(theme->rulesList[0]->renderInstructions[index]);
    }

    TestSupport::TempDir folder;
    int themes = 0;
};

TEST_F(ThemeSources, QrcAndJarNameTheSameEmbeddedPattern)
{
    // Decoded by Qt straight from the tree, as the reference the theme's pattern must equal.
    const QImage expected
        = QImage(QStringLiteral(":/patterns/wood-mixed.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull());
    for (const char* source :
        { "qrc:/patterns/wood-mixed.png", "jar:/patterns/wood-mixed.png", "jar:patterns/wood-mixed.png" }) {
        SCOPED_TRACE(source);
        auto theme = load(std::string("<area src=\"") + source + "\" />");
        auto area = instruction<MapRenderTheme::Area>(theme, 0);
        ASSERT_TRUE(area && area->fill);
        auto pattern = area->fill->getBitmapShader();
        ASSERT_TRUE(pattern);
        ASSERT_EQ(pattern->getWidth(), 64);
        ASSERT_EQ(pattern->getHeight(), 64);
        // Pixels in blue, green, red, alpha order.
        const unsigned char* pixels = pattern->getPixels();
        int differing = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const QRgb want = expected.pixel(x, y);
                // Rows are taken as packed at 64 × 4 bytes. For example, pixel (3, 2) starts at (2
                // × 64 + 3) × 4 = 524.
                const unsigned char* p = pixels + (size_t(y) * 64 + x) * 4;
                // Each pixel with any channel off adds 1.
                differing += (p[0] != qBlue(want) || p[1] != qGreen(want) || p[2] != qRed(want)
                    || p[3] != qAlpha(want));
            }
        }
        EXPECT_EQ(differing, 0);
        // Released inside the loop, so each spelling's theme is gone before the next load.
        theme->destroy();
    }
}

TEST_F(ThemeSources, FileMissingFromTheTreeFailsLikeAMissingFile)
{
    // Order matters. Indices 0 to 2 are missing sources and index 3 exists. Finding atm at index 3
    // shows that a failed source leaves its instruction in place with a null bitmap rather than
    // dropping it.
    auto theme = load("<symbol src=\"qrc:/symbols/no-such-symbol.png\" />"
                      "<symbol src=\"jar:/patterns/no-such-pattern.png\" />"
                      "<symbol src=\"no-such-file.png\" />"
                      "<symbol src=\"qrc:/symbols/atm.png\" />");
    ASSERT_TRUE(theme);
    for (size_t i = 0; i < 3; ++i) {
        auto symbol = instruction<MapRenderTheme::Symbol>(theme, i);
        ASSERT_TRUE(symbol);
        EXPECT_FALSE(symbol->bitmap) << "symbol " << i;
    }
    auto present = instruction<MapRenderTheme::Symbol>(theme, 3);
    ASSERT_TRUE(present && present->bitmap);
    // Width is checked against Qt's own decode of the same entry.
    EXPECT_EQ(present->bitmap->getWidth(), QImage(QStringLiteral(":/symbols/atm.png")).width());
    theme->destroy();
}

} // namespace
