/*
 * Turns track-file damage into text for the user. warnDamagedTrackFile picks the partly-read or
 * the nothing-read sentence and shows it in a modal warning. trackFileRefusalText builds the
 * sentence for a file refused whole from the damage's refusal kind and refused name.
 */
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
    // Only the file's last path component is named; the damage's own description fills %2.
    const QString text
        = sentence.arg(QFileInfo(path).fileName(), QString::fromStdString(damage.description()));
    showPlainTextMessage(parent, QMessageBox::Warning,
        QCoreApplication::translate("DamagedTrackFileWarning", "Warning"), text);
}

QString trackFileRefusalText(const QString& path, const MapTrack::TrackFileDamage& damage)
{
    using Refusal = MapTrack::TrackFileDamage::Refusal;
    const QString name = QFileInfo(path).fileName();
    const QString refused = QString::fromStdString(damage.refusedName);
    // Only the namespace and encoding cases put refusedName in the text. None gives an empty
    // string, which is what lets callers tell a refusal from plain damage.
    switch (damage.refusal) {
    case Refusal::NoGpxData:
        return QCoreApplication::translate("DamagedTrackFileWarning", "The file \"%1\" holds no GPX data.").arg(name);
    case Refusal::NoKmlData:
        return QCoreApplication::translate("DamagedTrackFileWarning", "The file \"%1\" holds no KML data.").arg(name);
    case Refusal::NamespacePrefixes:
        return QCoreApplication::translate("DamagedTrackFileWarning",
            "The file \"%1\" writes its elements with namespace prefixes (<%2>), which this program does not read.")
            .arg(name, refused);
    case Refusal::UnsupportedEncoding:
        return QCoreApplication::translate(
            "DamagedTrackFileWarning", "The file \"%1\" is written in the encoding \"%2\", which is not supported.")
            .arg(name, refused);
    case Refusal::None:
        break;
    }
    return QString();
}
