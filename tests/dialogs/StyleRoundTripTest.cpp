// The sample theme zipped, imported through the style dialog, listed, chosen, and a tile
// rendered with the imported theme equal to one rendered from the original folder.

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "graphics/AGGBitmap.h"
#include "renderer/DatabaseRenderer.h"
#include "tests/dialogs/FolderSnapshot.h"
#include "tests/dialogs/StyleDialogFixture.h"
#include "tests/renderer/RenderEnvironment.h"
#include "tests/support/TestSupport.h"

#include <QProcess>

#include <cstring>

using MapGenerator::AGGBitmap;

namespace {

// Relative path to content of every file below a folder.
QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QMap<QString, QByteArray> tree = FolderSnapshot::take(folder);
    // Each key is expected to begin with the folder's cleaned path; dropping that many characters
    // plus the slash turns "/t/theme/a.xml" under "/t/theme" into "a.xml". cleanPath removes any
    // trailing slash first, so the count is the same either way.
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        files[it.key().mid(QDir::cleanPath(folder).size() + 1)] = it.value();
    return files;
}

// A tile of Vaduz at zoom level 15, drawn with the theme file, its images taken from the
// embedded resources as the "jar:" sources ask.
std::shared_ptr<AGGBitmap> renderVaduz(const std::string& themeFile)
{
    auto database = RenderEnvironment::openMap(TestSupport::testDataPath("real/liechtenstein.map"));
    EXPECT_TRUE(database);
    if (!database)
        return nullptr;
    MapGenerator::DatabaseRenderer renderer(database);
    // The folder keeps its trailing slash: "/x/theme.xml" gives "/x/". A path without a slash
    // makes rfind return npos, and npos + 1 wraps to 0, so the folder is empty.
    const std::string folder = themeFile.substr(0, themeFile.rfind('/') + 1);
    auto theme = std::make_shared<MapRenderTheme::XmlRenderTheme>(themeFile, folder);
    const uint8_t zoom = 15;
    // Both renders read the scale factor set before them, so the two bitmaps have equal sizes and
    // the byte comparison below lines up.
    const int size = static_cast<int>(MapCore::MapSettings::getTileSizeScaled());
    auto bitmap = std::make_shared<AGGBitmap>(size, size, 4);
    const bool drawn = renderer.executeJob(
        RenderEnvironment::makeJob(theme, MapCore::MercatorProjection::longitudeToTileX(9.5209, zoom),
            MapCore::MercatorProjection::latitudeToTileY(47.1410, zoom), zoom),
        bitmap);
    EXPECT_TRUE(drawn) << themeFile;
    return drawn ? bitmap : nullptr;
}

} // namespace

class StyleRoundTripTest : public StyleDialogFixture { };

TEST_F(StyleRoundTripTest, ZippedSampleThemeImportsListsAndRendersAsTheOriginal)
{
    TESSALINE_REQUIRE_TESTDATA();
    // The theme's "jar:" image sources resolve only through these registered resources, so without
    // them the tiles could not be drawn as the test needs.
    if (!RenderEnvironment::registerThemeResources(TESSALINE_THEME_RCC))
        GTEST_SKIP() << "the sample theme's resource file was not built";
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    ASSERT_FALSE(zip.isEmpty()) << "the zip tool is missing (scripts/setup installs it)";

    const QString original = QString::fromStdString(TestSupport::testDataPath("rendertheme-osmarender"));
    TestSupport::TempDir scratch;
    const QString archive = QString::fromStdString(scratch.file("osmarender.zip"));
    QProcess zipping;
    // Zipping from the parent folder puts "rendertheme-osmarender" at the top of the archive. The
    // import unpacks it under that same folder name below the styles folder, which the later
    // checks expect.
    zipping.setWorkingDirectory(QFileInfo(original).absolutePath());
    zipping.start(zip, { "-r", "-q", archive, "rendertheme-osmarender" });
    ASSERT_TRUE(zipping.waitForFinished(TestSupport::WORK_TIMEOUT_MS));
    ASSERT_EQ(zipping.exitCode(), 0) << zipping.readAllStandardError().toStdString();

    auto dialog = openDialog();
    const ModalAnswers::ShownMessage shown = importArchive(*dialog, archive);
    // Any message box shown during the import fails the test, and its text is reported.
    ASSERT_TRUE(shown.title.isEmpty()) << shown.text.toStdString();
    const QStringList themes = listed(*dialog);
    const int row = themes.indexOf("osmarender.xml");
    ASSERT_GE(row, 0) << themes.join(", ").toStdString();
    auto* list = child<QListWidget>(*dialog, "listWidget");
    // The click lands on the centre of the row's rectangle in viewport coordinates, which selects
    // that theme.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    QTest::mousePress(child<QPushButton>(*dialog, "btnOk"), Qt::LeftButton);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    const QString chosen = dialog->chosenTheme();
    EXPECT_EQ(chosen, QDir::cleanPath(styles + "rendertheme-osmarender/osmarender.xml"));
    // Importing and choosing a theme must leave the stored current theme untouched.
    expectCurrentThemeKept();

    // Every file came out byte for byte.
    const QMap<QString, QByteArray> originalFiles = filesBelow(original);
    // Requiring more than 50 files keeps two nearly empty trees from comparing equal.
    EXPECT_GT(originalFiles.size(), 50);
    EXPECT_EQ(filesBelow(styles + "rendertheme-osmarender"), originalFiles);

    MapCore::MapSettings::setScaleFactor(1.0f);
    RenderEnvironment::installPlugins(TestSupport::resourceDir());
    const auto fromOriginal = renderVaduz(TestSupport::testDataPath("rendertheme-osmarender/osmarender.xml"));
    const auto fromImported = renderVaduz(QFile::encodeName(chosen).toStdString());
    ASSERT_TRUE(fromOriginal && fromImported);
    // Four bytes per pixel: a 256-pixel tile gives 256 * 256 * 4 = 262144 bytes.
    const size_t bytes = size_t(fromOriginal->getWidth()) * fromOriginal->getHeight() * 4;
    EXPECT_EQ(std::memcmp(fromOriginal->getPixels(), fromImported->getPixels(), bytes), 0);
    // The tile shows the town, not one plain colour.
    size_t differing = 0;
    // Starting at the second pixel, this counts the pixels that differ from the first. More than a
    // tenth must differ: for 65536 pixels, more than 6553.
    for (size_t at = 4; at < bytes; at += 4)
        differing += std::memcmp(fromOriginal->getPixels() + at, fromOriginal->getPixels(), 4) != 0;
    EXPECT_GT(differing, bytes / 4 / 10);
}
