/*
 * Builds the main window's widget tree in code: actions with optional icons, a central area
 * holding the map view, a menu bar with nested submenus, a toolbar, a status bar and three dock
 * widgets for search, the track list and the track editor. Small helpers create each object, give
 * it an object name and, for layouts, a spacing. setupUi must run before any member is used. It
 * ends by calling retranslateUi and then connectSlotsByName, which matches the window's slots to
 * children by those object names. retranslateUi only sets texts, so it can run again later without
 * rebuilding anything.
 */
#include "gui/Ui_MainWindow.h"

#include "dialogs/TracksListWidget.h"
#include "gui/CustMapViewWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The action is parented to the window, so the window deletes it. An icon is added only when a
// resource path is given. The empty QSize registers the file for every requested size.
QAction* makeAction(QMainWindow* window, const char* name, const char* iconPath = nullptr)
{
    QAction* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    if (iconPath) {
        QIcon icon;
        icon.addFile(QString::fromLatin1(iconPath), QSize(), QIcon::Normal, QIcon::Off);
        action->setIcon(icon);
    }
    return action;
}

// Constructing a layout with a parent widget installs it as that widget's top-level layout. Each
// widget can hold only one such layout, so nested layouts use makeInnerLayout instead.
template <typename Layout> Layout* makeLayout(QWidget* parent, const char* name, int spacing)
{
    Layout* layout = new Layout(parent);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(spacing);
    return layout;
}

// Parentless. The layout gets its owner when another layout takes it through addLayout.
template <typename Layout> Layout* makeInnerLayout(const char* name, int spacing)
{
    Layout* layout = new Layout();
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(spacing);
    return layout;
}

// The parent may be null, as for dock contents. A dock takes ownership of that widget when
// setWidget is called on it.
template <typename Widget> Widget* makeWidget(QWidget* parent, const char* name)
{
    Widget* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Left and right margins as the style gives them; top and bottom 2 pixels.
void setSideDefaultMargins(QLayout* layout)
{
    // On a freshly created layout these are still the style's margins. The helper is therefore
    // called right after the layout is made, before any other margin change.
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(margins.left(), 2, margins.right(), 2);
}

// Every dock may only be docked left or right. The features decide whether its title bar offers
// close, move and float.
QDockWidget* makeDock(QMainWindow* window, const char* name, QDockWidget::DockWidgetFeatures features)
{
    QDockWidget* dock = new QDockWidget(window);
    dock->setObjectName(QString::fromLatin1(name));
    dock->setFeatures(features);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    return dock;
}

// All strings use the "MainWindow" translation context with no disambiguation. A string with no
// translation comes back unchanged.
QString text(const char* source)
{
    return QCoreApplication::translate("MainWindow", source, nullptr);
}

} // namespace

void Ui_MainWindow::setupUi(QMainWindow* window)
{
    // A name the caller already set is kept; only an unnamed window is called "MainWindow".
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    // Initial size in pixels. The menu bar geometry below uses the same width, but QMainWindow
    // lays the menu bar out itself once it is set.
    window->resize(1028, 606);

    // Actions are created before the menus and toolbar because those only add existing actions.
    // The same action can appear in both, as actionOpenMap, actionOpenStyle and actionOpenTrack
    // do, and it then shares its text and enabled state.
    actionTest = makeAction(window, "actionTest");
    actionOpenMap = makeAction(window, "actionOpenMap", ":/icons/icon_open_map-01.png");
    actionExit = makeAction(window, "actionExit");
    actionOpenStyle = makeAction(window, "actionOpenStyle", ":/icons/icon_open_rendertheme-01.png");
    actionInfo = makeAction(window, "actionInfo");
    actionOpenAndroMaps_website = makeAction(window, "actionOpenAndroMaps_website");
    actionApp_website = makeAction(window, "actionApp_website");
    actionMOBAC_website = makeAction(window, "actionMOBAC_website");
    actionSettings = makeAction(window, "actionSettings");
    actionReset_theme = makeAction(window, "actionReset_theme", ":/icons/icon_reset_rendertheme-01.png");
    actionOnline_map = makeAction(window, "actionOnline_map", ":/icons/icon_open_onlinemap-01.png");
    actionSaveMap = makeAction(window, "actionSaveMap");
    actionPrintMap = makeAction(window, "actionPrintMap");
    actionOpenTrack = makeAction(window, "actionOpenTrack", ":/icons/icon_open_track-01.png");
    actionTrack_Create = makeAction(window, "actionTrack_Create", ":/icons/icon_create_track-01.png");
    actionCheck_for_updates = makeAction(window, "actionCheck_for_updates");
    actionChangelog = makeAction(window, "actionChangelog");
    actionTessaline_Map_support_forum = makeAction(window, "actionTessaline_Map_support_forum");
    actionMobile_track_manager = makeAction(window, "actionMobile_track_manager");
    actionZoomIn = makeAction(window, "actionZoomIn", ":/icons/icon_zoom_in-01.png");
    actionZoomOut = makeAction(window, "actionZoomOut", ":/icons/icon_zoom_out-01.png");
    actionShow_hide_search_window = makeAction(window, "actionShow_hide_search_window");
    actionShow_hide_tracks_window = makeAction(window, "actionShow_hide_tracks_window");
    actionRaster_map_downloader = makeAction(window, "actionRaster_map_downloader");
    actionCreateRoute = makeAction(window, "actionCreateRoute", ":/icons/icon_route-01.png");
    // Uses the same icon file as actionReset_theme.
    actionReloadTheme = makeAction(window, "actionReloadTheme", ":/icons/icon_reset_rendertheme-01.png");

    // The central area; the main window later makes the map widget itself the central widget.
    centralWidget = makeWidget<QWidget>(window, "centralWidget");
    // 11-pixel margins and 6-pixel spacing around the map view.
    horizontalLayout = makeLayout<QHBoxLayout>(centralWidget, "horizontalLayout", 6);
    horizontalLayout->setContentsMargins(11, 11, 11, 11);
    mapView = makeWidget<CustMapViewWidget>(centralWidget, "mapView");
    mapView->setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum));
    // A right-click makes the view emit customContextMenuRequested instead of showing a default
    // menu.
    mapView->setContextMenuPolicy(Qt::CustomContextMenu);
    horizontalLayout->addWidget(mapView);
    // The window takes ownership of the central widget and its children.
    window->setCentralWidget(centralWidget);

    menuBar = makeWidget<QMenuBar>(window, "menuBar");
    menuBar->setGeometry(QRect(0, 0, 1028, 21));
    // Creation order does not decide menu order; the order of the addAction calls on the menu bar
    // does.
    menuFile = makeWidget<QMenu>(menuBar, "menuFile");
    // A submenu appears in its parent menu only once its menuAction is added, which happens
    // further down.
    menuRecent_maps = makeWidget<QMenu>(menuFile, "menuRecent_maps");
    menuRecent_styles = makeWidget<QMenu>(menuFile, "menuRecent_styles");
    menuInfo = makeWidget<QMenu>(menuBar, "menuInfo");
    menuTracks = makeWidget<QMenu>(menuBar, "menuTracks");
    menuRecent_tracks = makeWidget<QMenu>(menuTracks, "menuRecent_tracks");
    menuMisc = makeWidget<QMenu>(menuBar, "menuMisc");
    menuTools = makeWidget<QMenu>(menuBar, "menuTools");
    window->setMenuBar(menuBar);

    mainToolBar = makeWidget<QToolBar>(window, "mainToolBar");
    // 40×40 icons with their text shown underneath.
    mainToolBar->setIconSize(QSize(40, 40));
    mainToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    window->addToolBar(Qt::TopToolBarArea, mainToolBar);

    statusBar = makeWidget<QStatusBar>(window, "statusBar");
    window->setStatusBar(statusBar);

    // The search dock.
    dockWidgetSearch = makeDock(window, "dockWidgetSearch",
        QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // Parentless until setWidget below makes the dock its owner.
    dockWidgetContents = makeWidget<QWidget>(nullptr, "dockWidgetContents");
    verticalLayout = makeLayout<QVBoxLayout>(dockWidgetContents, "verticalLayout", 2);
    // The outer layout and the inner one each keep 2-pixel margins, so the search panel sits close
    // to the dock edges.
    verticalLayout->setContentsMargins(2, 2, 2, 2);
    verticalLayout_2 = makeInnerLayout<QVBoxLayout>("verticalLayout_2", 6);
    verticalLayout_2->setContentsMargins(2, 2, 2, 2);
    label_3 = makeWidget<QLabel>(dockWidgetContents, "label_3");
    verticalLayout_2->addWidget(label_3);
    horizontalLayout_5 = makeInnerLayout<QHBoxLayout>("horizontalLayout_5", 6);
    // Latitude comes before longitude, matching the label text "Latitude, Longitude:".
    edtLatitude = makeWidget<QLineEdit>(dockWidgetContents, "edtLatitude");
    // Only a hint for on-screen keyboards; it does not restrict what can be typed.
    edtLatitude->setInputMethodHints(Qt::ImhPreferNumbers);
    horizontalLayout_5->addWidget(edtLatitude);
    edtLongitude = makeWidget<QLineEdit>(dockWidgetContents, "edtLongitude");
    edtLongitude->setInputMethodHints(Qt::ImhPreferNumbers);
    horizontalLayout_5->addWidget(edtLongitude);
    btnGotoGPSLocation = makeWidget<QPushButton>(dockWidgetContents, "btnGotoGPSLocation");
    // A fixed vertical policy keeps the Go button at its natural height beside the line edits.
    btnGotoGPSLocation->setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed));
    horizontalLayout_5->addWidget(btnGotoGPSLocation);
    verticalLayout_2->addLayout(horizontalLayout_5);
    // A sunken horizontal rule separating the coordinate row from the text search.
    line = makeWidget<QFrame>(dockWidgetContents, "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout_2->addWidget(line);
    // This layout wraps only the search row.
    verticalLayout_3 = makeInnerLayout<QVBoxLayout>("verticalLayout_3", 6);
    horizontalLayout_2 = makeInnerLayout<QHBoxLayout>("horizontalLayout_2", 6);
    edtSearchLocation = makeWidget<QLineEdit>(dockWidgetContents, "edtSearchLocation");
    horizontalLayout_2->addWidget(edtSearchLocation);
    btnSeachLocation = makeWidget<QPushButton>(dockWidgetContents, "btnSeachLocation");
    horizontalLayout_2->addWidget(btnSeachLocation);
    verticalLayout_3->addLayout(horizontalLayout_2);
    verticalLayout_2->addLayout(verticalLayout_3);
    cbxLimitSearchToBoundingBox = makeWidget<QCheckBox>(dockWidgetContents, "cbxLimitSearchToBoundingBox");
    verticalLayout_2->addWidget(cbxLimitSearchToBoundingBox);
    searchResultListWidget = makeWidget<TracksListWidget>(dockWidgetContents, "searchResultListWidget");
    searchResultListWidget->setAlternatingRowColors(true);
    // Set through the property system rather than the typed setter; either way the results stay in
    // one column.
    searchResultListWidget->setProperty("isWrapping", QVariant(false));
    searchResultListWidget->setSpacing(5);
    // Word wrap lets long result texts span several lines inside the dock width.
    searchResultListWidget->setWordWrap(true);
    verticalLayout_2->addWidget(searchResultListWidget);
    verticalLayout->addLayout(verticalLayout_2);
    dockWidgetSearch->setWidget(dockWidgetContents);
    // Both left docks go into the same area. The second one added is stacked below the first.
    window->addDockWidget(Qt::LeftDockWidgetArea, dockWidgetSearch);

    // The tracks dock.
    dockWidgetTracks = makeDock(window, "dockWidgetTracks",
        QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // Minimum of 192×160 pixels.
    dockWidgetTracks->setMinimumSize(QSize(192, 160));
    dockWidgetContents_2 = makeWidget<QWidget>(nullptr, "dockWidgetContents_2");
    verticalLayout_4 = makeLayout<QVBoxLayout>(dockWidgetContents_2, "verticalLayout_4", 6);
    verticalLayout_4->setContentsMargins(11, 11, 11, 11);
    tracksListWidget = makeWidget<TracksListWidget>(dockWidgetContents_2, "tracksListWidget");
    verticalLayout_4->addWidget(tracksListWidget);
    // A plain container whose own row layout holds the load button.
    widget = makeWidget<QWidget>(dockWidgetContents_2, "widget");
    horizontalLayout_3 = makeLayout<QHBoxLayout>(widget, "horizontalLayout_3", 6);
    horizontalLayout_3->setContentsMargins(11, 11, 11, 11);
    btnLoadTrackFromFile = makeWidget<QPushButton>(widget, "btnLoadTrackFromFile");
    horizontalLayout_3->addWidget(btnLoadTrackFromFile);
    verticalLayout_4->addWidget(widget);
    dockWidgetTracks->setWidget(dockWidgetContents_2);
    window->addDockWidget(Qt::LeftDockWidgetArea, dockWidgetTracks);

    // The track editor's dock: it cannot be closed by its title bar.
    dockWidgetTrackEdit = makeDock(
        window, "dockWidgetTrackEdit", QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // Parentless until setWidget below hands it to the dock.
    dockWidgetContents_3 = makeWidget<QWidget>(nullptr, "dockWidgetContents_3");
    verticalLayout_5 = makeLayout<QVBoxLayout>(dockWidgetContents_3, "verticalLayout_5", 6);
    verticalLayout_5->setContentsMargins(11, 11, 11, 11);
    label = makeWidget<QLabel>(dockWidgetContents_3, "label");
    verticalLayout_5->addWidget(label);
    editWaypointListWidget = makeWidget<TracksListWidget>(dockWidgetContents_3, "editWaypointListWidget");
    verticalLayout_5->addWidget(editWaypointListWidget);
    label_2 = makeWidget<QLabel>(dockWidgetContents_3, "label_2");
    verticalLayout_5->addWidget(label_2);
    editTrackListWidget = makeWidget<TracksListWidget>(dockWidgetContents_3, "editTrackListWidget");
    verticalLayout_5->addWidget(editTrackListWidget);
    widget_3 = makeWidget<QWidget>(dockWidgetContents_3, "widget_3");
    horizontalLayout_6 = makeLayout<QHBoxLayout>(widget_3, "horizontalLayout_6", 6);
    // Called right after the layout is created, while its side margins are still the style's.
    setSideDefaultMargins(horizontalLayout_6);
    btnCalculateRoute = makeWidget<QPushButton>(widget_3, "btnCalculateRoute");
    horizontalLayout_6->addWidget(btnCalculateRoute);
    verticalLayout_5->addWidget(widget_3);
    widget_4 = makeWidget<QWidget>(dockWidgetContents_3, "widget_4");
    // A single form row: the "Distance:" caption and the label that shows the distance value.
    formLayout = makeLayout<QFormLayout>(widget_4, "formLayout", 6);
    setSideDefaultMargins(formLayout);
    label_4 = makeWidget<QLabel>(widget_4, "label_4");
    formLayout->setWidget(0, QFormLayout::LabelRole, label_4);
    lblTrackEditDistance = makeWidget<QLabel>(widget_4, "lblTrackEditDistance");
    formLayout->setWidget(0, QFormLayout::FieldRole, lblTrackEditDistance);
    verticalLayout_5->addWidget(widget_4);
    widget_2 = makeWidget<QWidget>(dockWidgetContents_3, "widget_2");
    horizontalLayout_4 = makeLayout<QHBoxLayout>(widget_2, "horizontalLayout_4", 6);
    setSideDefaultMargins(horizontalLayout_4);
    btnSaveTrack = makeWidget<QPushButton>(widget_2, "btnSaveTrack");
    horizontalLayout_4->addWidget(btnSaveTrack);
    btnCancelCreateTrack = makeWidget<QPushButton>(widget_2, "btnCancelCreateTrack");
    horizontalLayout_4->addWidget(btnCancelCreateTrack);
    verticalLayout_5->addWidget(widget_2);
    dockWidgetTrackEdit->setWidget(dockWidgetContents_3);
    // The track editor is the only dock placed in the right area.
    window->addDockWidget(Qt::RightDockWidgetArea, dockWidgetTrackEdit);

    // Menu bar order: File, Tracks, Tools, Misc, Info.
    menuBar->addAction(menuFile->menuAction());
    menuBar->addAction(menuTracks->menuAction());
    menuBar->addAction(menuTools->menuAction());
    menuBar->addAction(menuMisc->menuAction());
    menuBar->addAction(menuInfo->menuAction());
    menuFile->addAction(actionOpenMap);
    menuFile->addAction(menuRecent_maps->menuAction());
    menuFile->addAction(actionOpenStyle);
    menuFile->addAction(menuRecent_styles->menuAction());
    menuFile->addSeparator();
    menuFile->addAction(actionSaveMap);
    menuFile->addAction(actionPrintMap);
    menuFile->addSeparator();
    menuFile->addAction(actionSettings);
    menuFile->addSeparator();
    menuFile->addAction(actionExit);
    // Each recent submenu starts out holding nothing but a separator.
    menuRecent_maps->addSeparator();
    menuRecent_styles->addSeparator();
    menuInfo->addAction(actionCheck_for_updates);
    menuInfo->addAction(actionChangelog);
    menuInfo->addAction(actionInfo);
    menuInfo->addSeparator();
    menuInfo->addAction(actionApp_website);
    menuInfo->addAction(actionTessaline_Map_support_forum);
    menuInfo->addSeparator();
    menuInfo->addAction(actionOpenAndroMaps_website);
    menuInfo->addAction(actionMOBAC_website);
    menuTracks->addAction(actionOpenTrack);
    menuTracks->addAction(menuRecent_tracks->menuAction());
    menuRecent_tracks->addSeparator();
    menuMisc->addAction(actionShow_hide_search_window);
    menuMisc->addAction(actionShow_hide_tracks_window);
    menuTools->addAction(actionMobile_track_manager);
    menuTools->addAction(actionRaster_map_downloader);
    // actionTest appears only on the toolbar and in no menu.
    mainToolBar->addAction(actionTest);
    mainToolBar->addAction(actionOpenMap);
    mainToolBar->addAction(actionOnline_map);
    mainToolBar->addAction(actionOpenStyle);
    mainToolBar->addSeparator();
    mainToolBar->addAction(actionReset_theme);
    mainToolBar->addAction(actionReloadTheme);
    mainToolBar->addSeparator();
    mainToolBar->addAction(actionOpenTrack);
    mainToolBar->addAction(actionTrack_Create);
    mainToolBar->addAction(actionCreateRoute);
    mainToolBar->addSeparator();
    mainToolBar->addAction(actionZoomIn);
    mainToolBar->addAction(actionZoomOut);

    // Texts are set before slots are connected, so every widget already shows its caption.
    retranslateUi(window);
    // Connects each window slot named on_<objectName>_<signal> to the child with that object name.
    // This is why every object above gets a name, and renaming one would silently drop its
    // connection.
    QMetaObject::connectSlotsByName(window);
}

// Needs every member created by setupUi. It only assigns texts, so it can be called again after a
// language change.
void Ui_MainWindow::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(text("Tessaline Map Viewer"));
    actionTest->setText(text("Test"));
    actionOpenMap->setText(text("Open map"));
    actionExit->setText(text("Exit"));
    actionOpenStyle->setText(text("Open Mapsforge XML theme"));
    actionInfo->setText(text("Info"));
    actionOpenAndroMaps_website->setText(text("OpenAndroMaps website"));
    actionApp_website->setText(text("Tessaline Map website"));
    // Where no tooltip is set, QAction uses its text as the tooltip. Only some actions set a
    // separate one.
    actionApp_website->setToolTip(text("Tessaline Map Viewer website"));
    actionMOBAC_website->setText(text("MOBAC website"));
    actionSettings->setText(text("Settings"));
    actionReset_theme->setText(text("Reset theme"));
    actionReset_theme->setToolTip(text("Reset the Mapsforge render to the default"));
    actionOnline_map->setText(text("Online map"));
    actionOnline_map->setToolTip(text("Open online maps"));
    actionSaveMap->setText(text("Save map as image"));
    actionPrintMap->setText(text("Print map"));
    actionOpenTrack->setText(text("Open track file"));
    actionOpenTrack->setToolTip(text("Open GPX, KML, KMZ track and waypoint files."));
    actionTrack_Create->setText(text("Create track"));
    actionTrack_Create->setToolTip(text("Create a new track or waypoints"));
    actionCheck_for_updates->setText(text("Check for updates"));
    actionChangelog->setText(text("Changelog"));
    actionChangelog->setToolTip(text("Changelog of Tessaline Map"));
    actionTessaline_Map_support_forum->setText(text("Tessaline Map discussion forum"));
    actionMobile_track_manager->setText(text("Mobile database manager"));
    actionMobile_track_manager->setToolTip(text("Mobile database manager"));
    actionZoomIn->setText(text("Zoom in"));
    actionZoomIn->setToolTip(text("Zoom in"));
    actionZoomOut->setText(text("Zoom out"));
    actionZoomOut->setToolTip(text("Zoom out"));
    actionShow_hide_search_window->setText(text("Show/hide search window"));
    actionShow_hide_tracks_window->setText(text("Show/hide tracks window"));
    actionRaster_map_downloader->setText(text("Raster map downloader"));
    actionCreateRoute->setText(text("Routing"));
    actionCreateRoute->setToolTip(text("Create a route along points"));
    actionReloadTheme->setText(text("Reload theme"));
    actionReloadTheme->setToolTip(text("Reload the current Mapsforge render theme"));
    menuFile->setTitle(text("File"));
    menuRecent_maps->setTitle(text("Recent maps"));
    menuRecent_styles->setTitle(text("Recent Mapsforge themes"));
    menuInfo->setTitle(text("Info"));
    menuTracks->setTitle(text("Tracks"));
    menuRecent_tracks->setTitle(text("Recent tracks"));
    menuMisc->setTitle(text("Misc"));
    menuTools->setTitle(text("Tools"));
    dockWidgetSearch->setWindowTitle(text("Search"));
    label_3->setText(text("Latitude, Longitude:"));
    btnGotoGPSLocation->setText(text("Go"));
    btnSeachLocation->setText(text("Search"));
    cbxLimitSearchToBoundingBox->setText(text("Limit search to visible area"));
    dockWidgetTracks->setWindowTitle(text("Tracks"));
    btnLoadTrackFromFile->setText(text("Load track from file"));
    dockWidgetTrackEdit->setWindowTitle(text("Track editor"));
    label->setText(text("Waypoints:"));
    label_2->setText(text("Track points:"));
    btnCalculateRoute->setText(text("Calculate route along track points"));
    label_4->setText(text("Distance:"));
    // Runs on every call, so a retranslation also puts "-" back in place of any distance shown.
    lblTrackEditDistance->setText(text("-"));
    btnSaveTrack->setText(text("Save"));
    btnCancelCreateTrack->setText(text("Stop editing"));
}
