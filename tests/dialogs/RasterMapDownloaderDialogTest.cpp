// The raster map downloader window: an empty window that its opener keeps, shows modeless,
// and shows again after it was closed.

#include "dialogs/RasterMapDownloaderDialog.h"

#include "tests/support/TestSupport.h"

#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// What the window must be each time it is shown: titled, sized, empty, modeless.
void expectEmptyModelessWindow(RasterMapDownloaderDialog& window)
{
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(window.objectName(), "RasterMapDownloaderDialog");
    EXPECT_EQ(window.windowTitle(), "Raster map downloader");
    EXPECT_EQ(window.size(), QSize(640, 480));
    EXPECT_EQ(window.layout(), nullptr);
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
}

} // namespace

TEST(RasterMapDownloaderDialogTest, TheSameEmptyWindowIsShownAgainAfterClosing)
{
    // Stands in for the main window, which keeps the window it made on first use.
    QWidget opener;
    opener.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&opener, TestSupport::WORK_TIMEOUT_MS));
    QPointer<RasterMapDownloaderDialog> window = new RasterMapDownloaderDialog(nullptr, &opener);
    window->setWindowFlags(window->windowFlags()
        & ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(window->parentWidget(), &opener);

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data(), TestSupport::WORK_TIMEOUT_MS));
    expectEmptyModelessWindow(*window);

    // Escape closes the window; that only hides it.
    QTest::keyClick(window.data(), Qt::Key_Escape);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data(), TestSupport::WORK_TIMEOUT_MS));
    expectEmptyModelessWindow(*window);

    window->close();
    ASSERT_TRUE(window) << "closing does not delete the window";
    EXPECT_FALSE(window->isVisible());
    window->show();
    expectEmptyModelessWindow(*window);
}
