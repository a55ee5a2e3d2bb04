// A screenshot of the real window on a real X server (Xvfb) showing liechtenstein.map with
// the default theme, written into the build folder for a person to look at. The test starts
// itself once more under xvfb-run; that second run shows the window and grabs the screen.

#include "gui/MainWindow.h"

#include "core/GlobalSettings.h"
#include "gui/CustMapViewWidget.h"
#include "gui/Ui_MainWindow.h"
#include "tests/gui/WidgetTesting.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <iostream>

namespace {

const char* const CHILD_MARK = "TESSALINE_SCREENSHOT_UNDER_XVFB";

QString screenshotPath()
{
    return QStringLiteral(TESSALINE_SCREENSHOT_DIR "/main-window-liechtenstein.png");
}

// The run under Xvfb: the window as a user sees it after starting with the last map.
void showAndGrab()
{
    delete CGlobalSettings::m_Settings;
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope,
            QString::fromLatin1(CGlobalSettings::ORGANISATION_NAME),
            QString::fromLatin1(CGlobalSettings::APPLICATION_NAME));
        store.clear();
        store.setValue(QStringLiteral("lastMapType"), 1);
        store.setValue(QStringLiteral("lastMapDir"),
            QString::fromStdString(TestSupport::testDataPath("real/liechtenstein.map")));
        store.setValue(QStringLiteral("lastOnlineMapUrl"), QStringLiteral("http://127.0.0.1:9/%z/%x/%y.png"));
        store.setValue(QStringLiteral("positionIsDefined"), true);
        store.setValue(QStringLiteral("mapLatitude"), 47.1410);
        store.setValue(QStringLiteral("mapLongitude"), 9.5215);
        store.setValue(QStringLiteral("mapZoom"), 14);
    }
    MainWindow window;
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CustMapViewWidget* map = window.getForm()->mapView;
    ASSERT_EQ(map->getLoadedMapType(), 1);
    ASSERT_TRUE(WidgetTesting::waitUntilSettled(*map));
    WidgetTesting::waitFor([] { return false; }, 300);

    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
    ASSERT_FALSE(screen.isNull());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(screenshotPath()).absolutePath()));
    ASSERT_TRUE(screen.save(screenshotPath()));
    // The map fills most of the window's middle.
    const QPoint corner = map->mapTo(&window, QPoint(0, 0));
    const QImage shown = screen.copy(QRect(corner, map->size())).convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(
        WidgetTesting::pixelsOtherThan(shown, qRgb(0xEE, 0xEE, 0xEE)), shown.width() * shown.height() / 2);
}

TEST(ScreenshotTest, TheRealWindowShowsLiechtensteinUnderXvfb)
{
    TESSALINE_REQUIRE_TESTDATA();
    if (qEnvironmentVariableIsSet(CHILD_MARK)) {
        showAndGrab();
        return;
    }
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed (package xvfb, installed by scripts/setup): no screenshot";

    QFile::remove(screenshotPath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CHILD_MARK), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The X libraries keep their caches to the end: the offscreen tests watch for leaks.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfbRun,
        { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1400x900x24"),
            QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_filter=ScreenshotTest.TheRealWindowShowsLiechtensteinUnderXvfb") });
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120000)) << "the run under Xvfb did not end";
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(QFile::exists(screenshotPath())) << output.toStdString();
    std::cout << "screenshot: " << screenshotPath().toStdString() << std::endl;
}

} // namespace
