/*
 * Runs the toolkit's open and save file dialogs and records each chosen file in a QSettings store
 * of the native format, under the user's scope and the application's organisation and name. The
 * value kept for a file is its path in UTF-8, stored under the path itself, once the path is
 * checked to be absolute and the file (or, for saving, its folder) to exist. openSandboxedFile
 * later reads that value back and accepts it only while it still names an existing file, keeping
 * it as the accessed file until closeSandboxedFile clears it. A file must therefore have been
 * chosen in one of the dialogs before openSandboxedFile can find it.
 */
#include "dialogs/MacSandboxer.h"

#include "core/GlobalSettings.h"

#include <QByteArray>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include <memory>

namespace {

std::unique_ptr<QSettings> openStore()
{
    // Each call builds a fresh store on the heap; every caller syncs it before it goes out of
    // scope.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
        QString::fromLatin1(CGlobalSettings::ORGANISATION_NAME),
        QString::fromLatin1(CGlobalSettings::APPLICATION_NAME));
}

// The panels' filter for a list of file name extensions ("gpx" or ".gpx"); empty offers
// every file.
QString filterOf(const QStringList& fileTypes)
{
    // Example: ".gpx", "kml" and "" give "*.gpx *.kml"; a leading dot is dropped and empty types
    // add nothing.
    QStringList patterns;
    for (QString type : fileTypes) {
        if (type.startsWith(QLatin1Char('.')))
            type.remove(0, 1);
        if (!type.isEmpty())
            patterns.append(QStringLiteral("*.") + type);
    }
    return patterns.join(QLatin1Char(' '));
}

// The bookmark of a chosen file: its path in UTF-8. A file to open must exist; a file to
// save into needs an existing folder. On failure error says why, without the path.
QByteArray bookmarkOf(const QString& path, bool forSaving, const char*& error)
{
    const QFileInfo file(path);
    if (!file.isAbsolute()) {
        error = "the path is not absolute";
        return QByteArray();
    }
    // A file to save into need not exist yet, so only its parent folder is checked.
    if (forSaving ? !QFileInfo(file.absolutePath()).isDir() : !file.isFile()) {
        error = forSaving ? "the folder does not exist" : "the file does not exist";
        return QByteArray();
    }
    return path.toUtf8();
}

// The file a bookmark names, or an empty text when it no longer resolves.
QString resolvedBookmark(const QByteArray& bookmark)
{
    const QString path = QString::fromUtf8(bookmark);
    // A file deleted since it was chosen, or a path that now names a folder, resolves to nothing.
    return QFileInfo(path).isAbsolute() && QFileInfo(path).isFile() ? path : QString();
}

} // namespace

void MacSandboxer::Display(const QString&, const QString&)
{
    // Both arguments are ignored.
    qInfo("DUMMY");
}

QStringList MacSandboxer::showFileSaveDialog(const QString& title, QString directory, QStringList& fileTypes)
{
    QStringList result;
    const QString path = QFileDialog::getSaveFileName(nullptr, title, directory, filterOf(fileTypes));
    // A cancelled dialog returns an empty path: nothing is stored and the result stays empty.
    if (path.isEmpty())
        return result;
    result.append(path);

    const char* error = nullptr;
    const QByteArray bookmark = bookmarkOf(path, true, error);
    const std::unique_ptr<QSettings> settings = openStore();
    // The path is returned even when it could not be recorded; only the reason goes to the log.
    if (bookmark.isEmpty())
        qInfo("Error: %s", error);
    else
        settings->setValue(path, bookmark);
    settings->sync();
    return result;
}

QStringList MacSandboxer::showFileOpenDialog(
    const QString& title, QString directory, bool multipleSelection, QStringList& fileTypes)
{
    QStringList result;
    const QString filter = filterOf(fileTypes);
    if (multipleSelection) {
        result = QFileDialog::getOpenFileNames(nullptr, title, directory, filter);
    } else {
        const QString path = QFileDialog::getOpenFileName(nullptr, title, directory, filter);
        if (!path.isEmpty())
            result.append(path);
    }
    if (result.isEmpty())
        return result;

    const std::unique_ptr<QSettings> settings = openStore();
    for (const QString& path : result) {
        const char* error = nullptr;
        const QByteArray bookmark = bookmarkOf(path, false, error);
        if (bookmark.isEmpty()) {
            qInfo("Error: %s", error);
            continue;
        }
        // Only the size is logged, never the path or its bytes.
        qInfo("Data size: %d", bookmark.size());
        settings->setValue(path, bookmark);
    }
    settings->sync();
    return result;
}

bool MacSandboxer::openSandboxedFile(const QString& path)
{
    const std::unique_ptr<QSettings> settings = openStore();
    m_accessedFile.clear();
    const QVariant stored = settings->value(path);
    // A path never recorded by a dialog gives an invalid value and fails here.
    if (!stored.isValid()) {
        qInfo("Data is null!");
        return false;
    }
    const QByteArray bookmark = stored.toByteArray();
    qInfo("BOOKMARK OK: %d", bookmark.size());
    const QString file = resolvedBookmark(bookmark);
    if (file.isEmpty())
        return false;
    m_accessedFile = file;
    return true;
}

void MacSandboxer::closeSandboxedFile()
{
    m_accessedFile.clear();
}
