/*
 * Holds a bitmap's pixels in a shared buffer and loads, scales, rotates, swaps and encodes them
 * through static codec and scaler pointers shared by every bitmap. When one of those pointers is
 * null, the operations that need it fail with null or false. Raster loaders decode into a codec
 * buffer, size a target from the theme's bitmap properties, allocate a bitmap of 4 bytes per pixel
 * and copy or scale into it. SVGs are rendered straight into the new bitmap. Rotation goes through
 * CImg, which wants the samples plane by plane, so the pixels are made planar before rotating and
 * interleaved again afterwards.
 */
#include "graphics/AGGBitmap.h"

#include "core/MapSettings.h"
#include "graphics/ImageLimits.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// CImg is built without any display support; only its image operations are used.
#define cimg_display 0
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wshadow"
#include <CImg.h>
#pragma GCC diagnostic pop

using MapRenderTheme::BitmapProperties;
using MapRenderTheme::RenderDefs;

namespace MapGenerator {

// Null until set; each loader and encoder checks the one it needs.
std::shared_ptr<ImageFormatInterface> AGGBitmap::m_jpgProcessor;
std::shared_ptr<ImageFormatInterface> AGGBitmap::m_pngProcessor;
std::shared_ptr<ImageFormatInterface> AGGBitmap::m_svgProcessor;
std::shared_ptr<ImageScalerInterface> AGGBitmap::m_imageScaler;

namespace {

// A codec's buffer, released with free on every path.
struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using CodecBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

// Truncates a target side toward zero; NaN, negative and enormous values become 0 or -1
// so that the caller's size check refuses them instead of converting out of range.
long long truncateSide(float value)
{
    if (std::isnan(value) || value <= 0.0f)
        return 0;
    // From MAX_IMAGE_SIDE + 1 upward, infinity included.
    if (value >= static_cast<float>(MAX_IMAGE_SIDE) + 1.0f)
        return -1;
    // Below the bound the cast truncates: 12.7 gives 12, and 0.5 gives 0.
    return static_cast<long long>(value);
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string lowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Looks at bytes 1 to 3 only, so the caller must supply at least four bytes; the callers treat
// anything without "PNG" there as JPEG.
bool hasPngSignature(const unsigned char* bytes) { return bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G'; }

ImageFormatInterface* codecForKind(int kind)
{
    // KIND_UNKNOWN and any other kind have no codec, and a codec that is not installed gives null
    // as well.
    if (kind == AGGBitmap::KIND_PNG)
        return AGGBitmap::m_pngProcessor.get();
    if (kind == AGGBitmap::KIND_JPEG)
        return AGGBitmap::m_jpgProcessor.get();
    return nullptr;
}

// Puts a decoded w × h image into the pixels of `target`: a copy when the sizes agree,
// otherwise one pass of the installed scaler. False when scaling is needed and no scaler
// is installed.
bool placeDecoded(unsigned char* decoded, int w, int h, AGGBitmap& target)
{
    if (w == target.m_width && h == target.m_height) {
        // Every caller passes a target of 4 bytes per pixel, so w × h × 4 bytes fit.
        std::memcpy(target.getPixels(), decoded, imageByteSize(w, h, 4));
        return true;
    }
    if (!AGGBitmap::m_imageScaler)
        return false;
    // An empty target has nothing to write into (and a scaler would allocate instead).
    if (!target.getPixels() || target.m_width <= 0 || target.m_height <= 0)
        return true;
    // The decoded rows are w × 4 bytes apart, and the target's sides set the output size.
    AGGBitmap::m_imageScaler->scaleImage(decoded, w, h, 4, w * 4, target.m_width, target.m_height,
                                         target.getPixels());
    return true;
}

} // namespace

AGGBitmap::AGGBitmap() = default;

AGGBitmap::AGGBitmap(int width, int height, int bytesPerPixel)
{
    // A negative argument leaves every member untouched, so the bitmap has no pixels.
    if (width < 0 || height < 0 || bytesPerPixel < 0)
        return;
    m_width = width;
    m_height = height;
    m_bytesPerPixel = bytesPerPixel;
    const size_t bytes = imageByteSize(width, height, bytesPerPixel);
    if (bytes == 0) {
        // Either a side is 0 (a bitmap without pixels) or the product does not fit.
        if (width > 0 && height > 0 && bytesPerPixel > 0)
            m_width = m_height = 0;
        // A 0 × 5 bitmap keeps its sides without pixels, while an overflowing one is zeroed so
        // that its sides describe no buffer.
        return;
    }
    // With nothrow new, a failed allocation leaves a 0 × 0 bitmap without pixels instead of
    // throwing.
    unsigned char* pixels = new (std::nothrow) unsigned char[bytes];
    if (!pixels) {
        m_width = m_height = 0;
        return;
    }
    // array_deleter frees the buffer from new[] with delete[] once the last sharer lets it go.
    m_pixels.reset(pixels, array_deleter<unsigned char>());
}

AGGBitmap::~AGGBitmap()
{
    m_width = 0;
    m_height = 0;
}

void AGGBitmap::destroy()
{
    m_width = 0;
    m_height = 0;
}

int AGGBitmap::getImageFormatFromFile(const std::string& path)
{
    // A ":/" path is a Qt resource, which fopen cannot open, so its name decides: ":/icons/a.PNG"
    // is PNG and any other ending is JPEG.
    if (path.compare(0, 2, ":/") == 0)
        return endsWith(lowerAscii(path), "png") ? KIND_PNG : KIND_JPEG;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return KIND_UNKNOWN;
    unsigned char head[4];
    const size_t got = std::fread(head, 1, 4, file);
    std::fclose(file);
    // A file of fewer than four bytes has no kind; any other file without the signature is taken
    // as JPEG.
    if (got < 4)
        return KIND_UNKNOWN;
    return hasPngSignature(head) ? KIND_PNG : KIND_JPEG;
}

int AGGBitmap::getImageFormatFromData(unsigned char* data, int size)
{
    // At least five bytes are needed, the same rule getBitmapFromCompressedData applies.
    if (!data || size < 5)
        return KIND_UNKNOWN;
    return hasPngSignature(data) ? KIND_PNG : KIND_JPEG;
}

void AGGBitmap::getBitmapTargetSize(BitmapProperties* properties, bool scaleBySettings, const CustSize& imageSize,
                                    CustSize& target)
{
    // Without properties the image keeps its own size, unscaled by the settings.
    if (!properties) {
        target = imageSize;
        return;
    }
    const float f = scaleBySettings ? MapCore::MapSettings::getScaleFactor() : 1.0f;
    const float w = imageSize.width;
    const float h = imageSize.height;
    // DEFAULT: a 20 × 10 image with factor 2 and scale 1.5 gives 60 × 30. TILING ignores the
    // factor and sets the longer side to the scaled tile size, so 20 × 10 with 256 gives 256 ×
    // 128. SIZE multiplies the given size by the factor, and PERCENT takes the given percentages
    // of the factor-scaled image size.
    switch (properties->scaling) {
    case RenderDefs::Scaling::DEFAULT: {
        // A scale of 0 or below is ignored.
        const float s = properties->scale > 0 ? f * properties->scale : f;
        target = CustSize(w * s, h * s);
        break;
    }
    case RenderDefs::Scaling::TILING: {
        const float t = MapCore::MapSettings::getTileSizeScaled();
        if (w > h)
            target = CustSize(t, t * (h / w));
        else
            target = CustSize(t * (w / h), t);
        break;
    }
    case RenderDefs::Scaling::SIZE:
        target = CustSize(properties->width * f, properties->height * f);
        break;
    case RenderDefs::Scaling::PERCENT:
        target = CustSize(properties->width / 100 * (w * f), properties->height / 100 * (h * f));
        break;
    default:
        target = CustSize(w, h);
        break;
    }
}

std::shared_ptr<AGGBitmap> AGGBitmap::getBitmapFromFile(std::shared_ptr<BitmapProperties> properties,
                                                        bool scaleBySettings, bool)
{
    // The trailing bool parameter is not read.
    if (!properties)
        return nullptr;
    ImageFormatInterface* codec = codecForKind(getImageFormatFromFile(properties->src));
    if (!codec)
        return nullptr;
    int w = 0;
    int h = 0;
    CodecBuffer decoded(codec->loadImageFromFile(properties->src.c_str(), w, h, nullptr, -1, -1));
    // The decoded size is checked before it sizes any copy.
    if (!decoded || !isAcceptableImageSize(w, h))
        return nullptr;

    CustSize target(0, 0);
    getBitmapTargetSize(properties.get(), scaleBySettings, CustSize(static_cast<float>(w), static_cast<float>(h)),
                        target);
    // An empty or oversized target leaves nothing sane to draw.
    const long long tw = truncateSide(target.width);
    const long long th = truncateSide(target.height);
    if (!isAcceptableImageSize(tw, th))
        return nullptr;
    // Four bytes per pixel, the layout placeDecoded copies.
    auto bitmap = std::make_shared<AGGBitmap>(static_cast<int>(tw), static_cast<int>(th), 4);
    if (!bitmap->getPixels())
        return nullptr;
    // The bitmap keeps the properties it was sized from.
    bitmap->m_properties = properties;
    if (!placeDecoded(decoded.get(), w, h, *bitmap))
        return nullptr;
    return bitmap;
}

std::shared_ptr<AGGBitmap> AGGBitmap::getBitmapFromSVGFile(std::shared_ptr<BitmapProperties> properties,
                                                           bool scaleBySettings)
{
    if (!properties || !m_svgProcessor)
        return nullptr;
    int w = 0;
    int h = 0;
    if (!m_svgProcessor->getImageDimensions(properties->src.c_str(), w, h))
        return nullptr;
    CustSize target(0, 0);
    getBitmapTargetSize(properties.get(), scaleBySettings, CustSize(static_cast<float>(w), static_cast<float>(h)),
                        target);
    // The bitmap is twice the target on each side, so a 24 × 24 target gives 48 × 48, and the SVG
    // is rendered at that size straight into its pixels.
    const long long bw = truncateSide(2 * target.width);
    const long long bh = truncateSide(2 * target.height);
    if (!isAcceptableImageSize(bw, bh))
        return nullptr;
    auto bitmap = std::make_shared<AGGBitmap>(static_cast<int>(bw), static_cast<int>(bh), 4);
    if (!bitmap->getPixels())
        return nullptr;
    bitmap->m_properties = properties;
    // The rendered size reported back is not used.
    int rw = 0;
    int rh = 0;
    if (!m_svgProcessor->loadImageFromFile(properties->src.c_str(), rw, rh, bitmap->getPixels(), bitmap->m_width,
                                           bitmap->m_height))
        return nullptr;
    return bitmap;
}

std::shared_ptr<AGGBitmap> AGGBitmap::getBitmapFromCompressedData(unsigned char* data, int size,
                                                                  const std::string&,
                                                                  std::shared_ptr<AGGBitmap> target)
{
    if (!data || size < 5)
        return nullptr;
    ImageFormatInterface* codec = codecForKind(hasPngSignature(data) ? KIND_PNG : KIND_JPEG);
    if (!codec)
        return nullptr;
    // A target is written as 32-bit pixels; any other layout would be overrun.
    if (target && (target->m_bytesPerPixel != 4 || !target->getPixels()))
        return nullptr;
    int w = 0;
    int h = 0;
    CodecBuffer decoded(codec->loadImageFromMemory(data, size, w, h, nullptr, -1, -1));
    if (!decoded || !isAcceptableImageSize(w, h))
        return nullptr;
    // A given target is filled in place at its own size, with the decoded image scaled to it, and
    // is itself returned; without one, a bitmap of the decoded size is made.
    std::shared_ptr<AGGBitmap> result = target;
    if (!result) {
        result = std::make_shared<AGGBitmap>(w, h, 4);
        if (!result->getPixels())
            return nullptr;
    }
    if (!placeDecoded(decoded.get(), w, h, *result))
        return nullptr;
    return result;
}

bool AGGBitmap::loadFromFile(const std::string& path, const std::string&)
{
    ImageFormatInterface* codec = codecForKind(getImageFormatFromFile(path));
    // The bitmap keeps its size: the decoded image is copied when it matches and scaled into it
    // otherwise.
    if (!codec || m_bytesPerPixel != 4 || !getPixels())
        return false;
    int w = 0;
    int h = 0;
    CodecBuffer decoded(codec->loadImageFromFile(path.c_str(), w, h, nullptr, -1, -1));
    if (!decoded || !isAcceptableImageSize(w, h))
        return false;
    return placeDecoded(decoded.get(), w, h, *this);
}

std::shared_ptr<AGGBitmap> AGGBitmap::getBitmapFromData(unsigned char* data, int width, int height,
                                                        int bytesPerPixel)
{
    auto bitmap = std::make_shared<AGGBitmap>(width, height, bytesPerPixel);
    // The size comes from the constructed bitmap, so an overflowing or failed allocation copies
    // nothing; otherwise data must hold width × height × bytesPerPixel bytes.
    const size_t bytes = imageByteSize(bitmap->m_width, bitmap->m_height, bitmap->m_bytesPerPixel);
    if (data && bitmap->getPixels())
        std::memcpy(bitmap->getPixels(), data, bytes);
    // Returned even without pixels.
    return bitmap;
}

std::shared_ptr<AGGBitmap> AGGBitmap::scaleBitmap(std::shared_ptr<AGGBitmap> source, int width, int height, bool)
{
    if (!source)
        return nullptr;
    // A matching size returns the source itself, not a copy.
    if (source->m_width == width && source->m_height == height)
        return source;
    if (!m_imageScaler || !isAcceptableImageSize(width, height))
        return nullptr;
    // The copy keeps the source's layout, so a scaler that copies whole pixels of another
    // width stays inside it.
    const int bpp = source->m_bytesPerPixel > 0 ? source->m_bytesPerPixel : 4;
    auto scaled = std::make_shared<AGGBitmap>(width, height, bpp);
    if (!scaled->getPixels())
        return nullptr;
    m_imageScaler->scaleImage(source->getPixels(), source->m_width, source->m_height, bpp,
                              source->m_width * bpp, width, height, scaled->getPixels());
    scaled->m_properties = source->m_properties;
    return scaled;
}

std::shared_ptr<AGGBitmap> AGGBitmap::getPlanarBitmap(AGGBitmap* source)
{
    if (!source)
        return nullptr;
    const int w = source->m_width;
    const int h = source->m_height;
    const int bpp = source->m_bytesPerPixel;
    auto planar = std::make_shared<AGGBitmap>(w, h, bpp);
    const unsigned char* in = source->getPixels();
    unsigned char* out = planar->getPixels();
    // An empty or unallocated source gives a bitmap without pixel data rather than null.
    if (!in || !out)
        return planar;
    // Plane k holds sample k of every pixel: the RGBA pixels r0 g0 b0 a0 r1 g1 b1 a1 become r0 r1
    // g0 g1 b0 b1 a0 a1.
    const size_t plane = static_cast<size_t>(w) * h;
    const int planes = bpp < 4 ? bpp : 4;
    for (size_t i = 0; i < plane; ++i) {
        for (int k = 0; k < planes; ++k)
            out[k * plane + i] = in[i * bpp + k];
    }
    return planar;
}

std::shared_ptr<AGGBitmap> AGGBitmap::getInterleavedBitmap(unsigned char* planes, int width, int height,
                                                           int bytesPerPixel)
{
    auto bitmap = std::make_shared<AGGBitmap>(width, height, bytesPerPixel);
    unsigned char* out = bitmap->getPixels();
    if (!planes || !out)
        return bitmap;
    // The reverse of getPlanarBitmap: planes must hold one width × height plane per sample, up to
    // four.
    const size_t plane = static_cast<size_t>(bitmap->m_width) * bitmap->m_height;
    const int bpp = bitmap->m_bytesPerPixel;
    const int count = bpp < 4 ? bpp : 4;
    for (size_t i = 0; i < plane; ++i) {
        for (int k = 0; k < count; ++k)
            out[i * bpp + k] = planes[k * plane + i];
    }
    return bitmap;
}

std::shared_ptr<AGGBitmap> AGGBitmap::getRotatedBitmap(float angle, float, float)
{
    // Only 4-byte pixels are rotated; the two trailing floats are not read.
    if (m_bytesPerPixel != 4)
        return nullptr;
    // A NaN or infinite angle would make the rotated size meaningless.
    if (!std::isfinite(angle))
        angle = 0.0f;
    // An empty bitmap rotates to a 0 × 0 one.
    if (m_width <= 0 || m_height <= 0 || !getPixels())
        return std::make_shared<AGGBitmap>(0, 0, 4);
    std::shared_ptr<AGGBitmap> planar = getPlanarBitmap(this);
    // CImg stores its samples plane by plane, the layout of the planar bitmap.
    const cimg_library::CImg<unsigned char> image(planar->getPixels(), static_cast<unsigned>(m_width),
                                                  static_cast<unsigned>(m_height), 1, 4, false);
    // Cubic interpolation; the zero border makes every uncovered pixel fully transparent.
    const cimg_library::CImg<unsigned char> rotated = image.get_rotate(angle, 2, 0);
    // get_rotate grows the image to the rotated bounding box, so 10 × 20 turned 90 degrees comes
    // back 20 × 10.
    return getInterleavedBitmap(const_cast<unsigned char*>(rotated.data()), static_cast<int>(rotated.width()),
                                static_cast<int>(rotated.height()), planar->m_bytesPerPixel);
}

void AGGBitmap::setImageDataFromRGBBuffer(unsigned char* rgb)
{
    unsigned char* out = getPixels();
    if (!rgb || !out || m_bytesPerPixel < 4)
        return;
    // Reads three bytes per pixel for width × height pixels and makes each pixel fully opaque;
    // bytes past the fourth of a wider pixel are left as they are.
    const size_t count = static_cast<size_t>(m_width) * m_height;
    for (size_t i = 0; i < count; ++i) {
        unsigned char* pixel = out + i * m_bytesPerPixel;
        pixel[0] = rgb[i * 3 + 0];
        pixel[1] = rgb[i * 3 + 1];
        pixel[2] = rgb[i * 3 + 2];
        pixel[3] = 255;
    }
}

void AGGBitmap::swapRB()
{
    const size_t bytes = imageByteSize(m_width, m_height, m_bytesPerPixel);
    // The byte count must fit the int that the buffer version takes; above that, nothing is
    // swapped.
    if (getPixels() && bytes > 0 && bytes <= static_cast<size_t>(INT32_MAX))
        swapRB(getPixels(), static_cast<int>(bytes), false);
}

void AGGBitmap::swapRB(unsigned char* data, int size, bool opaque)
{
    if (!data)
        return;
    // Only whole groups: a trailing partial group would reach past the buffer.
    for (int i = 0; i + 4 <= size; i += 4) {
        // Bytes 0 and 2 of each group trade places: 10 20 30 40 becomes 30 20 10 40, or 30 20 10
        // 255 when opaque.
        const unsigned char b = data[i];
        data[i] = data[i + 2];
        data[i + 2] = b;
        if (opaque)
            data[i + 3] = 255;
    }
}

bool AGGBitmap::saveBitmapToFile(const std::string& path, MapRenderTheme::Bitmap* bitmap, const std::string& format,
                                 int quality)
{
    // The path's ending wins over format: "map.PNG" with format "jpg" is saved as PNG, and
    // anything that is not PNG is saved as JPEG.
    const bool png = endsWith(lowerAscii(path), "png") || format == "png";
    ImageFormatInterface* codec = encoderFor(bitmap, png);
    return codec && codec->saveToFile(path.c_str(), bitmap->getPixels(), bitmap->getWidth(), bitmap->getHeight(),
                                      quality, png ? "png" : "jpg");
}

bool AGGBitmap::encodeBitmap(MapRenderTheme::Bitmap* bitmap, const std::string& format, int quality,
                             std::vector<unsigned char>& bytes)
{
    // Cleared first, so a refusal before encoding leaves it empty.
    bytes.clear();
    // Only format decides here; anything but "png" is JPEG.
    const bool png = format == "png";
    ImageFormatInterface* codec = encoderFor(bitmap, png);
    return codec && codec->saveToMemory(bitmap->getPixels(), bitmap->getWidth(), bitmap->getHeight(), quality,
                                        png ? "png" : "jpg", bytes);
}

ImageFormatInterface* AGGBitmap::encoderFor(MapRenderTheme::Bitmap* bitmap, bool png)
{
    // Null without a bitmap or pixels, or when the chosen codec is not installed.
    if (!bitmap || !bitmap->getPixels())
        return nullptr;
    return png ? m_pngProcessor.get() : m_jpgProcessor.get();
}

} // namespace MapGenerator
