#pragma once

// An HTTP/1.1 server on 127.0.0.1 (a port of the system's choosing) for tests of the
// network clients. It runs in a thread of its own, so a test may block its own thread
// while the server answers, and it answers every request through a handler the test sets:
// a status with a body, a redirect, a dropped connection, raw bytes in place of HTTP, a
// slow first byte, a body sent in slow pieces, a body that stalls halfway, or a streamed
// body of any length. It records the requests and counts how many were in progress at
// once and how many connections were open at once; a connection that opens with a TLS
// handshake is counted and closed.
//
// Nothing here reaches beyond this machine.

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QEventLoop;

namespace TestSupport {

class LoopbackServerCore;

class LoopbackHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        // Header names in lower case.
        QMap<QByteArray, QByteArray> headers;
        QByteArray body;
    };

    struct Response {
        int status = 200;
        QByteArray contentType = "application/octet-stream";
        QByteArray location;
        QByteArray body;
        // Waits this long after the request before sending anything.
        int firstByteDelayMs = 0;
        // Sends the body in this many pieces, the first at once with the headers, the
        // others this far apart.
        int pieces = 1;
        int pieceIntervalMs = 0;
        // Sends the headers and this many bytes of the body, then nothing more, with the
        // connection left open: a reply that stalls halfway. Off while negative.
        int stallAfterBytes = -1;
        // Sends a body of this many zero bytes in place of body, as fast as the client
        // takes it.
        qint64 streamedBytes = 0;
        // Sends no Content-Length and ends the body by closing the connection.
        bool omitContentLength = false;
        // Closes the connection without an answer.
        bool drop = false;
        // Sends these bytes, not HTTP, and closes the connection.
        QByteArray raw;

        static Response ok(const QByteArray& body, const QByteArray& contentType = "image/png");
        static Response withStatus(int code, const QByteArray& body = QByteArray());
        static Response redirect(const QByteArray& location);
    };

    using Handler = std::function<Response(const Request&)>;

    // Listens at once; port() is 0 when it could not. With tls the server speaks HTTPS
    // with a self-signed certificate for 127.0.0.1 that trustLoopbackCertificate() makes
    // the process's clients accept.
    explicit LoopbackHttpServer(bool tls = false);
    // Closes every connection and ends the thread.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" (or "https://...") followed by the path.
    QString url(const QString& path) const;

    // Answers every later request; 404 while no handler is set. Called on the server's
    // thread.
    void setHandler(Handler handler);

    std::vector<Request> requests() const;
    int requestCount() const;
    // The largest number of requests received but not yet fully answered at one time.
    int maxConcurrentRequests() const;
    // The largest number of connections open at one time.
    int maxOpenConnections() const;
    int openConnections() const;
    // Connections that began with a TLS handshake.
    int tlsHandshakes() const;
    void resetCounts();

private:
    friend class LoopbackServerCore;

    Response respond(const Request& request);
    void recordRequest(const Request& request);
    void requestStarted();
    void requestEnded();
    void connectionOpened();
    void connectionClosed();
    void tlsHandshakeSeen();

    bool m_tls;
    std::thread m_thread;
    QEventLoop* m_loop = nullptr;
    quint16 m_port = 0;

    mutable std::mutex m_mutex;
    Handler m_handler;
    std::vector<Request> m_requests;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
    int m_open = 0;
    int m_maxOpen = 0;
    int m_tlsHandshakes = 0;
};

// Runs the calling thread's event loop until the condition holds; false when it still
// does not after the timeout.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = WORK_TIMEOUT_MS);
// Runs the calling thread's event loop for a while.
void processEventsFor(int milliseconds);
// Adds the HTTPS loopback server's certificate to the authorities that the process's
// clients trust by default; false when the network layer has no TLS support.
bool trustLoopbackCertificate();
// Makes sure that a QCoreApplication exists (created once, for the whole process) and
// that the network clients of the process use no proxy.
void ensureCoreApplication();

} // namespace TestSupport
