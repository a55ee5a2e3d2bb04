#pragma once

#include "graphics/ImageFormatInterface.h"
#include "graphics/ImageScalerInterface.h"
#include "rendertheme/Bitmap.h"
#include "rendertheme/BitmapProperties.h"

#include <memory>
#include <string>
#include <vector>

namespace MapGenerator {

template <typename T>
struct array_deleter {
    void operator()(T* p) const { delete[] p; }
};

// A width and height in pixels, as floats.
struct CustSize {
    CustSize(float width, float height)
        : width(width)
        , height(height)
    {
    }
    float width;
    float height;
};

// The engine's bitmap: rows top to bottom without padding, each pixel blue, green, red,
// alpha (straight alpha). Decodes, scales, rotates and saves through the installed
// plug-ins. No virtual destructor: always held in a std::shared_ptr<AGGBitmap>.
// A bitmap has no lock; its owner serialises access to the pixels.
class AGGBitmap : public MapRenderTheme::Bitmap {
public:
    // Image kinds as the detection operations return them.
    enum ImageKind { KIND_PNG = 0, KIND_JPEG = 1, KIND_UNKNOWN = 2 };

    AGGBitmap();
    // Allocates width × height × bytesPerPixel bytes, not cleared. A negative size, or one
    // that cannot be allocated, gives an empty bitmap (0 × 0, no pixels).
    AGGBitmap(int width, int height, int bytesPerPixel);
    ~AGGBitmap();
    AGGBitmap(const AGGBitmap&) = delete;
    AGGBitmap& operator=(const AGGBitmap&) = delete;

    // Empties the size; the pixels stay allocated until the destructor.
    void destroy() override;
    int getHeight() override { return m_height; }
    unsigned char* getPixels() override { return m_pixels.get(); }
    int getWidth() override { return m_width; }
    int getBytesPerPixel() override { return m_bytesPerPixel; }

    // Decodes an image file (PNG or JPEG by content) into this bitmap, scaled to its size.
    bool loadFromFile(const std::string& path, const std::string& format);
    // This bitmap turned clockwise by angle degrees on a transparent background that holds
    // the whole picture. Null for a bitmap that is not 4 bytes per pixel.
    std::shared_ptr<AGGBitmap> getRotatedBitmap(float angle, float, float);
    // Fills the pixels from packed 3-byte pixels, bytes in the same order, alpha 255.
    void setImageDataFromRGBBuffer(unsigned char* rgb);
    // Exchanges bytes 0 and 2 of every pixel.
    void swapRB();

    static int getImageFormatFromFile(const std::string& path);
    static int getImageFormatFromData(unsigned char* data, int size);
    static std::shared_ptr<AGGBitmap> getBitmapFromFile(std::shared_ptr<MapRenderTheme::BitmapProperties> properties,
                                                        bool scaleBySettings, bool);
    // Rendered at twice the target size.
    static std::shared_ptr<AGGBitmap> getBitmapFromSVGFile(
        std::shared_ptr<MapRenderTheme::BitmapProperties> properties, bool scaleBySettings);
    static void getBitmapTargetSize(MapRenderTheme::BitmapProperties* properties, bool scaleBySettings,
                                    const CustSize& imageSize, CustSize& target);
    static std::shared_ptr<AGGBitmap> getBitmapFromCompressedData(unsigned char* data, int size,
                                                                  const std::string& format,
                                                                  std::shared_ptr<AGGBitmap> target);
    static std::shared_ptr<AGGBitmap> getBitmapFromData(unsigned char* data, int width, int height,
                                                        int bytesPerPixel);
    // The source itself when it already has that size.
    static std::shared_ptr<AGGBitmap> scaleBitmap(std::shared_ptr<AGGBitmap> source, int width, int height, bool);
    // Four planes of width × height bytes: blue, green, red, alpha.
    static std::shared_ptr<AGGBitmap> getPlanarBitmap(AGGBitmap* source);
    static std::shared_ptr<AGGBitmap> getInterleavedBitmap(unsigned char* planes, int width, int height,
                                                           int bytesPerPixel);
    // PNG when the lower-cased path ends in "png" or the format is "png", JPEG otherwise.
    static bool saveBitmapToFile(const std::string& path, MapRenderTheme::Bitmap* bitmap, const std::string& format,
                                 int quality);
    // The bitmap encoded into `bytes`: PNG when the format is "png", JPEG otherwise.
    static bool encodeBitmap(MapRenderTheme::Bitmap* bitmap, const std::string& format, int quality,
                             std::vector<unsigned char>& bytes);
    // Exchanges bytes 0 and 2 of every whole 4-byte group within size; with opaque also sets
    // byte 3 to 255.
    static void swapRB(unsigned char* data, int size, bool opaque);
    // The installed PNG or JPEG codec, or null when there is none or nothing to encode.
    static ImageFormatInterface* encoderFor(MapRenderTheme::Bitmap* bitmap, bool png);

    int m_width = 0;
    int m_height = 0;
    int m_bytesPerPixel = 0;
    std::shared_ptr<MapRenderTheme::BitmapProperties> m_properties;
    std::shared_ptr<unsigned char> m_pixels;

    // The plug-ins, installed once at start-up; null until then.
    static std::shared_ptr<ImageFormatInterface> m_jpgProcessor;
    static std::shared_ptr<ImageFormatInterface> m_pngProcessor;
    static std::shared_ptr<ImageFormatInterface> m_svgProcessor;
    static std::shared_ptr<ImageScalerInterface> m_imageScaler;
};

} // namespace MapGenerator
