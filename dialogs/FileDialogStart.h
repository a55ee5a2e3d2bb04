#pragma once

#include <QString>

#include <string>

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

// The folder a remembered file or folder stands for: the folder itself or the file's
// folder, the home folder when that folder does not exist.
QString folderOf(const QString& remembered);

// The start of a dialog that saves a file: the file name in folderOf(remembered).
QString forSaving(const QString& remembered, const QString& fileName);

// The start of a dialog that saves a track as GPX: the track's name as a file name (see
// fileNameOf; "Track" for a track without one) in folderOf(remembered).
QString forSavingTrack(const QString& remembered, const std::string& trackName);

// A name (of a track, say) as the name of one file in a folder: no separator, no control
// character, not hidden, no blanks around it; otherwise when nothing is left of it.
QString fileNameOf(const QString& name, const QString& otherwise);

} // namespace FileDialogStart
