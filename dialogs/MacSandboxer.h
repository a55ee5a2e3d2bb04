#pragma once

#include <QString>
#include <QStringList>

// Lasting access to files the user chose in the system's open and save panels. For every
// chosen file a bookmark is kept in the application's settings store under the file's full
// path; openSandboxedFile later reopens access to such a file from its bookmark and
// closeSandboxedFile closes it again.
//
// On Linux there is no application sandbox: the panels are Qt's file dialogs, a bookmark
// is the bytes of the file's path in UTF-8, opening access resolves the bookmark to a file
// that still exists, and the open access is bookkeeping only. Neither paths nor bookmarks
// are logged. GUI thread only.
class MacSandboxer {
public:
    MacSandboxer() = default;

    // Writes "DUMMY" to the log; nothing is shown.
    static void Display(const QString& title, const QString& text);

    // Runs the save panel; the result holds the chosen path or is empty when the panel was
    // cancelled. A file already there is left as it is: the caller writes the new content
    // beside it and renames it over the old (QSaveFile), so the old file lives until the
    // new one is complete.
    static QStringList showFileSaveDialog(const QString& title, QString directory, QStringList& fileTypes);

    // Runs the open panel; the result holds the chosen paths in the panel's order, or is
    // empty when the panel was cancelled. A file that cannot be bookmarked is returned all
    // the same, without a bookmark.
    static QStringList showFileOpenDialog(
        const QString& title, QString directory, bool multipleSelection, QStringList& fileTypes);

    // Opens access to the file whose bookmark is stored under path; false when there is no
    // bookmark or it no longer resolves. An access open before stays open: close it first.
    bool openSandboxedFile(const QString& path);
    // Closes the access opened last, if any.
    void closeSandboxedFile();

    // The file whose access is open; empty when none is.
    const QString& accessedFile() const { return m_accessedFile; }

private:
    QString m_accessedFile;
};
