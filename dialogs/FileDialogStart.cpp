#include "dialogs/FileDialogStart.h"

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

} // namespace FileDialogStart
