#pragma once

#include "trackreader/FileIdentity.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

class Ui_EditOnlineMapsDBDialog;

namespace MapGenerator {
class DownloadMapSource;
}
namespace MapTrack {
class TrackManager;
}

// Edits the online tile sources a track database keeps for the mobile editions: lists them
// by name, shows the fields of the chosen one, saves changes to it, adds the form as a new
// source and deletes sources (the Delete key). Every change goes to the database at once,
// through the track manager shared with the mobile database manager. The list keeps, with
// the sources as it read them, the file it read them from, and a list that cannot be read
// anew keeps both as they were. Saving or deleting a listed source changes it only in that
// file and only while it is stored as listed: where another file has been put in its place
// or the source was changed meanwhile (by another program, or another source under its row
// id in a copy written over the file), nothing is changed, a box says so and the list is
// read anew, with no row highlighted and the form as typed. The editor leaves alone the file
// that its creator's commands expect. Rows of the list are the entries of the listed sources;
// a row that is no valid index does nothing. Over a database that cannot be written it only
// lists and shows. The creator runs it modally, once its list has been read, and destroys
// it afterwards. GUI thread only.
class EditOnlineMapsDBDialog : public QDialog {
    Q_OBJECT

public:
    // The window flags are given here rather than set afterwards: setting them re-parents
    // the dialog, which drops the focus the form gave itself.
    EditOnlineMapsDBDialog(
        std::shared_ptr<MapTrack::TrackManager> trackManager, QWidget* parent, Qt::WindowFlags flags = {});
    ~EditOnlineMapsDBDialog() override;

    // Refills the list from the database; afterwards no row is current and the form keeps
    // what it showed. False, with the list as it was, when the database cannot be read.
    bool reloadOnlineMapsFromDB();
    // Whether the list was read as the dialog was made. A dialog whose list could not be
    // read lists nothing and is not run: the track manager's last outcome says why.
    bool listRead() const { return m_listRead; }

public slots:
    void btnSaveChangesPressed();
    void btnAddAsNewMapPressed();
    void listBoxRemoveSelected();
    void listBoxRowChanged(int row);

private:
    // The listed source of the row; null when the row is no valid index.
    MapGenerator::DownloadMapSource* sourceOfRow(int row) const;
    // Writes the form's fields into the source; record id, copyright and download flag stay.
    void takeFormInto(MapGenerator::DownloadMapSource& source) const;
    // Refills the list and highlights the row of the stored source, which the form then
    // shows; with a record id below 0 (a store that failed) no row. False when the list
    // could not be read.
    bool highlightSourceAfterReload(int64_t recordId);
    // Says in a box that the database refused the change just made and why, that the
    // source changed (named as listed) is no longer there or is stored otherwise now (named
    // also as stored now), or that the file was replaced, after the list was read anew (or
    // that it could not be), with no row highlighted; the form keeps what was typed.
    void reportFailedChange(const QString& name);
    // The form as the dialog opens with it: empty texts, zoom levels 0, "Auto detect".
    void clearForm();
    bool readOnly() const;

    Ui_EditOnlineMapsDBDialog* m_ui;
    std::shared_ptr<MapTrack::TrackManager> m_trackManager;
    // The sources as listed, with the values a change compares with the stored ones.
    std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> m_sources;
    // The file m_sources were read from: their row ids name sources of that file only.
    MapTrack::ListedFile m_listFile;
    bool m_listRead = false;
};
