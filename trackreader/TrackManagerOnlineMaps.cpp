#include "core/MapSettings.h"
#include "mapview/DownloadMapRenderer.h"
#include "mapview/DownloadMapSource.h"
#include "trackreader/TrackDatabaseSql.h"
#include "trackreader/TrackManager.h"

namespace MapTrack {

using namespace TrackDatabaseSql;

namespace {

const char* const CREATE_ONLINE_MAPS = "CREATE TABLE ONLINE_MAPS (map_id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                       "om_name TEXT, om_url TEXT, om_min_zoom "
                                       "INTEGER, om_max_zoom INTEGER, om_useragent TEXT, om_imgformat TEXT, "
                                       "om_download INTEGER, om_copyright TEXT, "
                                       "om_field1 TEXT, om_field2 TEXT, om_field3 TEXT);";

// The column list names the copyright before the download flag, unlike the table.
int64_t insertOnlineMap(CppSQLite3DB& connection, const std::string& name, const std::string& urlTemplate,
    int minZoom, int maxZoom, const std::string& userAgent, const std::string& imageFormat,
    const std::string& copyright, bool download)
{
    BoundStatement insert(connection,
        "INSERT INTO ONLINE_MAPS "
        "(om_name,om_url,om_min_zoom,om_max_zoom,om_useragent,om_imgformat,om_copyright,"
        "om_download) VALUES(?,?,?,?,?,?,?,?)");
    insert.text(name)
        .text(urlTemplate)
        .integer(minZoom)
        .integer(maxZoom)
        .text(userAgent)
        .text(imageFormat)
        .text(copyright)
        .integer(download ? 1 : 0);
    return insert.run() ? connection.lastRowId() : -1;
}

int64_t insertOnlineMap(CppSQLite3DB& connection, const MapGenerator::DownloadMapSource& source)
{
    return insertOnlineMap(connection, source.name, source.urlTemplate, source.minZoom, source.maxZoom,
        source.userAgent, source.imageFormat, source.copyright, source.download != 0);
}

} // namespace

bool TrackManager::createDefaultOnlineMaps(CppSQLite3DB& connection)
{
    if (!execute(connection, CREATE_ONLINE_MAPS))
        return false;
    // The same sources the map view offers, in their order, so a new file numbers them 1 to 4.
    std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> sources;
    MapGenerator::DownloadMapRenderer::getAvailableDownloadSources(sources);
    for (const auto& source : sources) {
        if (insertOnlineMap(connection, *source) < 0)
            return false;
    }
    return true;
}

int64_t TrackManager::addOnlineMap(const std::string& name, const std::string& urlTemplate, int minZoom,
    int maxZoom, const std::string& userAgent, const std::string& imageFormat, const std::string& copyright,
    bool download)
{
    CppSQLite3DB connection;
    OutcomeNote outcome(*this, connection);
    if (!openDatabase(connection))
        return -1;
    return insertOnlineMap(
        connection, name, urlTemplate, minZoom, maxZoom, userAgent, imageFormat, copyright, download);
}

int64_t TrackManager::addOnlineMap(MapGenerator::DownloadMapSource* source)
{
    CppSQLite3DB connection;
    OutcomeNote outcome(*this, connection);
    if (!source || !openDatabase(connection))
        return -1;
    return insertOnlineMap(connection, *source);
}

bool TrackManager::updateOnlineMap(MapGenerator::DownloadMapSource* source)
{
    CppSQLite3DB connection;
    OutcomeNote outcome(*this, connection);
    if (!source || !openListedDatabase(connection, outcome))
        return false;
    BoundStatement update(connection,
        "UPDATE ONLINE_MAPS SET om_name=?, om_url=?, om_min_zoom=?, "
        "om_max_zoom=?,om_useragent=?,om_imgformat=?,"
        "om_copyright=?,om_download=? WHERE map_id=?");
    const bool ran = update.text(source->name)
                         .text(source->urlTemplate)
                         .integer(source->minZoom)
                         .integer(source->maxZoom)
                         .text(source->userAgent)
                         .text(source->imageFormat)
                         .text(source->copyright)
                         .integer(source->download != 0 ? 1 : 0)
                         .integer(source->recordId)
                         .run();
    // Another program may have removed the source meanwhile: nothing was stored.
    if (ran && update.changedRows() == 0)
        outcome.gone(DatabaseOutcome::Failure::OnlineMapGone);
    return ran && update.changedRows() > 0;
}

bool TrackManager::getOnlineMapsFromDB(std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>>& out)
{
    CppSQLite3DB connection;
    OutcomeNote outcome(*this, connection);
    if (!openDatabase(connection))
        return false;
    // The file the connection has just opened, noted once the list has been read from it.
    const std::optional<FileIdentity> file = FileIdentity::ofPath(databasePath);
    BoundStatement query(connection,
        "SELECT map_id, om_name, om_url, om_min_zoom, om_max_zoom, om_useragent, om_imgformat, om_copyright, "
        "om_download FROM ONLINE_MAPS ORDER BY om_name");
    std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> sources;
    // A zoom level or download flag that is none reads as the default source has it.
    const auto standard = MapGenerator::DownloadMapRenderer::getDefaultOnlineMap();
    const bool ok = query.forEachRow([&](const CppSQLite3Query& row) {
        // The file may come from another device: a user agent that could not go into a
        // request header as it stands reads as the default one.
        sources.push_back(std::make_shared<MapGenerator::DownloadMapSource>(row.getStringField(1, ""),
            row.getStringField(2, ""), storedInt(row, 3, standard->minZoom),
            storedInt(row, 4, standard->maxZoom),
            MapCore::MapSettings::usableUserAgent(row.getStringField(5, "")), row.getStringField(6, ""),
            row.getStringField(7, ""), storedInt(row, 8, standard->download) != 0 ? 1 : 0,
            row.getInt64Field(0, 0)));
    });
    if (!ok)
        return false;
    out.insert(out.end(), sources.begin(), sources.end());
    listedFile = file ? ListedFile(*file) : ListedFile();
    return true;
}

bool TrackManager::removeOnlineMapFromDB(int64_t mapId)
{
    CppSQLite3DB connection;
    OutcomeNote outcome(*this, connection);
    if (!openListedDatabase(connection, outcome))
        return false;
    return BoundStatement(connection, "DELETE FROM ONLINE_MAPS WHERE map_id=?").integer(mapId).run();
}

} // namespace MapTrack
