#include "dialogs/SaveDropsQuestion.h"

#include "dialogs/PlainTextMessage.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/PassedOverContent.h"
#include "trackreader/TrackManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QStringList>

namespace {

// The widest a file name shows in the question, in pixels.
constexpr int MAX_NAME_WIDTH = 400;

QString tr(const char* text)
{
    return QCoreApplication::translate("SaveDropsQuestion", text);
}

// The names of the passed-over kinds, by their bit.
const char* const PASSED_OVER_NAMES[MapTrack::PASSED_OVER_KIND_COUNT] = {
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "a second track, merged into one"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "a route, merged into the track"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "names and descriptions of tracks and routes"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "heart rate and other extensions"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "comments"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "symbols"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "satellites and dilution of precision"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "other details of points and waypoints"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "fractions of a second in times"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "placemarks without a line, such as points"),
};

} // namespace

bool isTrackSourceFile(const MapTrack::GpsTrack& track, const QString& path)
{
    if (track.filePath.empty())
        return false;
    const QString source
        = QFileInfo(QFile::decodeName(QByteArray::fromStdString(track.filePath))).canonicalFilePath();
    return !source.isEmpty() && source == QFileInfo(path).canonicalFilePath();
}

bool saveDropsConfirmed(QWidget* parent, const MapTrack::GpsTrack& track, const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    size_t points = 0;
    size_t timed = 0;
    for (const auto& segment : track.segments) {
        points += segment->points.size();
        for (const auto& point : segment->points)
            timed += point->time > 0 ? 1 : 0;
    }
    const size_t waypoints = track.waypoints.size();
    const bool keepsTimesAndWaypoints
        = MapTrack::TrackManager::exportKeepsTimesAndWaypoints(QFile::encodeName(path).toStdString());
    // The file's name is shown as it stands, markup and all.
    if (!keepsTimesAndWaypoints && points == 0 && waypoints > 0) {
        showPlainTextMessage(parent, QMessageBox::Information, tr("Information"),
            tr("There is nothing to save in \"%1\": a KML file holds track lines only, and there is no track "
               "point, only waypoints.")
                .arg(fileName));
        return false;
    }

    QStringList dropped;
    QStringList reasons;
    if (!keepsTimesAndWaypoints && (timed > 0 || waypoints > 0)) {
        if (timed == 1)
            dropped << tr("the time of the point");
        else if (timed > 1)
            dropped << tr("the times of %1 points").arg(timed);
        if (waypoints == 1)
            dropped << tr("the waypoint");
        else if (waypoints > 1)
            dropped << tr("the %1 waypoints").arg(waypoints);
        reasons << tr("A KML file holds track lines only.");
    }
    // One time or one waypoint alone is "it".
    const bool single = dropped.size() == 1 && timed + waypoints == 1;
    if (track.passedOver != 0 && isTrackSourceFile(track, path)) {
        for (unsigned kind = 0; kind < MapTrack::PASSED_OVER_KIND_COUNT; ++kind) {
            if (track.passedOver & (1u << kind))
                dropped << tr(PASSED_OVER_NAMES[kind]);
        }
        reasons << tr("The file the track was read from holds these, and this program does not keep them.");
    }
    if (dropped.isEmpty())
        return true;

    QMessageBox box(
        QMessageBox::Question, tr("Question"), QString(), QMessageBox::Yes | QMessageBox::No, parent);
    // The list shows whole; a file name of any length takes one line's room.
    const QString shownName = QFontMetrics(box.font()).elidedText(fileName, Qt::ElideMiddle, MAX_NAME_WIDTH);
    const QString bullet = QStringLiteral("\n\u2022 ");
    box.setTextFormat(Qt::PlainText);
    box.setText(tr("These will not be kept in \"%1\":").arg(shownName) + bullet + dropped.join(bullet)
        + QStringLiteral("\n\n") + reasons.join(QLatin1Char(' ')) + QLatin1Char(' ')
        + (dropped.size() == 1 && single ? tr("Save without it?") : tr("Save without them?")));
    // No, the default and the answer of Escape, writes nothing.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
