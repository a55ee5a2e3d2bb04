#pragma once

// Raster tiles for the tests of the SQLite and online tile sources: PNG images made with
// the toolkit, tile files in the OSMDroid SQLite layout written and read, and a pixel
// comparison of a tile bitmap with an image decoded by the toolkit (not by our codecs).

#include "core/CppSQLite3.h"
#include "rendertheme/Bitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace RasterTiles {

// One row of a tile file: column, row, the z column as stored and the image bytes.
struct StoredTile {
    long long x;
    long long y;
    long long z;
    std::string image;
    // The zoom level of a tile file of map type 2, which stores 17 − zoom.
    int zoom() const { return static_cast<int>(17 - z); }
};

// A PNG of one colour, 0xAARRGGBB.
inline std::string png(int width, int height, uint32_t argb)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(argb);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The 32-bit value that a pixel of the colour 0xAARRGGBB has in a tile bitmap (bytes blue,
// green, red, alpha), read from memory.
inline uint32_t memoryPixel(uint32_t argb)
{
    const unsigned char bytes[4] = { static_cast<unsigned char>(argb), static_cast<unsigned char>(argb >> 8),
        static_cast<unsigned char>(argb >> 16), static_cast<unsigned char>(argb >> 24) };
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

inline bool writeTileFile(const std::string& path, const std::vector<StoredTile>& rows, bool withTable = true)
{
    CppSQLite3DB db;
    if (!db.open(path.c_str()))
        return false;
    if (!withTable)
        return db.execDML("CREATE TABLE info (maxzoom Int, minzoom Int)") >= 0;
    if (db.execDML("CREATE TABLE tiles (x int, y int, z int, s int, image blob, PRIMARY KEY (x,y,z,s))") < 0)
        return false;
    CppSQLite3Statement insert
        = db.compileStatement("INSERT INTO tiles (x, y, z, s, image) VALUES (?, ?, ?, 0, ?)");
    for (const StoredTile& row : rows) {
        insert.bind(1, row.x);
        insert.bind(2, row.y);
        insert.bind(3, row.z);
        insert.bind(
            4, reinterpret_cast<const unsigned char*>(row.image.data()), static_cast<int>(row.image.size()));
        if (insert.execDML() != 1)
            return false;
    }
    return true;
}

inline std::vector<StoredTile> readTileFile(const std::string& path)
{
    std::vector<StoredTile> tiles;
    CppSQLite3DB db;
    if (!db.openReadOnly(path.c_str()))
        return tiles;
    CppSQLite3Query rows = db.execQuery("SELECT x, y, z, image FROM tiles ORDER BY z DESC, y, x");
    while (!rows.failed() && !rows.eof()) {
        int length = 0;
        const unsigned char* blob = rows.getBlobField(3, length);
        tiles.push_back({ rows.getInt64Field(0), rows.getInt64Field(1), rows.getInt64Field(2),
            std::string(reinterpret_cast<const char*>(blob), blob ? size_t(length) : 0) });
        if (!rows.nextRow())
            break;
    }
    return tiles;
}

// The toolkit's picture of the image bytes, as straight-alpha pixels.
inline QImage decode(const std::string& image)
{
    return QImage::fromData(reinterpret_cast<const uchar*>(image.data()), static_cast<int>(image.size()))
        .convertToFormat(QImage::Format_ARGB32);
}

// The pixels of the picture that differ from those of the image (a picture of another size
// differs everywhere), within the part of the picture at (left, top) of the given size.
inline size_t differingPixels(
    const unsigned char* pixels, int stride, const QImage& image, int left, int top, int width, int height)
{
    size_t differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixels + size_t(top + y) * stride + size_t(left + x) * 4;
            const QRgb expected = image.pixel(x, y);
            differing += p[0] != qBlue(expected) || p[1] != qGreen(expected) || p[2] != qRed(expected)
                || p[3] != qAlpha(expected);
        }
    }
    return differing;
}

inline size_t differingPixels(MapRenderTheme::Bitmap& bitmap, const std::string& image)
{
    const QImage expected = decode(image);
    if (expected.width() != bitmap.getWidth() || expected.height() != bitmap.getHeight()
        || !bitmap.getPixels())
        return size_t(bitmap.getWidth()) * size_t(bitmap.getHeight()) + 1;
    return differingPixels(
        bitmap.getPixels(), bitmap.getWidth() * 4, expected, 0, 0, expected.width(), expected.height());
}

} // namespace RasterTiles

namespace RasterTiles {

// The pixels of a tile placed at (tileLeft, tileTop) in a view picture of the given size
// that differ from the tile's image; the part outside the picture is not compared.
inline size_t differingTilePixels(const unsigned char* picture, int width, int height, const QImage& tile,
    long long tileLeft, long long tileTop)
{
    size_t differing = 0;
    for (int y = 0; y < tile.height(); ++y) {
        const long long py = tileTop + y;
        if (py < 0 || py >= height)
            continue;
        for (int x = 0; x < tile.width(); ++x) {
            const long long px = tileLeft + x;
            if (px < 0 || px >= width)
                continue;
            const unsigned char* p = picture + (size_t(py) * size_t(width) + size_t(px)) * 4;
            const QRgb expected = tile.pixel(x, y);
            differing += p[0] != qBlue(expected) || p[1] != qGreen(expected) || p[2] != qRed(expected)
                || p[3] != qAlpha(expected);
        }
    }
    return differing;
}

} // namespace RasterTiles
