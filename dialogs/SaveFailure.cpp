/*
 * Picks the message for a save that wrote nothing: a write-protected note naming only the file, or
 * the caller's own text.
 */
#include "dialogs/SaveFailure.h"

#include "core/FileSystemUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

QString saveFailureText(const QString& path, const QString& otherwise)
{
    // The path is passed to the check in Qt's local file-name encoding.
    if (!FileSystemUtils::isWriteProtected(QFile::encodeName(path).toStdString()))
        return otherwise;
    return QCoreApplication::translate("SaveFailure", "\"%1\" is write-protected.").arg(QFileInfo(path).fileName());
}
