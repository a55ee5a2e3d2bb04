/*
 * Asks before a track is saved to a file whose format would drop its waypoints. Nothing is asked
 * when the track has none or the export to that path keeps them. Otherwise a Yes/No box names the
 * file and gives the number of waypoints, and only Yes lets the save go on.
 */
#include "dialogs/KmlWaypointsQuestion.h"

#include "dialogs/PlainTextMessage.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

bool savingWithoutWaypointsConfirmed(QWidget* parent, const MapTrack::GpsTrack& track, const QString& path)
{
    const size_t waypoints = track.waypoints.size();
    // The path goes to the track manager in the file system's local 8-bit encoding.
    if (waypoints == 0 || MapTrack::TrackManager::exportKeepsWaypoints(QFile::encodeName(path).toStdString()))
        return true;
    const QString fileName = QFileInfo(path).fileName();
    // One waypoint gets its own wording; 3 waypoints read "the 3 waypoints".
    const QString text = waypoints == 1
        ? QCoreApplication::translate("KmlWaypointsQuestion",
            "A KML file holds track lines only: the waypoint will not be kept in \"%1\". Save without it?")
              .arg(fileName)
        : QCoreApplication::translate("KmlWaypointsQuestion",
            "A KML file holds track lines only: the %1 waypoints will not be kept in \"%2\". Save without them?")
              .arg(QString::number(waypoints), fileName);
    // The file's name is shown as it stands, markup and all.
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("KmlWaypointsQuestion", "Question"),
        QString(), QMessageBox::Yes | QMessageBox::No, parent);
    setPlainTextWithinScreen(box, text);
    // No, the default and the answer of Escape, writes nothing.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // Closing the box with Escape also gives No, so nothing is saved.
    return box.exec() == QMessageBox::Yes;
}
