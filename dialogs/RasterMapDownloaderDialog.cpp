/*
 * Builds the downloader window from its form, keeps the map widget pointer without using it, and
 * frees the form on destruction.
 */
#include "dialogs/RasterMapDownloaderDialog.h"

#include "ui_RasterMapDownloaderDialog.h"

RasterMapDownloaderDialog::RasterMapDownloaderDialog(CustMapViewWidget* mapWidget, QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui_RasterMapDownloaderDialog)
    , m_mapWidget(mapWidget)
{
    m_ui->setupUi(this);
}

RasterMapDownloaderDialog::~RasterMapDownloaderDialog()
{
    delete m_ui;
}
