#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>
#include <QStringList>

class CGlobalSettings;
class Ui_ImportStylesDialog;

// Lists the render themes kept in the styles folder of the cache location, lets the user
// choose one, and imports a theme delivered as a ZIP archive into that folder. A theme is
// chosen when the dialog ends accepted with a listed row selected; chosenTheme() then
// gives its file. GUI thread only.
class ImportStylesDialog : public QDialog {
    Q_OBJECT

public:
    explicit ImportStylesDialog(QWidget* parent = nullptr);
    ~ImportStylesDialog() override;

    // The folder themes are unpacked into and listed from, ending with "/".
    static QString stylesFolder();

    // The absolute path of the confirmed theme file; empty until one is confirmed.
    const QString& chosenTheme() const { return m_chosenTheme; }

public slots:
    void importZipFile();
    void btnInfoPressed();
    void reloadStyles();
    void btnOkPressed();
    void listBoxdoubleClicked(QModelIndex idx);

private:
    QString m_chosenTheme;
    CGlobalSettings* m_settings;
    Ui_ImportStylesDialog* m_ui;
    // The absolute path of each listed theme, parallel to the rows of the list.
    QStringList m_themePaths;
};
