/*
 * Builds the about box from its form and deletes the form on destruction.
 */
#include "dialogs/InfoDialog.h"

#include "ui_InfoDialog.h"

InfoDialog::InfoDialog(QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui_InfoDialog)
{
    m_ui->setupUi(this);
}

InfoDialog::~InfoDialog()
{
    delete m_ui;
}
