#pragma once

#include "graphics/ImageFormatInterface.h"

#include <memory>
#include <string>

class AGGSVGRenderer;

// SVG documents through the engine's own SVG reader and rasteriser, for an embedding
// without Qt's SVG module. Keeps the last document it opened, so a size query followed by
// rendering the same file reads it once; one thread at a time.
class SvgFileReader : public ImageFormatInterface {
public:
    SvgFileReader();
    ~SvgFileReader();
    SvgFileReader(const SvgFileReader&) = delete;
    SvgFileReader& operator=(const SvgFileReader&) = delete;

    // The document's size, truncated to whole pixels.
    bool getImageDimensions(const char* path, int& width, int& height) override;
    // Renders the whole document on a transparent background, stretched to the requested
    // size, or at its own size when a requested side is below 1. Null when the document
    // cannot be read or its rendering fails.
    unsigned char* loadImageFromFile(const char* path, int& width, int& height, unsigned char* buffer,
        int requestedWidth, int requestedHeight) override;
    // SVG is read only from files: always null.
    unsigned char* loadImageFromMemory(unsigned char* data, int size, int& width, int& height,
        unsigned char* buffer, int requestedWidth, int requestedHeight) override;
    // SVG is never written: always false.
    bool saveToFile(const char* path, unsigned char* pixels, int width, int height, int quality,
        const char* format) override;

private:
    bool holdDocument(const char* path);

    std::string m_path;
    std::unique_ptr<AGGSVGRenderer> m_renderer;
};
