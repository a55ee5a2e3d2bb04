#include "dialogs/DamagedTrackFileWarning.h"

#include "dialogs/PlainTextMessage.h"

#include <QCoreApplication>
#include <QFileInfo>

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
    showPlainTextMessage(parent, QMessageBox::Warning,
        QCoreApplication::translate("DamagedTrackFileWarning", "Warning"), text);
}
