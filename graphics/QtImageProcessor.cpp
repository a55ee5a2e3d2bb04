/*
 * Decodes and encodes images through Qt's QImageReader and QImage. Each load builds a reader,
 * either on the UTF-8 path or on a read-only QBuffer over the caller's bytes, and passes it to
 * readImage. readImage rejects oversized images, decodes, optionally rescales, and hands the
 * result to copyImagePixels for the packed 32-bit ARGB copy. Saving encodes into memory with
 * saveToMemory and then writes the bytes with FileSystemUtils::writeFile.
 */
#include "graphics/QtImageProcessor.h"

#include "core/FileSystemUtils.h"
#include "graphics/ImageLimits.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <climits>
#include <cstdlib>
#include <cstring>

bool QtImageProcessor::getImageDimensions(const char*, int&, int&) { return false; }

unsigned char* QtImageProcessor::loadImageFromFile(const char* path, int& width, int& height,
                                                   unsigned char* buffer, int requestedWidth, int requestedHeight)
{
    if (!path)
        return nullptr;
    // File names are UTF-8; ":/" paths read the embedded resources.
    QImageReader reader(QString::fromUtf8(path));
    return readImage(reader, width, height, buffer, requestedWidth, requestedHeight);
}

unsigned char* QtImageProcessor::loadImageFromMemory(unsigned char* data, int size, int& width, int& height,
                                                     unsigned char* buffer, int requestedWidth,
                                                     int requestedHeight)
{
    if (!data || size <= 0)
        return nullptr;
    // fromRawData wraps the caller's bytes without copying them, so the data must outlive the
    // reader; it does, since both end within this call.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), size);
    QBuffer device(&bytes);
    if (!device.open(QIODevice::ReadOnly))
        return nullptr;
    QImageReader reader(&device);
    return readImage(reader, width, height, buffer, requestedWidth, requestedHeight);
}

unsigned char* QtImageProcessor::readImage(QImageReader& reader, int& width, int& height, unsigned char* buffer,
                                           int requestedWidth, int requestedHeight)
{
    reader.setDecideFormatFromContent(true);
    // The header's size is checked before the pixels are allocated, so a file claiming an
    // enormous image costs nothing.
    const QSize announced = reader.size();
    // An unknown header size gives an invalid QSize and skips this check; the decoded size is
    // still checked below in every case.
    if (announced.isValid() && !MapGenerator::isAcceptableImageSize(announced.width(), announced.height()))
        return nullptr;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return nullptr;
    if (!MapGenerator::isAcceptableImageSize(image.width(), image.height()))
        return nullptr;
    // Rescaling needs both requested sides positive and a size different from the decoded one. A
    // request of 0 × 0, or of 640 × 480 for a 640 × 480 image, keeps the image as decoded. The
    // aspect ratio is not kept.
    if (requestedWidth > 0 && requestedHeight > 0 &&
        (requestedWidth != image.width() || requestedHeight != image.height())) {
        if (!MapGenerator::isAcceptableImageSize(requestedWidth, requestedHeight))
            return nullptr;
        image = image.scaled(QSize(requestedWidth, requestedHeight), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    }
    return copyImagePixels(image, width, height, buffer);
}

unsigned char* QtImageProcessor::copyImagePixels(const QImage& source, int& width, int& height,
                                                 unsigned char* buffer)
{
    if (source.isNull())
        return nullptr;
    // Format_ARGB32 holds 0xAARRGGBB per pixel: blue, green, red, alpha in little-endian
    // memory, the bitmap's own order, with straight alpha.
    const QImage image =
        source.format() == QImage::Format_ARGB32 ? source : source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return nullptr;
    const int w = image.width();
    const int h = image.height();
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    if (!buffer) {
        // A caller's buffer must already hold width × height × 4 bytes; rows are copied one by one
        // from constScanLine at width × 4 bytes each.
        buffer = static_cast<unsigned char*>(std::calloc(MapGenerator::imageByteSize(w, h, 4), 1));
        if (!buffer)
            return nullptr;
    }
    for (int y = 0; y < h; ++y)
        std::memcpy(buffer + y * rowBytes, image.constScanLine(y), rowBytes);
    width = w;
    height = h;
    return buffer;
}

bool QtImageProcessor::saveToFile(const char* path, unsigned char* pixels, int width, int height, int quality,
                                  const char* format)
{
    if (!path || !pixels || width <= 0 || height <= 0 || width > INT_MAX / 4)
        return false;
    // Encoded in memory first: the toolkit's PNG writer, told of a failed write (a full
    // disk), leaves its row buffer behind.
    std::vector<unsigned char> bytes;
    if (!saveToMemory(pixels, width, height, quality, format, bytes))
        return false;
    return FileSystemUtils::writeFile(path, bytes.data(), bytes.size());
}

bool QtImageProcessor::saveToMemory(unsigned char* pixels, int width, int height, int quality, const char* format,
                                    std::vector<unsigned char>& bytes)
{
    bytes.clear();
    // The width limit keeps the stride width × 4, which QImage takes as an int, from overflowing.
    if (!pixels || width <= 0 || height <= 0 || width > INT_MAX / 4)
        return false;
    // This QImage wraps the caller's pixels without copying them, so they must stay unchanged
    // until save returns.
    const QImage image(pixels, width, height, width * 4, QImage::Format_ARGB32);
    QByteArray encoded;
    QBuffer device(&encoded);
    if (!device.open(QIODevice::WriteOnly) || !image.save(&device, format, quality))
        return false;
    // Copied out of the QByteArray so the caller receives a plain std::vector.
    bytes.assign(encoded.constData(), encoded.constData() + encoded.size());
    return true;
}
