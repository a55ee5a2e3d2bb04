#include "tests/core/StorageTestEnvironment.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#ifdef TESSALINE_TEST_WIDGET_APPLICATION
#include <QApplication>
#endif
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Executables that show widgets define TESSALINE_TEST_WIDGET_APPLICATION and link Qt Widgets.
#ifdef TESSALINE_TEST_WIDGET_APPLICATION
using TestApplication = QApplication;
#else
using TestApplication = QCoreApplication;
#endif

TestSupport::TempDir* g_home = nullptr;

class IsolatedStoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_home = new TestSupport::TempDir();
        ASSERT_FALSE(g_home->path().empty()) << "cannot make a temporary home folder";
        // Qt's standard locations and the XDG folders all derive from these.
        ::setenv("HOME", g_home->path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (g_home->path() + "/.config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (g_home->path() + "/.cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (g_home->path() + "/.local/share").c_str(), 1);
        QStandardPaths::setTestModeEnabled(true);
        // A user's home has these; the default theme choice depends on the documents folder.
        QDir(QString::fromStdString(g_home->path())).mkpath(QStringLiteral("Documents"));
        QDir(QString::fromStdString(g_home->path())).mkpath(QStringLiteral("Pictures"));
        const QString store = StorageTestEnvironment::settingsFolder();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, store);
#ifdef TESSALINE_TEST_WIDGET_APPLICATION
        // Widgets are tested headless, also when ctest runs a test without the runner's
        // environment.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        static int argc = 1;
        static char name[] = "core_storage_tests";
        static char* argv[] = { name, nullptr };
        m_application = std::make_unique<TestApplication>(argc, argv);
    }

    void TearDown() override
    {
#ifdef TESSALINE_TEST_WIDGET_APPLICATION
        // Qt 5's offscreen platform never frees its screen objects: destroying the
        // application would leave them unreachable, a leak the sanitizer reports on every
        // run. The application lives until the process ends instead.
        static QCoreApplication* const kept = m_application.release();
        (void)kept;
#endif
        m_application.reset();
        delete g_home;
        g_home = nullptr;
    }

private:
    std::unique_ptr<QCoreApplication> m_application;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new IsolatedStoreEnvironment());

} // namespace

namespace StorageTestEnvironment {

QString homeFolder()
{
    return g_home ? QString::fromStdString(g_home->path()) : QString();
}

QString settingsFolder()
{
    return homeFolder() + QStringLiteral("/settings-store");
}

} // namespace StorageTestEnvironment
