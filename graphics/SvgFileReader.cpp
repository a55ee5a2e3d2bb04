#include "graphics/SvgFileReader.h"

#include "graphics/ImageLimits.h"
#include "graphics/svg/AGGSVGRenderer.h"

#include <cstdlib>

SvgFileReader::SvgFileReader()
    : m_renderer(std::make_unique<AGGSVGRenderer>())
{
}

SvgFileReader::~SvgFileReader() = default;

bool SvgFileReader::holdDocument(const char* path)
{
    if (!path)
        return false;
    if (!m_path.empty() && m_path == path)
        return true;
    if (!m_renderer->openFile(path)) {
        m_path.clear();
        return false;
    }
    m_path = path;
    return true;
}

namespace {

// A document size in whole pixels, truncated; false when it does not fit an int. Whether
// an image of that size may be made is decided where one is made.
bool documentSide(float side, int& pixels)
{
    if (!(side >= 0.0f && side < 2147483648.0f))
        return false;
    pixels = int(side);
    return true;
}

} // namespace

bool SvgFileReader::getImageDimensions(const char* path, int& width, int& height)
{
    int w = 0, h = 0;
    if (!holdDocument(path) || !documentSide(m_renderer->getWidth(), w)
        || !documentSide(m_renderer->getHeight(), h))
        return false;
    width = w;
    height = h;
    return true;
}

unsigned char* SvgFileReader::loadImageFromFile(
    const char* path, int& width, int& height, unsigned char* buffer, int requestedWidth, int requestedHeight)
{
    if (!holdDocument(path))
        return nullptr;
    int w = requestedWidth;
    int h = requestedHeight;
    if ((w < 1 || h < 1)
        && !(documentSide(m_renderer->getWidth(), w) && documentSide(m_renderer->getHeight(), h)))
        return nullptr;
    if (!MapGenerator::isAcceptableImageSize(w, h))
        return nullptr;
    unsigned char* pixels = buffer;
    if (!pixels) {
        pixels = static_cast<unsigned char*>(std::calloc(MapGenerator::imageByteSize(w, h, 4), 1));
        if (!pixels)
            return nullptr;
    }
    // A drawing that fails part way is no image of the document.
    if (!m_renderer->renderImage(pixels, w, h)) {
        if (!buffer)
            std::free(pixels);
        return nullptr;
    }
    width = w;
    height = h;
    return pixels;
}

unsigned char* SvgFileReader::loadImageFromMemory(unsigned char*, int, int&, int&, unsigned char*, int, int)
{
    return nullptr;
}

bool SvgFileReader::saveToFile(const char*, unsigned char*, int, int, int, const char*)
{
    return false;
}
