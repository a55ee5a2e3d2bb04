#include "dialogs/OpenOnlineMapDialog.h"

#include "core/GlobalSettings.h"
#include "dialogs/PlainTextMessage.h"
#include "dialogs/TracksListWidget.h"
#include "dialogs/UserAgentField.h"
#include "mapview/DownloadMapRenderer.h"
#include "mapview/DownloadMapSource.h"

#include "ui_OpenOnlineMapDialog.h"

#include <QMessageBox>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> builtInSources()
{
    std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> sources;
    MapGenerator::DownloadMapRenderer::getAvailableDownloadSources(sources);
    return sources;
}

} // namespace

OpenOnlineMapDialog::OpenOnlineMapDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_ui(new Ui_OpenOnlineMapDialog)
    , m_settings(CGlobalSettings::getInstance())
{
    m_ui->setupUi(this);

    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &OpenOnlineMapDialog::acceptedPressed);
    connect(m_ui->listWidget, &QListWidget::doubleClicked, this, &OpenOnlineMapDialog::listBoxDoubleClicked);
    // The URL field follows the row the list highlights, never one it only makes current: on
    // taking the focus by Tab, or keeping it after a Ctrl+click deselected the row.
    connect(m_ui->listWidget, &TracksListWidget::sig_highlightChanged, this,
        [this] { listBoxRowChanged(m_ui->listWidget->highlightedRow()); });
    connect(m_ui->listWidget, &TracksListWidget::sig_removeSelectedItem, this,
        &OpenOnlineMapDialog::listBoxRemoveSelected);
    connect(m_ui->btnAddMapToList, &QPushButton::pressed, this, &OpenOnlineMapDialog::btnAddMapToListPressed);

    m_ui->edtMapUrl->setText(m_settings->lastOnlineMapUrl);
    m_ui->edtUserAgent->setText(m_settings->onlineMapUserAgent);
    reloadMapList();
    // The user starts with the remembered template, ready to change it.
    m_ui->edtMapUrl->setFocus();
}

OpenOnlineMapDialog::~OpenOnlineMapDialog()
{
    delete m_ui;
}

void OpenOnlineMapDialog::reloadMapList()
{
    // Clearing moves the current row to -1, which the row handler ignores.
    m_ui->listWidget->clear();
    for (const auto& source : builtInSources())
        m_ui->listWidget->addItem(QString::fromUtf8(source->name.c_str()));
    for (const QString& urlTemplate : m_settings->onlineMaps)
        m_ui->listWidget->addItem(urlTemplate);
}

bool OpenOnlineMapDialog::takeTemplateOfRow(int row)
{
    if (row < 0)
        return false;
    if (row < FIRST_USER_ROW) {
        const auto sources = builtInSources();
        if (static_cast<size_t>(row) >= sources.size())
            return false;
        m_ui->edtMapUrl->setText(QString::fromUtf8(sources[static_cast<size_t>(row)]->urlTemplate.c_str()));
        return true;
    }
    const int entry = row - FIRST_USER_ROW;
    if (entry >= m_settings->onlineMaps.size())
        return false;
    m_ui->edtMapUrl->setText(m_settings->onlineMaps.at(entry));
    return true;
}

void OpenOnlineMapDialog::listBoxRowChanged(int row)
{
    takeTemplateOfRow(row);
}

void OpenOnlineMapDialog::listBoxDoubleClicked(QModelIndex index)
{
    if (!index.isValid() || !takeTemplateOfRow(index.row()))
        return;
    acceptedPressed();
}

void OpenOnlineMapDialog::acceptedPressed()
{
    // An empty field names no map: OK then leaves everything as it was, as Cancel does.
    if (m_ui->edtMapUrl->text().trimmed().isEmpty()) {
        reject();
        return;
    }
    if (!acceptUserAgentField(m_ui->edtUserAgent))
        return;
    // The store is written by the opener once the map has been switched.
    m_settings->onlineMapUserAgent = m_ui->edtUserAgent->text();
    m_settings->lastOnlineMapUrl = m_ui->edtMapUrl->text();
    accept();
}

void OpenOnlineMapDialog::listBoxRemoveSelected()
{
    // Only the highlighted row goes: not a row the list made current on taking the focus,
    // nor one a Ctrl+click deselected.
    const int row = m_ui->listWidget->highlightedRow();
    const int entry = row - FIRST_USER_ROW;
    if (row < FIRST_USER_ROW || entry >= m_settings->onlineMaps.size())
        return;
    if (!plainTextQuestionConfirmed(this,
            tr("Do you really want to delete the map entry \"%1\"?").arg(m_settings->onlineMaps.at(entry)),
            QMessageBox::No))
        return;
    m_settings->onlineMaps.removeAt(entry);
    m_settings->saveSettings();
    reloadMapList();
    // No row is highlighted now: the field offers no template that the list no longer holds.
    m_ui->edtMapUrl->clear();
}

void OpenOnlineMapDialog::btnAddMapToListPressed()
{
    // Empty and repeated templates are added as they are; the list is kept in order of
    // character codes, upper-case letters first.
    m_settings->onlineMaps.append(m_ui->edtMapUrl->text());
    std::sort(m_settings->onlineMaps.begin(), m_settings->onlineMaps.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    m_settings->saveSettings();
    reloadMapList();
}
