#include "tests/support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <future>

namespace TestSupport {

namespace {

// Requests are small; a header block beyond this is not a request of our clients.
constexpr int MAX_HEADER_BYTES = 64 * 1024;
constexpr int STREAM_PIECE_BYTES = 64 * 1024;

// A self-signed certificate for 127.0.0.1 (valid 2000 to 2099) and its key, made for these
// tests only: it guards nothing, it lets a client that trusts it talk HTTPS to a loopback
// server.
const char* const LOOPBACK_CERTIFICATE = R"(-----BEGIN CERTIFICATE-----
MIIBXTCCAQKgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjA5OTEyMzEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABP/6HTvjivpbTWxS
SzPsL2FVclZy/DF8ilHJtycvSk2IiO7FXY7f0r6+I81n8cSUovPdXQt1IYtUtqv8
mbMdU7ejQzBBMA8GA1UdEQQIMAaHBH8AAAEwDwYDVR0TAQH/BAUwAwEB/zAdBgNV
HQ4EFgQULI36L5a8FfvVHCqB9sT78Bh3G6MwCgYIKoZIzj0EAwIDSQAwRgIhAJQg
HhAP4EuPYm3+BRPi+Y6ayBUwTLTfqS/JG/MNH+QSAiEAiwJlYjR3li9pAtV2rwJw
qUE+G+mIaVdSyjhOU83l0cg=
-----END CERTIFICATE-----
)";
const char* const LOOPBACK_KEY = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgZt1FrDvQ5KXEJ1ZM
9H3taciNhJZRtEwTY6q9/BNZJ/ChRANCAAT/+h0744r6W01sUksz7C9hVXJWcvwx
fIpRybcnL0pNiIjuxV2O39K+viPNZ/HElKLz3V0LdSGLVLar/JmzHVO3
-----END PRIVATE KEY-----
)";

// Accepts connections as TLS server sockets.
class TlsServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(QSslCertificate(QByteArray(LOOPBACK_CERTIFICATE)));
        socket->setPrivateKey(QSslKey(QByteArray(LOOPBACK_KEY), QSsl::Ec));
        socket->startServerEncryption();
        addPendingConnection(socket);
    }
};

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

// One connection: its unread bytes and whether a request on it is being answered.
struct LoopbackConnection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool answering = false;
    bool first = true;
    bool closing = false;
    qint64 streamLeft = 0;
};

// Lives in the server's thread: accepts connections, parses requests, sends answers.
class LoopbackServerCore : public QObject {
public:
    LoopbackServerCore(LoopbackHttpServer* owner, bool tls)
        : m_owner(owner)
        , m_tls(tls)
    {
    }

    quint16 listen()
    {
        m_server = m_tls ? new TlsServer(this) : new QTcpServer(this);
        m_server->setProxy(QNetworkProxy::NoProxy);
        connect(m_server, &QTcpServer::newConnection, this, &LoopbackServerCore::accept);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        return m_server->serverPort();
    }

    void shutdown()
    {
        if (m_server)
            m_server->close();
        // Aborting a socket reports its end at once, which takes it off the list.
        const auto connections = std::move(m_connections);
        m_connections.clear();
        for (const auto& connection : connections)
            if (connection->socket)
                connection->socket->abort();
    }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            auto connection = std::make_shared<LoopbackConnection>();
            connection->socket = socket;
            m_connections.push_back(connection);
            m_owner->connectionOpened();
            connect(socket, &QTcpSocket::readyRead, this, [this, connection] { read(connection); });
            connect(
                socket, &QTcpSocket::bytesWritten, this, [this, connection] { continueStream(connection); });
            connect(socket, &QTcpSocket::disconnected, this, [this, connection] { closed(connection); });
        }
    }

    void closed(const std::shared_ptr<LoopbackConnection>& connection)
    {
        auto it = std::find(m_connections.begin(), m_connections.end(), connection);
        if (it == m_connections.end())
            return;
        m_connections.erase(it);
        if (connection->answering)
            m_owner->requestEnded();
        connection->answering = false;
        m_owner->connectionClosed();
        if (connection->socket)
            connection->socket->deleteLater();
    }

    void read(const std::shared_ptr<LoopbackConnection>& connection)
    {
        QTcpSocket* socket = connection->socket;
        if (!socket)
            return;
        connection->buffer.append(socket->readAll());
        if (connection->first && !connection->buffer.isEmpty() && !m_tls) {
            connection->first = false;
            // A TLS record of type handshake: the client followed a redirect to HTTPS.
            if (static_cast<unsigned char>(connection->buffer.at(0)) == 0x16) {
                m_owner->tlsHandshakeSeen();
                socket->abort();
                return;
            }
        }
        parseNext(connection);
    }

    void parseNext(const std::shared_ptr<LoopbackConnection>& connection)
    {
        QTcpSocket* socket = connection->socket;
        if (!socket || connection->answering || connection->closing)
            return;
        const int end = connection->buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (connection->buffer.size() > MAX_HEADER_BYTES)
                socket->abort();
            return;
        }
        LoopbackHttpServer::Request request;
        const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(
                    lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const int length = request.headers.value("content-length").toInt();
        if (connection->buffer.size() < end + 4 + length)
            return;
        request.body = connection->buffer.mid(end + 4, length);
        connection->buffer.remove(0, end + 4 + length);

        connection->answering = true;
        m_owner->requestStarted();
        m_owner->recordRequest(request);
        const LoopbackHttpServer::Response response = m_owner->respond(request);
        if (response.firstByteDelayMs > 0)
            QTimer::singleShot(response.firstByteDelayMs, this,
                [this, connection, response] { answer(connection, response); });
        else
            answer(connection, response);
    }

    void answer(
        const std::shared_ptr<LoopbackConnection>& connection, const LoopbackHttpServer::Response& response)
    {
        QTcpSocket* socket = connection->socket;
        if (!socket || !connection->answering)
            return;
        if (response.drop) {
            socket->abort();
            return;
        }
        if (!response.raw.isEmpty()) {
            socket->write(response.raw);
            endAnswer(connection, true);
            return;
        }
        const bool streamed = response.streamedBytes > 0;
        const qint64 length = streamed ? response.streamedBytes : response.body.size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
            + reasonPhrase(response.status) + "\r\nContent-Type: " + response.contentType + "\r\n";
        if (!response.location.isEmpty())
            head += "Location: " + response.location + "\r\n";
        if (response.omitContentLength)
            head += "Connection: close\r\n";
        else
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        head += "\r\n";
        socket->write(head);

        if (response.stallAfterBytes >= 0) {
            // Still answering: the connection carries nothing more until it closes.
            socket->write(response.body.left(response.stallAfterBytes));
            return;
        }
        if (streamed) {
            connection->streamLeft = response.streamedBytes;
            connection->closing = response.omitContentLength;
            continueStream(connection);
            return;
        }
        const int pieces = std::max(1, std::min(response.pieces, std::max(1, int(response.body.size()))));
        const int pieceSize = (response.body.size() + pieces - 1) / pieces;
        for (int i = 0; i < pieces; ++i) {
            const QByteArray piece = response.body.mid(i * pieceSize, pieceSize);
            const bool last = i == pieces - 1;
            auto send = [this, connection, piece, last, response] {
                if (!connection->socket || !connection->answering)
                    return;
                connection->socket->write(piece);
                if (last)
                    endAnswer(connection, response.omitContentLength);
            };
            if (i == 0)
                send();
            else
                QTimer::singleShot(i * response.pieceIntervalMs, this, send);
        }
    }

    void continueStream(const std::shared_ptr<LoopbackConnection>& connection)
    {
        QTcpSocket* socket = connection->socket;
        if (!socket || connection->streamLeft <= 0 || socket->bytesToWrite() > 4 * STREAM_PIECE_BYTES)
            return;
        static const QByteArray zeros(STREAM_PIECE_BYTES, '\0');
        const qint64 piece = std::min<qint64>(connection->streamLeft, STREAM_PIECE_BYTES);
        socket->write(zeros.constData(), piece);
        connection->streamLeft -= piece;
        if (connection->streamLeft == 0)
            endAnswer(connection, connection->closing);
    }

    void endAnswer(const std::shared_ptr<LoopbackConnection>& connection, bool close)
    {
        if (connection->answering) {
            connection->answering = false;
            m_owner->requestEnded();
        }
        if (close) {
            connection->closing = true;
            connection->socket->disconnectFromHost();
            return;
        }
        // Keep-alive: a request that arrived meanwhile is answered now.
        parseNext(connection);
    }

    LoopbackHttpServer* m_owner;
    bool m_tls;
    QTcpServer* m_server = nullptr;
    std::vector<std::shared_ptr<LoopbackConnection>> m_connections;
};

LoopbackHttpServer::Response LoopbackHttpServer::Response::ok(
    const QByteArray& body, const QByteArray& contentType)
{
    Response response;
    response.body = body;
    response.contentType = contentType;
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::withStatus(int code, const QByteArray& body)
{
    Response response;
    response.status = code;
    response.body = body;
    response.contentType = "text/plain";
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::redirect(const QByteArray& location)
{
    Response response = withStatus(302);
    response.location = location;
    return response;
}

LoopbackHttpServer::LoopbackHttpServer(bool tls)
    : m_tls(tls)
{
    ensureCoreApplication();
    // A plain thread with an event loop of its own. The listening socket is made and
    // destroyed inside it, the port handed over through a promise and its end through its
    // join: hand-overs that the thread checker sees, where Qt's own (built without it) it
    // cannot.
    std::promise<std::pair<quint16, QEventLoop*>> listening;
    auto started = listening.get_future();
    m_thread = std::thread([this, &listening] {
        QEventLoop loop;
        LoopbackServerCore core(this, m_tls);
        listening.set_value({ core.listen(), &loop });
        loop.exec();
        core.shutdown();
    });
    const auto [port, loop] = started.get();
    m_port = port;
    m_loop = loop;
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
    m_thread.join();
}

QString LoopbackHttpServer::url(const QString& path) const
{
    return (m_tls ? QStringLiteral("https://127.0.0.1:") : QStringLiteral("http://127.0.0.1:"))
        + QString::number(m_port) + path;
}

void LoopbackHttpServer::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    m_handler = std::move(handler);
}

LoopbackHttpServer::Response LoopbackHttpServer::respond(const Request& request)
{
    Handler handler;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        handler = m_handler;
    }
    return handler ? handler(request) : Response::withStatus(404);
}

void LoopbackHttpServer::recordRequest(const Request& request)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    m_requests.push_back(request);
}

void LoopbackHttpServer::requestStarted()
{
    std::lock_guard<std::mutex> locker(m_mutex);
    m_maxInFlight = std::max(m_maxInFlight, ++m_inFlight);
}

void LoopbackHttpServer::requestEnded()
{
    std::lock_guard<std::mutex> locker(m_mutex);
    --m_inFlight;
}

void LoopbackHttpServer::connectionOpened()
{
    std::lock_guard<std::mutex> locker(m_mutex);
    m_maxOpen = std::max(m_maxOpen, ++m_open);
}

void LoopbackHttpServer::connectionClosed()
{
    std::lock_guard<std::mutex> locker(m_mutex);
    --m_open;
}

void LoopbackHttpServer::tlsHandshakeSeen()
{
    std::lock_guard<std::mutex> locker(m_mutex);
    ++m_tlsHandshakes;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_requests;
}

int LoopbackHttpServer::requestCount() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return static_cast<int>(m_requests.size());
}

int LoopbackHttpServer::maxConcurrentRequests() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_maxInFlight;
}

int LoopbackHttpServer::maxOpenConnections() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_maxOpen;
}

int LoopbackHttpServer::openConnections() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_open;
}

int LoopbackHttpServer::tlsHandshakes() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_tlsHandshakes;
}

void LoopbackHttpServer::resetCounts()
{
    std::lock_guard<std::mutex> locker(m_mutex);
    m_requests.clear();
    m_maxInFlight = m_inFlight;
    m_maxOpen = m_open;
    m_tlsHandshakes = 0;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    if (condition())
        return true;
    // The loop sleeps until an event arrives, so replies are handled as they come; the
    // condition is looked at every millisecond.
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer elapsed;
    elapsed.start();
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        met = condition();
        if (met || elapsed.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return met;
}

void processEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

bool trustLoopbackCertificate()
{
    if (!QSslSocket::supportsSsl())
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QSslCertificate certificate { QByteArray(LOOPBACK_CERTIFICATE) };
    if (!configuration.caCertificates().contains(certificate)) {
        configuration.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    return true;
}

void ensureCoreApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "tessaline_network_tests";
        static char* argv[] = { name, nullptr };
        // Lives for the rest of the process, as an application object does.
        static QCoreApplication* application = new QCoreApplication(argc, argv);
        (void)application;
    }
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

} // namespace TestSupport

#if defined(__SANITIZE_ADDRESS__)
// A TLS handshake that the loopback server breaks off leaves OpenSSL's per-thread error
// state and handshake objects in the network layer's thread, which OpenSSL (loaded by Qt
// at run time) does not release before the process ends. That memory is OpenSSL's; leaks
// of our own code stay reported. Weak, so that widget tests, which link their own list
// (WidgetLeakSuppressions.cpp, holding these too), keep theirs.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:libcrypto.so\nleak:libssl.so\n";
}
#endif
