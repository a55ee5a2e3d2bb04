// The settings dialog beside an open map: "Clear map cache" empties the open map's cache
// too and the map goes on storing tiles, and the units chosen reach the map's scale bar
// once the view is told that the settings changed.

#include "core/GlobalSettings.h"
#include "dialogs/SettingsDialog.h"
#include "mapview/MapScaleBar.h"
#include "tests/dialogs/DialogWidgets.h"
#include "tests/dialogs/FolderSnapshot.h"
#include "tests/dialogs/SettingsStore.h"
#include "tests/mapview/ViewFixture.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>

#include <functional>
#include <memory>

using MapGenerator::MapJobProcessor;

namespace {

class SettingsOnOpenMapTest : public ViewFixture {
protected:
    void SetUp() override
    {
        settings = SettingsStore::startFresh();
        ViewFixture::SetUp();
        if (IsSkipped())
            return;
        // The map's cache lies in the folder the dialog clears, as in the application.
        settings->mapSettings->cacheDirectory = QFile::encodeName(settings->cacheDir).toStdString();
        // Made after the settings: a view keeps the engine settings of its birth.
        viewOwner = std::make_unique<TestMapView>(320, 200);
        ASSERT_TRUE(view().switchMapGenerator(
            MapJobProcessor::VECTOR_MAP, -1, nullptr, mapPath("liechtenstein.map")));
        ASSERT_TRUE(view().waitUntilIdle());
    }

    void TearDown() override
    {
        viewOwner.reset();
        ViewFixture::TearDown();
        SettingsStore::startFresh();
    }

    TestMapView& view() { return *viewOwner; }

    QStringList tileFiles() const
    {
        QStringList files;
        for (const QString& path : FolderSnapshot::take(settings->cacheDir).keys())
            if (path.endsWith(".tile"))
                files.append(path);
        return files;
    }

    // The pixels of the scale bar's box in the lower left corner of the map's picture.
    QByteArray scaleBarPixels()
    {
        const auto image = view().getMapAsImage();
        if (!image)
            return QByteArray();
        const int width = image->getWidth();
        const int top = view().getHeight() - MapGenerator::MapScaleBar::BITMAP_HEIGHT - 5;
        QByteArray pixels;
        for (int y = top; y < top + MapGenerator::MapScaleBar::BITMAP_HEIGHT; ++y)
            pixels.append(reinterpret_cast<const char*>(image->getPixels()) + (size_t(y) * width + 5) * 4,
                MapGenerator::MapScaleBar::BITMAP_WIDTH * 4);
        return pixels;
    }

    // Opens the dialog, lets the step act on it, presses OK and tells the view.
    void applyInDialog(const std::function<void(SettingsDialog&)>& step)
    {
        SettingsDialog dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, TestSupport::WORK_TIMEOUT_MS));
        step(dialog);
        QTest::mouseClick(
            dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        view().handleSettingsChanged();
    }

    CGlobalSettings* settings = nullptr;
    std::unique_ptr<TestMapView> viewOwner;
};

} // namespace

TEST_F(SettingsOnOpenMapTest, ClearingTheCacheEmptiesTheOpenMapsCacheAndItGoesOn)
{
    ASSERT_FALSE(tileFiles().isEmpty());
    SettingsDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, TestSupport::WORK_TIMEOUT_MS));
    DialogWidgets::press(dialog, "btnClearMapCache");
    EXPECT_TRUE(FolderSnapshot::take(settings->cacheDir).isEmpty());

    // The next tiles are stored again and the picture is whole.
    view().getMapViewPosition()->moveCenter(600, 400);
    ASSERT_TRUE(view().waitUntilIdle());
    EXPECT_FALSE(tileFiles().isEmpty());
    EXPECT_EQ(view().getFailedTileCount(), 0);
}

TEST_F(SettingsOnOpenMapTest, UnitsChosenInTheDialogSwitchTheScaleBar)
{
    const QByteArray metric = scaleBarPixels();
    ASSERT_FALSE(metric.isEmpty());
    ASSERT_FALSE(view().getMapScaleBar()->isImperial());
    const auto toggleUnits = [](SettingsDialog& dialog) {
        auto* box = dialog.findChild<QCheckBox*>("cbxMetricUnits");
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    };

    applyInDialog(toggleUnits);
    EXPECT_FALSE(settings->mapSettings->useMetricUnits);
    EXPECT_TRUE(view().getMapScaleBar()->isImperial());
    const QByteArray imperial = scaleBarPixels();
    EXPECT_NE(imperial, metric);

    applyInDialog(toggleUnits);
    EXPECT_FALSE(view().getMapScaleBar()->isImperial());
    EXPECT_EQ(scaleBarPixels(), metric);
}
