#pragma once

#include "mapview/DownloadMapRenderer.h"

#include <QObject>
#include <QString>

#include <atomic>

class QHttpDownloader;

Q_DECLARE_INTERFACE(MapGenerator::DownloadMapRendererThread, "MapGenerator::DownloadMapRendererThread")

// A download channel over the application's HTTP client. It has no thread of its own:
// it lives in the GUI thread, and a download started from the tile worker reaches its
// client through a queued signal. The client's replies come back in the GUI thread.
class QtDownloadMapRendererThread : public QObject, public MapGenerator::DownloadMapRendererThread {
    Q_OBJECT
    Q_INTERFACES(MapGenerator::DownloadMapRendererThread)

public:
    QtDownloadMapRendererThread(MapGenerator::DownloadMapRenderer* renderer, QObject* parent = nullptr);
    ~QtDownloadMapRendererThread() override;

    bool startJobDownload(
        std::shared_ptr<MapGenerator::MapGeneratorJob> job, const std::string& url) override;
    void stopThread() override;
    void setTimeout(int milliseconds) override;
    bool isDownloadSuccess() override { return m_success; }
    unsigned char* getDataPtr() override;
    int getDataSize() override;

signals:
    void sig_downloadData(QString url);
    void sig_cancelDownload();

public slots:
    void downloadFinished();
    void downloadFailed();
    void downloadProgress(float progress);

private:
    QHttpDownloader* m_downloader;
    // Written by the tile worker when a download starts, read in the GUI thread.
    std::atomic<bool> m_success { false };
    std::atomic<bool> m_stopped { false };
};
