#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

class CGlobalSettings;
class QLabel;
class QMenu;
class Ui_MainWindow;

// The application's window: the map widget in the middle, the search, tracks and track
// editor docks, menus and toolbar. It builds the form, restores the window and the docks,
// opens the last map once shown, and stores geometry, docks, map position and every
// setting when it is destroyed. Everything runs in the GUI thread.
//
// Commands whose slots are not part of the window yet are disabled, not connected.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Hides the toolkit's own: shows the window, then opens the last map.
    void show();

    Ui_MainWindow* getForm() const { return form; }
    QLabel* getStatusLabel() const { return statusLabel; }

    // Puts a path at the front of a recent list: every equal entry removed, the list cut to
    // 10 entries, then the path inserted (so at most 11 entries).
    static void addToRecentList(QStringList& list, const QString& path);

public slots:
    void test_loadMapDelayed();
    void updateRecentFilesMenu();
    void updateRecentTracksMenu();
    void openRecentFile();
    // Opens a vector map file (".map" in any letter case) or else an SQLite tile file. With
    // alerts it first asks whether to keep the current position and reports a failure.
    bool openOfflineMap(QString fileName, bool doAlertOnError);

private:
    // Empties a recent submenu and lists the paths, each entry showing the file name and
    // carrying the whole path as its data; entries without a slot are disabled.
    void fillRecentMenu(QMenu* menu, const QStringList& paths, const char* slot);
    // Disables the actions and buttons whose commands the window does not have yet.
    void disableCommandsNotYetBuilt();

    CGlobalSettings* settings;
    Ui_MainWindow* form;
    QLabel* statusLabel;
};
