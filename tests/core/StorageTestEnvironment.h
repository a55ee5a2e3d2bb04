#pragma once

#include <QString>

// The isolated settings store of core_storage_tests: a temporary home folder, Qt's
// standard-path test mode and the settings path redirected into it, set up before any
// test runs so that no test reaches the user's own settings. The application object is a
// QCoreApplication, or a QApplication where TESSALINE_TEST_WIDGET_APPLICATION is defined.
namespace StorageTestEnvironment {

// The temporary home folder; empty before the environment is set up.
QString homeFolder();
// The folder that QSettings writes the user-scope store into.
QString settingsFolder();

} // namespace StorageTestEnvironment
