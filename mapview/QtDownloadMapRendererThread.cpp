/*
 * Adapts the HTTP client to the renderer's download-channel interface. startJobDownload and
 * stopThread run on the tile worker and only emit signals that reach the client in this object's
 * thread. The client's end signals arrive as downloadFinished or downloadFailed, which record the
 * outcome and hand the channel back to the renderer through finishedDownload. m_stopped gates both
 * that hand-back and the data accessors.
 */
#include "mapview/QtDownloadMapRendererThread.h"

#include "mapview/QHttpDownloader.h"

QtDownloadMapRendererThread::QtDownloadMapRendererThread(
    MapGenerator::DownloadMapRenderer* renderer, QObject* parent)
    : QObject(parent)
    , MapGenerator::DownloadMapRendererThread(renderer)
    , m_downloader(new QHttpDownloader(this))
{
    connect(
        m_downloader, &QHttpDownloader::downloadFailed, this, &QtDownloadMapRendererThread::downloadFailed);
    connect(m_downloader, &QHttpDownloader::downloadFinished, this,
        &QtDownloadMapRendererThread::downloadFinished);
    connect(m_downloader, qOverload<float>(&QHttpDownloader::downloadProgress), this,
        &QtDownloadMapRendererThread::downloadProgress);
    // Emitted on the tile worker's thread: the client runs in this object's thread.
    connect(
        this, &QtDownloadMapRendererThread::sig_downloadData, m_downloader, &QHttpDownloader::downloadData);
    connect(this, &QtDownloadMapRendererThread::sig_cancelDownload, m_downloader,
        &QHttpDownloader::cancelDownload);
}

QtDownloadMapRendererThread::~QtDownloadMapRendererThread()
{
    // Marked stopped before cancelling, so an end signal arriving meanwhile does not call the
    // renderer about an object being destroyed.
    m_stopped = true;
    emit sig_cancelDownload();
}

bool QtDownloadMapRendererThread::startJobDownload(
    std::shared_ptr<MapGenerator::MapGeneratorJob> job, const std::string& url)
{
    m_stopped = false;
    m_job = std::move(job);
    // Reads false until the client reports this job's end.
    m_success = false;
    // Each byte becomes one character; the call returns at once, and the outcome arrives later
    // through downloadFinished or downloadFailed.
    emit sig_downloadData(QString::fromLatin1(url.data(), static_cast<int>(url.size())));
    return true;
}

void QtDownloadMapRendererThread::stopThread()
{
    m_stopped = true;
    emit sig_cancelDownload();
}

void QtDownloadMapRendererThread::setTimeout(int milliseconds)
{
    m_downloader->setTimeout(milliseconds);
}

unsigned char* QtDownloadMapRendererThread::getDataPtr()
{
    // Null after a stop, so the renderer never reads a body of a cancelled job.
    if (m_stopped)
        return nullptr;
    // The client keeps the body until its next request, which starts only after this
    // channel has been handed back to the renderer.
    return reinterpret_cast<unsigned char*>(const_cast<char*>(m_downloader->receivedData().constData()));
}

int QtDownloadMapRendererThread::getDataSize()
{
    return m_stopped ? 0 : m_downloader->receivedData().size();
}

void QtDownloadMapRendererThread::downloadFinished()
{
    // Set before the renderer is called, so isDownloadSuccess is already true inside
    // finishedDownload.
    m_success = true;
    if (!m_stopped && m_renderer)
        m_renderer->finishedDownload(this);
}

void QtDownloadMapRendererThread::downloadFailed()
{
    m_success = false;
    if (!m_stopped && m_renderer)
        m_renderer->finishedDownload(this);
}

// Progress is received but not passed on.
void QtDownloadMapRendererThread::downloadProgress(float) { }
