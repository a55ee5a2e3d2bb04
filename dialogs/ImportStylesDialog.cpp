/*
 * Lists render themes by scanning the styles folder, and each folder directly inside it, for XML
 * files. The path of each file found goes into m_themePaths in the same order as its name goes
 * into the list, so a row number is also an index into the paths. reloadStyles rebuilds both
 * together; it runs when the dialog is made and after each archive that unpacks without error. A
 * ZIP archive the user picks is unpacked into the styles folder. OK, or a double-click, takes the
 * path of the selected row and accepts the dialog.
 */
#include "dialogs/ImportStylesDialog.h"

#include "core/GlobalSettings.h"
#include "dialogs/FileDialogStart.h"
#include "dialogs/ZipArchiveExtractor.h"

#include "ui_ImportStylesDialog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

// Folders and files that are not hidden, by name without regard to case.
QFileInfoList visibleEntries(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

} // namespace

ImportStylesDialog::ImportStylesDialog(QWidget* parent)
    : QDialog(parent)
    , m_settings(CGlobalSettings::getInstance())
    , m_ui(new Ui_ImportStylesDialog)
{
    m_ui->setupUi(this);
    connect(m_ui->btnCancel, &QPushButton::pressed, this, &QDialog::reject);
    connect(m_ui->btnImport, &QPushButton::pressed, this, &ImportStylesDialog::importZipFile);
    connect(m_ui->btnInfo, &QPushButton::pressed, this, &ImportStylesDialog::btnInfoPressed);
    connect(m_ui->btnOk, &QPushButton::pressed, this, &ImportStylesDialog::btnOkPressed);
    connect(m_ui->listWidget, &QListWidget::doubleClicked, this, &ImportStylesDialog::listBoxdoubleClicked);
    reloadStyles();
}

ImportStylesDialog::~ImportStylesDialog()
{
    delete m_ui;
}

QString ImportStylesDialog::stylesFolder()
{
    // This uses the first cache location; if there is none, value(0) is empty and the result is
    // just "/styles/".
    return QStandardPaths::standardLocations(QStandardPaths::CacheLocation).value(0)
        + QStringLiteral("/styles/");
}

void ImportStylesDialog::reloadStyles()
{
    // Both are emptied together so that the rows and the paths stay parallel.
    m_themePaths.clear();
    m_ui->listWidget->clear();
    const QString styles = stylesFolder();
    qDebug() << "styles folder:" << styles;

    // The files lying directly in the styles folder, then those one level below it, folder
    // by folder.
    QStringList folders { styles };
    // Only folders directly inside the styles folder are added, so "styles/a/b/theme.xml" is never
    // listed.
    for (const QFileInfo& entry : visibleEntries(styles)) {
        if (entry.isDir())
            folders.append(entry.absoluteFilePath());
    }
    for (const QString& folder : folders) {
        for (const QFileInfo& entry : visibleEntries(folder)) {
            qDebug() << entry.absoluteFilePath();
            // The test runs on the lower-cased path, so "Theme.XML" is listed as well.
            if (entry.isFile() && entry.absoluteFilePath().toLower().endsWith(QLatin1String("xml"))) {
                m_themePaths.append(entry.absoluteFilePath());
                m_ui->listWidget->addItem(entry.fileName());
            }
        }
    }
}

void ImportStylesDialog::btnInfoPressed()
{
    QMessageBox::information(this, tr("Information"),
        tr("To import a style sheet create a ZIP file containing the XML file and the "
           "symbols/patterns in a subdirectory. Do not include any other data in the file."),
        QMessageBox::Ok);
}

void ImportStylesDialog::importZipFile()
{
    const QString archive = QFileDialog::getOpenFileName(this, tr("Mapsforge XML"),
        FileDialogStart::atPath(m_settings->lastStyleDir), tr("Zip Mapsforge file (*.zip)"));
    // An empty path means the file dialog was cancelled.
    if (archive.isEmpty())
        return;
    // The archive's path is not remembered: "lastStyleDir" names the current render theme,
    // and an archive is no theme.
    if (!ZipArchiveExtractor::extractArchiveToDirectory(QFile::encodeName(archive).toStdString(),
            QFile::encodeName(stylesFolder()).toStdString(), false)) {
        // After a failed unpack the list is left as it was, without a reload.
        QMessageBox::warning(this, tr("Error"),
            tr("Error while openen ZIP file containing the Mapsforge style sheet and icon files."),
            QMessageBox::Ok);
        return;
    }
    // The list is read again so that themes just unpacked appear.
    reloadStyles();
}

void ImportStylesDialog::btnOkPressed()
{
    const int row = m_ui->listWidget->currentRow();
    // A row can be current without being selected, so only a selected row counts, and the bounds
    // check keeps at() within m_themePaths; with neither, the dialog still accepts and the chosen
    // theme stays as it was.
    if (!m_ui->listWidget->selectedItems().isEmpty() && row >= 0 && row < m_themePaths.size())
        m_chosenTheme = m_themePaths.at(row);
    accept();
}

void ImportStylesDialog::listBoxdoubleClicked(QModelIndex)
{
    // A double-click does the same as pressing OK.
    btnOkPressed();
}
