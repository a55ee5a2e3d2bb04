/*
 * Tests how the global settings are loaded, clamped and saved, against a real settings store kept
 * in the test environment's folder. Before each test the fixture clears the store and deletes the
 * current instance, so the next getInstance builds an object that reads the store as it stands.
 * store writes values ahead of a load, and reload forces a new load. The tests cover every default
 * of an empty store, the repair of stored values that are out of range, the path helpers, and a
 * save-and-load round trip of all 48 keys, which is also run under a locale with a decimal comma.
 */
#include "core/GlobalSettings.h"

#include "tests/core/StorageTestEnvironment.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>


#include <cstdlib>
#include <functional>
#include <optional>

using MapCore::MapSettings;

namespace {

QSettings openStore()
{
    // Opens the native, user-scope store by organisation and application name. The first test
    // checks that saveSettings creates this same file.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tessaline"), QStringLiteral("Tessaline Map"));
}

std::string utf8(const QString& text)
{
    // Converts text for gtest messages and for comparison with the engine's std::string fields.
    return text.toUtf8().toStdString();
}

QString documentsFolder()
{
    // The first documents location, or an empty string when the platform lists none. The defaults
    // test asserts that it is not empty.
    return QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
}

// The text each key has in the store's file, as a person editing it sees it: keys outside
// [General] carry their section as a prefix.
QMap<QString, QString> storedTexts()
{
    // Reads the file directly rather than through QSettings, so the tests see the written text
    // itself, such as how numbers and colours are formatted.
    QFile file(openStore().fileName());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QMap<QString, QString> texts;
    QString section;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        // A bracketed line switches the section. [General] adds no prefix, so "trackWidth" stays
        // bare, while [mapsettings] gives "mapsettings/useMetricUnits".
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const int equals = line.indexOf('=');
        // The check equals > 0 skips blank lines and lines that start with '='. A later duplicate
        // key overwrites the earlier text.
        if (equals > 0)
            texts[(section == "General" ? QString() : section + "/") + line.left(equals)] = line.mid(equals + 1);
    }
    return texts;
}

// Every test starts from an empty store and a settings object not yet created.
class GlobalSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test before anything touches the store when the test environment has no home
        // folder.
        ASSERT_FALSE(StorageTestEnvironment::homeFolder().isEmpty());
        // Deleting the previous instance first means no object from an earlier test is left
        // holding values from an old store.
        delete CGlobalSettings::m_Settings;
        QSettings store = openStore();
        // clear followed by sync empties the file on disk, not only the in-memory view, so a new
        // object sees no keys.
        store.clear();
        store.sync();
    }

    // Leaves no instance behind for the next test or for the tests outside the fixture.
    void TearDown() override { delete CGlobalSettings::m_Settings; }

    static void store(const QVariantMap& values)
    {
        QSettings settings = openStore();
        // Writes through a QSettings object of its own and syncs, so a settings object created
        // afterwards reads these values from disk.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
    }

    // A fresh object that loads the store as it stands now.
    static CGlobalSettings* reload()
    {
        delete CGlobalSettings::m_Settings;
        return CGlobalSettings::getInstance();
    }
};

// The 48 persisted keys, in the order the defaults table lists them. That test compares this list
// in order, while the round trip compares it sorted against the store's keys.
const QStringList ALL_KEYS = {
    "firstStart", "checkForUpdatesOnStart", "cacheDir", "lastMapDir", "lastStyleDir", "lastMapSaveDir",
    "lastTrackDir", "lastMobileDatabaseFile", "recentMaps", "recentStyles", "recentTracks", "onlineMaps",
    "lastMapType", "lastOnlineMapUrl", "onlineMapUserAgent", "lastSearchQuery", "windowState",
    "hideTrackDockWidget", "hideSearchDockWidget", "geocodingBaseUrl", "updateCheckBaseUrl",
    "elevationBaseUrl", "directionsBaseUrl", "mapquestApiKey", "rememberMapPosition", "rememberLoadedTracks",
    "loadedTracks", "trackColor", "selectedTrackColor", "trackWidth", "positionIsDefined", "mapLatitude",
    "mapLongitude", "mapZoom", "mapsettings/USE_UNIFONT", "mapsettings/persistentMapCache",
    "mapsettings/useMetricUnits", "mapsettings/mapScaleFactor", "routing_limitedAccess", "routing_tollRoads",
    "routing_ferry", "routing_unpaved", "routing_seasonalClosure", "routing_countryCrossing",
    "routing_optimizedRoute", "routing_cyclingFactor", "routing_routeTypeIdx", "routing_gradeIdx",
};

} // namespace

TEST_F(GlobalSettingsTest, TheStoreLivesInTheTestFolder)
{
    const QString file = openStore().fileName();
    EXPECT_TRUE(file.startsWith(StorageTestEnvironment::settingsFolder() + "/")) << utf8(file);
    EXPECT_TRUE(documentsFolder().startsWith(StorageTestEnvironment::homeFolder())) << utf8(documentsFolder());
    CGlobalSettings::getInstance()->saveSettings();
    EXPECT_TRUE(QFileInfo::exists(file));
    // Pins the key count, so a key that is added without being listed here fails at once.
    EXPECT_EQ(ALL_KEYS.size(), 48);
}

TEST_F(GlobalSettingsTest, AnEmptyStoreGivesEveryDefault)
{
    // The coordinates have defaults of their own, which show once the position flag is set.
    store({ { "positionIsDefined", true } });
    // Captures the position built from the flag alone before the store is cleared, so its default
    // coordinates can be checked below while the main object loads a truly empty store.
    const std::shared_ptr<MapCore::MapPosition> flagOnly = reload()->mapSettings->startPosition;
    ASSERT_NE(flagOnly, nullptr);
    openStore().clear();
    // Drops the object built with the flag, so the next getInstance loads from nothing.
    delete CGlobalSettings::m_Settings;

    CGlobalSettings* s = CGlobalSettings::getInstance();
    // Loading must register the new object as the singleton and hand its engine settings to the
    // engine's singleton.
    ASSERT_EQ(s, CGlobalSettings::m_Settings);
    ASSERT_EQ(s->mapSettings, MapSettings::m_Settings);
    MapSettings* engine = s->mapSettings;
    const QString documents = documentsFolder();
    const QString cacheRoot = QStandardPaths::standardLocations(QStandardPaths::CacheLocation).value(0);
    ASSERT_FALSE(documents.isEmpty());

    // One row for each of the 48 keys: the key, what loading made of it, what it should be.
    const struct {
        const char* key;
        // QVariant lets one table hold values of every type the settings use.
        QVariant actual;
        QVariant expected;
    } rows[] = {
        { "firstStart", s->firstStart, true },
        { "checkForUpdatesOnStart", s->checkForUpdatesOnStart, false },
        { "cacheDir", s->cacheDir, cacheRoot + "/maps/" },
        { "lastMapDir", s->lastMapDir, documents },
        { "lastStyleDir", s->lastStyleDir, documents },
        { "lastMapSaveDir", s->lastMapSaveDir, QStandardPaths::standardLocations(QStandardPaths::PicturesLocation).value(0) },
        { "lastTrackDir", s->lastTrackDir, documents },
        { "lastMobileDatabaseFile", s->lastMobileDatabaseFile, documents },
        { "recentMaps", s->recentMaps, QStringList() },
        { "recentStyles", s->recentStyles, QStringList() },
        { "recentTracks", s->recentTracks, QStringList() },
        { "onlineMaps", s->onlineMaps, QStringList() },
        { "lastMapType", s->lastMapType, 3 },
        { "lastOnlineMapUrl", s->lastOnlineMapUrl.startsWith("https://") && s->lastOnlineMapUrl.endsWith("/%z/%x/%y.png"), true },
        { "onlineMapUserAgent", s->onlineMapUserAgent, QString::fromLatin1(MapSettings::DEFAULT_USER_AGENT) },
        { "lastSearchQuery", s->lastSearchQuery, QString() },
        { "windowState", s->windowState, QByteArray() },
        { "hideTrackDockWidget", s->hideTrackDockWidget, false },
        { "hideSearchDockWidget", s->hideSearchDockWidget, false },
        // The web services' public addresses, over HTTPS and without a path of their own.
        { "geocodingBaseUrl", s->geocodingBaseUrl.startsWith("https://") && QUrl(s->geocodingBaseUrl).path().isEmpty(), true },
        { "updateCheckBaseUrl", s->updateCheckBaseUrl.startsWith("https://") && QUrl(s->updateCheckBaseUrl).path().isEmpty(), true },
        { "elevationBaseUrl", s->elevationBaseUrl.startsWith("https://") && QUrl(s->elevationBaseUrl).path().isEmpty(), true },
        { "directionsBaseUrl", s->directionsBaseUrl.startsWith("https://") && QUrl(s->directionsBaseUrl).path().isEmpty(), true },
        // The service key: 35 characters, kept percent-encoded, sent as stored.
        { "mapquestApiKey", s->mapquestApiKey.size() == 35 && s->urlEncodedMapquestApiKey() == s->mapquestApiKey, true },
        { "rememberMapPosition", s->rememberMapPosition, true },
        { "rememberLoadedTracks", s->rememberLoadedTracks, true },
        { "loadedTracks", s->loadedTracks, QStringList() },
        { "trackColor", s->trackColor, QColor(0, 0, 255, 255) },
        { "selectedTrackColor", s->selectedTrackColor, QColor(255, 0, 0, 255) },
        { "trackWidth", s->trackWidth, 4.0 },
        { "positionIsDefined", engine->startPosition == nullptr, true },
        { "mapLatitude", flagOnly->geoPoint.latitude, 0.0 },
        { "mapLongitude", flagOnly->geoPoint.longitude, 0.0 },
        { "mapZoom", static_cast<int>(flagOnly->zoomLevel), 0 },
        { "mapsettings/USE_UNIFONT", engine->useUnifont, false },
        { "mapsettings/persistentMapCache", engine->persistentMapCache, true },
        { "mapsettings/useMetricUnits", engine->useMetricUnits, true },
        { "mapsettings/mapScaleFactor", MapSettings::getScaleFactor(), 1.0f },
        { "routing_limitedAccess", s->routing_limitedAccess, false },
        { "routing_tollRoads", s->routing_tollRoads, false },
        { "routing_ferry", s->routing_ferry, false },
        { "routing_unpaved", s->routing_unpaved, false },
        { "routing_seasonalClosure", s->routing_seasonalClosure, false },
        { "routing_countryCrossing", s->routing_countryCrossing, false },
        { "routing_optimizedRoute", s->routing_optimizedRoute, false },
        { "routing_cyclingFactor", s->routing_cyclingFactor, 1.0 },
        { "routing_routeTypeIdx", s->routing_routeTypeIdx, 0 },
        { "routing_gradeIdx", s->routing_gradeIdx, 0 },
    };
    // Collecting the keys lets the test check that the table covers exactly ALL_KEYS, in the same
    // order.
    QStringList covered;
    for (const auto& row : rows) {
        covered << row.key;
        // The message names the failing key and prints the loaded value as text.
        EXPECT_EQ(row.actual, row.expected) << row.key << ": " << utf8(row.actual.toString());
    }
    EXPECT_EQ(covered, ALL_KEYS);

    // What the engine settings receive beside the keys.
    EXPECT_EQ(MapSettings::getTileSizeScaled(), 256.0f);
    // With nothing stored, the engine receives the default user agent.
    EXPECT_EQ(engine->userAgent, MapSettings::DEFAULT_USER_AGENT);
    EXPECT_EQ(engine->cacheDirectory, utf8(cacheRoot + "/maps/"));
    // Loading creates the cache folder, parents included, even when nothing has been stored.
    EXPECT_TRUE(QFileInfo(s->cacheDir).isDir()) << "the cache folder is created with its parents";
    // The resource folder as the store resolves it: TESSALINE_RESOURCES under CTest, the
    // folder beside the executable when the test binary is run by hand.
    const std::string media = utf8(CGlobalSettings::resourceDirectory());
    // Font and theme paths are the resource folder plus fixed relative parts. The folder ends in a
    // separator, as the path test shows, so plain concatenation works.
    EXPECT_EQ(engine->fontDirectory, media + "fonts/");
    EXPECT_EQ(engine->defaultRenderThemeFile, media + "osmarender/osmarender.xml");
    EXPECT_EQ(engine->defaultRenderThemeDirectory, media + "osmarender/");
    EXPECT_EQ(engine->renderThemeFile, engine->defaultRenderThemeFile) << "a folder as last style gives the built-in theme";
    EXPECT_EQ(engine->renderThemeDirectory, engine->defaultRenderThemeDirectory);
    EXPECT_EQ(CGlobalSettings::getInstance(), s) << "later calls return the same object";
}

TEST_F(GlobalSettingsTest, StoredValuesAreClampedOnLoad)
{
    // Paths inside the test home folder keep the folders created by loading out of the real file
    // system.
    const QString home = StorageTestEnvironment::homeFolder();
    const struct {
        const char* name;
        QVariantMap stored;
        // Each case stores its values, loads a new object and runs its own checks on it.
        std::function<void(CGlobalSettings*)> check;
    } cases[] = {
        { "track width 0", { { "trackWidth", 0.0 } }, [](CGlobalSettings* s) { EXPECT_EQ(s->trackWidth, 4.0); } },
        { "track width 0.005", { { "trackWidth", 0.005 } }, [](CGlobalSettings* s) { EXPECT_EQ(s->trackWidth, 4.0); } },
        { "track width 0.01", { { "trackWidth", 0.01 } }, [](CGlobalSettings* s) { EXPECT_EQ(s->trackWidth, 0.01); } },
        { "track width not a number", { { "trackWidth", "nan" } }, [](CGlobalSettings* s) { EXPECT_EQ(s->trackWidth, 4.0); } },
        { "track width unreadable", { { "trackWidth", "wide" } }, [](CGlobalSettings* s) { EXPECT_EQ(s->trackWidth, 4.0); } },
        { "scale factor 0.001", { { "mapsettings/mapScaleFactor", 0.001 } },
            [](CGlobalSettings*) { EXPECT_EQ(MapSettings::getScaleFactor(), 1.0f); } },
        { "scale factor 0.01 (float just below)", { { "mapsettings/mapScaleFactor", 0.01 } },
            [](CGlobalSettings*) { EXPECT_EQ(MapSettings::getScaleFactor(), 1.0f); } },
        { "scale factor 2", { { "mapsettings/mapScaleFactor", 2.0 } },
            [](CGlobalSettings* s) {
                EXPECT_EQ(MapSettings::getScaleFactor(), 2.0f);
                // The tile size scales with the factor: 256 × 2 gives 512.
                EXPECT_EQ(MapSettings::getTileSizeScaled(), 512.0f);
                EXPECT_EQ(s->mapScaleFactor, 2.0f) << "and the factor for the next start";
            } },
        { "track width 99.99, the dialog's largest", { { "trackWidth", 99.99 } },
            [](CGlobalSettings* s) { EXPECT_EQ(s->trackWidth, 99.99); } },
        { "track width 100", { { "trackWidth", 100.0 } }, [](CGlobalSettings* s) { EXPECT_EQ(s->trackWidth, 4.0); } },
        { "track width 1e9", { { "trackWidth", 1e9 } }, [](CGlobalSettings* s) { EXPECT_EQ(s->trackWidth, 4.0); } },
        { "scale factor 20 beyond the dialog's 10", { { "mapsettings/mapScaleFactor", 20.0 } },
            [](CGlobalSettings* s) {
                // 20 is outside the accepted range, so both the engine factor and the member kept
                // for the next save return to 1.
                EXPECT_EQ(MapSettings::getScaleFactor(), 1.0f);
                EXPECT_EQ(s->mapScaleFactor, 1.0f);
            } },
        { "scale factor not a number", { { "mapsettings/mapScaleFactor", "nan" } },
            [](CGlobalSettings*) { EXPECT_EQ(MapSettings::getTileSizeScaled(), 256.0f); } },
        { "scale factor beyond float", { { "mapsettings/mapScaleFactor", 1e300 } },
            [](CGlobalSettings*) { EXPECT_EQ(MapSettings::getTileSizeScaled(), 256.0f); } },
        { "cycling factor 0", { { "routing_cyclingFactor", 0.0 } },
            [](CGlobalSettings* s) { EXPECT_EQ(s->routing_cyclingFactor, 1.0); } },
        { "cycling factor 2.5", { { "routing_cyclingFactor", 2.5 } },
            [](CGlobalSettings* s) { EXPECT_EQ(s->routing_cyclingFactor, 2.5); } },
        { "latitude 95 becomes 0", { { "positionIsDefined", true }, { "mapLatitude", 95.0 }, { "mapLongitude", 10.0 }, { "mapZoom", 12 } },
            [](CGlobalSettings* s) {
                ASSERT_NE(s->mapSettings->startPosition, nullptr);
                // Latitude 95 is outside ±90 and becomes 0, while the in-range longitude and zoom
                // are kept.
                EXPECT_EQ(s->mapSettings->startPosition->geoPoint.latitude, 0.0);
                EXPECT_EQ(s->mapSettings->startPosition->geoPoint.longitude, 10.0);
                EXPECT_EQ(s->mapSettings->startPosition->zoomLevel, 12);
            } },
        { "zoom 300 never beyond the view's range", { { "positionIsDefined", true }, { "mapZoom", 300 } },
            [](CGlobalSettings* s) {
                ASSERT_NE(s->mapSettings->startPosition, nullptr);
                // Unlike 258 in a case below, 300 does not come back as its low 8 bits (44); the
                // load gives the start limit instead.
                EXPECT_EQ(s->mapSettings->startPosition->zoomLevel, CGlobalSettings::MAX_START_ZOOM_LEVEL);
            } },
        { "zoom -1", { { "positionIsDefined", true }, { "mapZoom", -1 } },
            [](CGlobalSettings* s) {
                ASSERT_NE(s->mapSettings->startPosition, nullptr);
                EXPECT_EQ(s->mapSettings->startPosition->zoomLevel, CGlobalSettings::MAX_START_ZOOM_LEVEL);
            } },
        { "zoom 258 keeps its low 8 bits", { { "positionIsDefined", true }, { "mapZoom", 258 } },
            [](CGlobalSettings* s) {
                ASSERT_NE(s->mapSettings->startPosition, nullptr);
                // 258 is 256 + 2, so keeping the low 8 bits gives zoom 2.
                EXPECT_EQ(s->mapSettings->startPosition->zoomLevel, 2);
            } },
        { "position without coordinates", { { "positionIsDefined", true } },
            [](CGlobalSettings* s) {
                ASSERT_NE(s->mapSettings->startPosition, nullptr);
                // With only the flag stored, the position falls back to 0,0 at zoom 0.
                EXPECT_EQ(s->mapSettings->startPosition->geoPoint, MapCore::GeoPoint(0, 0));
                EXPECT_EQ(s->mapSettings->startPosition->zoomLevel, 0);
            } },
        { "coordinates without the flag", { { "positionIsDefined", false }, { "mapLatitude", 47.0 }, { "mapZoom", 9 } },
            [](CGlobalSettings* s) { EXPECT_EQ(s->mapSettings->startPosition, nullptr); } },
        { "empty mobile database file", { { "lastMobileDatabaseFile", "" } },
            [](CGlobalSettings* s) { EXPECT_EQ(s->lastMobileDatabaseFile, documentsFolder()); } },
        { "cache folder without separator", { { "cacheDir", home + "/tiles/a" } },
            [home](CGlobalSettings* s) {
                // A separator is appended, and the engine gets the same corrected path as UTF-8.
                EXPECT_EQ(s->cacheDir, home + "/tiles/a/");
                EXPECT_EQ(s->mapSettings->cacheDirectory, utf8(home + "/tiles/a/"));
                EXPECT_TRUE(QFileInfo(home + "/tiles/a").isDir());
            } },
        { "cache folder ending in a backslash", { { "cacheDir", home + "/tiles/b\\" } },
            [home](CGlobalSettings* s) { EXPECT_EQ(s->cacheDir, home + "/tiles/b\\"); } },
        { "theme file, missing or not", { { "lastStyleDir", home + "/themes/mine.xml" } },
            [home](CGlobalSettings* s) {
                // A stored file path becomes the theme file even when no such file exists, and its
                // folder, with a trailing separator, becomes the theme directory.
                EXPECT_EQ(s->mapSettings->renderThemeFile, utf8(home + "/themes/mine.xml"));
                EXPECT_EQ(s->mapSettings->renderThemeDirectory, utf8(home + "/themes/"));
            } },
        { "colour that does not convert", { { "trackColor", "purple" } },
            [](CGlobalSettings* s) { EXPECT_EQ(s->trackColor.rgba(), 0u); } },
        { "packed colour 0x80112233", { { "selectedTrackColor", 0x80112233u } },
            [](CGlobalSettings* s) { EXPECT_EQ(s->selectedTrackColor, QColor(0x11, 0x22, 0x33, 0x80)); } },
        { "user agent reaches the engine", { { "onlineMapUserAgent", QString::fromUtf8("Kärte/1.0") } },
            [](CGlobalSettings* s) { EXPECT_EQ(s->mapSettings->userAgent, "K\xC3\xA4rte/1.0"); } },
        { "user agent with a line break", { { "onlineMapUserAgent", "Evil\r\nX-Injected: yes" } },
            [](CGlobalSettings* s) {
                // A user agent that contains CR LF is rejected on load, and both the engine and
                // the member fall back to the default.
                EXPECT_EQ(s->mapSettings->userAgent, MapSettings::DEFAULT_USER_AGENT);
                EXPECT_EQ(s->onlineMapUserAgent, QString::fromLatin1(MapSettings::DEFAULT_USER_AGENT));
            } },
    };
    // Each case starts from an empty store, because the fixture clears it only once per test.
    for (const auto& c : cases) {
        // Names the case in any failure message from the checks below.
        SCOPED_TRACE(c.name);
        QSettings settings = openStore();
        settings.clear();
        settings.sync();
        store(c.stored);
        // reload deletes the previous case's object, so every case loads its own store.
        c.check(reload());
    }
}

TEST(GlobalSettingsPathTest, CheckPathEndsWithSeparator)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "", "/" },
        { "/a/b", "/a/b/" },
        { "/a/b/", "/a/b/" },
        { "C:\\maps\\", "C:\\maps\\" },
        { "rel", "rel/" },
    };
    // Separators are not normalised: a path that already ends in a backslash is kept, any other
    // gets '/', and the empty path becomes "/".
    for (const auto& c : cases)
        EXPECT_EQ(CGlobalSettings::checkPathEndsWithSeparator(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(GlobalSettingsPathTest, ResourcesBesideTheExecutableUnlessOverridden)
{
    const char* previous = std::getenv("TESSALINE_RESOURCES");
    // Saves any prior value. The test ends with the variable unset, or restores it when it was set
    // before.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;

    ::setenv("TESSALINE_RESOURCES", "/opt/t\xC3\xA9st/media", 1);
    // A non-ASCII override is read as UTF-8 and gets a trailing separator.
    EXPECT_EQ(CGlobalSettings::resourceDirectory(), QString::fromUtf8("/opt/t\xC3\xA9st/media/"));
    ::unsetenv("TESSALINE_RESOURCES");
    // Without the override, the folder is found relative to the executable's folder: one level up,
    // then Resources/media.
    EXPECT_EQ(CGlobalSettings::resourceDirectory(), QCoreApplication::applicationDirPath() + "/../Resources/media/");

    if (saved)
        ::setenv("TESSALINE_RESOURCES", saved->c_str(), 1);
}

namespace {

// Every persisted value of the object and the engine settings, by key.
QVariantMap snapshot(const CGlobalSettings* s)
{
    // Mirrors the store's keys. The three coordinate keys are added only when a start position
    // exists, so an object without one yields 45 entries.
    const MapSettings* engine = s->mapSettings;
    QVariantMap values {
        { "firstStart", s->firstStart },
        { "checkForUpdatesOnStart", s->checkForUpdatesOnStart },
        { "cacheDir", s->cacheDir },
        { "lastMapDir", s->lastMapDir },
        { "lastStyleDir", s->lastStyleDir },
        { "lastMapSaveDir", s->lastMapSaveDir },
        { "lastTrackDir", s->lastTrackDir },
        { "lastMobileDatabaseFile", s->lastMobileDatabaseFile },
        { "recentMaps", s->recentMaps },
        { "recentStyles", s->recentStyles },
        { "recentTracks", s->recentTracks },
        { "onlineMaps", s->onlineMaps },
        { "lastMapType", s->lastMapType },
        { "lastOnlineMapUrl", s->lastOnlineMapUrl },
        { "onlineMapUserAgent", s->onlineMapUserAgent },
        { "lastSearchQuery", s->lastSearchQuery },
        { "windowState", s->windowState },
        { "hideTrackDockWidget", s->hideTrackDockWidget },
        { "hideSearchDockWidget", s->hideSearchDockWidget },
        { "geocodingBaseUrl", s->geocodingBaseUrl },
        { "updateCheckBaseUrl", s->updateCheckBaseUrl },
        { "elevationBaseUrl", s->elevationBaseUrl },
        { "directionsBaseUrl", s->directionsBaseUrl },
        { "mapquestApiKey", s->mapquestApiKey },
        { "rememberMapPosition", s->rememberMapPosition },
        { "rememberLoadedTracks", s->rememberLoadedTracks },
        { "loadedTracks", s->loadedTracks },
        { "trackColor", s->trackColor },
        { "selectedTrackColor", s->selectedTrackColor },
        { "trackWidth", s->trackWidth },
        { "positionIsDefined", engine->startPosition != nullptr },
        { "mapsettings/USE_UNIFONT", engine->useUnifont },
        { "mapsettings/persistentMapCache", engine->persistentMapCache },
        { "mapsettings/useMetricUnits", engine->useMetricUnits },
        { "mapsettings/mapScaleFactor", s->mapScaleFactor },
        { "routing_limitedAccess", s->routing_limitedAccess },
        { "routing_tollRoads", s->routing_tollRoads },
        { "routing_ferry", s->routing_ferry },
        { "routing_unpaved", s->routing_unpaved },
        { "routing_seasonalClosure", s->routing_seasonalClosure },
        { "routing_countryCrossing", s->routing_countryCrossing },
        { "routing_optimizedRoute", s->routing_optimizedRoute },
        { "routing_cyclingFactor", s->routing_cyclingFactor },
        { "routing_routeTypeIdx", s->routing_routeTypeIdx },
        { "routing_gradeIdx", s->routing_gradeIdx },
    };
    // The coordinates come from the engine's start position, not from members of the settings
    // object.
    if (engine->startPosition) {
        values["mapLatitude"] = engine->startPosition->geoPoint.latitude;
        values["mapLongitude"] = engine->startPosition->geoPoint.longitude;
        values["mapZoom"] = engine->startPosition->zoomLevel;
    }
    return values;
}

// Sets every member to a value other than its default, saves, and checks that a fresh
// load gives each back and that exactly the 48 keys were written.
void checkSaveLoadRoundTrip(CGlobalSettings* s)
{
    // Every value differs from its default, and several probe how the store handles text: a comma
    // inside a list item, quotes and a semicolon in the user agent, non-ASCII paths and query
    // text, and a byte array that contains a zero byte.
    const QString home = StorageTestEnvironment::homeFolder();
    s->firstStart = false;
    s->checkForUpdatesOnStart = true;
    s->cacheDir = home + "/cache dir/";
    s->lastMapDir = home + "/maps/li.map";
    s->lastStyleDir = home + QString::fromUtf8("/stile/thème.xml");
    s->lastMapSaveDir = home + "/pictures";
    s->lastTrackDir = home + "/tracks/t.gpx";
    s->lastMobileDatabaseFile = home + "/db/mobile.sqlite";
    s->recentMaps = QStringList { "a.map", "b.map" };
    s->recentStyles = QStringList { "s.xml" };
    s->recentTracks = QStringList { "t1.gpx", "t2,with comma.kml", "t3.kmz" };
    s->onlineMaps = QStringList { "http://a/%z/%x/%y.png", "http://b/%z/%x/%y.jpg" };
    s->lastMapType = 1;
    s->lastOnlineMapUrl = "http://b/%z/%x/%y.jpg";
    s->onlineMapUserAgent = "Agent; \"quoted\" = 1";
    s->geocodingBaseUrl = "http://127.0.0.1:8080/nominatim";
    s->updateCheckBaseUrl = "http://127.0.0.1:8081";
    s->elevationBaseUrl = "http://127.0.0.1:8082/elevation";
    s->directionsBaseUrl = "http://127.0.0.1:8083";
    s->mapquestApiKey = "abc%7Cdef";
    s->rememberMapPosition = false;
    s->rememberLoadedTracks = true;
    s->lastSearchQuery = QString::fromUtf8("Vaduz, Städtle");
    s->loadedTracks = QStringList { "/t/one.gpx" };
    s->trackColor = QColor(10, 20, 30, 40);
    s->selectedTrackColor = QColor(200, 100, 50, 255);
    s->trackWidth = 2.5;
    s->routing_limitedAccess = true;
    s->routing_tollRoads = true;
    s->routing_ferry = true;
    s->routing_unpaved = true;
    s->routing_seasonalClosure = true;
    s->routing_countryCrossing = true;
    s->routing_optimizedRoute = true;
    s->routing_cyclingFactor = 1.75;
    s->routing_routeTypeIdx = 2;
    s->routing_gradeIdx = 1;
    s->windowState = QByteArray("\x00\x01geometry\xff", 12);
    s->hideTrackDockWidget = true;
    s->hideSearchDockWidget = true;
    s->mapSettings->useUnifont = true;
    s->mapSettings->persistentMapCache = false;
    s->mapSettings->useMetricUnits = false;
    // After the reload, 1.5 is also checked through the tile size: 256 × 1.5 gives 384.
    s->mapScaleFactor = 1.5f;
    // Coordinates with four decimals, so their stored text can be compared exactly below.
    s->mapSettings->startPosition = std::make_shared<MapCore::MapPosition>(MapCore::GeoPoint(47.1416, -9.5215), 14);
    // The snapshot is taken before saving, because saveSettings can change members: it empties
    // loadedTracks when tracks are not remembered.
    const QVariantMap saved = snapshot(s);
    s->saveSettings();

    QSettings stored = openStore();
    QStringList keys = stored.allKeys();
    QStringList expected = ALL_KEYS;
    keys.sort();
    expected.sort();
    // Exactly the 48 keys and no others. Both lists are sorted because the store returns its keys
    // in an order of its own.
    EXPECT_EQ(keys, expected);
    // Every number as plain decimal text, with a decimal point whatever the locale; colours
    // packed as alpha, red, green, blue.
    const QMap<QString, QString> texts = storedTexts();
    const struct {
        const char* key;
        const char* text;
    } numbers[] = {
        { "lastMapType", "1" },
        { "trackColor", "671749150" }, // 0x280A141E
        { "selectedTrackColor", "4291322930" }, // 0xFFC86432
        { "trackWidth", "2.5" },
        { "mapLatitude", "47.1416" },
        { "mapLongitude", "-9.5215" },
        { "mapZoom", "14" },
        { "mapsettings/mapScaleFactor", "1.5" },
        { "routing_cyclingFactor", "1.75" },
        { "routing_routeTypeIdx", "2" },
        { "routing_gradeIdx", "1" },
    };
    // Checking the file text rather than a read-back value pins the exact written form, decimal
    // point included.
    for (const auto& number : numbers)
        EXPECT_EQ(utf8(texts.value(number.key)), number.text) << number.key;
    // Service addresses as the plain text a person would edit.
    EXPECT_EQ(utf8(texts.value("geocodingBaseUrl")), "http://127.0.0.1:8080/nominatim");

    // A fresh instance, so the values come from disk and not from the object that saved them.
    delete CGlobalSettings::m_Settings;
    CGlobalSettings* loaded = CGlobalSettings::getInstance();
    const QVariantMap restored = snapshot(loaded);
    // 48 entries show that the position was restored, since the snapshot adds the coordinates only
    // when there is one.
    EXPECT_EQ(restored.size(), 48);
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        EXPECT_EQ(restored.value(it.key()), it.value()) << utf8(it.key()) << ": " << utf8(restored.value(it.key()).toString());
    EXPECT_EQ(MapSettings::getTileSizeScaled(), 384.0f);
    // The non-ASCII theme path survives the store and reaches the engine as UTF-8.
    EXPECT_EQ(loaded->mapSettings->renderThemeFile, utf8(home + QString::fromUtf8("/stile/thème.xml")));
}

} // namespace

TEST_F(GlobalSettingsTest, SaveThenLoadRoundTripsEveryKey)
{
    // Uses the instance that getInstance builds from the empty store the fixture left.
    checkSaveLoadRoundTrip(CGlobalSettings::getInstance());
}

TEST_F(GlobalSettingsTest, SaveThenLoadRoundTripsUnderADecimalCommaLocale)
{
    // The locale stays in force for both the save and the load, and numbers must still be written
    // with a decimal point.
    TestSupport::LocaleScope decimalComma(TestSupport::DECIMAL_COMMA_LOCALE);
    TESSALINE_REQUIRE_LOCALE(decimalComma);
    checkSaveLoadRoundTrip(CGlobalSettings::getInstance());
}

TEST_F(GlobalSettingsTest, SavingWithoutTracksOrPositionKeepsTheRule)
{
    // Coordinates are stored first, so the test can show that a save without a position leaves
    // them in place.
    store({ { "positionIsDefined", true }, { "mapLatitude", 47.5 }, { "mapLongitude", 9.25 }, { "mapZoom", 11 } });
    CGlobalSettings* s = reload();
    ASSERT_NE(s->mapSettings->startPosition, nullptr);
    // Clearing the position and turning off the remember flag set up the two rules that
    // saveSettings applies.
    s->mapSettings->startPosition.reset();
    s->rememberLoadedTracks = false;
    s->loadedTracks = QStringList { "/t/a.gpx", "/t/b.gpx" };
    s->saveSettings();

    EXPECT_TRUE(s->loadedTracks.isEmpty()) << "the member is emptied too";
    QSettings stored = openStore();
    EXPECT_EQ(stored.value("loadedTracks").toStringList(), QStringList());
    // positionIsDefined is written as false, and this flag decides at load time whether any
    // position is built.
    EXPECT_FALSE(stored.value("positionIsDefined").toBool());
    EXPECT_EQ(stored.value("mapLatitude").toDouble(), 47.5) << "coordinates stored before stay";
    EXPECT_EQ(stored.value("mapLongitude").toDouble(), 9.25);
    EXPECT_EQ(stored.value("mapZoom").toInt(), 11);
    // The next load honours the flag and ignores the coordinates kept in the store.
    EXPECT_EQ(reload()->mapSettings->startPosition, nullptr);
}
