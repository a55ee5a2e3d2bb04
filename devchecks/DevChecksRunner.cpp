/*
 * Holds the table of named developer checks and the settings each one runs from. Every entry wraps
 * one routine of a check class in a function that takes the Settings, builds a fresh object of
 * that class and calls the routine, so no state carries from one check to the next. allChecks
 * lists the entries that "all" runs. The test() entries live in a second list that only findCheck
 * searches. renderThemePaths turns the settings into the theme check's paths.
 */
#include "devchecks/DevChecksRunner.h"

#include "devchecks/AggTesting.h"
#include "devchecks/MapControlsTest.h"
#include "devchecks/MapReaderTesting.h"
#include "devchecks/MapRenderThemeTesting.h"

namespace DevChecks {

namespace {

MapReaderTesting mapReaderTesting(const Settings& settings)
{
    return MapReaderTesting(settings.testDataFolder + "/mapsforge-v3");
}

MapRenderThemeTesting renderThemeTesting(const Settings& settings)
{
    return MapRenderThemeTesting(renderThemePaths(settings));
}

// The routine is a template argument, so each table entry is a plain function that builds its own
// MapReaderTesting and then calls through the member pointer.
template <void (MapReaderTesting::*routine)()> void runMapReader(const Settings& settings)
{
    MapReaderTesting testing = mapReaderTesting(settings);
    (testing.*routine)();
}

// Works the same way for the theme checks, so each run gets newly built paths from the same
// settings.
template <void (MapRenderThemeTesting::*routine)()> void runRenderTheme(const Settings& settings)
{
    MapRenderThemeTesting testing = renderThemeTesting(settings);
    (testing.*routine)();
}

void runAgg(const Settings& settings)
{
    AggTesting(settings.fontFolder, settings.textFile, settings.outputFolder).test();
}

void runTripComputer(const Settings& settings)
{
    MapControlsTest(settings.outputFolder).testTripComputer();
}

// Each test() only repeats one routine, so these entries stay out of allChecks and the "all" run
// does not do the same work twice. findCheck can still find them by name.
const std::vector<Check>& repeatedChecks()
{
    // A function-local static is built once on first use, so the pointers that findCheck returns
    // stay valid for the rest of the process.
    static const std::vector<Check> checks {
        { "MapReaderTesting::test", runMapReader<&MapReaderTesting::test> },
        { "MapRenderThemeTesting::test", runRenderTheme<&MapRenderThemeTesting::test> },
    };
    return checks;
}

} // namespace

MapRenderThemeTestingPaths renderThemePaths(const Settings& settings)
{
    // The sample theme names its images "jar:...": they come from the embedded resources,
    // or stay empty where none are registered.
    const std::string themeFolder = settings.testDataFolder + "/rendertheme-osmarender/";
    MapRenderThemeTestingPaths paths;
    // Both theme checks read the same sample theme; the external entries only repeat the same file
    // and prefix.
    paths.themeFile = themeFolder + "osmarender.xml";
    paths.themePrefix = themeFolder;
    paths.externalThemeFile = themeFolder + "osmarender.xml";
    paths.externalThemePrefix = themeFolder;
    paths.mapFile = settings.testDataFolder + "/real/liechtenstein.map";
    paths.outputFolder = settings.outputFolder;
    return paths;
}

const std::vector<Check>& allChecks()
{
    static const std::vector<Check> checks {
        { "MapReaderTesting::testDatabaseWithData", runMapReader<&MapReaderTesting::testDatabaseWithData> },
        { "MapReaderTesting::testEmptyDatabase", runMapReader<&MapReaderTesting::testEmptyDatabase> },
        { "MapReaderTesting::testDatabaseFileHeader",
            runMapReader<&MapReaderTesting::testDatabaseFileHeader> },
        { "MapReaderTesting::testDatabaseDeltaEncoding",
            runMapReader<&MapReaderTesting::testDatabaseDeltaEncoding> },
        { "MapReaderTesting::testDeserializer", runMapReader<&MapReaderTesting::testDeserializer> },
        { "MapRenderThemeTesting::testTileRendere", runRenderTheme<&MapRenderThemeTesting::testTileRendere> },
        { "MapRenderThemeTesting::testExternalRenderTheme",
            runRenderTheme<&MapRenderThemeTesting::testExternalRenderTheme> },
        { "MapRenderThemeTesting::testValidRenderTheme",
            runRenderTheme<&MapRenderThemeTesting::testValidRenderTheme> },
        { "MapRenderThemeTesting::testCaptionBuilder",
            runRenderTheme<&MapRenderThemeTesting::testCaptionBuilder> },
        { "MapRenderThemeTesting::testValueMatcher",
            runRenderTheme<&MapRenderThemeTesting::testValueMatcher> },
        { "MapRenderThemeTesting::testKeyMatcher", runRenderTheme<&MapRenderThemeTesting::testKeyMatcher> },
        { "AggTesting::test", runAgg },
        { "MapControlsTest::testTripComputer", runTripComputer },
    };
    return checks;
}

const Check* findCheck(const std::string& name)
{
    // allChecks is searched first, so the first match there wins if both lists held the same name.
    // A name found in neither list gives null.
    for (const auto* list : { &allChecks(), &repeatedChecks() })
        for (const Check& check : *list)
            if (check.name == name)
                return &check;
    return nullptr;
}

} // namespace DevChecks
