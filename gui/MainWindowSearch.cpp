// The main window's search dock: a place search started from the search field, the places
// found listed in the results list, a double click centring the map on one, and a found
// place, or one "What is here?" named, added as a waypoint of the edited track.

#include "gui/MainWindow.h"

#include "core/GlobalSettings.h"
#include "dialogs/PlainTextMessage.h"
#include "dialogs/TracksListWidget.h"
#include "gui/CustMapViewWidget.h"
#include "gui/Ui_MainWindow.h"
#include "trackreader/GpsTrack.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace {

// The most lines a results row takes.
constexpr int MAX_ROW_LINES = 4;

// The kept place of a results row; null when the row is no valid index into them.
std::shared_ptr<MapAddons::LocationQueryItem> placeOfRow(const MapAddons::LocationQueryItems& places, int row)
{
    if (row < 0 || static_cast<size_t>(row) >= places.size())
        return nullptr;
    return places[static_cast<size_t>(row)];
}

} // namespace

void MainWindow::connectSearchDock()
{
    connect(form->btnSeachLocation, &QPushButton::pressed, this, &MainWindow::btnSeachLocationPressed);
    connect(form->edtSearchLocation, &QLineEdit::returnPressed, this, &MainWindow::btnSeachLocationPressed);
    connect(form->searchResultListWidget, &QListWidget::doubleClicked, this,
        &MainWindow::searchResultListViewDoubleClicked);
    connect(form->searchResultListWidget, &TracksListWidget::sig_rightMouseButtonPressed, this,
        &MainWindow::searchResultListViewMouseButtonPressed);
    connect(form->mapView, &CustMapViewWidget::sig_locationSearchQueryFinished, this,
        &MainWindow::locationSearchQueryFinished);
    connect(form->mapView, &CustMapViewWidget::sig_addWhatIsHereResultAsWaypoint, this,
        &MainWindow::slot_addWhatIsHereResultAsWaypoint);
}

void MainWindow::btnSeachLocationPressed()
{
    // The list is cleared now; the kept places stay until the next ones arrive.
    form->searchResultListWidget->clear();
    const QString text = form->edtSearchLocation->text();
    settings->lastSearchQuery = text;
    settings->saveSettings();
    if (text.isEmpty())
        return;
    form->mapView->searchForLocation(text, form->cbxLimitSearchToBoundingBox->isChecked());
}

void MainWindow::locationSearchQueryFinished(std::vector<std::shared_ptr<MapAddons::LocationQueryItem>> items)
{
    searchResults = std::move(items);
    QListWidget* list = form->searchResultListWidget;
    list->clear();
    // A row shows what fits in a few lines of the list: a name of megabytes would take a
    // long time to lay out and fill the list with one row. The kept place keeps all of it.
    const int width = std::max(list->viewport()->width() - 2 * list->fontMetrics().averageCharWidth(), 100);
    QStringList rows;
    rows.reserve(static_cast<int>(searchResults.size()));
    for (const auto& place : searchResults)
        rows.append(textWithin(QString::fromStdString(place->name), list->font(), width, MAX_ROW_LINES));
    list->addItems(rows);
}

void MainWindow::searchResultListViewDoubleClicked(QModelIndex idx)
{
    if (const auto place = placeOfRow(searchResults, idx.row()))
        centerMap(place->position.latitude, place->position.longitude);
}

void MainWindow::searchResultListViewMouseButtonPressed(QPoint position)
{
    if (!editedTrack())
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(tr("Add as waypoint")), &QAction::triggered, this,
        &MainWindow::searchResults_AddAsWaypoint);
    menu->popup(position);
}

void MainWindow::searchResults_AddAsWaypoint()
{
    if (const auto place = placeOfRow(searchResults, form->searchResultListWidget->currentRow()))
        addPlaceAsWaypoint(*place);
}

void MainWindow::slot_addWhatIsHereResultAsWaypoint(MapAddons::LocationQueryItem locationItem)
{
    addPlaceAsWaypoint(locationItem);
}

void MainWindow::addPlaceAsWaypoint(const MapAddons::LocationQueryItem& place)
{
    if (!editedTrack())
        return;
    editWaypoint(std::make_shared<MapTrack::TrackWayPoint>(
                     place.position.latitude, place.position.longitude, MapTrack::NO_ELEVATION, 0, place.name, "", -1, true),
        true);
}
