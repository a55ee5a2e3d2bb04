#include "dialogs/MobileTrackManagerDialog.h"

#include "core/GlobalSettings.h"
#include "core/MapTypes.h"
#include "dialogs/DamagedTrackFileWarning.h"
#include "dialogs/DatabaseRefusal.h"
#include "dialogs/EditOnlineMapsDBDialog.h"
#include "dialogs/FileDialogStart.h"
#include "dialogs/PlainTextMessage.h"
#include "dialogs/SaveDropsQuestion.h"
#include "dialogs/SaveFailure.h"
#include "dialogs/TracksListWidget.h"
#include "dialogs/WaypointEditDialog.h"
#include "mapview/MapView.h"
#include "mapview/MapViewPosition.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include "ui_MobileTrackManagerDialog.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <type_traits>

namespace {

const char* const USAGE_PAGE = "http://www.tessaline.org/mobiledbmanager";
using FileDialogStart::TRACK_FILE_FILTER;
const char* const DATABASE_FILTER = "Tessaline Map database (*.sqlite *.db)";
// A folder export names each file after the track's start time, in local time.
const char* const EXPORT_NAME_PATTERN = "yyyy-MM-dd hh_mm_ss";
// Stored times (seconds since 1970) beyond this are corrupt: their milliseconds, moved by
// a day of local offset at most, would not fit in 64 bits.
const int64_t LAST_NAMEABLE_SECOND = std::numeric_limits<qint64>::max() / 1000 - 24 * 60 * 60;

// Paths reach the track files and the database as the file system's bytes (UTF-8).
std::string filePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The toolkit's single-line input with the window flags of the application's small
// input dialogs; false when cancelled.
bool askForText(QWidget* parent, const QString& title, const QString& label, QString* text)
{
    bool ok = false;
    const QString entered = QInputDialog::getText(parent, title, label, QLineEdit::Normal, *text, &ok,
        Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    if (ok)
        *text = entered;
    return ok;
}

using UnreadableRecords = MapTrack::TrackManager::UnreadableRecords;

// Records of a list read by row id from the file it was read from, all in one read; false
// when it refused. Of the tracks, the points and waypoints left out are counted in leftOut;
// of the waypoints, the track each is stored under is given in storedUnder.
bool readByRowId(MapTrack::TrackManager& manager, const ListedTracks& list,
    const std::vector<size_t>& entries, std::vector<std::shared_ptr<MapTrack::GpsTrack>>& read,
    std::vector<int64_t>& gone, std::vector<int64_t>&, std::vector<UnreadableRecords>& leftOut,
    std::vector<int64_t>*)
{
    return manager.getFullTracksFromDB(list.rowIdsOf(entries), read, gone, leftOut, list.file());
}

bool readByRowId(MapTrack::TrackManager& manager, const ListedRecords<MapTrack::TrackWayPoint>& list,
    const std::vector<size_t>& entries, std::vector<std::shared_ptr<MapTrack::TrackWayPoint>>& read,
    std::vector<int64_t>& gone, std::vector<int64_t>& unreadable, std::vector<UnreadableRecords>&,
    std::vector<int64_t>* storedUnder)
{
    return manager.getWaypointsByIdFromDB(
        list.rowIdsOf(entries), read, gone, unreadable, list.file(), storedUnder);
}

// The most records a box names; the others are counted.
constexpr int MAX_NAMED_RECORDS = 10;

// A count as the program's texts give it: they are English, and so are their numbers.
QString englishNumber(qlonglong count)
{
    return QLocale(QLocale::English).toString(count);
}

// A track whose points or waypoints were left out because their stored position could not
// be read, by the name it was read under, and how many of each.
struct TrackLeftOut {
    QString name;
    size_t points = 0;
    size_t waypoints = 0;
};

// The tracks of the counts, each named as read.
std::vector<TrackLeftOut> tracksLeftOut(const std::vector<std::shared_ptr<MapTrack::GpsTrack>>& read,
    const std::vector<UnreadableRecords>& counts)
{
    std::vector<TrackLeftOut> tracks;
    for (const UnreadableRecords& count : counts) {
        const auto track = std::find_if(read.begin(), read.end(),
            [&](const auto& candidate) { return candidate->dbRowId == count.trackId; });
        tracks.push_back({ track != read.end() ? QString::fromStdString((*track)->name) : QString(),
            count.points, count.waypoints });
    }
    return tracks;
}

// The box text for points and waypoints left out of what a command wrote or showed: what
// happened, then each track with its count, ten at most and the others counted, as in
// 'Points that could not be read were left out: 1 of "Ride", 3 of "Walk".'. Where both
// kinds were left out, each count names its kind: '1 point and 2 waypoints of "Ride"'.
// Empty when nothing was left out.
QString leftOutText(const std::vector<TrackLeftOut>& tracks)
{
    using Self = MobileTrackManagerDialog;
    bool points = false;
    bool waypoints = false;
    for (const TrackLeftOut& track : tracks) {
        points |= track.points > 0;
        waypoints |= track.waypoints > 0;
    }
    if (!points && !waypoints)
        return QString();
    auto counted = [&](const TrackLeftOut& track) {
        if (!points || !waypoints)
            return englishNumber(track.points + track.waypoints);
        QStringList kinds;
        if (track.points > 0)
            kinds << (track.points == 1 ? Self::tr("1 point")
                                        : Self::tr("%1 points").arg(englishNumber(track.points)));
        if (track.waypoints > 0)
            kinds << (track.waypoints == 1 ? Self::tr("1 waypoint")
                                           : Self::tr("%1 waypoints").arg(englishNumber(track.waypoints)));
        return kinds.join(Self::tr(" and "));
    };
    QStringList named;
    size_t leftOut = 0;
    for (const TrackLeftOut& track : tracks) {
        if (track.points == 0 && track.waypoints == 0)
            continue;
        if (++leftOut > size_t(MAX_NAMED_RECORDS))
            continue;
        const QString quoted = QLatin1Char('"') + nameOnOneLine(track.name) + QLatin1Char('"');
        named << Self::tr("%1 of %2").arg(counted(track), quoted);
    }
    QString listed = named.join(QStringLiteral(", "));
    if (leftOut > size_t(MAX_NAMED_RECORDS))
        listed = Self::tr("%1 and %2 more").arg(listed, englishNumber(leftOut - MAX_NAMED_RECORDS));
    const QString statement = points && waypoints
        ? Self::tr("Points and waypoints that could not be read were left out: %1.")
        : points ? Self::tr("Points that could not be read were left out: %1.")
                 : Self::tr("Waypoints that could not be read were left out: %1.");
    return statement.arg(listed);
}

// The names of several records as a sentence gives them, each on one line: '"a", "b", "c"',
// and beyond the first MAX_NAMED_RECORDS, '"a", … "j" and 4,990 more'.
QString quotedNames(const QStringList& names)
{
    QStringList quoted;
    for (int name = 0; name < names.size() && name < MAX_NAMED_RECORDS; ++name)
        quoted.append(QLatin1Char('"') + nameOnOneLine(names[name]) + QLatin1Char('"'));
    const QString listed = quoted.join(QStringLiteral(", "));
    if (names.size() <= MAX_NAMED_RECORDS)
        return listed;
    return MobileTrackManagerDialog::tr("%1 and %2 more")
        .arg(listed, englishNumber(qlonglong(names.size() - MAX_NAMED_RECORDS)));
}

// The sentence that says that listed records are no longer stored, then names them.
QString goneRecordsText(const QStringList& names, bool ofWaypoints)
{
    if (names.size() == 1) {
        return ofWaypoints ? MobileTrackManagerDialog::tr("No longer in the database: the waypoint %1.")
                                 .arg(quotedNames(names))
                           : MobileTrackManagerDialog::tr("No longer in the database: the track %1.")
                                 .arg(quotedNames(names));
    }
    return ofWaypoints
        ? MobileTrackManagerDialog::tr("No longer in the database: the waypoints %1.").arg(quotedNames(names))
        : MobileTrackManagerDialog::tr("No longer in the database: the tracks %1.").arg(quotedNames(names));
}

// The same, counting them.
QString goneRecordsCount(int count, bool ofWaypoints)
{
    if (count == 1) {
        return ofWaypoints ? MobileTrackManagerDialog::tr("One waypoint is no longer in the database.")
                           : MobileTrackManagerDialog::tr("One track is no longer in the database.");
    }
    return (ofWaypoints ? MobileTrackManagerDialog::tr("%1 waypoints are no longer in the database.")
                        : MobileTrackManagerDialog::tr("%1 tracks are no longer in the database."))
        .arg(englishNumber(count));
}

// The sentence that says that listed waypoints could not be read, then names them: their
// rows are there but hold no position that can be read (another program changed them).
QString unreadableWaypointsText(const QStringList& names)
{
    return names.size() == 1
        ? MobileTrackManagerDialog::tr("Could not be read: the waypoint %1.").arg(quotedNames(names))
        : MobileTrackManagerDialog::tr("Could not be read: the waypoints %1.").arg(quotedNames(names));
}

// The same, counting them.
QString unreadableWaypointsCount(int count)
{
    return count == 1
        ? MobileTrackManagerDialog::tr("One waypoint could not be read.")
        : MobileTrackManagerDialog::tr("%1 waypoints could not be read.").arg(englishNumber(count));
}

// The window's form, built in it: its lists exist before the window's members that fill them.
Ui_MobileTrackManagerDialog* formIn(QDialog* dialog)
{
    auto* form = new Ui_MobileTrackManagerDialog;
    form->setupUi(dialog);
    return form;
}

} // namespace

MobileTrackManagerDialog::MobileTrackManagerDialog(MapGenerator::MapView* mapWidget, QWidget* parent)
    : QDialog(parent)
    , m_ui(formIn(this))
    , m_mapWidget(mapWidget)
    , m_settings(CGlobalSettings::getInstance())
    , m_trackList(*m_ui->listTracks)
    , m_waypointList(*m_ui->listWaypoints)
{
    using Self = MobileTrackManagerDialog;
    connect(m_ui->cbxShowBookmarks, &QCheckBox::toggled, this, &Self::cbxShowBookMarksChanged);
    // Buttons act when they go down, not on a completed click.
    connect(m_ui->btnClose, &QPushButton::pressed, this, &Self::btnClosePressed);
    connect(m_ui->btnOpenFile, &QPushButton::pressed, this, &Self::btnOpenFilePressed);
    connect(m_ui->btnInfo, &QPushButton::pressed, this, &Self::btnInfoPressed);
    connect(m_ui->btnImportTrack, &QPushButton::pressed, this, &Self::btnImportTrackPressed);
    connect(m_ui->btnShowTracksInMap, &QPushButton::pressed, this, &Self::btnShowTracksInMapPressed);
    connect(m_ui->btnImportWaypoints, &QPushButton::pressed, this, &Self::btnImportWaypointsPressed);
    connect(m_ui->btnShowWaypointsInMap, &QPushButton::pressed, this, &Self::btnShowWaypointsInMapPressed);
    connect(m_ui->btnOnlineMaps, &QPushButton::pressed, this, &Self::btnManageOnlineMapsPressed);
    connect(m_ui->btnCreateNewDB, &QPushButton::pressed, this, &Self::btnCreateNewDBPressed);
    // The menus add the first track and the first waypoint, which an empty list must reach;
    // below the rows they open with nothing selected.
    m_ui->listTracks->setMenuBelowRows(true);
    m_ui->listWaypoints->setMenuBelowRows(true);
    connect(m_ui->listTracks, &TracksListWidget::sig_rightMouseButtonPressed, this,
        &Self::listTracksRightMouseButtonPressed);
    connect(m_ui->listWaypoints, &TracksListWidget::sig_rightMouseButtonPressed, this,
        &Self::listWaypointsRightMouseButtonPressed);
    connect(
        m_ui->listTracks, &TracksListWidget::sig_removeSelectedItem, this, &Self::listTracksRemovePressed);
    connect(m_ui->listWaypoints, &TracksListWidget::sig_removeSelectedItem, this,
        &Self::listWaypointsRemovePressed);
    connect(m_ui->listTracks, &QListWidget::doubleClicked, this, &Self::listTracksDoubleClicked);
    connect(m_ui->listWaypoints, &QListWidget::doubleClicked, this, &Self::listWaypointsDoubleClicked);
    connect(m_ui->listTracks, &TracksListWidget::sig_highlightChanged, this, &Self::listHighlightedWaypoints);
    // A click on the highlighted track whose waypoints could not be read reads them again.
    connect(m_ui->listTracks, &TracksListWidget::sig_highlightedRowPressed, this,
        &Self::listHighlightedWaypoints);

    setGroupBoxesEnabled(false);
}

MobileTrackManagerDialog::~MobileTrackManagerDialog()
{
    delete m_ui;
}

// ---- Lists ----

bool MobileTrackManagerDialog::reloadTrackList(Keep keep)
{
    std::vector<std::shared_ptr<MapTrack::GpsTrack>> listed;
    if (m_trackManager && !m_trackManager->getListOfTracksFromDB(listed))
        return false;
    const MapTrack::ListedFile file
        = m_trackManager ? m_trackManager->listedDatabaseFile() : MapTrack::ListedFile();
    // Row ids name the same records only within one file: read from another file than the
    // listed one (put in its place meanwhile), or from none known, the list keeps nothing
    // chosen.
    if (!file.known() || file != m_trackList.file())
        keep = Keep::Nothing;
    // The highlighted track is highlighted again wherever it now stands; a current row the
    // user deselected is none, and so is a track no longer stored.
    const std::optional<int64_t> kept
        = keep == Keep::Nothing ? std::nullopt : m_trackList.highlightedRecord();
    const ListedTracks::Choice choice
        = keep == Keep::Selection ? m_trackList.choiceIn() : ListedTracks::Choice();
    // The waypoint list follows the row highlighted in the end, not the emptied list on the
    // way: while the same track stays highlighted, it keeps its rows and what is selected.
    QSignalBlocker quiet(m_ui->listTracks);
    m_trackList.fillList(std::move(listed), file);
    if (keep == Keep::Selection)
        m_trackList.chooseAgain(choice);
    else if (const int row = m_trackList.rowOfRecord(kept); row >= 0)
        m_ui->listTracks->setCurrentRow(row);
    quiet.unblock();
    followHighlightedTrack();
    return true;
}

int64_t MobileTrackManagerDialog::getCurrentTrackId(bool* ok)
{
    if (m_ui->cbxShowBookmarks->isChecked()) {
        *ok = true;
        return -1;
    }
    const auto track = m_trackList.highlighted();
    *ok = track != nullptr;
    return track ? track->dbRowId : 0;
}

bool MobileTrackManagerDialog::followHighlightedTrack()
{
    bool ok = false;
    const int64_t trackId = getCurrentTrackId(&ok);
    if ((ok ? std::optional<int64_t>(trackId) : std::nullopt) != m_waypointList.trackId())
        return reloadWaypoints();
    return true;
}

void MobileTrackManagerDialog::listHighlightedWaypoints()
{
    if (followHighlightedTrack())
        return;
    if (fileReplacedSaid())
        return;
    bool ok = false;
    const int64_t trackId = getCurrentTrackId(&ok);
    const QString unread = trackId == -1
        ? tr("The bookmarks could not be read.")
        : tr("Could not be read: the waypoints of \"%1\".").arg(nameOnOneLine(m_trackList.nameOf(trackId)));
    warn(DatabaseRefusal::withReason(unread, *m_trackManager));
}

bool MobileTrackManagerDialog::reloadWaypoints(Keep keep)
{
    bool ok = false;
    const int64_t trackId = getCurrentTrackId(&ok);
    const bool sameTrack = ok && m_waypointList.trackId() == trackId;
    std::vector<std::shared_ptr<MapTrack::TrackWayPoint>> read;
    const bool readable = !ok || !m_trackManager
        || m_trackManager->getWaypointsFromDB(read, false, trackId, m_trackList.file());
    // The waypoints listed stay when they cannot be read again; another track's are not
    // listed then, and read when the track is highlighted anew.
    if (!readable && sameTrack)
        return false;
    const MapTrack::ListedFile file
        = m_trackManager ? m_trackManager->listedDatabaseFile() : MapTrack::ListedFile();
    // Row ids name the same waypoints only within one file: read from another file than the
    // listed one (put in its place meanwhile), or from none known, the list keeps nothing
    // chosen.
    if (!file.known() || file != m_waypointList.file())
        keep = Keep::Nothing;
    // The highlighted waypoint is selected again, wherever it now stands, when the same
    // track's waypoints are listed anew (after an edit, say); another track's waypoints start
    // with none selected.
    const std::optional<int64_t> kept
        = sameTrack && keep != Keep::Nothing ? m_waypointList.highlightedRecord() : std::nullopt;
    const ListedWaypoints::Choice choice
        = sameTrack && keep == Keep::Selection ? m_waypointList.choiceIn() : ListedWaypoints::Choice();
    m_waypointList.clear();
    if (!ok || !m_trackManager)
        return true;
    if (!readable)
        return false;
    // Kept whole, the selection is chosen again in the order it was made.
    m_waypointList.fillList(std::move(read), file, trackId, keep == Keep::Selection ? std::nullopt : kept);
    if (keep == Keep::Selection)
        m_waypointList.chooseAgain(choice);
    return true;
}

void MobileTrackManagerDialog::reloadAfterRemoval(const FailureText& failure, bool ofWaypoints)
{
    TracksListWidget& list = ofWaypoints ? *m_ui->listWaypoints : *m_ui->listTracks;
    const std::vector<int64_t> around
        = ofWaypoints ? m_waypointList.recordsAround() : m_trackList.recordsAround();
    if (!m_trackManager)
        return;
    using Failure = MapTrack::TrackManager::DatabaseOutcome::Failure;
    MapTrack::TrackManager::DatabaseOutcome outcome = m_trackManager->lastDatabaseOutcome();
    // Records left as they are because they changed since they were listed stay listed; the
    // file holds what the lists did not show, so both are read anew. Neither the record now
    // under the row id of one changed nor a neighbour found by its row id is surely what the
    // user chose: nothing stays chosen.
    const bool changed = outcome.failure == Failure::Changed;
    if (changed) {
        outcome.failure = Failure::None;
        list.clearSelection();
        list.setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    }
    reloadLists(failure, ofWaypoints, outcome, changed);
    // The row ids around name other records, or none, in a file put in the place of the
    // listed one: nothing is highlighted then either.
    if (outcome.failure == Failure::Replaced || changed)
        return;
    // The highlighted row is the keyboard's current row too, so that the arrow keys go on
    // from it. A record that stayed (its deletion failed, or the list could not be read
    // again) is highlighted already.
    if (const int stayed = list.highlightedRow(); stayed >= 0) {
        list.setCurrentRow(stayed, QItemSelectionModel::NoUpdate);
        return;
    }
    // The highlighted record went with the others: the nearest remaining record is
    // highlighted in its place, and for a track the waypoint list follows it.
    const int row
        = ofWaypoints ? m_waypointList.firstRemainingRow(around) : m_trackList.firstRemainingRow(around);
    if (row >= 0)
        list.setCurrentRow(row);
}

template <class Record>
bool MobileTrackManagerDialog::readListedRecords(const ListedRecords<Record>& list,
    const std::vector<size_t>& entries, std::vector<std::shared_ptr<Record>>& read,
    std::vector<UnreadableRecords>* leftOut, std::vector<int64_t>* storedUnder)
{
    if (!m_trackManager)
        return false;
    // One read, so that another program's lock is waited for once, and nothing else when it
    // is refused: the lists still show what the database held.
    std::vector<int64_t> gone;
    std::vector<int64_t> unreadable;
    std::vector<UnreadableRecords> uncounted;
    if (!readByRowId(*m_trackManager, list, entries, read, gone, unreadable, leftOut ? *leftOut : uncounted,
            storedUnder)) {
        if (!fileReplacedSaid())
            warn(DatabaseRefusal::readText(*m_trackManager));
        return false;
    }
    sayGoneRecords(list, entries, gone, unreadable);
    return true;
}

template <class Record>
void MobileTrackManagerDialog::sayGoneRecords(const ListedRecords<Record>& list,
    const std::vector<size_t>& entries, const std::vector<int64_t>& gone,
    const std::vector<int64_t>& unreadable)
{
    if (gone.empty() && unreadable.empty())
        return;
    constexpr bool ofWaypoints = std::is_same_v<Record, MapTrack::TrackWayPoint>;
    const QStringList goneNames = list.namesAmong(entries, gone);
    const QStringList unreadableNames = list.namesAmong(entries, unreadable);
    MapTrack::TrackManager::DatabaseOutcome outcome;
    if (!gone.empty()) {
        outcome.failure = ofWaypoints ? MapTrack::TrackManager::DatabaseOutcome::Failure::WaypointGone
                                      : MapTrack::TrackManager::DatabaseOutcome::Failure::TrackGone;
    }
    // A waypoint that cannot be read is not listed when its track's waypoints are read anew.
    FailureText said;
    if (unreadable.empty()) {
        said = FailureText::naming(goneRecordsText(goneNames, ofWaypoints),
            goneRecordsCount(goneNames.size(), ofWaypoints), goneNames.size());
    } else if (gone.empty()) {
        said = FailureText::naming(unreadableWaypointsText(unreadableNames),
            unreadableWaypointsCount(unreadableNames.size()), unreadableNames.size());
    } else {
        // Both said before either is named: names cut away to fit the screen take neither.
        const QString happened = goneRecordsCount(goneNames.size(), ofWaypoints) + QLatin1Char(' ')
            + unreadableWaypointsCount(unreadableNames.size());
        const QString names = goneRecordsText(goneNames, ofWaypoints) + QStringLiteral("\n\n")
            + unreadableWaypointsText(unreadableNames);
        said = FailureText(happened + QStringLiteral("\n\n") + names, happened, names);
    }
    reloadLists(said, ofWaypoints, outcome);
}

void MobileTrackManagerDialog::getSelectedTracks(std::vector<std::shared_ptr<MapTrack::GpsTrack>>& tracks)
{
    if (m_tracksToShow) {
        tracks.insert(tracks.end(), m_tracksToShow->begin(), m_tracksToShow->end());
        return;
    }
    std::vector<std::shared_ptr<MapTrack::GpsTrack>> read;
    std::vector<UnreadableRecords> unreadable;
    if (!readListedRecords(m_trackList, m_trackList.selectedEntries(), read, &unreadable))
        return;
    tracks.insert(tracks.end(), read.begin(), read.end());
    if (const QString said = leftOutText(tracksLeftOut(read, unreadable)); !said.isEmpty())
        warn(said);
}

std::shared_ptr<MapTrack::GpsTrack> MobileTrackManagerDialog::getSelectedWaypoints()
{
    if (m_waypointsToShow)
        return m_waypointsToShow;
    // New objects: what is done to them elsewhere (an edit in the map, say) reaches neither
    // the list nor the database.
    auto track = std::make_shared<MapTrack::GpsTrack>();
    track->name = "Waypoints";
    readListedRecords(m_waypointList, m_waypointList.selectedEntries(), track->waypoints);
    return track;
}

// ---- The database ----

void MobileTrackManagerDialog::setGroupBoxesEnabled(bool enabled)
{
    m_ui->groupBoxOptions->setEnabled(enabled);
    m_ui->groupBoxTracks->setEnabled(enabled);
    m_ui->groupBoxWaypoints->setEnabled(enabled);
}

Qt::WindowFlags MobileTrackManagerDialog::childWindowFlags() const
{
    return windowFlags()
        & ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowMinimizeButtonHint);
}

void MobileTrackManagerDialog::warn(const QString& text)
{
    // Names of tracks, waypoints and files are shown as they are, never as markup, and a
    // box that names many stays on the screen.
    showPlainTextMessage(this, QMessageBox::Warning, tr("Error"), text);
}

bool MobileTrackManagerDialog::refusedAsReadOnly()
{
    if (!m_trackManager || !m_trackManager->isDatabaseReadOnly())
        return false;
    warn(tr("The database file cannot be written. Its tracks and waypoints can be shown and exported, "
            "but not changed."));
    return true;
}

bool MobileTrackManagerDialog::waypointTargetChosen(
    int64_t* trackId, std::shared_ptr<MapTrack::GpsTrack>* listedTrack)
{
    bool ok = false;
    *trackId = getCurrentTrackId(&ok);
    *listedTrack = *trackId == -1 ? nullptr : m_trackList.highlighted();
    if (!ok)
        warn(tr("Select one track."));
    return ok && m_trackManager;
}

bool MobileTrackManagerDialog::storeWaypoints(
    const std::vector<std::shared_ptr<MapTrack::TrackWayPoint>>& waypoints,
    const std::shared_ptr<MapTrack::GpsTrack>& listedTrack)
{
    // The track takes them only while it is stored as listed, in the file it was listed from.
    return listedTrack ? m_trackManager->addWaypointsToDB(waypoints, *listedTrack, m_trackList.file())
                       : m_trackManager->addWaypointsToDB(waypoints, -1);
}

QString MobileTrackManagerDialog::failedChangeText(
    const QString& name, DatabaseRefusal::RecordKind kind) const
{
    using Failure = MapTrack::TrackManager::DatabaseOutcome::Failure;
    const MapTrack::TrackManager::DatabaseOutcome& outcome = m_trackManager->lastDatabaseOutcome();
    switch (outcome.failure) {
    case Failure::TrackGone:
        return goneRecordsText({ name }, false);
    case Failure::WaypointGone:
        return goneRecordsText({ name }, true);
    case Failure::Changed:
        return DatabaseRefusal::changedText(kind,
            { { name,
                outcome.changed.empty() ? name : QString::fromStdString(outcome.changed.front().nameNow) } });
    case Failure::None:
    case Failure::Refused:
    case Failure::OnlineMapGone:
    case Failure::Replaced:
        break;
    }
    return refusedChangeText();
}

template <class Record>
MobileTrackManagerDialog::FailureText MobileTrackManagerDialog::changedRecordsText(
    const std::vector<std::shared_ptr<Record>>& listed) const
{
    const MapTrack::TrackManager::DatabaseOutcome& outcome = m_trackManager->lastDatabaseOutcome();
    if (outcome.failure != MapTrack::TrackManager::DatabaseOutcome::Failure::Changed
        || outcome.changed.empty())
        return FailureText();
    std::vector<DatabaseRefusal::ChangedRecordName> names;
    for (const auto& changed : outcome.changed) {
        const auto record = std::find_if(listed.begin(), listed.end(),
            [&](const auto& candidate) { return candidate->dbRowId == changed.rowId; });
        names.push_back({ record != listed.end() ? QString::fromStdString((*record)->name) : QString(),
            QString::fromStdString(changed.nameNow) });
    }
    constexpr auto kind = std::is_same_v<Record, MapTrack::TrackWayPoint>
        ? DatabaseRefusal::RecordKind::Waypoint
        : DatabaseRefusal::RecordKind::Track;
    return FailureText::naming(DatabaseRefusal::changedText(kind, names),
        DatabaseRefusal::changedCount(kind, int(names.size())), int(names.size()));
}

QString MobileTrackManagerDialog::refusedChangeText() const
{
    if (m_trackManager->lastDatabaseOutcome().failure
        == MapTrack::TrackManager::DatabaseOutcome::Failure::Replaced)
        return DatabaseRefusal::replacedText(*m_trackManager);
    return DatabaseRefusal::changeText(*m_trackManager);
}

bool MobileTrackManagerDialog::fileReplacedSaid()
{
    using Outcome = MapTrack::TrackManager::DatabaseOutcome;
    if (!m_trackManager || m_trackManager->lastDatabaseOutcome().failure != Outcome::Failure::Replaced)
        return false;
    const Outcome replaced = m_trackManager->lastDatabaseOutcome();
    reloadLists(DatabaseRefusal::replacedText(*m_trackManager), false, replaced);
    return true;
}

void MobileTrackManagerDialog::reloadAfterChange(const FailureText& failure, bool ofWaypoints)
{
    if (!m_trackManager)
        return;
    reloadLists(failure, ofWaypoints, m_trackManager->lastDatabaseOutcome());
}

void MobileTrackManagerDialog::reloadLists(const FailureText& failure, bool ofWaypoints,
    const MapTrack::TrackManager::DatabaseOutcome& outcome, bool bothLists)
{
    if (!m_trackManager)
        return;
    using Outcome = MapTrack::TrackManager::DatabaseOutcome;
    const bool replaced = outcome.failure == Outcome::Failure::Replaced;
    // A record changed since it was listed is not what the list showed either.
    const bool gone = outcome.failure == Outcome::Failure::TrackGone
        || outcome.failure == Outcome::Failure::WaypointGone || outcome.failure == Outcome::Failure::Changed
        || replaced;
    if (!failure.isEmpty() && gone) {
        // What the list showed is not what the database holds: nothing stays chosen.
        m_ui->listTracks->clearSelection();
        m_ui->listTracks->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    }
    if (!failure.isEmpty() && (replaced || outcome.failure == Outcome::Failure::Changed)) {
        // The row ids of the listed waypoints name other records, or none, in the file now
        // there, or the waypoint changed is not what the user chose: none stays chosen
        // either.
        m_ui->listWaypoints->clearSelection();
        m_ui->listWaypoints->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    }
    // After a track or waypoint that was gone or changed, or a file that was replaced, both
    // lists are read anew: the bookmarks too, which the track list leaves alone.
    const bool reread
        = DatabaseRefusal::rereadAfter(*m_trackManager, failure.isEmpty() ? Outcome() : outcome, [&] {
              return gone || bothLists ? reloadBothLists()
                  : ofWaypoints        ? reloadWaypoints()
                                       : reloadTrackList();
          });

    // That the lists could not be read again is said with what happened, before any names.
    QString text
        = reread ? failure.alone : DatabaseRefusal::afterReread(failure.happened, false, *m_trackManager);
    if (!reread && !failure.names.isEmpty())
        text += QStringLiteral("\n\n") + failure.names;
    if (!text.isEmpty())
        warn(text);
}

void MobileTrackManagerDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window restored by the window system was never closed. The read waits for the next
    // turn of the event loop: a box about it must not open before the window is shown, and
    // a window shown, hidden and shown again before then reads once.
    if (event->spontaneous() || !m_databaseOpen || m_listsReadOnOpening)
        return;
    m_listsReadOnOpening = true;
    QMetaObject::invokeMethod(
        this, [this] { reloadListsOnOpening(); }, Qt::QueuedConnection);
}

void MobileTrackManagerDialog::reloadListsOnOpening()
{
    m_listsReadOnOpening = false;
    // Hidden again before its turn came, the window reads when it is next shown.
    if (!isVisible() || !m_databaseOpen || !m_trackManager)
        return;
    // Row ids name the same records while the file is the same one: what the user selected
    // stays selected.
    if (!reloadBothLists(Keep::Selection))
        warn(DatabaseRefusal::rereadText(*m_trackManager));
}

bool MobileTrackManagerDialog::reloadBothLists(Keep keep)
{
    const std::optional<int64_t> listedBefore = m_waypointList.trackId();
    if (!reloadTrackList(keep))
        return false;
    // Reading the track list reads the waypoints of the highlighted track itself when they
    // were not those listed (another track is highlighted now, or its waypoints could not be
    // read before); those of the same track are read here, and keep the highlighted waypoint.
    bool ok = false;
    const int64_t trackId = getCurrentTrackId(&ok);
    const std::optional<int64_t> highlighted = ok ? std::optional<int64_t>(trackId) : std::nullopt;
    return highlighted != listedBefore ? m_waypointList.trackId() == highlighted : reloadWaypoints(keep);
}

bool MobileTrackManagerDialog::deletionConfirmed(const QString& question)
{
    return plainTextYesPressed(this, QMessageBox::Question, tr("Warning"), question);
}

void MobileTrackManagerDialog::btnOpenFilePressed()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Tessaline Map database"),
        FileDialogStart::atPath(m_settings->lastMobileDatabaseFile), tr(DATABASE_FILTER));
    if (!path.isEmpty())
        openTessalineMapDatabase(path);
}

void MobileTrackManagerDialog::btnCreateNewDBPressed()
{
    // A database already there is opened, never replaced: the dialog does not ask to.
    QString path = QFileDialog::getSaveFileName(this, tr("Create Tessaline Map database"),
        FileDialogStart::atPath(m_settings->lastMobileDatabaseFile), tr(DATABASE_FILTER), nullptr,
        QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    // A name typed without a suffix the filter lists gets one, so that "Open file" lists the
    // database. A database already there under that name is opened, not replaced.
    path = FileDialogStart::withListedSuffix(path, tr(DATABASE_FILTER));
    // The file comes into being when the track manager opens it.
    openTessalineMapDatabase(path);
}

void MobileTrackManagerDialog::setDatabaseBusyTimeout(int milliseconds)
{
    m_busyTimeoutMs = milliseconds;
    if (m_trackManager)
        m_trackManager->setDatabaseBusyTimeout(milliseconds);
}

void MobileTrackManagerDialog::openTessalineMapDatabase(const QString& path)
{
    m_databaseOpen = false;
    m_trackList.clear();
    m_waypointList.clear();
    m_ui->cbxShowBookmarks->setChecked(false);

    m_trackManager = std::make_shared<MapTrack::TrackManager>(nullptr);
    if (m_busyTimeoutMs)
        m_trackManager->setDatabaseBusyTimeout(*m_busyTimeoutMs);
    MapTrack::TrackManager::MissingColumn missing;
    if (!m_trackManager->initializeDatabase(filePath(path), &missing)) {
        setGroupBoxesEnabled(false);
        QString text = tr("Error while opening Tessaline Map database file.");
        if (!missing.table.empty())
            text += tr(" Its table %1 has no column \"%2\".")
                        .arg(QString::fromStdString(missing.table), QString::fromStdString(missing.column));
        // Another program's lock is said; the file may well open once it has ended.
        using Outcome = MapTrack::TrackManager::DatabaseOutcome;
        if (m_trackManager->lastDatabaseOutcome().reason() == Outcome::Reason::InUse)
            text = DatabaseRefusal::withReason(text, *m_trackManager);
        warn(text);
        return;
    }
    // A list that cannot be read is said, not shown empty as if the file held no track; the
    // file is not open then.
    if (!reloadTrackList()) {
        setGroupBoxesEnabled(false);
        warn(DatabaseRefusal::readText(*m_trackManager));
        return;
    }
    m_databaseOpen = true;
    setGroupBoxesEnabled(true);
    // A file that cannot be written is listed, shown and exported; nothing is imported.
    const bool writable = !m_trackManager->isDatabaseReadOnly();
    m_ui->btnImportTrack->setEnabled(writable);
    m_ui->btnImportWaypoints->setEnabled(writable);
    m_settings->lastMobileDatabaseFile = path;
    m_settings->saveSettings();
}

// ---- Importing ----

std::shared_ptr<MapTrack::GpsTrack> MobileTrackManagerDialog::readImportFile(
    const QString& path, bool requireContent, bool* cancel)
{
    std::shared_ptr<MapTrack::GpsTrack> track;
    MapTrack::TrackFileDamage damage;
    if (QFileInfo(path).size() <= MAX_IMPORT_FILE_BYTES)
        track = MapTrack::TrackManager::openFile(filePath(path), &damage);
    if (track && (!requireContent || MapTrack::holdsPointsOrWaypoints(*track))) {
        // What came before the damage is imported all the same.
        if (damage.damaged)
            warnDamagedTrackFile(this, path, damage, true);
        return track;
    }
    // A file that is no track is said to be none, with the reason opening it gives.
    const QString refusal = trackFileRefusalText(path, damage);
    const QString text = refusal.isEmpty()
        ? tr("Error while loading file: ") + QFileInfo(path).baseName() + tr(". Do you want to cancel the import now?")
        : refusal + QLatin1Char(' ') + tr("Do you want to cancel the import now?");
    *cancel = plainTextYesPressed(this, QMessageBox::Warning, tr("Error"), text);
    return nullptr;
}

void MobileTrackManagerDialog::btnImportTrackPressed()
{
    if (refusedAsReadOnly())
        return;
    const QStringList paths = QFileDialog::getOpenFileNames(this, tr("Import GPS track(s)"),
        FileDialogStart::atPath(m_settings->lastTrackDir), tr(TRACK_FILE_FILTER));
    if (paths.isEmpty() || !m_trackManager)
        return;
    // Each file is one transaction: it is stored whole or not at all. The first the database
    // refuses ends the import; the files stored before it stay.
    QStringList stored;
    FailureText failure;
    for (int file = 0; file < paths.size(); ++file) {
        const QString& path = paths[file];
        bool cancel = false;
        // A file of nothing (no point, no waypoint) would be stored as an empty track.
        if (const auto track = readImportFile(path, true, &cancel)) {
            if (m_trackManager->addTrackToDB(track, false, false) < 0) {
                failure = importFailureText(paths.mid(file), stored, QString());
                break;
            }
            stored.append(QFileInfo(path).fileName());
        }
        if (cancel)
            break;
    }
    reloadAfterChange(failure, false);
}

MobileTrackManagerDialog::FailureText MobileTrackManagerDialog::importFailureText(
    const QStringList& notImported, const QStringList& stored, const QString& trackName) const
{
    using Failure = MapTrack::TrackManager::DatabaseOutcome::Failure;
    QStringList notImportedNames;
    for (const QString& path : notImported)
        notImportedNames.append(QFileInfo(path).fileName());
    const QString happened = m_trackManager->lastDatabaseOutcome().failure == Failure::Refused
        ? DatabaseRefusal::fileText(*m_trackManager, nameOnOneLine(notImportedNames.value(0)))
        : failedChangeText(trackName, DatabaseRefusal::RecordKind::Track);
    // The only file chosen (or left after those passed over) is named by the refusal alone.
    if (notImportedNames.size() == 1 && stored.isEmpty())
        return happened;
    QString names = tr("Not imported: %1.").arg(quotedNames(notImportedNames));
    if (!stored.isEmpty())
        names += QLatin1Char(' ') + tr("Stored before: %1.").arg(quotedNames(stored));
    return FailureText(happened + QLatin1Char(' ') + names, happened, names);
}

void MobileTrackManagerDialog::btnImportWaypointsPressed()
{
    int64_t trackId = 0;
    std::shared_ptr<MapTrack::GpsTrack> listedTrack;
    if (refusedAsReadOnly() || !waypointTargetChosen(&trackId, &listedTrack))
        return;
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, tr("Import waypoints"), FileDialogStart::atPath(m_settings->lastTrackDir), tr("GPX (*.gpx)"));
    if (paths.isEmpty())
        return;
    const QString trackName = m_trackList.nameOf(trackId);
    QStringList stored;
    FailureText failure;
    for (int file = 0; file < paths.size(); ++file) {
        const QString& path = paths[file];
        bool cancel = false;
        // Only the waypoints count: a file of tracks alone stores nothing and asks nothing.
        // A file's waypoints are stored together or not at all.
        const auto track = readImportFile(path, false, &cancel);
        if (track && !track->waypoints.empty()) {
            if (!storeWaypoints(track->waypoints, listedTrack)) {
                failure = importFailureText(paths.mid(file), stored, trackName);
                break;
            }
            stored.append(QFileInfo(path).fileName());
        }
        if (cancel)
            break;
    }
    reloadAfterChange(failure, true);
}

// ---- Showing on the map ----

void MobileTrackManagerDialog::btnShowTracksInMapPressed()
{
    if (m_ui->listTracks->selectedItems().isEmpty()) {
        warn(tr("Select at least one track."));
        return;
    }
    // Read before the window hides: a read refused, or of tracks all gone, leaves it open
    // and shows nothing. The main window takes what was read through getSelectedTracks.
    std::vector<std::shared_ptr<MapTrack::GpsTrack>> read;
    std::vector<UnreadableRecords> unreadable;
    if (!readListedRecords(m_trackList, m_trackList.selectedEntries(), read, &unreadable) || read.empty())
        return;
    const QString leftOut = leftOutText(tracksLeftOut(read, unreadable));
    m_tracksToShow = std::move(read);
    accept();
    emit sig_showTracksInMap();
    m_tracksToShow.reset();
    // Said once the map shows the rest, over the main window: this one is hidden now.
    if (!leftOut.isEmpty())
        showPlainTextMessage(isVisible() || !parentWidget() ? this : parentWidget(), QMessageBox::Warning,
            tr("Error"), leftOut);
}

void MobileTrackManagerDialog::btnShowWaypointsInMapPressed()
{
    if (m_ui->listWaypoints->selectedItems().isEmpty()) {
        warn(tr("Select at least one waypoint."));
        return;
    }
    // As for tracks: read first, handed over through getSelectedWaypoints.
    auto track = getSelectedWaypoints();
    if (track->waypoints.empty())
        return;
    m_waypointsToShow = std::move(track);
    accept();
    emit sig_showWaypointsInMap();
    m_waypointsToShow.reset();
}

// ---- Buttons and options ----

void MobileTrackManagerDialog::btnClosePressed()
{
    reject();
}

void MobileTrackManagerDialog::btnInfoPressed()
{
    if (plainTextYesPressed(this, QMessageBox::Question, tr("Information"),
            tr("The mobile database manager can be used to view, edit, and export tracks and waypoints from "
               "the mobile versions of Tessaline Map. Do you want to open the Mobile Database Manager "
               "website with usage instructions?")))
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(USAGE_PAGE)));
}

void MobileTrackManagerDialog::btnManageOnlineMapsPressed()
{
    if (!m_trackManager)
        return;
    // The flags are given at construction: set later, they would re-parent the editor and
    // drop the focus it gave its name field, and the list taking the focus would make its
    // first row current.
    EditOnlineMapsDBDialog editor(m_trackManager, this, childWindowFlags());
    // Sources that cannot be read are said, never shown as an empty list to edit.
    if (!editor.listRead()) {
        warn(DatabaseRefusal::readText(*m_trackManager));
        return;
    }
    editor.exec();
}

void MobileTrackManagerDialog::cbxShowBookMarksChanged(bool checked)
{
    m_ui->groupBoxTracks->setEnabled(!checked);
    listHighlightedWaypoints();
}

// ---- Context menus ----

void MobileTrackManagerDialog::listTracksRightMouseButtonPressed(QPoint position)
{
    // Disabled while no database is open or the bookmarks are shown.
    if (!m_ui->listTracks->isEnabled())
        return;
    QMenu menu(this);
    if (m_ui->listTracks->selectedItems().size() == 1)
        menu.addAction(tr("Rename"), this, &MobileTrackManagerDialog::slot_renameTrack);
    menu.addAction(tr("Add empty track"), this, &MobileTrackManagerDialog::slot_addEmptyTrack);
    menu.addAction(tr("Select all"), m_ui->listTracks, &QListWidget::selectAll);
    menu.addAction(tr("Export selected..."), this, &MobileTrackManagerDialog::slot_exportTracks);
    menu.addAction(tr("Remove selected..."), this, &MobileTrackManagerDialog::listTracksRemovePressed);
    menu.exec(position);
}

void MobileTrackManagerDialog::listWaypointsRightMouseButtonPressed(QPoint position)
{
    if (!m_ui->listWaypoints->isEnabled())
        return;
    QMenu menu(this);
    if (m_ui->listWaypoints->selectedItems().size() == 1)
        menu.addAction(tr("Edit waypoint"), this, &MobileTrackManagerDialog::slot_editWaypoint);
    // Offered without a highlighted track too, to say that one is needed.
    menu.addAction(tr("Add new waypoint"), this, &MobileTrackManagerDialog::slot_addWaypoint);
    menu.addAction(tr("Select all"), m_ui->listWaypoints, &QListWidget::selectAll);
    menu.addAction(tr("Export selected..."), this, &MobileTrackManagerDialog::slot_exportWaypoints);
    menu.addAction(tr("Remove selected..."), this, &MobileTrackManagerDialog::listWaypointsRemovePressed);
    menu.exec(position);
}

void MobileTrackManagerDialog::listTracksDoubleClicked(QModelIndex)
{
    slot_renameTrack();
}

void MobileTrackManagerDialog::listWaypointsDoubleClicked(QModelIndex)
{
    slot_editWaypoint();
}

// ---- Tracks ----

void MobileTrackManagerDialog::slot_renameTrack()
{
    if (refusedAsReadOnly())
        return;
    const auto track = m_trackList.highlighted();
    if (!track) {
        warn(tr("Select one track."));
        return;
    }
    const QString listedName = QString::fromStdString(track->name);
    QString name = listedName;
    if (!askForText(this, tr("Rename track"), tr("New name"), &name) || !m_trackManager)
        return;
    // Renamed only while stored as listed; the listed track then takes its values as the
    // database reads them back, so that a list that cannot be read anew holds what is stored.
    const std::string description = track->description;
    const bool stored
        = m_trackManager->updateTrackInDB(*track, name.toStdString(), description, m_trackList.file());
    if (stored)
        m_trackList.replace(track, track);
    // The renamed row, highlighted, is highlighted again by the reload.
    reloadAfterChange(
        stored ? QString() : failedChangeText(listedName, DatabaseRefusal::RecordKind::Track), false);
}

void MobileTrackManagerDialog::slot_addEmptyTrack()
{
    if (refusedAsReadOnly())
        return;
    QString name = tr("Track name");
    if (!askForText(this, tr("Add track"), tr("Track name"), &name) || !m_trackManager)
        return;
    auto track = std::make_shared<MapTrack::GpsTrack>();
    track->name = name.toStdString();
    const bool stored = m_trackManager->addTrackToDB(track, false, false) >= 0;
    reloadAfterChange(stored ? QString() : failedChangeText(name, DatabaseRefusal::RecordKind::Track), false);
}

QString MobileTrackManagerDialog::freeExportPath(const QString& folder, const MapTrack::GpsTrack& track)
{
    // Named after the time the track started: its own, else the first its points hold (0
    // and less stand for an unknown time).
    const auto nameable = [](int64_t time) { return time > 0 && time <= LAST_NAMEABLE_SECOND; };
    int64_t time = track.time;
    for (auto segment = track.segments.begin(); !nameable(time) && segment != track.segments.end(); ++segment)
        time = (*segment)->firstKnownTime();
    QString name;
    if (nameable(time))
        name = QDateTime::fromMSecsSinceEpoch(qint64(time) * 1000).toString(QLatin1String(EXPORT_NAME_PATTERN));
    // Without a time to name it, the file is named after the track, else after its row. A
    // track named after its file ("ride.gpx") gives no second suffix.
    if (name.isEmpty()) {
        name = FileDialogStart::fileNameOf(QString::fromStdString(track.name), QString::number(track.dbRowId));
        if (FileDialogStart::hasListedSuffix(name, QLatin1String(TRACK_FILE_FILTER)))
            name.truncate(name.lastIndexOf(QLatin1Char('.')));
    }
    const QString stem = folder + name;
    QString path = stem + QStringLiteral(".gpx");
    for (int number = 2; QFileInfo::exists(path); ++number)
        path = stem + QStringLiteral(" (%1).gpx").arg(number);
    return path;
}

void MobileTrackManagerDialog::slot_exportTracks()
{
    const std::vector<size_t> targets = m_trackList.selectedEntries();
    if (targets.empty() || !m_trackManager) {
        warn(tr("Select at least one track."));
        return;
    }
    // The track as read, written to the path; what a box says when it could not be, else
    // nothing.
    auto exportFailure = [](MapTrack::GpsTrack& track, const QString& path) {
        if (MapTrack::TrackManager::exportTrackToFile(filePath(path), &track))
            return QString();
        return saveFailureText(path,
            tr("Error while exporting track ") + nameOnOneLine(QString::fromStdString(track.name))
                + tr(" to ") + path);
    };

    if (targets.size() == 1) {
        // Proposed under the track's own name, never under the name of the last file opened.
        const MapTrack::GpsTrack& listed = *m_trackList.records()[targets.front()];
        const QString path = FileDialogStart::fileToWrite(this, tr("Save track to file"),
            FileDialogStart::forSavingTrack(m_settings->lastTrackDir, listed.name), tr(TRACK_FILE_FILTER));
        if (path.isEmpty())
            return;
        std::vector<std::shared_ptr<MapTrack::GpsTrack>> read;
        std::vector<UnreadableRecords> unreadable;
        if (!readListedRecords(m_trackList, targets, read, &unreadable) || read.empty())
            return;
        if (!saveDropsConfirmed(this, *read.front(), path))
            return;
        const QString failure = exportFailure(*read.front(), path);
        if (!failure.isEmpty()) {
            warn(failure);
            return;
        }
        rememberSavedTo(path);
        // Said of the file written. A format that keeps no waypoints (which the user agreed
        // to) has none to leave out.
        std::vector<TrackLeftOut> leftOut = tracksLeftOut(read, unreadable);
        if (!MapTrack::TrackManager::exportKeepsTimesAndWaypoints(filePath(path))) {
            for (TrackLeftOut& track : leftOut)
                track.waypoints = 0;
        }
        if (const QString said = leftOutText(leftOut); !said.isEmpty())
            warn(said);
        return;
    }
    QString folder = QFileDialog::getExistingDirectory(this, tr("Select a target folder"),
        FileDialogStart::folderOf(m_settings->lastTrackDir), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    folder = CGlobalSettings::checkPathEndsWithSeparator(folder);
    // One read, in which each track is written as soon as it has been read and then let go:
    // memory holds one track at a time, however many and long the tracks. The database is
    // held until the last file is written, so another program's changes wait meanwhile, and
    // no box is shown before the read has ended: the failures are said together afterwards.
    std::set<int64_t> read;
    // The tracks whose files could not be written, and what the box says of the last.
    QStringList unwritten;
    QString failure;
    bool written = false;
    std::vector<int64_t> gone;
    // The points and waypoints left out of the files written.
    std::vector<UnreadableRecords> unreadable;
    std::vector<TrackLeftOut> leftOut;
    const bool readWhole = m_trackManager->getFullTracksFromDB(
        m_trackList.rowIdsOf(targets),
        [&](std::shared_ptr<MapTrack::GpsTrack> track) {
            read.insert(track->dbRowId);
            const QString failed = exportFailure(*track, freeExportPath(folder, *track));
            written |= failed.isEmpty();
            if (failed.isEmpty()) {
                // The track's count, when it has one, is the last given.
                if (!unreadable.empty() && unreadable.back().trackId == track->dbRowId) {
                    leftOut.push_back({ QString::fromStdString(track->name), unreadable.back().points,
                        unreadable.back().waypoints });
                }
                return;
            }
            failure = failed;
            unwritten.append(QString::fromStdString(track->name));
        },
        gone, unreadable, m_trackList.file());
    // Another file at the path is found before any track is read: nothing was written.
    if (!readWhole && fileReplacedSaid())
        return;
    // What was not exported comes first: the tracks gone or not read, then the files not
    // written; then what the files written lack.
    if (readWhole)
        sayGoneRecords(m_trackList, targets, gone);
    else
        warn(notExportedText(targets, read));
    // Files that could not be written into the folder, all in one box.
    if (unwritten.size() > 1)
        failure = tr("Error while exporting the tracks %1 into %2.")
                      .arg(quotedNames(unwritten), QDir::toNativeSeparators(QDir::cleanPath(folder)));
    if (!failure.isEmpty())
        warn(failure);
    if (const QString said = leftOutText(leftOut); !said.isEmpty())
        warn(said);
    if (written)
        rememberSavedTo(folder);
}

QString MobileTrackManagerDialog::notExportedText(
    const std::vector<size_t>& entries, const std::set<int64_t>& read) const
{
    const QString refusal = DatabaseRefusal::readText(*m_trackManager);
    // Refused before any track was read, the export wrote nothing: the refusal says it all.
    if (read.empty())
        return refusal;
    QStringList names;
    for (size_t entry : entries) {
        const MapTrack::GpsTrack& track = *m_trackList.records()[entry];
        if (!read.count(track.dbRowId))
            names.append(QString::fromStdString(track.name));
    }
    return refusal + QLatin1Char(' ') + tr("Not exported: %1.").arg(quotedNames(names));
}

void MobileTrackManagerDialog::rememberSavedTo(const QString& path)
{
    // The next save dialog starts where this one saved.
    m_settings->lastTrackDir = path;
    m_settings->saveSettings();
}

void MobileTrackManagerDialog::listTracksRemovePressed()
{
    if (refusedAsReadOnly())
        return;
    const std::vector<size_t> selected = m_trackList.selectedEntries();
    if (selected.empty()) {
        warn(tr("Select at least one track."));
        return;
    }
    if (!deletionConfirmed(tr("Do you really want to delete the selected tracks? This cannot be undone.")))
        return;
    if (!m_trackManager)
        return;
    // All in one change: the database takes every selected track still stored as listed, or
    // none.
    const auto listed = m_trackList.recordsOf(selected);
    const bool removed = m_trackManager->deleteTracksFromDB(listed, m_trackList.file());
    reloadAfterRemoval(removed ? changedRecordsText(listed) : FailureText(refusedChangeText()), false);
}

// ---- Waypoints ----

void MobileTrackManagerDialog::runWaypointDialog(
    const std::shared_ptr<MapTrack::TrackWayPoint>& waypoint, bool isNew, bool* accepted)
{
    WaypointEditDialog dialog(this);
    dialog.setWindowFlags(childWindowFlags());
    dialog.setWaypoint(waypoint.get(), isNew);
    *accepted = dialog.exec() == QDialog::Accepted;
}

void MobileTrackManagerDialog::slot_editWaypoint()
{
    if (refusedAsReadOnly())
        return;
    size_t entry = 0;
    if (!m_waypointList.highlightedEntry(&entry)) {
        warn(tr("Select one waypoint."));
        return;
    }
    const auto listed = m_waypointList.records()[entry];
    const QString listedName = QString::fromStdString(listed->name);
    // The dialog shows the waypoint as stored now and writes into a copy of it: the values
    // read stay apart, and the change reaches the waypoint only while it is stored so.
    std::vector<std::shared_ptr<MapTrack::TrackWayPoint>> read;
    std::vector<int64_t> storedUnder;
    if (!readListedRecords(m_waypointList, { entry }, read, nullptr, &storedUnder) || read.empty()
        || storedUnder.size() != read.size())
        return;
    const auto asRead = read.front();
    const auto edited = std::make_shared<MapTrack::TrackWayPoint>(*asRead);
    bool accepted = false;
    runWaypointDialog(edited, false, &accepted);
    if (!accepted || !m_trackManager)
        return;
    const bool stored
        = m_trackManager->updateWaypointInDB(*asRead, storedUnder.front(), *edited, m_waypointList.file());
    // The listed waypoint takes the values stored, as the database reads them back.
    if (stored)
        m_waypointList.replace(listed, asRead);
    // The edited row, highlighted, is selected again by the reload.
    reloadAfterChange(
        stored ? QString() : failedChangeText(listedName, DatabaseRefusal::RecordKind::Waypoint), true);
}

void MobileTrackManagerDialog::slot_addWaypoint()
{
    int64_t trackId = 0;
    std::shared_ptr<MapTrack::GpsTrack> listedTrack;
    if (refusedAsReadOnly() || !waypointTargetChosen(&trackId, &listedTrack))
        return;
    // The snapshot's centre reads as 0 where it is not a number or out of range.
    MapCore::GeoPoint centre;
    if (const auto position = m_mapWidget ? m_mapWidget->getMapViewPosition() : nullptr) {
        if (const auto snapshot = position->getMapPosition())
            centre = MapCore::GeoPoint(snapshot->geoPoint.latitude, snapshot->geoPoint.longitude);
    }
    auto waypoint = std::make_shared<MapTrack::TrackWayPoint>(
        centre.latitude, centre.longitude, MapTrack::NO_ELEVATION, 0, "", "", -1, true);
    bool accepted = false;
    runWaypointDialog(waypoint, true, &accepted);
    if (!accepted)
        return;
    const bool stored = storeWaypoints({ waypoint }, listedTrack);
    reloadAfterChange(stored
            ? QString()
            : failedChangeText(m_trackList.nameOf(trackId), DatabaseRefusal::RecordKind::Track),
        true);
}

void MobileTrackManagerDialog::slot_exportWaypoints()
{
    const std::vector<size_t> targets = m_waypointList.selectedEntries();
    if (targets.empty()) {
        warn(tr("Select at least one waypoint."));
        return;
    }
    const QString path = FileDialogStart::fileToWrite(this, tr("Save waypoints to file"),
        FileDialogStart::forSaving(m_settings->lastTrackDir, tr("Waypoints") + ".gpx"), tr(TRACK_FILE_FILTER));
    if (path.isEmpty())
        return;
    // Nothing of the selection read: no file is written.
    MapTrack::GpsTrack track;
    if (!readListedRecords(m_waypointList, targets, track.waypoints) || track.waypoints.empty())
        return;
    if (!saveDropsConfirmed(this, track, path))
        return;
    if (MapTrack::TrackManager::exportTrackToFile(filePath(path), &track))
        rememberSavedTo(path);
    else
        warn(saveFailureText(path, tr("Error while exporting waypoints to ") + path));
}

void MobileTrackManagerDialog::listWaypointsRemovePressed()
{
    if (refusedAsReadOnly())
        return;
    const std::vector<size_t> selected = m_waypointList.selectedEntries();
    if (selected.empty()) {
        warn(tr("Select at least one waypoint."));
        return;
    }
    if (!deletionConfirmed(tr("Do you really want to delete the selected waypoints? This cannot be undone.")))
        return;
    if (!m_trackManager)
        return;
    const auto listed = m_waypointList.recordsOf(selected);
    const bool removed = m_trackManager->deleteWaypointsFromDB(
        listed, m_waypointList.trackId().value_or(-1), m_waypointList.file());
    reloadAfterRemoval(removed ? changedRecordsText(listed) : FailureText(refusedChangeText()), true);
}
