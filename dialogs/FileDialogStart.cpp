#include "dialogs/FileDialogStart.h"

#include "dialogs/PlainTextMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Whether the path names one of the standard folders the settings start with.
bool isStandardFolder(const QString& path)
{
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const auto kind : { QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation }) {
        for (const QString& folder : QStandardPaths::standardLocations(kind)) {
            if (QDir::cleanPath(folder) == cleaned)
                return true;
        }
    }
    return false;
}

bool endsWithSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

// Asks whether to replace the file at the path, naming it; No is the default.
bool replaceConfirmed(QWidget* parent, const QString& title, const QString& path)
{
    QMessageBox box(QMessageBox::Warning, title, QString(), QMessageBox::Yes | QMessageBox::No, parent);
    setPlainTextWithinScreen(box,
        QCoreApplication::translate("FileDialogStart", "%1 already exists.\nDo you want to replace it?")
            .arg(nameOnOneLine(QFileInfo(path).fileName())));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

namespace FileDialogStart {

const char* const TRACK_FILE_FILTER
    = "GPS track file (*.gpx *.kml *.kmz);;GPX (*.gpx);;KML (*.kml);;KMZ (*.kmz)";

QString inFolder(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

QString atPath(const QString& path)
{
    if (path.isEmpty())
        return QDir::homePath();
    const QFileInfo info(path);
    if (info.exists())
        return path;
    if (endsWithSeparator(path) || isStandardFolder(path))
        return QDir::homePath();
    return QFileInfo(info.absolutePath()).isDir() ? path : QDir::homePath();
}

QString folderOf(const QString& remembered)
{
    const QFileInfo info(remembered);
    return inFolder(remembered.isEmpty() || info.isDir() ? remembered : info.absolutePath());
}

QString forSaving(const QString& remembered, const QString& fileName)
{
    return QDir(folderOf(remembered)).filePath(fileName);
}

QString forSavingTrack(const QString& remembered, const std::string& trackName)
{
    const QString otherwise = QCoreApplication::translate("FileDialogStart", "Track");
    // A track read from a file without a name of its own is named after the file
    // ("ride.gpx"): that name is proposed as it is, not with a second suffix.
    return forSaving(remembered,
        withListedSuffix(fileNameOf(QString::fromStdString(trackName), otherwise), QLatin1String(TRACK_FILE_FILTER)));
}

QString fileNameOf(const QString& name, const QString& otherwise)
{
    QString stem = name.trimmed();
    for (QChar& c : stem) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    int dots = 0;
    while (dots < stem.size() && stem[dots] == QLatin1Char('.'))
        ++dots;
    stem = stem.mid(dots).trimmed();
    return stem.isEmpty() ? otherwise : stem;
}

QStringList suffixesOf(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^\\s;()*?\\[\\]]+)(?=[\\s;)]|$)"));
    QStringList suffixes;
    for (auto match = pattern.globalMatch(filter); match.hasNext();)
        suffixes.append(match.next().captured(1));
    return suffixes;
}

bool hasListedSuffix(const QString& name, const QString& filter)
{
    const QStringList suffixes = suffixesOf(filter);
    return std::any_of(suffixes.begin(), suffixes.end(), [&name](const QString& suffix) {
        return name.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive);
    });
}

QString withListedSuffix(const QString& name, const QString& filter, const QString& selectedFilter)
{
    if (hasListedSuffix(name, filter))
        return name;
    QString suffix = suffixesOf(selectedFilter).value(0);
    if (suffix.isEmpty())
        suffix = suffixesOf(filter).value(0);
    if (suffix.isEmpty())
        return name;
    // "ride." is "ride" with its dot typed already.
    return name.endsWith(QLatin1Char('.')) ? name + suffix : name + QLatin1Char('.') + suffix;
}

QString fileToWrite(QWidget* parent, const QString& title, const QString& start, const QString& filter)
{
    QString at = start;
    QString selectedFilter;
    for (;;) {
        // The dialog selects the filter passed in and hands back the one chosen.
        const QString chosen = QFileDialog::getSaveFileName(
            parent, title, at, filter, &selectedFilter, QFileDialog::DontConfirmOverwrite);
        if (chosen.isEmpty())
            return QString();
        const QString path = withListedSuffix(chosen, filter, selectedFilter);
        if (!QFileInfo::exists(path) || replaceConfirmed(parent, title, path))
            return path;
        // Not that file: the dialog again, at the file the question named, for another name.
        at = path;
    }
}

} // namespace FileDialogStart
