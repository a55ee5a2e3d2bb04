#pragma once

// Installed image codecs wrapped for the tests: one that passes every call on, for a test to
// override what it watches, and the saves of the map as an image that fail past a file size
// limit, as on a full disk, while no other write of the process can meet that limit.

#include "graphics/AGGBitmap.h"
#include "graphics/ImageFormatInterface.h"
#include "mapview/AbstractMapWorker.h"
#include "mapview/MapView.h"
#include "mapview/OverlayController.h"
#include "tests/support/TestSupport.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// An installed codec wrapped: every call goes on to it. A test overrides what it watches.
class DelegatingCodec : public ImageFormatInterface {
public:
    explicit DelegatingCodec(std::shared_ptr<ImageFormatInterface> codec)
        : m_codec(std::move(codec))
    {
    }

    bool getImageDimensions(const char* path, int& width, int& height) override
    {
        return m_codec->getImageDimensions(path, width, height);
    }
    unsigned char* loadImageFromFile(const char* path, int& width, int& height, unsigned char* buffer,
        int requestedWidth, int requestedHeight) override
    {
        return m_codec->loadImageFromFile(path, width, height, buffer, requestedWidth, requestedHeight);
    }
    unsigned char* loadImageFromMemory(unsigned char* data, int size, int& width, int& height,
        unsigned char* buffer, int requestedWidth, int requestedHeight) override
    {
        return m_codec->loadImageFromMemory(
            data, size, width, height, buffer, requestedWidth, requestedHeight);
    }
    bool saveToFile(const char* path, unsigned char* pixels, int width, int height, int quality,
        const char* format) override
    {
        return m_codec->saveToFile(path, pixels, width, height, quality, format);
    }
    bool saveToMemory(unsigned char* pixels, int width, int height, int quality, const char* format,
        std::vector<unsigned char>& bytes) override
    {
        return m_codec->saveToMemory(pixels, width, height, quality, format, bytes);
    }

protected:
    std::shared_ptr<ImageFormatInterface> m_codec;
};

// For its lifetime, the view's saves of images fail once a file passes the bytes, and
// nothing else does. The file size limit holds for every thread of the process, so it is
// lowered only while the codec writes a file on the saving thread, and the view's threads
// (its tile worker writes the disk cache) are paused until the end, when the installed
// codecs come back.
class FailingImageSaves {
public:
    FailingImageSaves(MapGenerator::MapView& view, size_t bytes)
        : m_view(view)
        , m_png(MapGenerator::AGGBitmap::m_pngProcessor)
        , m_jpg(MapGenerator::AGGBitmap::m_jpgProcessor)
    {
        view.onPause();
        // Paused, the threads no longer read the codecs either.
        if (MapGenerator::AbstractMapWorker* worker = view.getMapWorker())
            worker->awaitPausing();
        if (MapGenerator::OverlayController* overlays = view.getOverlayController())
            overlays->awaitPausing();
        MapGenerator::AGGBitmap::m_pngProcessor = std::make_shared<LimitedCodec>(m_png, bytes, m_limited);
        MapGenerator::AGGBitmap::m_jpgProcessor = std::make_shared<LimitedCodec>(m_jpg, bytes, m_limited);
    }
    ~FailingImageSaves()
    {
        MapGenerator::AGGBitmap::m_pngProcessor = m_png;
        MapGenerator::AGGBitmap::m_jpgProcessor = m_jpg;
        m_view.onResume();
    }
    FailingImageSaves(const FailingImageSaves&) = delete;
    FailingImageSaves& operator=(const FailingImageSaves&) = delete;

    // The number of files written under the limit; a save without it is no failure of the
    // limit's making.
    int limitedSaves() const { return m_limited; }

private:
    class LimitedCodec : public DelegatingCodec {
    public:
        LimitedCodec(std::shared_ptr<ImageFormatInterface> codec, size_t bytes, int& limited)
            : DelegatingCodec(std::move(codec))
            , m_bytes(bytes)
            , m_limited(limited)
        {
        }
        bool saveToFile(const char* path, unsigned char* pixels, int width, int height, int quality,
            const char* format) override
        {
            TestSupport::FileSizeLimit limit(m_bytes);
            if (limit.active())
                ++m_limited;
            return m_codec->saveToFile(path, pixels, width, height, quality, format);
        }

    private:
        size_t m_bytes;
        int& m_limited;
    };

    MapGenerator::MapView& m_view;
    std::shared_ptr<ImageFormatInterface> m_png;
    std::shared_ptr<ImageFormatInterface> m_jpg;
    int m_limited = 0;
};
