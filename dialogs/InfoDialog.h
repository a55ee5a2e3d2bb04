#pragma once

#include <QDialog>

class Ui_InfoDialog;

// The about box: the product name with the application's version, its maker, the
// application icon and links to the website and for writing an e-mail, which open outside
// the application.
class InfoDialog : public QDialog {
    Q_OBJECT

public:
    explicit InfoDialog(QWidget* parent = nullptr);
    ~InfoDialog() override;

private:
    Ui_InfoDialog* m_ui;
};
