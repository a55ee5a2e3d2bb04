#pragma once

#include <QDialog>

class CustMapViewWidget;
class Ui_RasterMapDownloaderDialog;

// The window of the raster map downloader: titled and sized, with no controls yet. It
// keeps the map widget it was made for. The main window creates it once and shows the
// same window modeless on every use; closing it only hides it.
class RasterMapDownloaderDialog : public QDialog {
    Q_OBJECT

public:
    RasterMapDownloaderDialog(CustMapViewWidget* mapWidget, QWidget* parent);
    ~RasterMapDownloaderDialog() override;

private:
    Ui_RasterMapDownloaderDialog* m_ui;
    // Not owned.
    CustMapViewWidget* m_mapWidget;
};
