// The main window's image export and printing of the visible map.

#include "gui/MainWindow.h"

#include "core/GlobalSettings.h"
#include "dialogs/FileDialogStart.h"
#include "dialogs/PlainTextMessage.h"
#include "dialogs/SaveFailure.h"
#include "gui/CustMapViewWidget.h"
#include "gui/EnginePath.h"
#include "gui/Ui_MainWindow.h"
#include "rendertheme/Bitmap.h"

#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

void MainWindow::actionSaveMapAsImage()
{
    // A name without one of the listed suffixes gets the selected filter's first, and the
    // question whether to replace a file names the file written. The final suffix decides
    // the format: PNG for ".png", JPEG for ".jpg" and ".jpeg".
    const QString path = FileDialogStart::fileToWrite(this, tr("Save map as image"),
        FileDialogStart::inFolder(settings->lastMapSaveDir), tr("(*.jpg *.jpeg);;(*.png)"));
    if (path.isEmpty())
        return;
    if (!form->mapView->saveMapToImage(enginePath(path)))
        showPlainTextMessage(this, QMessageBox::Warning, tr("Error"),
            saveFailureText(path,
                tr("The map could not be saved to the file \"%1\".").arg(QDir::toNativeSeparators(path))));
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
