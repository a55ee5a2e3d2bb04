/*
 * These tests exercise the ONLINE_MAPS table through TrackManager: a new database lists the four
 * built-in download sources, sources can be added, updated and removed, and malformed stored
 * values read back as defaults. Each test initialises its own DatabaseFile, reads through
 * getOnlineMapsFromDB, and uses RawDatabase to change or inspect rows directly. Update and removal
 * take the source as it was listed, together with the token from listedDatabaseFile. They refuse
 * when the row no longer matches that listed source, and lastDatabaseOutcome reports why.
 * wholeContent compares the file before and after to show that a refusal wrote nothing.
 */
#include "TrackDatabaseFixtures.h"

#include "core/MapSettings.h"
#include "mapview/DownloadMapRenderer.h"
#include "mapview/DownloadMapSource.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace MapTrack;
using namespace TrackDatabaseFixtures;
using MapGenerator::DownloadMapSource;

namespace {

std::vector<std::shared_ptr<DownloadMapSource>> onlineMaps(TrackManager& manager)
{
    std::vector<std::shared_ptr<DownloadMapSource>> maps;
    // A false result is recorded as a test failure, but whatever was filled is still returned, so
    // the caller's size checks still run.
    EXPECT_TRUE(manager.getOnlineMapsFromDB(maps));
    return maps;
}

std::vector<std::string> namesOf(const std::vector<std::shared_ptr<DownloadMapSource>>& maps)
{
    std::vector<std::string> names;
    // Names are kept in list order, so comparing them checks the sort.
    for (const auto& map : maps)
        names.push_back(map->name);
    return names;
}

} // namespace

TEST(OnlineMapsDatabaseTest, NewDatabaseListsTheBuiltInSourcesByName)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const auto maps = onlineMaps(db.manager);
    // The blank sorts before the hyphen, upper case before lower case.
    EXPECT_EQ(namesOf(maps),
        (std::vector<std::string> {
            "MapQuest Open Aerial", "MapQuest-OSM", "OpenCycleMap", "OpenStreetMap" }));

    std::vector<std::shared_ptr<DownloadMapSource>> builtIn;
    MapGenerator::DownloadMapRenderer::getAvailableDownloadSources(builtIn);
    ASSERT_EQ(builtIn.size(), 4u);
    // The list is sorted by name while the ids descend, so built-in source k was stored with id k
    // + 1. Listed entry i therefore matches builtIn[3 - i]; for example, entry 0 has id 4 and
    // matches builtIn[3].
    const int64_t expectedIds[] = { 4, 3, 2, 1 };
    for (size_t i = 0; i < maps.size(); ++i) {
        const DownloadMapSource& read = *maps[i];
        const DownloadMapSource& original = *builtIn[3 - i];
        SCOPED_TRACE(read.name);
        EXPECT_EQ(read.recordId, expectedIds[i]);
        EXPECT_EQ(read.name, original.name);
        EXPECT_EQ(read.urlTemplate, original.urlTemplate);
        EXPECT_EQ(read.urlTemplate.rfind("https://", 0), 0u);
        EXPECT_EQ(read.minZoom, original.minZoom);
        EXPECT_EQ(read.maxZoom, original.maxZoom);
        EXPECT_EQ(read.userAgent, original.userAgent);
        EXPECT_EQ(read.imageFormat, original.imageFormat);
        EXPECT_EQ(read.copyright, original.copyright);
        EXPECT_EQ(read.download, original.download);
    }
    // Both values are checked against the built-in sources above; these lines also pin the values
    // themselves.
    EXPECT_EQ(maps[0]->download, 1);
    EXPECT_EQ(maps[3]->download, 0);
}

TEST(OnlineMapsDatabaseTest, AddUpdateAndRemove)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    // Every text field holds double quotes, and the read below shows each one stored as a single
    // quote. The record id 77 passed here is not used for the row.
    DownloadMapSource source("\"Topo\" map", "https://127.0.0.1:1/topo/\"%z\"/%x/%y.png", 2, 17,
        "Agent \"1\"", "p\"ng", "(C) \"Topo\"", 1, 77);
    const int64_t id = db.manager.addOnlineMap(&source);
    // After the four built-in rows the database assigns id 5, and the source object keeps its 77.
    EXPECT_EQ(id, 5);
    EXPECT_EQ(source.recordId, 77) << "the new id is only returned";

    auto maps = onlineMaps(db.manager);
    ASSERT_EQ(maps.size(), 5u);
    const DownloadMapSource& stored = *maps[0];
    EXPECT_EQ(stored.recordId, id);
    EXPECT_EQ(stored.name, "'Topo' map");
    EXPECT_EQ(stored.urlTemplate, "https://127.0.0.1:1/topo/'%z'/%x/%y.png");
    EXPECT_EQ(stored.minZoom, 2);
    EXPECT_EQ(stored.maxZoom, 17);
    EXPECT_EQ(stored.userAgent, "Agent '1'");
    EXPECT_EQ(stored.imageFormat, "p'ng");
    EXPECT_EQ(stored.copyright, "(C) 'Topo'");
    EXPECT_EQ(stored.download, 1);

    // Copyright and image format land in their own columns; the listed source then holds
    // what was stored.
    DownloadMapSource listed = stored;
    // The same token is passed to every update and removal below.
    const ListedFile file = db.manager.listedDatabaseFile();
    DownloadMapSource changed = stored;
    changed.copyright = "(C) \"Topo\"";
    changed.download = 0;
    // The update writes the changed values and also brings listed up to date (checked just after).
    // That is why the second update, which passes the same listed, is accepted.
    ASSERT_TRUE(db.manager.updateOnlineMap(listed, changed, file));
    RawDatabase raw(db.path);
    EXPECT_EQ(raw.texts("SELECT om_copyright || '|' || om_imgformat || '|' || om_download FROM ONLINE_MAPS "
                        "WHERE map_id=5"),
        std::vector<std::string> { "(C) 'Topo'|p'ng|0" });
    EXPECT_EQ(listed.copyright, "(C) 'Topo'");
    EXPECT_EQ(listed.download, 0);
    changed.imageFormat = "jpg";
    ASSERT_TRUE(db.manager.updateOnlineMap(listed, changed, file));
    EXPECT_EQ(raw.texts("SELECT om_copyright || '|' || om_imgformat FROM ONLINE_MAPS WHERE map_id=5"),
        std::vector<std::string> { "(C) 'Topo'|jpg" });
    EXPECT_EQ(onlineMaps(db.manager)[0]->download, 0);

    // A stored download value other than 0 reads as 1: the source listed with 0 is stored
    // otherwise now and takes no change.
    ASSERT_TRUE(raw.run("UPDATE ONLINE_MAPS SET om_download=7 WHERE map_id=5"));
    const auto before = wholeContent(db.path);
    // Listed still says download 0, so both calls report Changed. The file stays byte-for-byte the
    // same.
    EXPECT_FALSE(db.manager.updateOnlineMap(listed, changed, file));
    EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, TrackManager::DatabaseOutcome::Failure::Changed);
    EXPECT_FALSE(db.manager.removeOnlineMapFromDB(listed, file));
    EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, TrackManager::DatabaseOutcome::Failure::Changed);
    EXPECT_EQ(wholeContent(db.path), before);
    // Reading again gives a fresh listed source whose download reads as 1.
    listed = *onlineMaps(db.manager)[0];
    EXPECT_EQ(listed.download, 1);

    // A source that is not (or no longer) stored takes no change, and says so; removing it
    // again is no failure.
    DownloadMapSource unknown = listed;
    unknown.recordId = 999;
    EXPECT_FALSE(db.manager.updateOnlineMap(unknown, changed, file));
    EXPECT_EQ(
        db.manager.lastDatabaseOutcome().failure, TrackManager::DatabaseOutcome::Failure::OnlineMapGone);
    // Removing a row that is already gone returns true and reports no failure.
    EXPECT_TRUE(db.manager.removeOnlineMapFromDB(unknown, file));
    EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, TrackManager::DatabaseOutcome::Failure::None);
    EXPECT_EQ(wholeContent(db.path), before);
    // An update that writes the values the row holds already is taken.
    EXPECT_TRUE(db.manager.updateOnlineMap(listed, listed, file));
    EXPECT_EQ(db.manager.lastDatabaseOutcome().failure, TrackManager::DatabaseOutcome::Failure::None);

    ASSERT_TRUE(db.manager.removeOnlineMapFromDB(listed, file));
    EXPECT_EQ(namesOf(onlineMaps(db.manager)),
        (std::vector<std::string> {
            "MapQuest Open Aerial", "MapQuest-OSM", "OpenCycleMap", "OpenStreetMap" }));
    // The new source gets id 6, so the removed id 5 is not reused. It sorts last because a
    // lower-case initial comes after every upper-case one.
    EXPECT_EQ(db.manager.addOnlineMap("lower", "https://l/%z/%x/%y.png", 0, 18, "a", "png", "c", false), 6);
    EXPECT_EQ(namesOf(onlineMaps(db.manager)).back(), "lower");
}

// A database from another device may hold anything: a user agent with a control character
// in it reads as the default one, so no request header can carry it; the others as stored.
TEST(OnlineMapsDatabaseTest, AUserAgentWithAControlCharacterReadsAsTheDefault)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    RawDatabase raw(db.path);
    // Each case holds a row id, an SQL expression written raw into om_useragent, and the text the
    // read must give.
    const struct {
        int64_t id;
        const char* stored;
        std::string read;
    } cases[] = {
        { 1, "'Evil' || char(13) || char(10) || 'X-Injected: yes'", MapCore::MapSettings::DEFAULT_USER_AGENT },
        { 2, "'Evil' || char(10)", MapCore::MapSettings::DEFAULT_USER_AGENT },
        { 3, "'Agent/2 (K' || char(228) || 'rte)'", "Agent/2 (K\xC3\xA4rte)" },
        { 4, "''", "" },
    };
    for (const auto& c : cases)
        ASSERT_TRUE(raw.run("UPDATE ONLINE_MAPS SET om_useragent=" + std::string(c.stored)
            + " WHERE map_id=" + std::to_string(c.id)));
    const auto maps = onlineMaps(db.manager);
    ASSERT_EQ(maps.size(), 4u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto found = std::find_if(
            maps.begin(), maps.end(), [&c](const auto& map) { return map->recordId == c.id; });
        ASSERT_NE(found, maps.end());
        // The empty agent reads as empty, not as the default: only a control character brings in
        // the default. A stored non-ASCII character reads back as UTF-8.
        EXPECT_EQ((*found)->userAgent, c.read);
    }
}

// A zoom level or download flag that is none (NULL, or text that is not wholly a number)
// reads as the default source has it, never as the number a text begins with.
TEST(OnlineMapsDatabaseTest, AZoomOrFlagThatIsNoneReadsAsTheDefaultSource)
{
    DatabaseFile db;
    ASSERT_TRUE(db.initialize());
    const int64_t changed = db.manager.addOnlineMap(
        "Changed", "https://127.0.0.1:1/%z/%x/%y.png", 3, 12, "agent", "png", "c", true);
    const int64_t cleared = db.manager.addOnlineMap(
        "Cleared", "https://127.0.0.1:1/%z/%x/%y.png", 3, 12, "agent", "png", "c", true);
    const int64_t asText = db.manager.addOnlineMap(
        "As text", "https://127.0.0.1:1/%z/%x/%y.png", 3, 12, "agent", "png", "c", false);
    ASSERT_GT(changed, 0);
    RawDatabase raw(db.path);
    // Three rows are rewritten. "Changed" holds text that only begins with a number, "Cleared"
    // holds NULLs, and "As text" holds text that is wholly a number apart from blanks, plus a real
    // 15.0.
    ASSERT_TRUE(
        raw.run("UPDATE ONLINE_MAPS SET om_min_zoom='3 levels', om_max_zoom='x', om_download='1 (on)' "
                "WHERE map_id="
            + std::to_string(changed) + "; UPDATE ONLINE_MAPS SET om_min_zoom=NULL, om_max_zoom=NULL, "
            + "om_download=NULL WHERE map_id=" + std::to_string(cleared)
            + "; UPDATE ONLINE_MAPS SET om_min_zoom=' 4 ', om_max_zoom=15.0, om_download='1' WHERE map_id="
            + std::to_string(asText)));

    const auto standard = MapGenerator::DownloadMapRenderer::getDefaultOnlineMap();
    const auto maps = onlineMaps(db.manager);
    const auto find = [&maps](int64_t id) {
        const auto found
            = std::find_if(maps.begin(), maps.end(), [id](const auto& map) { return map->recordId == id; });
        return found == maps.end() ? nullptr : found->get();
    };
    for (const int64_t id : { changed, cleared }) {
        SCOPED_TRACE(id);
        const DownloadMapSource* source = find(id);
        ASSERT_NE(source, nullptr);
        // These rows read the default source's values, not the 3 and 12 they were added with.
        EXPECT_EQ(source->minZoom, standard->minZoom);
        EXPECT_EQ(source->maxZoom, standard->maxZoom);
        EXPECT_EQ(source->download, standard->download);
    }
    const DownloadMapSource* numbers = find(asText);
    ASSERT_NE(numbers, nullptr);
    // Blanks around a number are accepted (' 4 ' reads 4), a whole real reads as its integer (15.0
    // reads 15), and the text '1' reads 1.
    EXPECT_EQ(numbers->minZoom, 4);
    EXPECT_EQ(numbers->maxZoom, 15);
    EXPECT_EQ(numbers->download, 1);
    EXPECT_EQ(standard->maxZoom, 22) << "the default source reaches further than the stored 12";
}
