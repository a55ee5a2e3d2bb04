#include "dialogs/FileDialogStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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

} // namespace

namespace FileDialogStart {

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
    return forSaving(remembered, fileNameOf(QString::fromStdString(trackName), otherwise) + QStringLiteral(".gpx"));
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

} // namespace FileDialogStart
