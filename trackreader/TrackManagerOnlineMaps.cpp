#include "core/MapSettings.h"
#include "mapview/DownloadMapRenderer.h"
#include "mapview/DownloadMapSource.h"
#include "trackreader/TrackDatabaseSql.h"
#include "trackreader/TrackManager.h"
#include "trackreader/TrackManagerSession.h"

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
    int64_t stored = -1;
    // A new source acts on no listed record: it goes into the file now at the path.
    writeToFileAtPath([&](Session& session) {
        stored = -1;
        const int64_t id = insertOnlineMap(session.connection(), name, urlTemplate, minZoom, maxZoom,
            userAgent, imageFormat, copyright, download);
        if (id < 0 || !session.commit())
            return false;
        stored = id;
        return true;
    });
    return stored;
}

int64_t TrackManager::addOnlineMap(MapGenerator::DownloadMapSource* source)
{
    if (!source)
        return -1;
    return addOnlineMap(source->name, source->urlTemplate, source->minZoom, source->maxZoom,
        source->userAgent, source->imageFormat, source->copyright, source->download != 0);
}

namespace {

const char* const SELECT_ONLINE_MAP_COLUMNS = "SELECT map_id, om_name, om_url, om_min_zoom, om_max_zoom, "
                                              "om_useragent, om_imgformat, om_copyright, om_download FROM "
                                              "ONLINE_MAPS";

// The source of a row as the editor lists it: a zoom level or download flag that is none
// reads as the default source has it. The file may come from another device: a user agent
// that could not go into a request header as it stands reads as the default one.
std::shared_ptr<MapGenerator::DownloadMapSource> sourceFromRow(
    const CppSQLite3Query& row, const MapGenerator::DownloadMapSource& standard)
{
    return std::make_shared<MapGenerator::DownloadMapSource>(row.getStringField(1, ""),
        row.getStringField(2, ""), storedInt(row, 3, standard.minZoom), storedInt(row, 4, standard.maxZoom),
        MapCore::MapSettings::usableUserAgent(row.getStringField(5, "")), row.getStringField(6, ""),
        row.getStringField(7, ""), storedInt(row, 8, standard.download) != 0 ? 1 : 0,
        row.getInt64Field(0, 0));
}

bool sameSource(const MapGenerator::DownloadMapSource& a, const MapGenerator::DownloadMapSource& b)
{
    return a.recordId == b.recordId && a.name == b.name && a.urlTemplate == b.urlTemplate
        && a.minZoom == b.minZoom && a.maxZoom == b.maxZoom && a.userAgent == b.userAgent
        && a.imageFormat == b.imageFormat && a.copyright == b.copyright && a.download == b.download;
}

// Reads a listed source anew on a connection inside its transaction, with the editor's
// reader: null when no row has its id. False when the query failed.
bool readSource(
    CppSQLite3DB& connection, int64_t mapId, std::shared_ptr<MapGenerator::DownloadMapSource>& stored)
{
    const auto standard = MapGenerator::DownloadMapRenderer::getDefaultOnlineMap();
    const std::string sql = std::string(SELECT_ONLINE_MAP_COLUMNS) + " WHERE map_id=?";
    stored = nullptr;
    return BoundStatement(connection, sql.c_str()).integer(mapId).forEachRow([&](const CppSQLite3Query& row) {
        if (!stored)
            stored = sourceFromRow(row, *standard);
    });
}

// How the listed source is stored now, read anew on the connection inside its transaction;
// stored gets its row as the editor reads it (null when gone). False when the query failed.
bool readListedSource(CppSQLite3DB& connection, const MapGenerator::DownloadMapSource& listed,
    std::shared_ptr<MapGenerator::DownloadMapSource>& stored, AsListed& state)
{
    if (!readSource(connection, listed.recordId, stored))
        return false;
    state = !stored ? AsListed::Gone : sameSource(*stored, listed) ? AsListed::Same : AsListed::Changed;
    return true;
}

bool writeSource(
    CppSQLite3DB& connection, const MapGenerator::DownloadMapSource& source, int64_t mapId, int& changedRows)
{
    BoundStatement update(connection,
        "UPDATE ONLINE_MAPS SET om_name=?, om_url=?, om_min_zoom=?, "
        "om_max_zoom=?,om_useragent=?,om_imgformat=?,"
        "om_copyright=?,om_download=? WHERE map_id=?");
    const bool ran = update.text(source.name)
                         .text(source.urlTemplate)
                         .integer(source.minZoom)
                         .integer(source.maxZoom)
                         .text(source.userAgent)
                         .text(source.imageFormat)
                         .text(source.copyright)
                         .integer(source.download != 0 ? 1 : 0)
                         .integer(mapId)
                         .run();
    changedRows = ran ? update.changedRows() : 0;
    return ran;
}

} // namespace

bool TrackManager::updateOnlineMap(MapGenerator::DownloadMapSource* source)
{
    Session session(*this);
    if (!source || !session.begin(Transaction::Mode::Write, expectedFile))
        return false;
    CppSQLite3DB& connection = session.connection();
    int changedRows = 0;
    if (!writeSource(connection, *source, source->recordId, changedRows))
        return false;
    // Another program may have removed the source meanwhile: nothing was stored.
    if (changedRows == 0) {
        session.gone(DatabaseOutcome::Failure::OnlineMapGone);
        return false;
    }
    return session.commit();
}

bool TrackManager::updateOnlineMap(MapGenerator::DownloadMapSource& listed,
    const MapGenerator::DownloadMapSource& changed, const ListedFile& from)
{
    Session session(*this);
    if (!session.begin(Transaction::Mode::Write, from))
        return false;
    CppSQLite3DB& connection = session.connection();
    std::shared_ptr<MapGenerator::DownloadMapSource> stored;
    AsListed state = AsListed::Gone;
    if (!readListedSource(connection, listed, stored, state)
        || !session.stillAsListed(state, listed.recordId, stored ? stored->name : std::string(),
            DatabaseOutcome::Failure::OnlineMapGone))
        return false;
    int changedRows = 0;
    // Read back as the editor reads it, with the writer's own conversions.
    if (!writeSource(connection, changed, listed.recordId, changedRows)
        || !readSource(connection, listed.recordId, stored) || !session.commit())
        return false;
    if (stored)
        listed = *stored;
    return true;
}

bool TrackManager::getOnlineMapsFromDB(std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>>& out)
{
    Session session(*this);
    if (!session.beginList())
        return false;
    const ListedFile file = session.fileRead();
    const std::string sql = std::string(SELECT_ONLINE_MAP_COLUMNS) + " ORDER BY om_name";
    BoundStatement query(session.connection(), sql.c_str());
    std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> sources;
    const auto standard = MapGenerator::DownloadMapRenderer::getDefaultOnlineMap();
    if (!query.forEachRow(
            [&](const CppSQLite3Query& row) { sources.push_back(sourceFromRow(row, *standard)); }))
        return false;
    out.insert(out.end(), sources.begin(), sources.end());
    listedFile = file;
    return true;
}

bool TrackManager::removeOnlineMapFromDB(int64_t mapId)
{
    Session session(*this);
    CppSQLite3DB& connection = session.connection();
    return session.begin(Transaction::Mode::Write, expectedFile)
        && BoundStatement(connection, "DELETE FROM ONLINE_MAPS WHERE map_id=?").integer(mapId).run()
        && session.commit();
}

bool TrackManager::removeOnlineMapFromDB(
    const MapGenerator::DownloadMapSource& listed, const ListedFile& from)
{
    Session session(*this);
    if (!session.begin(Transaction::Mode::Write, from))
        return false;
    CppSQLite3DB& connection = session.connection();
    std::shared_ptr<MapGenerator::DownloadMapSource> stored;
    AsListed state = AsListed::Gone;
    if (!readListedSource(connection, listed, stored, state))
        return false;
    // One that is gone counts as removed.
    if (state == AsListed::Changed) {
        session.changed({ { listed.recordId, stored->name } });
        return false;
    }
    return (state == AsListed::Gone
               || BoundStatement(connection, "DELETE FROM ONLINE_MAPS WHERE map_id=?")
                      .integer(listed.recordId)
                      .run())
        && session.commit();
}

} // namespace MapTrack
