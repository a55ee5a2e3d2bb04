/*
 * Draws a fixed test picture with Agg2D into a 512-by-512 buffer and saves it as a bitmap in the
 * output folder. test() clears the background and draws an ellipse, a rounded rectangle and a
 * filled polygon. It then sets a font from the font folder and renders the first line of the text
 * file, decoded by decodeLine, and blends two rotated solid images. decodeLine prints diagnostics
 * about the line's UTF-8 validity and a round trip, and returns the code points of its valid
 * prefix.
 */
#include "devchecks/AggTesting.h"

#include "graphics/Agg2D.h"

#include <QDebug>
#include <QImage>
#include <QString>

#include <utf8cpp/utf8.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace {

const int PICTURE_SIZE = 512;
// Four bytes a pixel with no padding, matching the Format_ARGB32 image that wraps the buffer at
// the end.
const int PICTURE_STRIDE = PICTURE_SIZE * 4;

} // namespace

AggTesting::AggTesting(
    std::string fontFolder, std::string textFile, std::string outputFolder, QObject* parent)
    : QObject(parent)
    , m_fontFolder(std::move(fontFolder))
    , m_textFile(std::move(textFile))
    , m_outputFolder(std::move(outputFolder))
{
}

std::vector<unsigned int> AggTesting::decodeLine(const std::string& line)
{
    const int lineNumber = 1;
    const auto validEnd = utf8::find_invalid(line.begin(), line.end());
    const std::string valid(line.begin(), validEnd);
    if (validEnd != line.end()) {
        std::cout << "Invalid UTF-8 encoding detected at line " << lineNumber << "\n";
        std::cout << "This part is fine: " << valid << "\n";
    }

    // Compares the code point count of the valid part with the byte count of the whole line; for
    // "é" that is 1 against 2.
    std::cout << "Length of line " << lineNumber << " is " << utf8::distance(valid.begin(), valid.end())
              << " source: " << line.size() << "\n";

    std::vector<unsigned int> codePoints;
    utf8::utf8to32(valid.begin(), valid.end(), std::back_inserter(codePoints));
    std::cout << "UTF16 length: " << codePoints.size() << std::endl;

    // Each code point goes back as one 16-bit unit: anything above U+FFFF loses its high
    // bits, and a lone surrogate left in the low bits makes the conversion throw. Both are
    // reported as a conversion error.
    std::string reencoded;
    bool converted = true;
    try {
        utf8::utf16to8(codePoints.begin(), codePoints.end(), std::back_inserter(reencoded));
    } catch (const utf8::exception&) {
        converted = false;
    }
    if (!converted || reencoded != valid)
        std::cout << "Error in UTF-16 conversion at line: " << lineNumber << "\n";
    return codePoints;
}

void AggTesting::test()
{
    qDebug() << "OK";

    // Must outlive agg and the QImage that wraps it at the end; the unique_ptr frees it when test
    // returns.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[PICTURE_STRIDE * PICTURE_SIZE]);
    Agg2D agg;
    agg.attach(buffer.get(), PICTURE_SIZE, PICTURE_SIZE, PICTURE_STRIDE);

    agg.clearAll(0, 0, 0, 255);
    agg.flipText(true);
    agg.fillColor(0, 255, 0, 255);
    agg.lineColor(0, 255, 0, 255);
    agg.ellipse(256, 256, 128, 128);

    agg.noFill();
    agg.roundedRect(-10.5, 0.5, 511.5, 511.5, 20);

    agg.resetPath();
    agg.fillColor(0, 255, 0, 255);
    agg.lineColor(0, 255, 0, 255);
    agg.moveTo(-26.3626221, 27.5924561);
    agg.lineTo(26.232132, 26.2495789);
    agg.lineTo(-25.766098, 22.6405899);
    agg.lineTo(-25.6728912, 21.8012878);
    agg.closePolygon();
    agg.lineWidth(3);
    agg.drawPath(Agg2D::FillAndStroke);

    const std::string fontFile = m_fontFolder + "/DejaVuSerifCondensed.ttf";
    agg.font(fontFile.c_str(), 14, false, false, Agg2D::VectorFontCache, 0.0);
    agg.fillColor(255, 0, 0, 255);
    agg.noLine();

    std::ifstream textFile(m_textFile, std::ios::binary);
    // Without the text file nothing more is drawn and no picture is saved.
    if (!textFile) {
        std::cout << "Could not open file" << std::endl;
        return;
    }
    std::string line;
    if (std::getline(textFile, line)) {
        std::vector<unsigned int> codePoints = decodeLine(line);
        agg.text(50, 20, codePoints);

        // The dash pattern is set and then switched off again: the circle is solid.
        std::vector<float> dashes { 1, 3, 2, 5 };
        agg.setDashes(dashes);
        agg.m_dashesEnabled = false;
        agg.lineWidth(2);
        agg.noFill();
        agg.lineColor(255, 0, 0, 255);
        agg.ellipse(40, 40, 20, 20);
    }

    QImage red(200, 100, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QImage green(200, 100, QImage::Format_ARGB32);
    green.fill(Qt::green);
    Agg2D::Image redImage(red.bits(), static_cast<unsigned>(red.width()), static_cast<unsigned>(red.height()),
        red.bytesPerLine());
    Agg2D::Image greenImage(green.bits(), static_cast<unsigned>(green.width()),
        static_cast<unsigned>(green.height()), green.bytesPerLine());

    // c and s make a rotation by 45 degrees, and the translation then moves its origin to (100,
    // 110).
    const double c = std::cos(M_PI / 4);
    const double s = std::sin(M_PI / 4);
    agg::trans_affine turned(c, s, -s, c, 0, 0);
    turned *= agg::trans_affine_translation(100, 110);
    agg.blendImage(redImage, turned);
    agg::trans_affine turnedAgain = turned;
    // Undoes the translation, turns a further 90 degrees and moves back, so the green image lies
    // at 135 degrees about the same point.
    turnedAgain *= agg::trans_affine_translation(-100, -110);
    turnedAgain *= agg::trans_affine_rotation(M_PI / 2);
    turnedAgain *= agg::trans_affine_translation(100, 110);
    agg.blendImage(greenImage, turnedAgain);

    // Wraps the drawn buffer without copying; save picks the file format from the .bmp suffix.
    QImage picture(buffer.get(), PICTURE_SIZE, PICTURE_SIZE, PICTURE_STRIDE, QImage::Format_ARGB32);
    if (!picture.save(QString::fromStdString(m_outputFolder + "/test.bmp")))
        qDebug() << "Error saving test image";
}
