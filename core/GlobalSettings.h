#pragma once

#include "core/MapSettings.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

// The application's preferences over Qt's settings store (native format, user scope,
// organisation "Tessaline", application "Tessaline Map"). The one instance reads every
// key when it is created and fills the map-engine settings; the windows and dialogs read
// and assign the public members and call saveSettings after a change. GUI thread only.
class CGlobalSettings {
public:
    static const char* const ORGANISATION_NAME;
    static const char* const APPLICATION_NAME;
    // The highest zoom level a map view offers: a remembered zoom level above it is
    // brought down to it, since the projection's pixel arithmetic overflows far beyond.
    static constexpr int MAX_START_ZOOM_LEVEL = 22;

    // The values the settings dialog offers for a stored number. A stored value outside
    // its range (a settings file edited by hand, or written by another version) is read
    // as the default, never used as it stands: a scale factor of 1000 alone would ask for
    // tiles of a gigabyte each.
    struct NumberRange {
        double minimum;
        double maximum;
    };
    static constexpr NumberRange MAP_SCALE_FACTOR_RANGE { 0.1, 10.0 };
    static constexpr NumberRange TRACK_WIDTH_RANGE { 0.0, 99.99 };

    static CGlobalSettings* m_Settings;

    static CGlobalSettings* getInstance();
    // Also deletes the map-engine settings it owns.
    ~CGlobalSettings();
    CGlobalSettings(const CGlobalSettings&) = delete;
    CGlobalSettings& operator=(const CGlobalSettings&) = delete;

    void saveSettings();

    // The path with "/" appended unless it ends with "/" or a backslash ("" gives "/").
    static QString checkPathEndsWithSeparator(QString path);

    // The folder of the application's media ("fonts/", "osmarender/"), ending with "/":
    // $TESSALINE_RESOURCES when set, else "../Resources/media/" beside the executable.
    static QString resourceDirectory();

    MapCore::MapSettings* mapSettings;

    bool firstStart;
    bool checkForUpdatesOnStart;
    QString cacheDir;
    QString lastMapDir;
    QString lastStyleDir;
    QString lastMapSaveDir;
    QString lastTrackDir;
    QString lastMobileDatabaseFile;
    QStringList recentMaps;
    QStringList recentStyles;
    QStringList recentTracks;
    QStringList onlineMaps;
    int lastMapType;
    QString lastOnlineMapUrl;
    QString onlineMapUserAgent;
    bool rememberMapPosition;
    bool rememberLoadedTracks;
    QString lastSearchQuery;
    QStringList loadedTracks;
    QColor trackColor;
    QColor selectedTrackColor;
    double trackWidth;
    bool routing_limitedAccess;
    bool routing_tollRoads;
    bool routing_ferry;
    bool routing_unpaved;
    bool routing_seasonalClosure;
    bool routing_countryCrossing;
    bool routing_optimizedRoute;
    double routing_cyclingFactor;
    int routing_routeTypeIdx;
    int routing_gradeIdx;
    QByteArray windowState;
    // The map scale factor stored for the next start ("mapsettings/mapScaleFactor"). The
    // settings dialog changes only this: the running map engine keeps the factor its tiles,
    // caches and scale bar were made with.
    float mapScaleFactor;
    bool hideTrackDockWidget;
    bool hideSearchDockWidget;
    // Where the map widget's web requests go, without a trailing "/": the geocoding
    // service of the place search and "What is here?", and the web server that answers
    // the update check and offers the downloads.
    QString geocodingBaseUrl;
    QString updateCheckBaseUrl;
    // The main window's track editor asks these, without a trailing "/": the elevation
    // service for altitudes and the directions service for routes. Both take the key,
    // which is kept percent-encoded as the services expect it in a query; it is a secret
    // of sorts and is never written to a log.
    QString elevationBaseUrl;
    QString directionsBaseUrl;
    QString mapquestApiKey;

    // The base URL with every trailing "/" removed, followed by the path.
    static QString joinServiceUrl(QString base, const QString& path);
    // The key as it goes into a query: already encoded text stays as it is, and any
    // character that could end the value ("&", "#", a blank) is percent-encoded.
    QString urlEncodedMapquestApiKey() const;

private:
    CGlobalSettings();
    void loadSettings();
};
