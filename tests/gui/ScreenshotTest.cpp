// Screenshots of the real window on a real X server (Xvfb) showing liechtenstein.map with
// the default theme, written into the build folder for a person to look at: after the start,
// before and after a drag of the map, after a new scale factor was chosen in Settings and the
// map moved, and after a file that is no map failed to open. Each test starts itself once more under xvfb-run; that second run
// shows the window and grabs the screen.

#include "gui/MainWindow.h"

#include "core/GlobalSettings.h"
#include "dialogs/SettingsDialog.h"
#include "gui/CustMapViewWidget.h"
#include "gui/Ui_MainWindow.h"
#include "tests/dialogs/ModalAnswer.h"
#include "tests/gui/MainWindowRun.h"
#include "tests/gui/WidgetTesting.h"
#include "tests/support/TestSupport.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace {

const char* const CHILD_MARK = "TESSALINE_SCREENSHOT_UNDER_XVFB";

QString screenshotPath(const char* name)
{
    return QStringLiteral(TESSALINE_SCREENSHOT_DIR "/") + QString::fromLatin1(name);
}

// The main window as a user sees it who last looked at Vaduz in liechtenstein.map and
// starts again; null, with a failure, when it does not show that map.
std::unique_ptr<MainWindow> showLiechtenstein()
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
    auto window = std::make_unique<MainWindow>();
    window->resize(1280, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get(), TestSupport::WORK_TIMEOUT_MS)) {
        ADD_FAILURE() << "the window was not shown";
        return nullptr;
    }
    if (window->getForm()->mapView->getLoadedMapType() != 1) {
        ADD_FAILURE() << "liechtenstein.map is not open";
        return nullptr;
    }
    return window;
}

// The map widget's part of a screenshot of the window.
QImage mapPart(const QImage& screen, MainWindow& window, CustMapViewWidget* map)
{
    const QPoint corner = map->mapTo(&window, QPoint(0, 0));
    return screen.copy(QRect(corner, map->size())).convertToFormat(QImage::Format_RGB32);
}

// The window as the screen shows it once the map has settled, saved under the name. The
// X server shows a repaint some time after the widget made it: the screen is grabbed
// again until its map part is the picture the map widget paints and, when given, meets
// the condition; a failure when that does not come within the time.
QImage grabSettled(MainWindow& window, CustMapViewWidget* map, const char* name,
    const std::function<bool(const QImage&)>& mapShows = {})
{
    EXPECT_TRUE(WidgetTesting::waitUntilSettled(*map));
    QImage screen;
    const bool shown = WidgetTesting::waitFor([&] {
        screen = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
        if (screen.isNull())
            return false;
        const QImage part = mapPart(screen, window, map);
        return part == WidgetTesting::grabbed(map) && (!mapShows || mapShows(part));
    });
    EXPECT_TRUE(shown) << name << ": no grab of the screen showed the map widget's picture as expected";
    EXPECT_FALSE(screen.isNull());
    EXPECT_TRUE(QDir().mkpath(QFileInfo(screenshotPath(name)).absolutePath()));
    EXPECT_TRUE(screen.save(screenshotPath(name)));
    return screen;
}

// Runs the current test once more under xvfb-run on the X platform and checks that it
// passed and wrote the screenshots.
void runUnderXvfb(const std::vector<const char*>& screenshots)
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed (package xvfb, installed by scripts/setup): no screenshot";

    for (const char* name : screenshots)
        QFile::remove(screenshotPath(name));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CHILD_MARK), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The X libraries keep their caches to the end: the offscreen tests watch for leaks.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    const QString test
        = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfbRun,
        { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1400x900x24"),
            QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_filter=ScreenshotTest.") + test });
    ASSERT_TRUE(child.waitForStarted(TestSupport::WORK_TIMEOUT_MS));
    ASSERT_TRUE(child.waitForFinished(TestSupport::WORK_TIMEOUT_MS)) << "the run under Xvfb did not end";
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    for (const char* name : screenshots) {
        EXPECT_TRUE(QFile::exists(screenshotPath(name))) << output.toStdString();
        std::cout << "screenshot: " << screenshotPath(name).toStdString() << std::endl;
    }
}

// In the test's own run, runs it again under Xvfb; in that run, shows the window on
// Vaduz, lets the step act on it and writes the screenshot, checking that the map fills most
// of the window's middle.
void screenshotAfter(const char* name, const std::function<void(MainWindow&)>& step)
{
    if (!qEnvironmentVariableIsSet(CHILD_MARK)) {
        runUnderXvfb({ name });
        return;
    }
    const auto window = showLiechtenstein();
    ASSERT_TRUE(window);
    CustMapViewWidget* map = window->getForm()->mapView;
    ASSERT_TRUE(WidgetTesting::waitUntilSettled(*map));
    step(*window);
    const QImage shown = mapPart(grabSettled(*window, map, name), *window, map);
    EXPECT_GT(
        WidgetTesting::pixelsOtherThan(shown, qRgb(0xEE, 0xEE, 0xEE)), shown.width() * shown.height() / 2);
}

TEST(ScreenshotTest, TheRealWindowShowsLiechtensteinUnderXvfb)
{
    TESSALINE_REQUIRE_TESTDATA();
    screenshotAfter("main-window-liechtenstein.png", [](MainWindow&) {});
}

// The run under Xvfb: the window before and after the map is dragged 200 pixels right
// and 100 down with the left button; the map on screen moves with the drag.
void dragAndGrab()
{
    const auto window = showLiechtenstein();
    ASSERT_TRUE(window);
    CustMapViewWidget* map = window->getForm()->mapView;
    const QImage before = mapPart(grabSettled(*window, map, "main-window-before-drag.png"), *window, map);

    const QPoint drag(200, 100);
    WidgetTesting::dragWithLeftButton(map, QPoint(map->width() / 2, map->height() / 2) - drag / 2, drag);
    // The scale bar stays in its corner while the map moves under it.
    const QRect scaleBarCorner(0, map->height() - 80, 200, 80);
    int compared = 0;
    const QImage after = mapPart(grabSettled(*window, map, "main-window-after-drag.png",
                                     [&](const QImage& shown) {
                                         return WidgetTesting::differencesFromShifted(
                                                    before, shown, drag, compared, scaleBarCorner)
                                             == 0;
                                     }),
        *window, map);
    EXPECT_EQ(WidgetTesting::differencesFromShifted(before, after, drag, compared, scaleBarCorner), 0)
        << "the map on screen is the one before, shifted by the drag";
    EXPECT_GT(compared, 10000);
}

TEST(ScreenshotTest, TheRealWindowFollowsADragUnderXvfb)
{
    TESSALINE_REQUIRE_TESTDATA();
    if (qEnvironmentVariableIsSet(CHILD_MARK)) {
        dragAndGrab();
        return;
    }
    runUnderXvfb({ "main-window-before-drag.png", "main-window-after-drag.png" });
}

// Map scale factor 1.5 chosen in Settings, then "Go" to Malbun: the tiles of the new place
// are drawn at the size the running map has (the new factor waits for the next start).
TEST(ScreenshotTest, AScaleFactorChangeAndAMoveUnderXvfb)
{
    TESSALINE_REQUIRE_TESTDATA();
    screenshotAfter("after-scale-factor-change-and-move.png", [](MainWindow& window) {
        Ui_MainWindow* form = window.getForm();
        ModalAnswer<SettingsDialog> answer([](SettingsDialog* dialog) {
            auto* spin = dialog->findChild<QDoubleSpinBox*>("spnMapScaleFactor");
            spin->selectAll();
            QTest::keyClicks(spin, spin->locale().toString(1.5, 'f', 2));
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                Qt::LeftButton);
        });
        form->actionSettings->trigger();
        ASSERT_TRUE(answer.answered());
        EXPECT_EQ(CGlobalSettings::getInstance()->mapScaleFactor, 1.5f);
        form->edtLatitude->setText(QStringLiteral("47.1030"));
        form->edtLongitude->setText(QStringLiteral("9.6100"));
        QTest::mouseClick(form->btnGotoGPSLocation, Qt::LeftButton);
    });
}

// A text file chosen as a map: the error has been shown and closed, and Vaduz is still there.
TEST(ScreenshotTest, AFailedOpenLeavesTheMapUnderXvfb)
{
    TESSALINE_REQUIRE_TESTDATA();
    TestSupport::TempDir folder;
    ASSERT_TRUE(TestSupport::writeFile(folder.file("notes.map"), "not a map at all\n"));
    const QString notes = QString::fromStdString(folder.file("notes.map"));
    screenshotAfter("after-failed-open.png", [&notes](MainWindow& window) {
        MainWindowRun::BoxAnswers boxes({ QMessageBox::No, QMessageBox::Ok });
        EXPECT_FALSE(window.openOfflineMap(notes, true));
        EXPECT_EQ(boxes.shown.size(), 2u);
    });
}

} // namespace
