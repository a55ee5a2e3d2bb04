#pragma once

#include <QColor>
#include <QDialog>

class CGlobalSettings;
class QPushButton;
class Ui_SettingsDialog;

// The modal dialog of the user's preferences: what is remembered between runs, units, the
// disk tile cache, the map font, the update check, the map scale factor and how tracks are
// drawn. It shows the application's and the map engine's settings and writes every one of
// them back, and the whole store, on OK. "Clear map cache" acts at once. What the open map
// does with the new values is its opener's business.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // Shows the colour on the button (the style sheet, without alpha, and the palette's
    // Button role) and makes the button hold it, alpha included, where OK and the colour
    // chooser read it back.
    static void setButtonColor(QColor colour, QPushButton* button);

private slots:
    void handleAcceptInternal();
    void clearMapCache();
    void btnChangeTrackColorPressed();
    void btnChangeSelectedTrackColorPressed();

private:
    void pickColour(QPushButton* button, const QString& title);

    Ui_SettingsDialog* m_ui;
    // Not owned.
    CGlobalSettings* m_settings;
};
