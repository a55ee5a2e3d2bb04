#pragma once

// The start of a benchmark that needs widgets: the settings store and caches of a home
// folder of the benchmark's own, a QApplication, and C conventions for numbers and times.

#include <QApplication>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <clocale>

namespace BenchSupport {

// Points the settings store and caches of this process into the home folder.
inline void useHome(const QString& home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
}

// Runs the registered benchmarks in a QApplication over a temporary home folder.
inline int runWidgetBenchmarks(int argc, char* argv[])
{
    QTemporaryDir home;
    useHome(home.path());
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchSupport
