#pragma once

#include <QString>

// Where the file dialogs open. The settings remember a file or a folder for each dialog and
// start with the user's documents or pictures folder, which a fresh account may not have
// yet. The toolkit's dialogs take a path that does not exist as a file name to propose in
// its folder: a missing "~/Pictures" would be offered as the name of the file to write.
namespace FileDialogStart {

// The start for a remembered folder: the folder when it exists, else the home folder.
QString inFolder(const QString& folder);

// The start for a remembered file or folder: an existing folder or file as it is; a file
// that is gone in its folder when that folder exists, so that its name is proposed again;
// the home folder for everything else, and for a standard folder (documents, pictures)
// that does not exist.
QString atPath(const QString& path);

} // namespace FileDialogStart
