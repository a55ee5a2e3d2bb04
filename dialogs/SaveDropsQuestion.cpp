/*
 * Decides whether saving a track to a path needs the user's consent to losing data. It counts what
 * the target format cannot hold: point times, courses and waypoints when the export does not keep
 * them. When the path is the very file the track was read from, it also turns each set bit of the
 * passed-over kinds into a phrase, from the name tables or passedOverItem. Only waypoints and no
 * points for such a format refuses with an information box. Nothing to lose answers true at once;
 * otherwise a Yes/No box lists the losses with their reasons.
 */
#include "dialogs/SaveDropsQuestion.h"

#include "dialogs/PlainTextMessage.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/PassedOverContent.h"
#include "trackreader/TrackManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include <algorithm>

namespace {

// Named tr so the lookups here use the SaveDropsQuestion context, the same one QT_TRANSLATE_NOOP
// marks the tables with.
QString tr(const char* text)
{
    return QCoreApplication::translate("SaveDropsQuestion", text);
}

// The names of the passed-over kinds, by their bit; null for those named with what they
// hold (passedOverItem).
const char* const PASSED_OVER_NAMES[MapTrack::PASSED_OVER_KIND_COUNT] = {
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "a second track, merged into one"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "a route, merged into the track"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "names and descriptions of tracks and routes"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "heart rate and other extensions"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "comments"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "symbols"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "satellites and dilution of precision"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "other details of points, waypoints, tracks and placemarks"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "fractions of a second in times"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "placemarks without a line, such as points"),
    nullptr,
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "names and descriptions of folders"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "recorded speeds and courses"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "styles"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "ground and screen overlays"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "network links"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "views"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "points and shapes beside the lines"),
    nullptr,
    nullptr,
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "other content of the file"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "times before 1970 or not readable"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "points and waypoints without a readable position"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "elevations not readable"),
};

// The parts of the file's own description, by their bit.
const char* const FILE_PART_NAMES[MapTrack::FILE_PART_COUNT] = {
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "name"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "description"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "author"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "copyright"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "links"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "keywords"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "time"),
    QT_TRANSLATE_NOOP("SaveDropsQuestion", "extensions"),
};

// "a", "a and b", "a, b and c".
QString joinedWords(const QStringList& words)
{
    // No word gives an empty string and one word gives itself; {x, y, z} gives "x, y and z" with
    // the translated "and".
    if (words.size() < 2)
        return words.join(QString());
    return tr("%1 and %2").arg(words.mid(0, words.size() - 1).join(QStringLiteral(", ")), words.last());
}

// The words for one kind the reader passed over, with what the track noted of it.
QString passedOverItem(const MapTrack::PassedOverContent& content, unsigned kind)
{
    // The case labels are bit masks, so the kind's index is turned into its bit before matching.
    switch (1u << kind) {
    case MapTrack::PASSED_OVER_FILE_DESCRIPTION: {
        QStringList parts;
        for (unsigned part = 0; part < MapTrack::FILE_PART_COUNT; ++part) {
            // Parts follow the order of their bits: with name and time set this gives "the file's
            // name and time".
            if (content.fileParts & (1u << part))
                parts << tr(FILE_PART_NAMES[part]);
        }
        return tr("the file's %1").arg(joinedWords(parts));
    }
    case MapTrack::PASSED_OVER_ARCHIVE_FILES: {
        const size_t count = content.archiveFileCount;
        // Capped at count so that the subtraction below cannot wrap below zero.
        const size_t unreadable = std::min(content.unreadableArchiveNames, count);
        // A single file whose name could not be read gets a sentence of its own, without a list.
        if (count == 1 && unreadable == 1)
            return tr("1 other file of the archive, whose name cannot be read");
        QStringList names;
        for (const std::string& name : content.archiveFileNames)
            names << nameOnOneLine(QString::fromStdString(name));
        // Files neither named nor unreadable are "more": count 10, 3 names and 2 unreadable give
        // "a, b, c, 5 more and 2 whose names cannot be read". The min keeps this at zero when
        // names and unreadable exceed count.
        const size_t more = count - std::min(count, content.archiveFileNames.size() + unreadable);
        if (more > 0)
            names << tr("%1 more").arg(more);
        if (unreadable == 1)
            names << tr("1 whose name cannot be read");
        else if (unreadable > 1)
            names << tr("%1 whose names cannot be read").arg(unreadable);
        // For one file the string has no count placeholder, so the list fills %1; for more, the
        // count fills %1 and the list %2.
        return (count == 1 ? tr("1 other file of the archive: %1")
                           : tr("%1 other files of the archive: %2").arg(count))
            .arg(joinedWords(names));
    }
    case MapTrack::PASSED_OVER_AFTER_BREAK:
        // A break line of 0 gets the wording without a line number.
        return content.breakLine > 0
            ? tr("what follows line %1, which could not be read").arg(content.breakLine)
            : tr("what follows the place where the file could not be read");
    default:
        // Kinds not handled above take their phrase from PASSED_OVER_NAMES by index.
        return tr(PASSED_OVER_NAMES[kind]);
    }
}

} // namespace

bool isTrackSourceFile(const MapTrack::GpsTrack& track, const QString& path)
{
    // A track with no source path never counts as read from this file.
    if (track.filePath.empty())
        return false;
    // Both sides are compared as canonical paths, so links and relative parts resolve to the same
    // file. canonicalFilePath is empty for a file that does not exist, and an empty source never
    // matches.
    const QString source
        = QFileInfo(QFile::decodeName(QByteArray::fromStdString(track.filePath))).canonicalFilePath();
    return !source.isEmpty() && source == QFileInfo(path).canonicalFilePath();
}

bool saveDropsConfirmed(QWidget* parent, const MapTrack::GpsTrack& track, const QString& path)
{
    // The file's name is shown on one line, markup and all.
    const QString fileName = nameOnOneLine(QFileInfo(path).fileName());
    // A point counts as timed when its time is above zero, and as having a course when its course
    // is zero or more.
    size_t points = 0;
    size_t timed = 0;
    size_t withCourse = 0;
    for (const auto& segment : track.segments) {
        points += segment->points.size();
        for (const auto& point : segment->points) {
            timed += point->time > 0 ? 1 : 0;
            withCourse += point->course >= 0 ? 1 : 0;
        }
    }
    const size_t waypoints = track.waypoints.size();
    const bool keepsTimesAndWaypoints
        = MapTrack::TrackManager::exportKeepsTimesAndWaypoints(QFile::encodeName(path).toStdString());
    // With no track point and only waypoints, a format that drops waypoints would keep nothing, so
    // the save is refused with false instead of asked.
    if (!keepsTimesAndWaypoints && points == 0 && waypoints > 0) {
        showPlainTextMessage(parent, QMessageBox::Information, tr("Information"),
            tr("There is nothing to save in \"%1\": a KML file holds track lines only, and there is no track "
               "point, only waypoints.")
                .arg(fileName));
        return false;
    }

    QStringList dropped;
    QStringList reasons;
    // Times, courses and waypoints are listed only when the format drops them and some exist: 1
    // timed point and 3 waypoints give "the time of the point" and "the 3 waypoints".
    if (!keepsTimesAndWaypoints && (timed > 0 || withCourse > 0 || waypoints > 0)) {
        if (timed == 1)
            dropped << tr("the time of the point");
        else if (timed > 1)
            dropped << tr("the times of %1 points").arg(timed);
        if (withCourse == 1)
            dropped << tr("the course of the point");
        else if (withCourse > 1)
            dropped << tr("the courses of %1 points").arg(withCourse);
        if (waypoints == 1)
            dropped << tr("the waypoint");
        else if (waypoints > 1)
            dropped << tr("the %1 waypoints").arg(waypoints);
        reasons << tr("A KML file holds track lines only.");
    }
    // One time, course or waypoint alone is "it".
    const bool single = dropped.size() == 1 && timed + withCourse + waypoints == 1;
    // Passed-over content is lost only by overwriting the file it came from; saving elsewhere
    // leaves that file as it was, so nothing of it is listed then.
    if (!track.passedOver.empty() && isTrackSourceFile(track, path)) {
        for (unsigned kind = 0; kind < MapTrack::PASSED_OVER_KIND_COUNT; ++kind) {
            if (track.passedOver.kinds & (1u << kind))
                dropped << passedOverItem(track.passedOver, kind);
        }
        reasons << tr("The file the track was read from holds these, and this program does not keep them.");
    }
    // Nothing would be lost, so the save goes ahead without a question.
    if (dropped.isEmpty())
        return true;

    QMessageBox box(
        QMessageBox::Question, tr("Question"), QString(), QMessageBox::Yes | QMessageBox::No, parent);
    // The list and the question show whole; the names in them are short.
    const QString bullet = QStringLiteral("\n\u2022 ");
    box.setTextFormat(Qt::PlainText);
    // A lone passed-over item still gets "them", since single needs exactly one time, course or
    // waypoint.
    box.setText(tr("These will not be kept in \"%1\":").arg(fileName) + bullet + dropped.join(bullet)
        + QStringLiteral("\n\n") + reasons.join(QLatin1Char(' ')) + QLatin1Char(' ')
        + (dropped.size() == 1 && single ? tr("Save without it?") : tr("Save without them?")));
    // No, the default and the answer of Escape, writes nothing.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // True only when Yes was pressed.
    return box.exec() == QMessageBox::Yes;
}
