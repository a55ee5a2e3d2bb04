/*
 * Draws a trip-computer panel into its own bitmap and saves that bitmap as an image file for
 * someone to look at. Nothing is compared, and only a failed save is reported.
 */
#include "devchecks/MapControlsTest.h"

#include "devchecks/TripComputerControl.h"

#include <QDebug>
#include <QImage>
#include <QString>

#include <utility>

MapControlsTest::MapControlsTest(std::string outputFolder, QObject* parent)
    : QObject(parent)
    , m_outputFolder(std::move(outputFolder))
{
}

void MapControlsTest::testTripComputer()
{
    MapControls::TripComputerControl control(240, 60, MapControls::TripComputerControl::TWO_ROWS);
    // 00:50 and 55 seconds, 123.99 km/h, 100.20 km, 1999.55 m.
    control.setValues(123.99f, 100.2f, 1999.55f, 3055333, false);
    control.drawControl();

    auto& bitmap = *control.m_bitmap;
    // QImage wraps the control's pixel buffer without copying it, so the control must outlive the
    // image. Here both live to the end of the routine. Each row is width × bytes per pixel long,
    // for example 240 × 4 = 960 bytes.
    QImage image(bitmap.getPixels(), bitmap.getWidth(), bitmap.getHeight(),
        bitmap.getWidth() * bitmap.getBytesPerPixel(), QImage::Format_ARGB32);
    // The ".bmp" suffix makes QImage choose the BMP format.
    if (!image.save(QString::fromStdString(m_outputFolder + "/tripComputer.bmp")))
        qDebug() << "Error saving test image";
}
