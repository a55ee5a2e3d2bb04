#pragma once

#include <QDialog>
#include <QModelIndex>

class CGlobalSettings;
class Ui_OpenOnlineMapDialog;

// The modal chooser of the online tile source: the map engine's built-in sources, then
// the user's own URL templates from the settings. Choosing a row puts its template into
// the URL field; OK (or a double click) leaves the template and the user agent in the
// settings object, where the opener finds them; it opens nothing itself. OK with an empty
// URL field changes nothing and ends the dialog as Cancel does. Adding and removing
// templates writes the settings store at once; a removal empties the URL field.
class OpenOnlineMapDialog : public QDialog {
    Q_OBJECT

public:
    // The row of the first user template: the built-in sources come before it.
    static constexpr int FIRST_USER_ROW = 4;

    // The window flags are given here rather than set afterwards: setting them re-parents
    // the dialog, which drops the focus the URL field was given.
    explicit OpenOnlineMapDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~OpenOnlineMapDialog() override;

    void reloadMapList();

private slots:
    void acceptedPressed();
    void listBoxDoubleClicked(QModelIndex index);
    void listBoxRowChanged(int row);
    void listBoxRemoveSelected();
    void btnAddMapToListPressed();

private:
    // Puts the template of the row into the URL field; false for a row that names no
    // template.
    bool takeTemplateOfRow(int row);

    Ui_OpenOnlineMapDialog* m_ui;
    // Not owned.
    CGlobalSettings* m_settings;
};
