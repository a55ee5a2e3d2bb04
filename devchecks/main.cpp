// Runs the developer checks from the command line. A failed check stops the program with
// its message; pictures go to the output folder for a person to look at.

#include "core/GlobalSettings.h"
#include "devchecks/DevChecksRunner.h"
#include "graphics/StandardPlugins.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QResource>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

// Turns a path into the local 8-bit file name encoding that the checks' std::string paths take.
std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

int main(int argc, char* argv[])
{
    // parser.process below reads the arguments through this application object, so it comes first.
    QCoreApplication application(argc, argv);
    // The toolkit applies the user's locale; numbers in files are read and written in "C".
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs the developer checks named as arguments (\"Class::routine\"), or all of them.\n"
                       "A failed check stops the program with the failed expression."));
    parser.addHelpOption();
    const QCommandLineOption listOption(
        QStringLiteral("list"), QStringLiteral("Lists the checks and exits."));
    const QCommandLineOption testDataOption(QStringLiteral("testdata"),
        QStringLiteral("Folder of the sample maps and theme."), QStringLiteral("folder"),
        QFile::decodeName(TESSALINE_DEVCHECKS_TESTDATA));
    const QCommandLineOption resourcesOption(QStringLiteral("resources"),
        QStringLiteral("Resource folder that holds fonts/."), QStringLiteral("folder"),
        CGlobalSettings::resourceDirectory());
    const QCommandLineOption themeResourcesOption(QStringLiteral("theme-resources"),
        QStringLiteral("Binary resource file of the theme's embedded images."), QStringLiteral("file"));
    const QCommandLineOption textOption(QStringLiteral("text"),
        QStringLiteral("UTF-8 text file whose first line is drawn."), QStringLiteral("file"),
        QFile::decodeName(TESSALINE_DEVCHECKS_TEXT));
    const QCommandLineOption outputOption(QStringLiteral("output"),
        QStringLiteral("Folder that receives the pictures."), QStringLiteral("folder"), QStringLiteral("."));
    parser.addOptions(
        { listOption, testDataOption, resourcesOption, themeResourcesOption, textOption, outputOption });
    parser.addPositionalArgument(QStringLiteral("checks"), QStringLiteral("Checks to run (default: all)."),
        QStringLiteral("[checks...]"));
    parser.process(application);

    // Listing happens before any option is checked, so it needs no resource file or output folder.
    if (parser.isSet(listOption)) {
        for (const DevChecks::Check& check : DevChecks::allChecks())
            std::printf("%s\n", check.name.c_str());
        return 0;
    }

    // Every name is looked up before anything runs: one unknown name ends the program with code 2
    // and no check run. A name given twice runs twice.
    std::vector<const DevChecks::Check*> selected;
    for (const QString& name : parser.positionalArguments()) {
        const DevChecks::Check* check = DevChecks::findCheck(name.toStdString());
        if (!check) {
            std::fprintf(stderr, "Unknown check: %s (see --list)\n", qPrintable(name));
            return 2;
        }
        selected.push_back(check);
    }
    // Without names, every check runs in allChecks order.
    if (selected.empty())
        for (const DevChecks::Check& check : DevChecks::allChecks())
            selected.push_back(&check);

    const QString themeResources = parser.value(themeResourcesOption);
    // An empty option skips registration; a file that fails to register ends the program with code
    // 2.
    if (!themeResources.isEmpty() && !QResource::registerResource(themeResources)) {
        std::fprintf(stderr, "Cannot read the resource file %s\n", qPrintable(themeResources));
        return 2;
    }
    const QString outputFolder = parser.value(outputOption);
    // mkpath also creates missing parent folders, and it succeeds when the folder exists already.
    if (!QDir().mkpath(outputFolder)) {
        std::fprintf(stderr, "Cannot create the output folder %s\n", qPrintable(outputFolder));
        return 2;
    }

    DevChecks::Settings settings;
    settings.testDataFolder = localPath(parser.value(testDataOption));
    settings.fontFolder = localPath(QDir(parser.value(resourcesOption)).filePath(QStringLiteral("fonts")));
    settings.textFile = localPath(parser.value(textOption));
    settings.outputFolder = localPath(outputFolder);
    // The plugins get the font folder with a trailing slash, before any check runs.
    MapGenerator::installStandardPlugins(settings.fontFolder + "/");

    for (const DevChecks::Check* check : selected) {
        std::printf("%s\n", check->name.c_str());
        // The name is flushed before the check runs, so when a failed check stops the process, the
        // last printed name shows which check it was.
        std::fflush(stdout);
        check->run(settings);
    }
    // Reached only when every selected check has returned.
    std::printf("All checks passed.\n");
    return 0;
}
