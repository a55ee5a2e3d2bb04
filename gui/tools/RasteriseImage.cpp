// Build-time tool: rasterises one SVG image into a PNG of a given pixel size for the
// embedded resources. Map symbols take one flat colour and a light halo that keeps them
// readable over any background; area patterns get an opaque ground colour.
//
//   tessaline_rasterise SOURCE.svg OUTPUT.png WIDTH HEIGHT [--fill #rrggbb]
//                       [--halo #aarrggbb] [--background #aarrggbb] [--margin PIXELS]
//
// The image is drawn centred inside the margin, keeping its aspect ratio. Exits non-zero,
// with a message, when the SVG cannot be read or the PNG cannot be written.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MAX_SIDE = 1024;

struct Options {
    QString source;
    QString output;
    int width = 0;
    int height = 0;
    QColor fill;
    QColor halo;
    QColor background;
    double margin = 0;
};

int fail(const char* message, const QString& detail)
{
    std::fprintf(stderr, "tessaline_rasterise: %s %s\n", message, detail.toLocal8Bit().constData());
    return 1;
}

bool parseColour(const char* text, QColor& colour)
{
    colour = QColor(QString::fromLatin1(text));
    return colour.isValid();
}

bool parseArguments(int argc, char** argv, Options& options)
{
    if (argc < 5)
        return false;
    options.source = QString::fromLocal8Bit(argv[1]);
    options.output = QString::fromLocal8Bit(argv[2]);
    options.width = std::atoi(argv[3]);
    options.height = std::atoi(argv[4]);
    if (options.width < 1 || options.height < 1 || options.width > MAX_SIDE || options.height > MAX_SIDE)
        return false;
    for (int i = 5; i + 1 < argc; i += 2) {
        const char* name = argv[i];
        const char* value = argv[i + 1];
        bool ok = true;
        if (std::strcmp(name, "--fill") == 0)
            ok = parseColour(value, options.fill);
        else if (std::strcmp(name, "--halo") == 0)
            ok = parseColour(value, options.halo);
        else if (std::strcmp(name, "--background") == 0)
            ok = parseColour(value, options.background);
        else if (std::strcmp(name, "--margin") == 0)
            options.margin = std::atof(value);
        else
            ok = false;
        if (!ok)
            return false;
    }
    return (argc - 5) % 2 == 0;
}

// Every drawn pixel takes the colour, keeping its coverage.
void recolour(QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            line[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), alpha));
        }
    }
}

// A halo one pixel wide around the drawn pixels, beneath them: each pixel's coverage is
// the strongest of its own and its eight neighbours' (the diagonal ones weakened).
QImage withHalo(const QImage& image, const QColor& colour)
{
    const int w = image.width(), h = image.height();
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    for (int y = 0; y < h; ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int coverage = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    int a = qAlpha(reinterpret_cast<const QRgb*>(image.constScanLine(ny))[nx]);
                    if (dx != 0 && dy != 0)
                        a = a * 2 / 3;
                    coverage = std::max(coverage, a);
                }
            }
            const int alpha = coverage * colour.alpha() / 255;
            out[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), alpha));
        }
    }
    QPainter painter(&result);
    painter.drawImage(0, 0, image);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseArguments(argc, argv, options)) {
        std::fprintf(stderr,
            "usage: tessaline_rasterise SOURCE.svg OUTPUT.png WIDTH HEIGHT [--fill COLOUR] "
            "[--halo COLOUR] [--background COLOUR] [--margin PIXELS]\n");
        return 2;
    }
    QSvgRenderer renderer(options.source);
    if (!renderer.isValid())
        return fail("cannot read the SVG image", options.source);

    QImage image(options.width, options.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        const QRectF box(options.margin, options.margin, options.width - 2 * options.margin,
            options.height - 2 * options.margin);
        QSizeF size = renderer.viewBoxF().size();
        if (size.isEmpty())
            size = renderer.defaultSize();
        size.scale(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
            size.width(), size.height());
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, target);
    }
    if (options.fill.isValid())
        recolour(image, options.fill);
    if (options.halo.isValid())
        image = withHalo(image, options.halo);
    if (options.background.isValid()) {
        QImage ground(image.size(), QImage::Format_ARGB32_Premultiplied);
        ground.fill(options.background);
        QPainter painter(&ground);
        painter.drawImage(0, 0, image);
        painter.end();
        image = ground;
    }
    if (!image.convertToFormat(QImage::Format_ARGB32).save(options.output, "PNG"))
        return fail("cannot write", options.output);
    return 0;
}
