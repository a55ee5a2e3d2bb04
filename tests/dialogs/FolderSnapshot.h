#pragma once

// What a folder tree holds, to show that an operation wrote nothing outside the place it
// may write to.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

namespace FolderSnapshot {

// Every file, folder and link below root, hidden ones too, by absolute path: a file's
// content, "<folder>" or "<link> target". Paths below one of the left-out folders and
// files named as one of the left-out names are not taken.
inline QMap<QString, QByteArray> take(
    const QString& root, const QStringList& leftOutFolders = {}, const QStringList& leftOutNames = {})
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(QDir::cleanPath(root),
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        bool leftOut = leftOutNames.contains(it.fileName());
        for (const QString& folder : leftOutFolders)
            leftOut = leftOut || path == QDir::cleanPath(folder)
                || path.startsWith(QDir::cleanPath(folder) + '/');
        if (leftOut)
            continue;
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) {
            tree[path] = "<link> " + info.symLinkTarget().toUtf8();
        } else if (info.isDir()) {
            tree[path] = "<folder>";
        } else {
            QFile file(path);
            tree[path] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        }
    }
    return tree;
}

} // namespace FolderSnapshot
