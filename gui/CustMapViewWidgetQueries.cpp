// The map widget's web requests: place search and "What is here?" at the geocoding
// service, and the update check at the update server, with the messages the user sees.

#include "core/GlobalSettings.h"
#include "dialogs/PlainTextMessage.h"
#include "gui/CustMapViewWidget.h"
#include "gui/LocationQueryProcessor.h"
#include "gui/ServiceCoordinates.h"
#include "mapview/MapViewPosition.h"
#include "mapview/QHttpDownloader.h"
#include "trackreader/TrackManager.h"

#include <QDebug>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

enum PendingQuery { NO_QUERY = 0, REVERSE_GEOCODING = 1, PLACE_SEARCH = 2, UPDATE_CHECK = 3 };

// A path below a service's base URL from the settings, which may end with "/" or not.
QUrl serviceUrl(const QString& base, const QString& path)
{
    QString joined = base;
    while (joined.endsWith(QLatin1Char('/')))
        joined.chop(1);
    return QUrl(joined + path, QUrl::TolerantMode);
}

// A query value as the server must read it back: everything but the unreserved characters
// percent-encoded, so "&", "#", "+" and "=" in a search text stay part of it.
QString encodedValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The file to download as the update reply names it: its last path segment only, so the
// link stays inside the download folder; empty when the reply names no file.
QString downloadFileName(const QString& line)
{
    const QString name = line.trimmed().section(QLatin1Char('/'), -1);
    return name == QLatin1String(".") || name == QLatin1String("..") ? QString() : name;
}

} // namespace

void CustMapViewWidget::renewWebClient()
{
    int timeout = QHttpDownloader::DEFAULT_TIMEOUT_MS;
    qint64 maxBodyBytes = QHttpDownloader::DEFAULT_MAX_BODY_BYTES;
    if (QHttpDownloader* old = m_webClient) {
        timeout = old->getTimeout();
        maxBodyBytes = old->getMaxBodySize();
        old->disconnect(this);
        // Final: the old client reports nothing more, and it may be inside one of its own
        // signals right now.
        old->cancelDownload();
        old->deleteLater();
    }
    m_webClient = new QHttpDownloader(this);
    m_webClient->setTimeout(timeout);
    m_webClient->setMaxBodySize(maxBodyBytes);
    connect(m_webClient, &QHttpDownloader::downloadFailed, this, &CustMapViewWidget::downloadFailed);
    connect(m_webClient, &QHttpDownloader::downloadFinished, this, &CustMapViewWidget::downloadFinished);
    connect(m_webClient, qOverload<float>(&QHttpDownloader::downloadProgress), this,
        &CustMapViewWidget::downloadProgress);
}

void CustMapViewWidget::sendQuery(int kind, const QUrl& url)
{
    m_pendingQuery = kind;
    // Starting a request supersedes the one before: its reply never arrives here.
    m_webClient->downloadData(url.toString(QUrl::FullyEncoded));
}

void CustMapViewWidget::slot_whatIsHereQuery()
{
    if (!getMapViewPosition())
        return;
    // No service is asked about a place off the map.
    const auto point = geoPointAt(m_pressX, m_pressY);
    if (!point)
        return;
    createProgessDialog(tr("Querying..."),
        tr("Querying location information from remote server. This can take a few seconds..."));
    QUrl url = serviceUrl(CGlobalSettings::getInstance()->geocodingBaseUrl, QStringLiteral("/reverse"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    query.addQueryItem(QStringLiteral("lat"), serviceCoordinate(point->latitude));
    query.addQueryItem(QStringLiteral("lon"), serviceCoordinate(point->longitude));
    query.addQueryItem(QStringLiteral("zoom"), QStringLiteral("18"));
    query.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("0"));
    url.setQuery(query);
    sendQuery(REVERSE_GEOCODING, url);
}

void CustMapViewWidget::searchForLocation(QString text, bool restrictToVisibleArea)
{
    createProgessDialog(tr("Searching..."),
        tr("Searching location information from remote server. This can take a few seconds..."));
    QUrl url = serviceUrl(CGlobalSettings::getInstance()->geocodingBaseUrl, QStringLiteral("/search"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    query.addQueryItem(QStringLiteral("q"), encodedValue(text));
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("20"));
    const auto position = getMapViewPosition();
    const auto visible = restrictToVisibleArea && position ? position->getBoundingBox() : nullptr;
    if (visible) {
        query.addQueryItem(QStringLiteral("bounded"), QStringLiteral("1"));
        query.addQueryItem(QStringLiteral("viewbox"),
            serviceCoordinate(visible->minLongitude) + QLatin1Char(',')
                + serviceCoordinate(visible->minLatitude) + QLatin1Char(',')
                + serviceCoordinate(visible->maxLongitude) + QLatin1Char(',')
                + serviceCoordinate(visible->maxLatitude));
    }
    url.setQuery(query);
    sendQuery(PLACE_SEARCH, url);
}

void CustMapViewWidget::checkForAppUpdates(int buildNumber, bool askedByUser)
{
    m_updateBuildNumber = buildNumber;
    m_updateCheckAskedByUser = askedByUser;
    createProgessDialog(tr("Checking for updates..."), QString());
    sendQuery(UPDATE_CHECK,
        serviceUrl(CGlobalSettings::getInstance()->updateCheckBaseUrl, QStringLiteral("/updates/mac.txt")));
}

void CustMapViewWidget::downloadFinished()
{
    hideProgressDialog();
    // The kind is cleared before any message box runs its own event loop, so that a
    // request started meanwhile keeps its kind.
    const int kind = m_pendingQuery;
    m_pendingQuery = NO_QUERY;
    const QByteArray body = m_webClient->receivedData();
    switch (kind) {
    case UPDATE_CHECK:
        showUpdateCheckResult(body);
        break;
    case PLACE_SEARCH:
        showPlaceSearchResult(body);
        break;
    case REVERSE_GEOCODING:
        showWhatIsHereResult(body);
        break;
    default:
        break;
    }
}

void CustMapViewWidget::showUpdateCheckResult(const QByteArray& body)
{
    // The reply is text: a build number on its first line, the file to download on the
    // next; empty lines do not count. A reply that is not such a text (a NUL in it, a
    // first line that is no whole number of the build number's range, a newer build
    // without a file) tells nothing about the newest build.
    const QStringList lines = body.contains('\0')
        ? QStringList()
        : QString::fromUtf8(body).split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    bool isNumber = false;
    const int newest = lines.size() >= 2 ? lines[0].trimmed().toInt(&isNumber, 10) : 0;
    const QString fileName = isNumber ? downloadFileName(lines[1]) : QString();
    if (!isNumber || (newest > m_updateBuildNumber && fileName.isEmpty())) {
        // The check at start-up was not asked for: it goes unnoticed when it fails.
        if (m_updateCheckAskedByUser)
            QMessageBox::warning(this, tr("Error"),
                tr("The check for updates failed: the update server's answer could not be read."),
                QMessageBox::Ok);
        return;
    }
    if (newest > m_updateBuildNumber) {
        const QMessageBox::StandardButton answer = QMessageBox::question(this, tr("Download update"),
            tr("An update has been found. Do you want to download the update now?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            QUrl download = serviceUrl(CGlobalSettings::getInstance()->updateCheckBaseUrl, QString());
            download.setPath(download.path() + QStringLiteral("/dl/") + fileName, QUrl::DecodedMode);
            QDesktopServices::openUrl(download);
        }
    } else {
        QMessageBox::information(
            this, tr("Information"), tr("You already have the latest version installed."), QMessageBox::Ok);
    }
}

void CustMapViewWidget::showPlaceSearchResult(const QByteArray& body)
{
    MapAddons::LocationQueryItems items;
    if (!MapAddons::LocationQueryProcessor().parseNominatimSearchQueryJSON(body.constData(), items))
        showUnreadableReply(tr("Search"));
    else if (items.empty())
        QMessageBox::information(this, tr("Search"), tr("Nothing found."), QMessageBox::Ok);
    else
        emit sig_locationSearchQueryFinished(items);
}

void CustMapViewWidget::showUnreadableReply(const QString& title)
{
    QMessageBox::warning(
        this, title, tr("The search service gave no answer that could be read."), QMessageBox::Ok);
}

void CustMapViewWidget::showWhatIsHereResult(const QByteArray& body)
{
    MapAddons::LocationQueryItems items;
    if (!MapAddons::LocationQueryProcessor().parseNominatimReverseJSON(body.constData(), items)) {
        showUnreadableReply(tr("What is here?"));
        return;
    }
    if (items.empty()) {
        QMessageBox::information(this, tr("What is here?"), tr("Nothing found."), QMessageBox::Ok);
        return;
    }
    // The box shows what fits of the name; a waypoint made of the place keeps all of it.
    const MapAddons::LocationQueryItem place = *items.front();
    const QString name = QString::fromUtf8(place.name.c_str());
    if (!getTrackManager()->editedTrack) {
        showPlainTextMessage(this, QMessageBox::Information, tr("What is here?"), name);
        return;
    }
    QMessageBox box(QMessageBox::Information, tr("What is here?"), QString(), QMessageBox::Yes | QMessageBox::No);
    setPlainTextWithinScreen(box, name);
    box.button(QMessageBox::Yes)->setText(tr("Close"));
    box.button(QMessageBox::No)->setText(tr("Add as waypoint"));
    // The box would take No, the renamed "Add as waypoint", for Escape and its close button:
    // both mean "Close".
    box.setEscapeButton(box.button(QMessageBox::Yes));
    if (box.exec() == QMessageBox::No)
        emit sig_addWhatIsHereResultAsWaypoint(place);
}

void CustMapViewWidget::downloadFailed()
{
    qDebug() << "Download failed";
    hideProgressDialog();
    const int kind = m_pendingQuery;
    m_pendingQuery = NO_QUERY;
    QString text;
    switch (kind) {
    case REVERSE_GEOCODING:
        text = tr("Error while querying. Note that address lookups require an internet connection.");
        break;
    case PLACE_SEARCH:
        text = tr("Error while searching. Note that an internet connection is required.");
        break;
    case UPDATE_CHECK:
        text = tr("Error while checking for updates. Note that an internet connection is required.");
        break;
    default:
        return;
    }
    QMessageBox::warning(this, tr("Error"), text, QMessageBox::Ok);
}
