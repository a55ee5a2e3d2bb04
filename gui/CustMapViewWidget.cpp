/*
 * A Qt widget that is also the map view: it paints the view's frame buffer, overlays and scale
 * bar, and turns mouse, wheel and key input into pans, zooms and track editing. The view's threads
 * call getWidth, getHeight and requestPaint, and requestPaint reaches the GUI thread through a
 * signal. A left press stores its pixel and may pick a waypoint under it; moves then drag that
 * waypoint in editing mode or pan through the touch handler, and the release decides by distance
 * whether it was a click. Every context-menu action uses the pixel of the last press, stored
 * before the menu opens.
 */
#include "gui/CustMapViewWidget.h"

#include "core/CoreMutex.h"
#include "core/GlobalSettings.h"
#include "core/MapSettings.h"
#include "dialogs/PlainTextMessage.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGMatrix.h"
#include "graphics/AGGPaint.h"
#include "graphics/QtImageProcessor.h"
#include "graphics/QtSVGProcessor.h"
#include "graphics/SimpleImageScaler.h"
#include "graphics/StandardFontProvider.h"
#include "gui/ServiceCoordinates.h"
#include "mapview/FrameBuffer.h"
#include "mapview/MapMover.h"
#include "mapview/MapScaleBar.h"
#include "mapview/MapViewPosition.h"
#include "mapview/OverlayController.h"
#include "mapview/OverlayItem.h"
#include "mapview/QHttpDownloader.h"
#include "mapview/TouchEventHandler.h"
#include "trackreader/GpsTrack.h"
#include "trackreader/TrackManager.h"

#include <QDesktopServices>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace {

// The public OpenStreetMap website, where the context menu's permalink points.
const char* const OSM_WEBSITE_HOST = "www.openstreetmap.org";

// The window flags of the busy dialog and the dialogs it shares its looks with: a
// frameless dialog with a title and none of the title bar's buttons.
constexpr Qt::WindowFlags BUSY_DIALOG_FLAGS
    = Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint;

QString coordinateText(double value)
{
    // At most 11 significant digits, with trailing zeros dropped: 13.4049540123 becomes
    // "13.404954012" and 52.52 stays "52.52".
    return QString::number(value, 'g', 11);
}

// Draws a bitmap of 4 bytes per pixel (blue, green, red, alpha: little-endian ARGB) through
// the transform, wrapped and not copied.
void drawBitmap(QPainter& painter, MapGenerator::AGGBitmap& bitmap, const MapGenerator::AGGMatrix* matrix,
    QImage::Format format)
{
    // A bitmap with no pixels or no area draws nothing and leaves the painter's transform as it
    // was.
    if (!bitmap.getPixels() || bitmap.getWidth() < 1 || bitmap.getHeight() < 1)
        return;
    // The QImage wraps the bitmap's memory with a stride of 4 bytes per pixel; it is used only
    // before this function returns, while the caller holds the bitmap's lock.
    const QImage image(
        bitmap.getPixels(), bitmap.getWidth(), bitmap.getHeight(), bitmap.getWidth() * 4, format);
    if (matrix) {
        const auto& m = matrix->m_matrix;
        QTransform transform;
        // Translating and then scaling maps pixel (x, y) to (sx·x + tx, sy·y + ty); only those
        // four members of the matrix are read.
        transform.translate(m.tx, m.ty);
        transform.scale(m.sx, m.sy);
        painter.setTransform(transform);
    }
    painter.drawImage(0, 0, image);
    // Clears any transform, including a translate the caller set before a call without a matrix,
    // so the next drawing starts from the widget's origin.
    painter.resetTransform();
}

} // namespace

CustMapViewWidget::CustMapViewWidget(QWidget* parent)
    : QWidget(parent)
    , MapGenerator::MapView(this)
{
    // Called only for its effect; the returned instance is not kept.
    CGlobalSettings::getInstance();
    qRegisterMetaType<std::shared_ptr<MapTrack::TrackWayPoint>>();
    // Under the names the signals spell them with, for queued connections and spies.
    qRegisterMetaType<MapAddons::LocationQueryItem>("MapAddons::LocationQueryItem");
    qRegisterMetaType<MapAddons::LocationQueryItems>("std::vector<std::shared_ptr<MapAddons::LocationQueryItem> >");

    // These are static members: every bitmap and paint in the process uses them, and each new
    // widget replaces them.
    MapGenerator::AGGBitmap::m_imageScaler = std::make_shared<SimpleImageScaler>(1);
    MapGenerator::AGGBitmap::m_pngProcessor = std::make_shared<QtImageProcessor>();
    MapGenerator::AGGBitmap::m_jpgProcessor = std::make_shared<QtImageProcessor>();
    MapGenerator::AGGBitmap::m_svgProcessor = std::make_shared<QtSVGProcessor>();
    MapGenerator::AGGPaint::m_fontProvider
        = std::make_shared<StandardFontProvider>(MapCore::MapSettings::getInstance()->fontDirectory.c_str());

    // progressDialogCanceled calls this again to swap in a new client.
    renewWebClient();

    // Emitted from the view's threads it is queued into the GUI thread; from the GUI thread
    // it repaints at once.
    connect(this, &CustMapViewWidget::sig_requestPaint, this, &CustMapViewWidget::slot_requestPaint,
        Qt::AutoConnection);
    connect(
        this, &CustMapViewWidget::sig_positionChanged, this, [this] { updateMouseStatusInfo(-1, -1); },
        Qt::AutoConnection);

    // Moves without a pressed button also reach mouseMoveEvent, so the status line follows the
    // pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_StaticContents);
    // Focus by click, tab and wheel, so key presses reach keyPressEvent.
    setFocusPolicy(Qt::WheelFocus);
}

CustMapViewWidget::~CustMapViewWidget()
{
    // The view's threads call getWidth, getHeight and requestPaint: they stop before
    // anything of this widget goes.
    MapGenerator::MapView::destroy();
    // Deleted only after destroy has stopped the view's threads.
    delete m_webClient;
    m_webClient = nullptr;
    m_pickedWaypoint.reset();
}

void CustMapViewWidget::startTrackEditingMode(std::shared_ptr<MapGenerator::AGGBitmap> icon)
{
    // Set before the base call; the mouse handlers and the context menu read it to choose between
    // viewing and editing.
    m_editingFlag = 1;
    MapGenerator::MapView::startTrackEditingMode(std::move(icon));
}

void CustMapViewWidget::stopTrackEditingMode()
{
    m_editingFlag = 0;
    MapGenerator::MapView::stopTrackEditingMode();
}

int CustMapViewWidget::getWidth()
{
    return width();
}

int CustMapViewWidget::getHeight()
{
    return height();
}

void CustMapViewWidget::requestPaint()
{
    emit sig_requestPaint();
}

// These callbacks do nothing; picking, dragging and clicking waypoints happen in the mouse
// handlers below.
void CustMapViewWidget::onWaypointClicked(std::shared_ptr<MapTrack::TrackWayPoint>) { }

void CustMapViewWidget::onWaypointMoved(std::shared_ptr<MapTrack::TrackWayPoint>) { }

void CustMapViewWidget::onTrackPointAdded(std::shared_ptr<MapTrack::TrackPoint>) { }

void CustMapViewWidget::onPositionChanged()
{
    emit sig_positionChanged();
}

void CustMapViewWidget::slot_requestPaint()
{
    // repaint paints synchronously, unlike update, which only schedules a paint.
    repaint();
}

void CustMapViewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The background is read with red in the top byte, then green and blue; the low byte is not
    // used.
    const uint32_t background = MapGenerator::FrameBuffer::MAP_VIEW_BACKGROUND;
    painter.fillRect(
        rect(), QColor((background >> 24) & 0xFF, (background >> 16) & 0xFF, (background >> 8) & 0xFF));

    // Until the view has a frame buffer, only the background is painted.
    const auto frameBuffer = getFrameBuffer();
    if (!frameBuffer)
        return;
    // One lock at a time: the frame buffer's, the position's, the overlay thread's, the
    // scale bar's.
    {
        // The lock stays held while drawing, because drawBitmap wraps the front bitmap's pixels
        // instead of copying them.
        MapCore::CoreMutexLocker locker(frameBuffer->getLock());
        if (const auto bitmap = frameBuffer->getFrontBitmap())
            drawBitmap(painter, *bitmap, frameBuffer->getMatrix().get(), QImage::Format_ARGB32);
    }
    const auto position = getMapViewPosition();
    // At zoom level 3 and below no overlays are drawn.
    if (position && position->getMapPosition()->zoomLevel > 3) {
        if (MapGenerator::OverlayController* overlays = getOverlayController()) {
            MapCore::CoreMutexLocker locker(overlays->m_mutex);
            // The overlay picture holds premultiplied colours.
            if (overlays->m_frontBitmap)
                drawBitmap(painter, *overlays->m_frontBitmap, overlays->m_matrix.get(),
                    QImage::Format_ARGB32_Premultiplied);
        }
    }
    if (const auto scaleBar = getMapScaleBar()) {
        MapCore::CoreMutexLocker locker(scaleBar->getLock());
        const auto bitmap = scaleBar->getBitmap();
        if (scaleBar->isShown() && bitmap) {
            // The corner comes from the view height, the bitmap height and the scale factor; the
            // translate moves the origin there, and drawBitmap's reset clears it afterwards.
            const auto corner = MapGenerator::MapScaleBar::cornerInView(
                height(), bitmap->getHeight(), MapCore::MapSettings::getScaleFactor());
            painter.translate(corner.x, corner.y);
            drawBitmap(painter, *bitmap, nullptr, QImage::Format_ARGB32);
        }
    }
}

std::optional<MapCore::GeoPoint> CustMapViewWidget::geoPointAt(int x, int y) const
{
    // Dereferences the view position without a test, so every caller checks getMapViewPosition
    // first. The result is empty where the pixel shows no map.
    return getMapViewPosition()->getGeoPointOnMap(static_cast<float>(x), static_cast<float>(y));
}

void CustMapViewWidget::mousePressEvent(QMouseEvent* event)
{
    if (!getMapViewPosition())
        return;
    const QPoint position = event->pos();
    if (event->button() == Qt::LeftButton) {
        // The press pixel serves the click test on release and every context-menu action.
        m_pressX = position.x();
        m_pressY = position.y();
        // Reset on each press, so a waypoint picked by an earlier press never carries over.
        m_pickedWaypoint.reset();
        const auto item = getOverlayItemUnderPixelPosition(
            static_cast<float>(position.x()), static_cast<float>(position.y()));
        // Only an overlay item whose payload is a TrackWayPoint picks something; any other payload
        // leaves the pointer empty.
        if (item)
            m_pickedWaypoint = std::dynamic_pointer_cast<MapTrack::TrackWayPoint>(item->m_payload);
        if (m_pickedWaypoint && m_editingFlag) {
            // In the editor only the edited track's own waypoints can be picked.
            const auto edited = getTrackManager()->editedTrack;
            const bool own = edited
                && std::find(edited->waypoints.begin(), edited->waypoints.end(), m_pickedWaypoint)
                    != edited->waypoints.end();
            if (!own)
                m_pickedWaypoint.reset();
        }
        // While a waypoint is picked, the press does not reach the touch handler, so the map does
        // not pan under a drag.
        if (!m_pickedWaypoint
            && getTouchEventHandler()->onActionDown(static_cast<float>(position.x()),
                static_cast<float>(position.y()), MapGenerator::TouchEventHandler::PRIMARY_BUTTON))
            event->accept();
    } else if (event->button() == Qt::RightButton) {
        m_pressX = position.x();
        m_pressY = position.y();
        showContextMenu(event->globalPos());
        event->accept();
    }
}

void CustMapViewWidget::showContextMenu(const QPoint& globalPosition)
{
    QMenu* menu = new QMenu(this);
    // exec returns once an entry is chosen or the menu is dismissed; the close that follows then
    // deletes the menu through this attribute.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Every entry acts on the place pressed: where the press shows no map there is none,
    // and the menu says so instead of answering for latitude 0.
    const bool onMap = geoPointAt(m_pressX, m_pressY).has_value();
    // A disabled entry serves as a label at the top of the menu.
    if (!onMap)
        menu->addAction(tr("No position here: outside the world"))->setEnabled(false);
    if (m_editingFlag)
        menu->addAction(tr("Add waypoint"), this, &CustMapViewWidget::slot_addWaypoint);
    menu->addAction(tr("What is here?"), this, &CustMapViewWidget::slot_whatIsHereQuery);
    menu->addAction(tr("Get geo position"), this, &CustMapViewWidget::slot_getGeoForMousePositionLocation);
    menu->addAction(tr("Center here"), this, &CustMapViewWidget::slot_centerHere);
    menu->addAction(tr("Open in OpenStreetMap website"), this, &CustMapViewWidget::slot_openAsOSMPermalink);
    // Disables every entry, the label included, so no action can run for a pixel off the map.
    if (!onMap) {
        for (QAction* action : menu->actions())
            action->setEnabled(false);
    }
    // exec runs its own event loop: a chosen slot runs before it returns, using the m_pressX and
    // m_pressY stored by the press.
    menu->exec(globalPosition);
    menu->close();
}

void CustMapViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!getMapViewPosition())
        return;
    const QPoint position = event->pos();
    // Dragging a picked waypoint in the editor never passes the move to the touch handler, so the
    // map stays still.
    if (m_editingFlag && m_pickedWaypoint) {
        // Dragged off the map, the waypoint stays at the last place it was dragged to.
        if (const auto point = geoPointAt(position.x(), position.y())) {
            m_pickedWaypoint->latitude = point->latitude;
            m_pickedWaypoint->longitude = point->longitude;
            getTrackManager()->requestEditedTrackWaypointRedraw(m_pickedWaypoint.get());
        }
        event->accept();
    } else if (getTouchEventHandler()->onActionMove(
                   static_cast<float>(position.x()), static_cast<float>(position.y()))) {
        event->accept();
    }
    // After a drag moved the map: the place under the pointer, not the new centre.
    updateMouseStatusInfo(position.x(), position.y());
}

void CustMapViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!getMapViewPosition() || event->button() != Qt::LeftButton)
        return;
    const QPoint position = event->pos();
    // A release within CLICK_DISTANCE of the press on both axes is a click: with CLICK_DISTANCE 4,
    // a release 3 px right and 2 px down counts, 5 px right does not.
    const bool click = std::abs(position.x() - m_pressX) <= CLICK_DISTANCE
        && std::abs(position.y() - m_pressY) <= CLICK_DISTANCE;
    if (click) {
        // Viewing a picked waypoint shows its text, editing one asks for it to be edited, and
        // editing with nothing picked adds a trackpoint; viewing with nothing picked does nothing
        // here.
        if (m_pickedWaypoint && !m_editingFlag) {
            const auto waypoint = m_pickedWaypoint;
            showPlainTextMessage(this, QMessageBox::Information, tr("Waypoint"),
                QStringLiteral("Name: ") + QString::fromStdString(waypoint->name) + QStringLiteral("\n")
                    + QString::fromStdString(waypoint->description));
            event->accept();
        } else if (m_pickedWaypoint) {
            emit sig_editWaypoint(m_pickedWaypoint);
            event->accept();
        } else if (m_editingFlag) {
            // A click off the map adds nothing.
            if (const auto point = geoPointAt(position.x(), position.y())) {
                emit sig_addTrackpoint(point->latitude, point->longitude);
                event->accept();
            }
        }
    }
    // The touch handler hears every left release, clicks included, so a pan it started always
    // ends.
    if (getTouchEventHandler()->onActionUp(
            static_cast<float>(position.x()), static_cast<float>(position.y())))
        event->accept();
    // Dropped after each release, so later moves with no button pressed drag nothing.
    m_pickedWaypoint.reset();
}

void CustMapViewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    const auto position = getMapViewPosition();
    if (!position)
        return;
    const QPoint pixel = event->pos();
    // Holding Shift, tracked by the key handlers, makes a double click zoom out one level instead
    // of in, around the clicked pixel.
    position->zoomWithoutAnimation(m_shiftPressed ? -1 : 1, pixel.x(), pixel.y());
    updateMouseStatusInfo(pixel.x(), pixel.y());
}

void CustMapViewWidget::wheelEvent(QWheelEvent* event)
{
    const auto position = getMapViewPosition();
    if (!position)
        return;
    // A horizontal wheel or a sideways swipe on a touchpad has no vertical step: it is no
    // zoom in either direction.
    const int step = event->angleDelta().y();
    if (step == 0) {
        event->ignore();
        return;
    }
    const int x = static_cast<int>(event->position().x());
    const int y = static_cast<int>(event->position().y());
    // Only the sign of the delta counts: a 120-unit notch and a 15-unit touchpad step both zoom in
    // by exactly one level.
    position->zoomWithoutAnimation(step > 0 ? 1 : -1, x, y);
    updateMouseStatusInfo(x, y);
    event->accept();
}

void CustMapViewWidget::finishKeyEvent(QKeyEvent* event, bool handled)
{
    if (handled)
        event->accept();
    else
        event->ignore();
    // A key may have moved the map: the status line names the centre again.
    updateMouseStatusInfo(-1, -1);
}

void CustMapViewWidget::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    const auto position = getMapViewPosition();
    MapGenerator::MapMover* mover = getMapMover();
    switch (event->key()) {
    case Qt::Key_Shift:
        m_shiftPressed = true;
        handled = true;
        break;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (position) {
            // Unlike wheel and double click, the keys pass no pixel to zoom at.
            position->zoom(event->key() == Qt::Key_Plus ? 1 : -1, 1.0f);
            handled = true;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        // An arrow press starts a movement that keeps going until keyReleaseEvent calls
        // stopMoving.
        if (position && mover) {
            if (event->key() == Qt::Key_Left)
                mover->moveLeft();
            else if (event->key() == Qt::Key_Up)
                mover->moveUp();
            else if (event->key() == Qt::Key_Right)
                mover->moveRight();
            else
                mover->moveDown();
            handled = true;
        }
        break;
    default:
        break;
    }
    finishKeyEvent(event, handled);
}

void CustMapViewWidget::keyReleaseEvent(QKeyEvent* event)
{
    bool handled = false;
    switch (event->key()) {
    case Qt::Key_Shift:
        m_shiftPressed = false;
        handled = true;
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (getMapViewPosition() && getMapMover()) {
            // The release of any arrow key calls stopMoving, whichever arrow started the movement.
            getMapMover()->stopMoving();
            handled = true;
        }
        break;
    default:
        break;
    }
    finishKeyEvent(event, handled);
}

bool CustMapViewWidget::event(QEvent* event)
{
    switch (event->type()) {
    // The map follows touch input through the mouse events the platform makes of it.
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Gesture:
        // Returning false without QWidget::event leaves the touch event unaccepted, and that is
        // what lets Qt make mouse events from it.
        return false;
    default:
        return QWidget::event(event);
    }
}

void CustMapViewWidget::resizeEvent(QResizeEvent*)
{
    // The view learns each new size in pixels, the same values getWidth and getHeight return.
    onSizeChanged(width(), height());
}

void CustMapViewWidget::updateMouseStatusInfo(double x, double y)
{
    const auto position = getMapViewPosition();
    if (!position || !m_statusLabel)
        return;
    // A negative coordinate means the pointer is not in use, and the centre is taken instead: in
    // an 801 × 600 widget, integer division gives (400, 300).
    if (x < 0 || y < 0) {
        x = width() / 2;
        y = height() / 2;
    }
    const auto point = geoPointAt(static_cast<int>(x), static_cast<int>(y));
    const int zoom = position->getMapPosition()->zoomLevel;
    // Off the map the line still shows the zoom level, but no coordinates.
    if (!point) {
        m_statusLabel->setText(QStringLiteral("Zoom: %1, outside the world").arg(zoom));
        return;
    }
    m_statusLabel->setText(QStringLiteral("Zoom: %1, Lat: %2, Lon: %3")
                               .arg(zoom)
                               .arg(coordinateText(point->latitude), coordinateText(point->longitude)));
}

void CustMapViewWidget::slot_addWaypoint()
{
    if (!getMapViewPosition())
        return;
    if (const auto point = geoPointAt(m_pressX, m_pressY))
        emit sig_addWaypoint(point->latitude, point->longitude);
}

void CustMapViewWidget::slot_centerHere()
{
    const auto position = getMapViewPosition();
    if (!position)
        return;
    if (const auto point = geoPointAt(m_pressX, m_pressY))
        position->setCenter(*point);
}

void CustMapViewWidget::slot_getGeoForMousePositionLocation()
{
    if (!getMapViewPosition())
        return;
    const auto point = geoPointAt(m_pressX, m_pressY);
    if (!point)
        return;
    // As precise as the position is kept and sent to the services: six decimals.
    const QString text = serviceCoordinate(point->latitude) + QLatin1Char(';') + serviceCoordinate(point->longitude);
    QInputDialog::getText(this, tr("Location on map"), tr("Latitude/Longitude"), QLineEdit::Normal, text,
        nullptr, BUSY_DIALOG_FLAGS);
}

void CustMapViewWidget::slot_openAsOSMPermalink()
{
    const auto position = getMapViewPosition();
    if (!position)
        return;
    const auto point = geoPointAt(m_pressX, m_pressY);
    if (!point)
        return;
    QUrl url;
    // For zoom 12 at 52.52, 13.405 the fragment reads "map=12/52.52/13.405&layers=C": the first
    // arg fills %1, the second fills %2 and %3.
    url.setScheme(QStringLiteral("http"));
    url.setHost(QString::fromLatin1(OSM_WEBSITE_HOST));
    url.setPath(QStringLiteral("/"));
    url.setFragment(QStringLiteral("map=%1/%2/%3&layers=C")
                        .arg(position->getMapPosition()->zoomLevel)
                        .arg(coordinateText(point->latitude), coordinateText(point->longitude)));
    QDesktopServices::openUrl(url);
}

void CustMapViewWidget::createProgessDialog(QString title, QString text)
{
    // Only one dialog exists at a time; an earlier one is hidden and deleted first.
    hideProgressDialog();
    m_progressDialog = new QProgressDialog(this, BUSY_DIALOG_FLAGS);
    m_progressDialog->setWindowModality(Qt::WindowModal);
    m_progressDialog->setWindowTitle(title);
    m_progressDialog->setLabelText(text);
    // With auto close and reset off, only hideProgressDialog ends the dialog.
    m_progressDialog->setAutoClose(false);
    m_progressDialog->setAutoReset(false);
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
    m_progressDialog->setMaximum(0);
    m_progressDialog->setValue(0);
    // The dialog's cancel button leads to progressDialogCanceled.
    connect(m_progressDialog, &QProgressDialog::canceled, this, &CustMapViewWidget::progressDialogCanceled);
    m_progressDialog->show();
}

void CustMapViewWidget::hideProgressDialog()
{
    if (!m_progressDialog)
        return;
    m_progressDialog->hide();
    // deleteLater, because this also runs from the dialog's own canceled signal, while the dialog
    // is still emitting it.
    m_progressDialog->deleteLater();
    m_progressDialog = nullptr;
}

void CustMapViewWidget::progressDialogCanceled()
{
    // Clears the pending query and replaces the web client before the dialog goes.
    m_pendingQuery = 0;
    renewWebClient();
    hideProgressDialog();
}

// Progress is ignored, so the dialog stays a busy indicator until it is hidden.
void CustMapViewWidget::downloadProgress(float) { }
