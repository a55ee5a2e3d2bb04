#pragma once

#include "devchecks/MapRenderThemeTesting.h"

#include <functional>
#include <string>
#include <vector>

namespace DevChecks {

// Where the checks find their input and put their pictures.
struct Settings {
    // The shared test data: mapsforge-v3/, real/ and rendertheme-osmarender/ below it.
    std::string testDataFolder;
    // The folder that holds the DejaVu fonts.
    std::string fontFolder;
    // The UTF-8 text whose first line the drawing-context check draws.
    std::string textFile;
    // The folder that receives test.bmp, test2.bmp and tripComputer.bmp.
    std::string outputFolder;
};

struct Check {
    // "Class::routine", as the routine is called in the code.
    std::string name;
    std::function<void(const Settings&)> run;
};

// The sample theme of the test data for both theme checks, and real/liechtenstein.map.
MapRenderThemeTestingPaths renderThemePaths(const Settings& settings);

// Every routine of the four check classes, in the order "all" runs them. The classes'
// test() entries, which only repeat one routine, are left out.
const std::vector<Check>& allChecks();

// The check of that name, test() entries included; null when there is none.
const Check* findCheck(const std::string& name);

} // namespace DevChecks
