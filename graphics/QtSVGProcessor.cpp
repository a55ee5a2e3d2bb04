/*
 * Renders SVG files to 32-bit ARGB pixels with a single QSvgRenderer member. holdDocument loads a
 * path only when it differs from the last valid one, so getImageDimensions followed by
 * loadImageFromFile on the same path parses it once. A failed load clears the remembered path, so
 * the next call loads again.
 */
#include "graphics/QtSVGProcessor.h"

#include "graphics/ImageLimits.h"
#include "graphics/QtImageProcessor.h"

#include <QImage>
#include <QPainter>
#include <QString>

// The cast picks the constructor that takes a parent object, so the renderer starts with no
// document.
QtSVGProcessor::QtSVGProcessor()
    : m_renderer(static_cast<QObject*>(nullptr))
{
}

bool QtSVGProcessor::holdDocument(const char* path)
{
    if (!path)
        return false;
    if (!m_path.empty() && m_path == path && m_renderer.isValid())
        return true;
    m_renderer.load(QString::fromUtf8(path));
    if (!m_renderer.isValid()) {
        m_path.clear();
        return false;
    }
    m_path = path;
    return true;
}

bool QtSVGProcessor::getImageDimensions(const char* path, int& width, int& height)
{
    if (!holdDocument(path))
        return false;
    const QSize size = m_renderer.defaultSize();
    width = size.width();
    height = size.height();
    return true;
}

unsigned char* QtSVGProcessor::loadImageFromFile(const char* path, int& width, int& height, unsigned char* buffer,
                                                 int requestedWidth, int requestedHeight)
{
    if (!holdDocument(path))
        return nullptr;
    const QSize size = requestedWidth < 1 || requestedHeight < 1 ? m_renderer.defaultSize()
                                                                  : QSize(requestedWidth, requestedHeight);
    // A document may declare any size; rendering it is an allocation like any decode.
    if (!MapGenerator::isAcceptableImageSize(size.width(), size.height()))
        return nullptr;
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull())
        return nullptr;
    // A QImage built from a size has undefined contents, so it is cleared before painting.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block, so painting ends before the pixels are copied.
        QPainter painter(&image);
        m_renderer.render(&painter, QRectF(0, 0, size.width(), size.height()));
    }
    return QtImageProcessor::copyImagePixels(image, width, height, buffer);
}

unsigned char* QtSVGProcessor::loadImageFromMemory(unsigned char*, int, int&, int&, unsigned char*, int, int)
{
    return nullptr;
}

bool QtSVGProcessor::saveToFile(const char*, unsigned char*, int, int, int, const char*) { return false; }
