#pragma once

#include "mapview/AbstractMapWorker.h"

#include <memory>
#include <string>

namespace MapGenerator {

class MapView;

// The tile worker of vector map files and SQLite tile files: takes one job at a time from
// the view's queue, skips it when the memory cache holds the tile by now, takes it from
// the disk cache when it is there (read and decoded here, never on the caller's thread),
// and otherwise lets the tile source produce it into one reused tile bitmap, draws it into
// the frame buffer and stores it in both caches. A tile that cannot be produced is drawn
// in the background colour and not cached, so the next redraw asks for it again.
class MapWorker : public AbstractMapWorker {
    Q_OBJECT

public:
    static const char* const THREAD_NAME;

    MapWorker(MapView* mapView, QObject* parent = nullptr);
    ~MapWorker() override;

    // Under the thread lock, so it may be handed over while the worker runs.
    void setDatabaseRenderer(std::shared_ptr<MapJobProcessor> processor) override;

protected:
    void doWork() override;
    std::string getThreadName() override { return THREAD_NAME; }
    QThread::Priority getThreadPriority() override { return QThread::LowPriority; }
    bool hasWork() override;

private:
    // Produces, draws and stores one tile; the caller holds the thread lock.
    void renderTile(const std::shared_ptr<MapGeneratorJob>& job);

    std::shared_ptr<MapJobProcessor> m_mapGenerator;
};

} // namespace MapGenerator
