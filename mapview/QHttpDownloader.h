#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QUrl;

// The application's HTTP client: one request at a time, a GET with the user agent of the
// map-engine settings (the default one in place of a user agent that holds a control
// character) or a POST that its caller has built. It lives in the GUI thread;
// other threads reach it through queued connections.
//
// Every request that is not cancelled ends with exactly one of downloadFinished() (read
// receivedData() then) or downloadFailed(). A request fails when nothing has arrived for
// the timeout, be it before its first data or between two pieces of it (a slow reply
// completes as long as it keeps coming; one that stalls halfway is given up), on any
// network, protocol or server error, when its body grows beyond the body limit, and when
// it is redirected to anything but an HTTPS URL or more than MAX_REDIRECTS times. A GET
// follows redirects to HTTPS URLs itself; a POST is not sent on.
//
// cancelDownload() is final: the downloader reports nothing from then on, whatever it is
// asked to do, so its owner releases it or stops using it. A reply of an older request is
// never reported as the end of a newer one.
//
// Slots that end a request emit synchronously, sometimes from inside the network layer's
// own signals: a receiver releases the downloader with deleteLater(), never delete.
class QHttpDownloader : public QObject {
    Q_OBJECT

public:
    static constexpr int DEFAULT_TIMEOUT_MS = 20000;
    // A tile, a search result or an elevation profile is far below this; a reply beyond
    // it is a failure rather than memory spent on it.
    static constexpr qint64 DEFAULT_MAX_BODY_BYTES = 4 * 1024 * 1024;
    static constexpr int MAX_REDIRECTS = 5;

    explicit QHttpDownloader(QObject* parent = nullptr);
    ~QHttpDownloader() override;

    // The body received by the last request: complete after downloadFinished(), whatever
    // arrived after downloadFailed().
    const QByteArray& receivedData() const { return m_receivedData; }

    // Milliseconds to wait for the first data of a request, and for more data after each
    // piece; taken when a request starts and whenever data arrives.
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }
    int getTimeout() const { return m_timeout; }
    // The largest body a request may return, in bytes.
    void setMaxBodySize(qint64 bytes) { m_maxBodyBytes = bytes; }
    qint64 getMaxBodySize() const { return m_maxBodyBytes; }

signals:
    void downloadFinished();
    void downloadFailed();
    // The received fraction of a body of known length, 0 to 1.
    void downloadProgress(float progress);

public slots:
    // Starts a GET of the URL (parsed in tolerant mode) with the settings' user agent.
    void downloadData(QString url);
    void cancelDownload();
    // Starts a POST of the caller's request; the caller sets every header.
    void sendPostRequest(QNetworkRequest& request, const QByteArray& body);
    void finishedRequest(QNetworkReply* reply);
    void timeoutTimer();
    void downloadReadReady();
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);

private:
    // Forgets the previous request and starts the timer for the new one.
    void beginRequest();
    // Data has arrived: the timeout counts afresh from now, unless cancelled.
    void restartTimeout();
    // Makes the reply the current one and connects to it.
    void watchReply(QNetworkReply* reply);
    // Aborts the current reply, if it still runs, as a failure of the request.
    void abortCurrentReply();
    static void applyRedirectPolicy(QNetworkRequest& request);
    // Sends the current GET on to the reply's redirect target when that is an HTTPS URL
    // and fewer than MAX_REDIRECTS redirects were followed; false when it refuses.
    bool followRedirect(QNetworkReply* reply);

    bool m_cancelled = false;
    int m_timeout = DEFAULT_TIMEOUT_MS;
    qint64 m_maxBodyBytes = DEFAULT_MAX_BODY_BYTES;
    int m_redirects = 0;
    // The current request's method, and a GET's request for its redirects.
    bool m_isGet = false;
    QNetworkRequest m_getRequest;
    QNetworkAccessManager* m_networkManager;
    QNetworkReply* m_currentReply = nullptr;
    QTimer* m_timer;
    QByteArray m_receivedData;
};
