#pragma once

#include "graphics/ImageFormatInterface.h"

#include <QSvgRenderer>

#include <string>

// SVG documents through Qt's SVG renderer. Keeps the last valid document, so a size query
// followed by rendering the same file parses it once; one thread at a time.
class QtSVGProcessor : public ImageFormatInterface {
public:
    QtSVGProcessor();

    // The document's default size.
    bool getImageDimensions(const char* path, int& width, int& height) override;
    // Renders the whole document on a transparent background, stretched to the requested
    // size, or at its default size when a requested side is below 1.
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

    QSvgRenderer m_renderer;
    std::string m_path;
};
