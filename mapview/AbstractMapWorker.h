#pragma once

#include "mapview/PausableThread.h"
#include "renderer/MapJobProcessor.h"

#include <memory>

namespace MapGenerator {

// The base of the view's tile workers: a pausable thread that the view hands the tile
// source of the open map after creating both.
class AbstractMapWorker : public PausableThread {
    Q_OBJECT

public:
    using PausableThread::PausableThread;

    virtual void setDatabaseRenderer(std::shared_ptr<MapJobProcessor> processor) = 0;
};

} // namespace MapGenerator
