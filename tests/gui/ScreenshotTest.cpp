// Screenshots of the real window on a real X server (Xvfb) showing liechtenstein.map with
// the default theme, written into the build folder for a person to look at: after the start,
// after a new scale factor was chosen in Settings and the map moved, and after a file that is
// no map failed to open. Each test starts itself once more under xvfb-run; that second run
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

namespace {

const char* const CHILD_MARK = "TESSALINE_SCREENSHOT_UNDER_XVFB";

QString screenshotPath(const char* name)
{
    return QStringLiteral(TESSALINE_SCREENSHOT_DIR "/") + QString::fromLatin1(name);
}

// The window as a user sees it after starting with the last map, Vaduz at zoom level 14.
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
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->getForm()->mapView->getLoadedMapType(), 1);
    return window;
}

// Grabs the screen once the map has settled, saves it and checks that the map fills most of
// the window's middle.
void grabAndSave(MainWindow& window, const char* name)
{
    CustMapViewWidget* map = window.getForm()->mapView;
    ASSERT_TRUE(WidgetTesting::waitUntilSettled(*map));
    WidgetTesting::waitFor([] { return false; }, 300);

    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
    ASSERT_FALSE(screen.isNull());
    const QString path = screenshotPath(name);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(screen.save(path));
    const QPoint corner = map->mapTo(&window, QPoint(0, 0));
    const QImage shown = screen.copy(QRect(corner, map->size())).convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(
        WidgetTesting::pixelsOtherThan(shown, qRgb(0xEE, 0xEE, 0xEE)), shown.width() * shown.height() / 2);
}

// Runs the current test once more under Xvfb, where it writes the screenshot.
void runUnderXvfb(const QString& screenshot)
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed (package xvfb, installed by scripts/setup): no screenshot";

    QFile::remove(screenshot);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CHILD_MARK), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The X libraries keep their caches to the end: the offscreen tests watch for leaks.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    const QString testName
        = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfbRun,
        { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1400x900x24"),
            QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_filter=ScreenshotTest.") + testName });
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120000)) << "the run under Xvfb did not end";
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(QFile::exists(screenshot)) << output.toStdString();
    std::cout << "screenshot: " << screenshot.toStdString() << std::endl;
}

// In the test's own run, runs it again under Xvfb; in that run, shows the window on
// Vaduz, lets the step act on it and writes the screenshot.
void screenshotAfter(const char* name, const std::function<void(MainWindow&)>& step)
{
    if (!qEnvironmentVariableIsSet(CHILD_MARK)) {
        runUnderXvfb(screenshotPath(name));
        return;
    }
    const auto window = showLiechtenstein();
    ASSERT_TRUE(WidgetTesting::waitUntilSettled(*window->getForm()->mapView));
    step(*window);
    grabAndSave(*window, name);
}

TEST(ScreenshotTest, TheRealWindowShowsLiechtensteinUnderXvfb)
{
    TESSALINE_REQUIRE_TESTDATA();
    screenshotAfter("main-window-liechtenstein.png", [](MainWindow&) {});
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
