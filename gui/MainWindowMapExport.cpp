// The main window's image export and printing of the visible map.

#include "gui/MainWindow.h"

#include "core/GlobalSettings.h"
#include "gui/CustMapViewWidget.h"
#include "gui/EnginePath.h"
#include "gui/Ui_MainWindow.h"
#include "rendertheme/Bitmap.h"

#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

void MainWindow::actionSaveMapAsImage()
{
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Save map as image"), settings->lastMapSaveDir, tr("(*.jpg);;(*.png)"));
    // PNG for a name ending in "png", else JPEG; a failure is not reported.
    if (!path.isEmpty())
        form->mapView->saveMapToImage(enginePath(path));
}

void MainWindow::actionPrintMap()
{
    const auto image = form->mapView->getMapAsImage();
    if (!image) {
        QMessageBox::warning(this, tr("Error"),
            tr("An unknown error occurred while trying to print the map."), QMessageBox::Ok);
        return;
    }
    QPrinter printer(QPrinter::ScreenResolution);
    bool accepted;
    if (printDialogRunner) {
        accepted = printDialogRunner(printer);
    } else {
        QPrintDialog dialog(&printer);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (accepted)
        printImage(*image, printer);
}

void MainWindow::printImage(MapRenderTheme::Bitmap& image, QPrinter& printer)
{
    // The bitmap's bytes are blue, green, red, alpha: ARGB words in memory order.
    const QImage picture(image.getPixels(), image.getWidth(), image.getHeight(), QImage::Format_ARGB32);
    const QImage scaled
        = picture.scaled(printer.width(), printer.height(), Qt::KeepAspectRatio, Qt::FastTransformation);
    QPainter painter(&printer);
    painter.drawImage(static_cast<int>((printer.width() - scaled.width()) * 0.5),
        static_cast<int>((printer.height() - scaled.height()) * 0.5), scaled);
    painter.end();
}
