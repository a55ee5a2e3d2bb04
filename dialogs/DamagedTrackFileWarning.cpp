#include "dialogs/DamagedTrackFileWarning.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

void warnDamagedTrackFile(
    QWidget* parent, const QString& path, const MapTrack::TrackFileDamage& damage, bool partlyRead)
{
    const QString sentence = partlyRead
        ? QCoreApplication::translate(
            "DamagedTrackFileWarning", "The track file \"%1\" is damaged and was only partly read: %2.")
        : QCoreApplication::translate("DamagedTrackFileWarning",
            "The track file \"%1\" is damaged and nothing in it could be read: %2.");
    const QString text
        = sentence.arg(QFileInfo(path).fileName(), QString::fromStdString(damage.description()));
    QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("DamagedTrackFileWarning", "Warning"),
        text, QMessageBox::Ok, parent);
    // File names are no markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
