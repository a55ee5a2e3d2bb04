#include "mapview/QHttpDownloader.h"

#include "core/MapSettings.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

QHttpDownloader::QHttpDownloader(QObject* parent)
    : QObject(parent)
    , m_networkManager(new QNetworkAccessManager(this))
    , m_timer(new QTimer())
{
    connect(m_timer, &QTimer::timeout, this, &QHttpDownloader::timeoutTimer);
    connect(m_networkManager, &QNetworkAccessManager::finished, this, &QHttpDownloader::finishedRequest);
}

QHttpDownloader::~QHttpDownloader()
{
    m_timer->stop();
    delete m_timer;
    // The manager and its replies are children and go with this object; nothing of theirs
    // may reach a half-destroyed downloader.
    m_networkManager->disconnect();
    if (m_currentReply)
        m_currentReply->disconnect(this);
    m_currentReply = nullptr;
}

void QHttpDownloader::beginRequest()
{
    if (m_currentReply) {
        // Superseded: its end and data belong to no request any more.
        QNetworkReply* old = m_currentReply;
        m_currentReply = nullptr;
        old->disconnect(this);
        if (old->isRunning())
            old->abort();
    }
    m_receivedData.clear();
    m_cancelled = false;
    m_redirects = 0;
    m_timer->start(m_timeout);
}

void QHttpDownloader::applyRedirectPolicy(QNetworkRequest& request)
{
    // A redirect ends its reply; finishedRequest decides whether to follow it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

void QHttpDownloader::watchReply(QNetworkReply* reply)
{
    m_currentReply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this,
        static_cast<void (QHttpDownloader::*)(qlonglong, qlonglong)>(&QHttpDownloader::downloadProgress));
    connect(reply, &QNetworkReply::readyRead, this, &QHttpDownloader::downloadReadReady);
}

void QHttpDownloader::downloadData(QString url)
{
    beginRequest();
    m_getRequest = QNetworkRequest(QUrl(url, QUrl::TolerantMode));
    // A user agent that could break the request's head apart goes out as the default one.
    m_getRequest.setRawHeader("User-Agent",
        QByteArray::fromStdString(
            MapCore::MapSettings::usableUserAgent(MapCore::MapSettings::getInstance()->userAgent)));
    applyRedirectPolicy(m_getRequest);
    m_isGet = true;
    watchReply(m_networkManager->get(m_getRequest));
}

void QHttpDownloader::sendPostRequest(QNetworkRequest& request, const QByteArray& body)
{
    beginRequest();
    QNetworkRequest sent(request);
    applyRedirectPolicy(sent);
    m_isGet = false;
    watchReply(m_networkManager->post(sent, body));
}

bool QHttpDownloader::followRedirect(QNetworkReply* reply)
{
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    const QUrl target = reply->url().resolved(location);
    // A POST's body is not sent on; a GET follows only to HTTPS, and only so often.
    if (!m_isGet || location.isEmpty() || target.scheme() != QLatin1String("https")
        || m_redirects >= MAX_REDIRECTS) {
        // A query may carry a service key: the log names the place, never the key.
        qDebug() << "Redirect refused:" << target.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
        return false;
    }
    ++m_redirects;
    m_receivedData.clear();
    m_getRequest.setUrl(target);
    m_timer->start(m_timeout);
    watchReply(m_networkManager->get(m_getRequest));
    return true;
}

void QHttpDownloader::abortCurrentReply()
{
    if (m_currentReply && m_currentReply->isRunning())
        m_currentReply->abort();
}

void QHttpDownloader::restartTimeout()
{
    if (m_cancelled)
        m_timer->stop();
    else
        m_timer->start(m_timeout);
}

void QHttpDownloader::downloadReadReady()
{
    restartTimeout();
    if (m_cancelled || !m_currentReply)
        return;
    const qint64 available = m_currentReply->bytesAvailable();
    if (available > m_maxBodyBytes - m_receivedData.size()) {
        qDebug() << "Reply body too large, aborting.";
        abortCurrentReply();
        return;
    }
    m_receivedData.append(m_currentReply->readAll());
}

void QHttpDownloader::downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    restartTimeout();
    if (m_cancelled) {
        abortCurrentReply();
        return;
    }
    if (bytesTotal > m_maxBodyBytes) {
        // The announced length alone rules the body out.
        qDebug() << "Reply body too large, aborting.";
        abortCurrentReply();
        return;
    }
    if (bytesTotal > 0)
        emit downloadProgress(
            static_cast<float>(static_cast<double>(bytesReceived) / static_cast<double>(bytesTotal)));
}

void QHttpDownloader::timeoutTimer()
{
    m_timer->stop();
    if (m_cancelled)
        return;
    if (m_currentReply && m_currentReply->isRunning()) {
        qDebug() << "Timeout, aborting.";
        m_currentReply->abort();
    }
}

void QHttpDownloader::finishedRequest(QNetworkReply* reply)
{
    if (reply != m_currentReply) {
        // A superseded request: it already gave way to the current one.
        reply->deleteLater();
        return;
    }
    m_timer->stop();
    m_currentReply = nullptr;
    reply->deleteLater();
    if (m_cancelled)
        return;
    // The body of a reply that ends normally is complete only once what is still buffered
    // has been read.
    if (reply->error() == QNetworkReply::NoError && reply->bytesAvailable() > 0) {
        if (reply->bytesAvailable() > m_maxBodyBytes - m_receivedData.size()) {
            emit downloadFailed();
            return;
        }
        m_receivedData.append(reply->readAll());
    }
    if (reply->error() != QNetworkReply::NoError) {
        emit downloadFailed();
        return;
    }
    // The network layer reports a redirect that it did not follow as a reply without
    // error; its body is not the answer.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        if (!followRedirect(reply))
            emit downloadFailed();
        return;
    }
    emit downloadFinished();
}

void QHttpDownloader::cancelDownload()
{
    m_timer->stop();
    m_networkManager->disconnect();
    m_cancelled = true;
    if (m_currentReply && m_currentReply->isRunning()) {
        qDebug() << "Cancel download requested";
        m_currentReply->abort();
    }
}
