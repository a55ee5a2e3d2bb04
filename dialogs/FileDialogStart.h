#pragma once

#include <QString>
#include <QStringList>

#include <string>

class QWidget;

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

// The start of a dialog that saves a track: the track's name as a file name (see
// fileNameOf; "Track" for a track without one) in folderOf(remembered), with ".gpx" added
// unless it ends in a track file's suffix already (withListedSuffix).
QString forSavingTrack(const QString& remembered, const std::string& trackName);

// A name (of a track, say) as the name of one file in a folder: no separator, no control
// character, not hidden, no blanks around it; otherwise when nothing is left of it.
QString fileNameOf(const QString& name, const QString& otherwise);

// The filter of the dialogs that open or save track files. Its first suffix is GPX's.
extern const char* const TRACK_FILE_FILTER;

// The suffixes a dialog's filter lists, in order and without their dots:
// "GPX (*.gpx);;KML (*.kml *.kmz)" lists gpx, kml and kmz. Other patterns list none.
QStringList suffixesOf(const QString& filter);

// Whether the name ends in a suffix the filter lists, in any case ("Ride.GPX" does).
bool hasListedSuffix(const QString& name, const QString& filter);

// A name chosen in a dialog with that filter, to be written as a file of a listed kind: as
// it is when it ends in a listed suffix; otherwise (no suffix, or one the filter does not
// list, as "ride.2024") with the first suffix of the selected filter added, or of the whole
// filter when none is selected. The writers tell the formats by these suffixes: any other
// name would be written by none.
QString withListedSuffix(const QString& name, const QString& filter, const QString& selectedFilter = QString());

// The file a save dialog chose, to be written: the toolkit's save dialog with the filter,
// its choice given a listed suffix (withListedSuffix), and, when a file of that full name
// exists, the question whether to replace it, naming it. The dialog itself is not let ask
// about the name as typed, which may not be the file written. No to the question opens the
// dialog again at that file, with the filter that was selected. Empty when the dialog is
// cancelled.
QString fileToWrite(QWidget* parent, const QString& title, const QString& start, const QString& filter);

} // namespace FileDialogStart
