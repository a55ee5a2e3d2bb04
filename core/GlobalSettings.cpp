/*
 * Loads and saves the application's preferences through one QSettings store and passes the
 * map-related ones on to the map engine's shared MapSettings object. getInstance builds the single
 * instance, and its constructor runs loadSettings. That function reads each key with its default,
 * checks stored numbers against ranges, and gives paths native separators. It then sets the
 * engine's cache, font and theme folders, start position, user agent and scale factor from what it
 * read. Callers change the public members and call saveSettings, which writes the keys back and
 * flushes the store. The destructor also deletes the engine settings object it took from
 * MapSettings::getInstance.
 */
#include "core/GlobalSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace {

const QRgb DEFAULT_TRACK_COLOR = 0xFF0000FF;
const QRgb DEFAULT_SELECTED_TRACK_COLOR = 0xFFFF0000;
const double DEFAULT_TRACK_WIDTH = 4.0;
const double DEFAULT_CYCLING_FACTOR = 1.0;
const double DEFAULT_MAP_SCALE_FACTOR = 1.0;
// Widths and factors below this are no usable value: the default takes their place.
const double SMALLEST_FACTOR = 0.01;
const int DEFAULT_MAP_TYPE = 3;
const char* const DEFAULT_ONLINE_MAP_URL = "https://tile.openstreetmap.org/%z/%x/%y.png";
const char* const DEFAULT_GEOCODING_BASE_URL = "https://nominatim.openstreetmap.org";
const char* const DEFAULT_UPDATE_CHECK_BASE_URL = "https://www.tessaline.org";
const char* const DEFAULT_ELEVATION_BASE_URL = "https://open.mapquestapi.com";
const char* const DEFAULT_DIRECTIONS_BASE_URL = "https://open.mapquestapi.com";
// The application's own key for both services, 35 characters, percent-encoded.
const char* const DEFAULT_MAPQUEST_API_KEY = "Tessaline%7CDesktop%2CMap%3DKey-001";

// The first of the platform's standard folders of one kind, used as the default of the path
// settings.
QString firstLocation(QStandardPaths::StandardLocation kind)
{
    // No entry leaves an empty text rather than an invalid read.
    return QStandardPaths::standardLocations(kind).value(0);
}

// The number stored under key when it lies within range, else fallback: text that is no
// number, NaN and values the dialogs would not offer are no setting. The comparison is
// written so that NaN fails it.
double storedNumberWithin(const QSettings& settings, const QString& key, CGlobalSettings::NumberRange range, double fallback)
{
    bool isNumber = false;
    const double value = settings.value(key, fallback).toDouble(&isNumber);
    // Example with MAP_SCALE_FACTOR_RANGE: a stored "2.5" gives 2.5, while "1000" and "abc" both
    // give the fallback 1.0. An absent key yields the fallback itself, which passes the range test
    // here since every fallback passed lies within its range.
    return isNumber && value >= range.minimum && value <= range.maximum ? value : fallback;
}

std::string toUtf8(const QString& text)
{
    // The engine's path and agent fields are std::string: UTF-8 keeps non-ASCII folder names
    // intact.
    return text.toUtf8().toStdString();
}

// The shortest decimal text that reads back as the same float, with a decimal point in
// every locale. The store writes a float variant as binary ("@Variant(...)"), and its
// double widening as digits no one typed (1.1f as 1.100000023841858).
QString floatText(float value)
{
    // No float's shortest form comes near 32 characters, so the conversion always fits and
    // result.ptr marks the end of the digits.
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminator; the length is the distance from the buffer start to
    // result.ptr.
    return QString::fromLatin1(text, static_cast<int>(result.ptr - text));
}

QString applicationFolder()
{
    // Qt's answer needs an application object. Without one, the folder of the resolved
    // /proc/self/exe link is used, which exists only where the system provides that link.
    const QString folder = QCoreApplication::instance()
        ? QCoreApplication::applicationDirPath()
        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return CGlobalSettings::checkPathEndsWithSeparator(folder);
}

} // namespace

const char* const CGlobalSettings::ORGANISATION_NAME = "Tessaline";
const char* const CGlobalSettings::APPLICATION_NAME = "Tessaline Map";

CGlobalSettings* CGlobalSettings::m_Settings = nullptr;

// Creates and loads the instance on the first call; later calls return the same object until it is
// deleted, after which the next call builds and loads a new one.
CGlobalSettings* CGlobalSettings::getInstance()
{
    if (!m_Settings) {
        // Stored only once the constructor has loaded everything.
        CGlobalSettings* settings = new CGlobalSettings();
        m_Settings = settings;
    }
    return m_Settings;
}

// mapSettings is the same object the MapSettings static accessors use, so setScaleFactor in
// loadSettings and the fields assigned here land in one place.
CGlobalSettings::CGlobalSettings()
    : mapSettings(MapCore::MapSettings::getInstance())
    , firstStart(true)
    , checkForUpdatesOnStart(false)
    , lastMapType(DEFAULT_MAP_TYPE)
    , rememberMapPosition(true)
    , rememberLoadedTracks(true)
    , trackWidth(DEFAULT_TRACK_WIDTH)
    , routing_limitedAccess(false)
    , routing_tollRoads(false)
    , routing_ferry(false)
    , routing_unpaved(false)
    , routing_seasonalClosure(false)
    , routing_countryCrossing(false)
    , routing_optimizedRoute(false)
    , routing_cyclingFactor(DEFAULT_CYCLING_FACTOR)
    , routing_routeTypeIdx(0)
    , routing_gradeIdx(0)
    , mapScaleFactor(1.0f)
    , hideTrackDockWidget(false)
    , hideSearchDockWidget(false)
{
    loadSettings();
}

CGlobalSettings::~CGlobalSettings()
{
    if (m_Settings == this)
        m_Settings = nullptr;
    // The MapSettings destructor clears MapSettings::m_Settings as well, so a later
    // MapSettings::getInstance creates a fresh object rather than returning this deleted one.
    delete mapSettings;
    mapSettings = nullptr;
}

QString CGlobalSettings::joinServiceUrl(QString base, const QString& path)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

QString CGlobalSettings::urlEncodedMapquestApiKey() const
{
    // "%" is left alone so that the stored, encoded key is sent exactly as stored.
    return QString::fromLatin1(QUrl::toPercentEncoding(mapquestApiKey, QByteArrayLiteral("%")));
}

QString CGlobalSettings::checkPathEndsWithSeparator(QString path)
{
    // A backslash counts too, since cacheDir is converted to native separators before it gets
    // here.
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('/');
}

QString CGlobalSettings::resourceDirectory()
{
    const char* overridden = std::getenv("TESSALINE_RESOURCES");
    // An empty variable counts as unset.
    if (overridden && *overridden)
        return checkPathEndsWithSeparator(QFile::decodeName(overridden));
    // The path is not normalised: "/opt/app/bin/" becomes "/opt/app/bin/../Resources/media/".
    return applicationFolder() + QStringLiteral("../Resources/media/");
}

void CGlobalSettings::loadSettings()
{
    // The same store, scope and names as saveSettings, so both touch the same keys.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
        QString::fromLatin1(ORGANISATION_NAME), QString::fromLatin1(APPLICATION_NAME));
    const QString documents = firstLocation(QStandardPaths::DocumentsLocation);

    // value(key, default) returns the default only when the key is absent; a stored empty text
    // stays empty.
    firstStart = settings.value(QStringLiteral("firstStart"), true).toBool();
    checkForUpdatesOnStart = settings.value(QStringLiteral("checkForUpdatesOnStart"), false).toBool();
    // The default cache folder is the first standard cache location followed by "/maps/".
    cacheDir = QDir::toNativeSeparators(
        settings.value(QStringLiteral("cacheDir"), firstLocation(QStandardPaths::CacheLocation) + QStringLiteral("/maps/")).toString());
    lastMapDir = QDir::toNativeSeparators(settings.value(QStringLiteral("lastMapDir"), documents).toString());
    lastStyleDir = QDir::toNativeSeparators(settings.value(QStringLiteral("lastStyleDir"), documents).toString());
    lastMapSaveDir = QDir::toNativeSeparators(
        settings.value(QStringLiteral("lastMapSaveDir"), firstLocation(QStandardPaths::PicturesLocation)).toString());
    lastTrackDir = QDir::toNativeSeparators(settings.value(QStringLiteral("lastTrackDir"), documents).toString());

    // The disk tile cache makes its own folders later: a failure here is not an error.
    if (!cacheDir.isEmpty() && !QFileInfo(cacheDir).isDir())
        QDir().mkpath(cacheDir);
    // The separator is added after mkpath, so the engine's cacheDirectory and any file name
    // appended to cacheDir meet exactly one separator.
    cacheDir = checkPathEndsWithSeparator(cacheDir);

    lastMobileDatabaseFile = settings.value(QStringLiteral("lastMobileDatabaseFile"), QString()).toString();
    // Unlike the other paths, a stored empty value is replaced here too, so the file dialog always
    // starts in a folder.
    if (lastMobileDatabaseFile.isEmpty())
        lastMobileDatabaseFile = documents;

    const QString media = resourceDirectory();
    mapSettings->cacheDirectory = toUtf8(cacheDir);
    mapSettings->fontDirectory = toUtf8(media + QStringLiteral("fonts/"));
    mapSettings->defaultRenderThemeFile = toUtf8(media + QStringLiteral("osmarender/osmarender.xml"));
    mapSettings->defaultRenderThemeDirectory = toUtf8(media + QStringLiteral("osmarender/"));
    // absolutePath of a file path is its folder: "/styles/a.xml" gives "/styles/".
    mapSettings->renderThemeDirectory = toUtf8(checkPathEndsWithSeparator(QFileInfo(lastStyleDir).absolutePath()));
    mapSettings->renderThemeFile = toUtf8(lastStyleDir);
    // A folder (the documents folder by default) is no theme: the built-in one applies. A
    // file path stays even when it is missing; the map view falls back when it can't open it.
    if (QFileInfo(lastStyleDir).isDir()) {
        mapSettings->renderThemeFile = mapSettings->defaultRenderThemeFile;
        mapSettings->renderThemeDirectory = mapSettings->defaultRenderThemeDirectory;
    }

    // No default: an absent key reads as an empty list.
    recentMaps = settings.value(QStringLiteral("recentMaps")).toStringList();
    recentStyles = settings.value(QStringLiteral("recentStyles")).toStringList();
    recentTracks = settings.value(QStringLiteral("recentTracks")).toStringList();
    onlineMaps = settings.value(QStringLiteral("onlineMaps")).toStringList();
    lastMapType = settings.value(QStringLiteral("lastMapType"), DEFAULT_MAP_TYPE).toInt();
    lastOnlineMapUrl = settings.value(QStringLiteral("lastOnlineMapUrl"), QString::fromLatin1(DEFAULT_ONLINE_MAP_URL)).toString();
    onlineMapUserAgent = settings.value(QStringLiteral("onlineMapUserAgent"), QString::fromLatin1(MapCore::MapSettings::DEFAULT_USER_AGENT)).toString();
    lastSearchQuery = settings.value(QStringLiteral("lastSearchQuery"), QString()).toString();
    windowState = settings.value(QStringLiteral("windowState"), QByteArray()).toByteArray();
    hideTrackDockWidget = settings.value(QStringLiteral("hideTrackDockWidget"), false).toBool();
    hideSearchDockWidget = settings.value(QStringLiteral("hideSearchDockWidget"), false).toBool();
    geocodingBaseUrl
        = settings.value(QStringLiteral("geocodingBaseUrl"), QString::fromLatin1(DEFAULT_GEOCODING_BASE_URL)).toString();
    updateCheckBaseUrl = settings.value(QStringLiteral("updateCheckBaseUrl"), QString::fromLatin1(DEFAULT_UPDATE_CHECK_BASE_URL))
                             .toString();
    elevationBaseUrl
        = settings.value(QStringLiteral("elevationBaseUrl"), QString::fromLatin1(DEFAULT_ELEVATION_BASE_URL)).toString();
    directionsBaseUrl
        = settings.value(QStringLiteral("directionsBaseUrl"), QString::fromLatin1(DEFAULT_DIRECTIONS_BASE_URL)).toString();
    mapquestApiKey
        = settings.value(QStringLiteral("mapquestApiKey"), QString::fromLatin1(DEFAULT_MAPQUEST_API_KEY)).toString();
    rememberMapPosition = settings.value(QStringLiteral("rememberMapPosition"), true).toBool();
    rememberLoadedTracks = settings.value(QStringLiteral("rememberLoadedTracks"), true).toBool();
    loadedTracks = settings.value(QStringLiteral("loadedTracks")).toStringList();
    // Colours are kept as unsigned ARGB integers, the same form saveSettings writes with rgba().
    trackColor = QColor::fromRgba(settings.value(QStringLiteral("trackColor"), DEFAULT_TRACK_COLOR).toUInt());
    selectedTrackColor = QColor::fromRgba(settings.value(QStringLiteral("selectedTrackColor"), DEFAULT_SELECTED_TRACK_COLOR).toUInt());
    // A width of 0 can be chosen but draws nothing: the next start takes the default.
    trackWidth = storedNumberWithin(
        settings, QStringLiteral("trackWidth"), { SMALLEST_FACTOR, TRACK_WIDTH_RANGE.maximum }, DEFAULT_TRACK_WIDTH);

    if (settings.value(QStringLiteral("positionIsDefined"), false).toBool()) {
        const double latitude = settings.value(QStringLiteral("mapLatitude"), 0.0).toDouble();
        const double longitude = settings.value(QStringLiteral("mapLongitude"), 0.0).toDouble();
        const int storedZoom = settings.value(QStringLiteral("mapZoom"), 0).toInt();
        // "& 0xFF" keeps the value within a byte before the uint8_t cast, and min then caps it.
        // Stored 300 gives 44 and is capped to 22, stored -1 gives 255 and is capped to 22, and
        // stored 15 stays 15.
        const int zoomLevel = std::min(storedZoom & 0xFF, MAX_START_ZOOM_LEVEL);
        mapSettings->startPosition = std::make_shared<MapCore::MapPosition>(
            MapCore::GeoPoint(latitude, longitude), static_cast<uint8_t>(zoomLevel));
    }

    // Keys under "mapsettings/" feed engine fields directly and are written back from them.
    mapSettings->useUnifont = settings.value(QStringLiteral("mapsettings/USE_UNIFONT"), false).toBool();
    mapSettings->persistentMapCache = settings.value(QStringLiteral("mapsettings/persistentMapCache"), true).toBool();
    // A stored user agent that cannot go into a request header as it stands is not shown,
    // used or stored again: the default takes its place.
    if (!MapCore::MapSettings::isUsableUserAgent(toUtf8(onlineMapUserAgent)))
        onlineMapUserAgent = QString::fromLatin1(MapCore::MapSettings::DEFAULT_USER_AGENT);
    mapSettings->userAgent = toUtf8(onlineMapUserAgent);
    mapSettings->useMetricUnits = settings.value(QStringLiteral("mapsettings/useMetricUnits"), true).toBool();

    // setScaleFactor also recomputes the scaled tile size. A stored 3 makes tileSizeScaled
    // TILE_SIZE × 3, and mapScaleFactor reads the factor back so the two agree at start.
    MapCore::MapSettings::setScaleFactor(static_cast<float>(storedNumberWithin(
        settings, QStringLiteral("mapsettings/mapScaleFactor"), MAP_SCALE_FACTOR_RANGE, DEFAULT_MAP_SCALE_FACTOR)));
    mapScaleFactor = MapCore::MapSettings::getScaleFactor();

    routing_limitedAccess = settings.value(QStringLiteral("routing_limitedAccess"), false).toBool();
    routing_tollRoads = settings.value(QStringLiteral("routing_tollRoads"), false).toBool();
    routing_ferry = settings.value(QStringLiteral("routing_ferry"), false).toBool();
    routing_unpaved = settings.value(QStringLiteral("routing_unpaved"), false).toBool();
    routing_seasonalClosure = settings.value(QStringLiteral("routing_seasonalClosure"), false).toBool();
    routing_countryCrossing = settings.value(QStringLiteral("routing_countryCrossing"), false).toBool();
    routing_optimizedRoute = settings.value(QStringLiteral("routing_optimizedRoute"), false).toBool();
    // The upper bound admits every finite value from 0.01 up but turns away infinity, which is
    // greater than max(). A stored 0 becomes 1.0.
    routing_cyclingFactor = storedNumberWithin(settings, QStringLiteral("routing_cyclingFactor"),
        { SMALLEST_FACTOR, std::numeric_limits<double>::max() }, DEFAULT_CYCLING_FACTOR);
    routing_routeTypeIdx = settings.value(QStringLiteral("routing_routeTypeIdx"), 0).toInt();
    routing_gradeIdx = settings.value(QStringLiteral("routing_gradeIdx"), 0).toInt();
}

// Writes the keys loadSettings reads, under the same names, from the current member values.
void CGlobalSettings::saveSettings()
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
        QString::fromLatin1(ORGANISATION_NAME), QString::fromLatin1(APPLICATION_NAME));

    settings.setValue(QStringLiteral("firstStart"), firstStart);
    settings.setValue(QStringLiteral("checkForUpdatesOnStart"), checkForUpdatesOnStart);

    // cacheDir is written with its trailing separator, which checkPathEndsWithSeparator leaves
    // unchanged on the next load.
    settings.setValue(QStringLiteral("cacheDir"), cacheDir);
    settings.setValue(QStringLiteral("lastMapDir"), lastMapDir);
    settings.setValue(QStringLiteral("lastStyleDir"), lastStyleDir);
    settings.setValue(QStringLiteral("lastMapSaveDir"), lastMapSaveDir);
    settings.setValue(QStringLiteral("lastTrackDir"), lastTrackDir);
    settings.setValue(QStringLiteral("lastMobileDatabaseFile"), lastMobileDatabaseFile);

    settings.setValue(QStringLiteral("recentMaps"), recentMaps);
    settings.setValue(QStringLiteral("recentStyles"), recentStyles);
    settings.setValue(QStringLiteral("recentTracks"), recentTracks);
    settings.setValue(QStringLiteral("onlineMaps"), onlineMaps);

    settings.setValue(QStringLiteral("lastMapType"), lastMapType);
    settings.setValue(QStringLiteral("lastOnlineMapUrl"), lastOnlineMapUrl);
    settings.setValue(QStringLiteral("lastSearchQuery"), lastSearchQuery);
    settings.setValue(QStringLiteral("windowState"), windowState);

    settings.setValue(QStringLiteral("hideTrackDockWidget"), hideTrackDockWidget);
    settings.setValue(QStringLiteral("hideSearchDockWidget"), hideSearchDockWidget);
    settings.setValue(QStringLiteral("geocodingBaseUrl"), geocodingBaseUrl);
    settings.setValue(QStringLiteral("updateCheckBaseUrl"), updateCheckBaseUrl);
    settings.setValue(QStringLiteral("elevationBaseUrl"), elevationBaseUrl);
    settings.setValue(QStringLiteral("directionsBaseUrl"), directionsBaseUrl);
    settings.setValue(QStringLiteral("mapquestApiKey"), mapquestApiKey);
    settings.setValue(QStringLiteral("rememberMapPosition"), rememberMapPosition);
    settings.setValue(QStringLiteral("rememberLoadedTracks"), rememberLoadedTracks);

    // The list is emptied in memory too, not only in the store.
    if (!rememberLoadedTracks)
        loadedTracks.clear();
    settings.setValue(QStringLiteral("loadedTracks"), loadedTracks);

    // The cast matches the toUInt read in loadSettings, so the colour round-trips with its alpha.
    settings.setValue(QStringLiteral("trackColor"), static_cast<unsigned int>(trackColor.rgba()));
    settings.setValue(QStringLiteral("selectedTrackColor"), static_cast<unsigned int>(selectedTrackColor.rgba()));
    settings.setValue(QStringLiteral("trackWidth"), trackWidth);

    // Without a position only the flag is written: the coordinates stored before stay.
    if (const std::shared_ptr<MapCore::MapPosition> position = mapSettings->startPosition) {
        settings.setValue(QStringLiteral("positionIsDefined"), true);
        settings.setValue(QStringLiteral("mapLatitude"), position->geoPoint.latitude);
        settings.setValue(QStringLiteral("mapLongitude"), position->geoPoint.longitude);
        // The byte-sized zoom is widened to int so it is stored as a plain number.
        settings.setValue(QStringLiteral("mapZoom"), static_cast<int>(position->zoomLevel));
    } else {
        settings.setValue(QStringLiteral("positionIsDefined"), false);
    }

    settings.setValue(QStringLiteral("mapsettings/USE_UNIFONT"), mapSettings->useUnifont);
    settings.setValue(QStringLiteral("mapsettings/persistentMapCache"), mapSettings->persistentMapCache);
    settings.setValue(QStringLiteral("mapsettings/useMetricUnits"), mapSettings->useMetricUnits);
    settings.setValue(QStringLiteral("mapsettings/mapScaleFactor"), floatText(mapScaleFactor));

    // The value was checked with isUsableUserAgent at load, so the text written is one the engine
    // accepts.
    settings.setValue(QStringLiteral("onlineMapUserAgent"), onlineMapUserAgent);

    settings.setValue(QStringLiteral("routing_limitedAccess"), routing_limitedAccess);
    settings.setValue(QStringLiteral("routing_tollRoads"), routing_tollRoads);
    settings.setValue(QStringLiteral("routing_ferry"), routing_ferry);
    settings.setValue(QStringLiteral("routing_unpaved"), routing_unpaved);
    settings.setValue(QStringLiteral("routing_seasonalClosure"), routing_seasonalClosure);
    settings.setValue(QStringLiteral("routing_countryCrossing"), routing_countryCrossing);
    settings.setValue(QStringLiteral("routing_optimizedRoute"), routing_optimizedRoute);
    settings.setValue(QStringLiteral("routing_cyclingFactor"), routing_cyclingFactor);
    settings.setValue(QStringLiteral("routing_routeTypeIdx"), routing_routeTypeIdx);
    settings.setValue(QStringLiteral("routing_gradeIdx"), routing_gradeIdx);

    // Writes pending changes to permanent storage now rather than only when the store is destroyed
    // at the end of this function.
    settings.sync();
}
