#include "dialogs/EditOnlineMapsDBDialog.h"

#include "dialogs/DatabaseRefusal.h"
#include "dialogs/PlainTextMessage.h"
#include "dialogs/TracksListWidget.h"
#include "dialogs/UserAgentField.h"
#include "mapview/DownloadMapSource.h"
#include "trackreader/TrackManager.h"

#include "ui_EditOnlineMapsDBDialog.h"

#include <QMessageBox>

#include <array>

namespace {

// The stored image format text of each entry of the format combo box, in item order.
const std::array<const char*, 3> IMAGE_FORMATS = { "auto", "jpg", "png" };

// The stored text of a combo box index: any index that is not JPEG or PNG means auto.
std::string imageFormatOfIndex(int index)
{
    return index == 1 || index == 2 ? IMAGE_FORMATS[size_t(index)] : IMAGE_FORMATS[0];
}

// The combo box index of a stored text, compared without case; "jpeg" is JPEG too. Any
// other text, or none, shows as auto.
int indexOfImageFormat(const std::string& format)
{
    const QString text = QString::fromStdString(format);
    const auto is = [&text](const char* name) {
        return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is(IMAGE_FORMATS[1]) || is("jpeg"))
        return 1;
    if (is(IMAGE_FORMATS[2]))
        return 2;
    return 0;
}

} // namespace

EditOnlineMapsDBDialog::EditOnlineMapsDBDialog(
    std::shared_ptr<MapTrack::TrackManager> trackManager, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_ui(new Ui_EditOnlineMapsDBDialog)
    , m_trackManager(std::move(trackManager))
{
    m_ui->setupUi(this);
    connect(
        m_ui->btnAddMapToList, &QPushButton::pressed, this, &EditOnlineMapsDBDialog::btnAddAsNewMapPressed);
    connect(
        m_ui->btnSaveChanges, &QPushButton::pressed, this, &EditOnlineMapsDBDialog::btnSaveChangesPressed);
    connect(m_ui->listWidget, &TracksListWidget::sig_removeSelectedItem, this,
        &EditOnlineMapsDBDialog::listBoxRemoveSelected);
    // The form follows the row the list highlights, never one it only makes current: on
    // taking the focus by Tab, or keeping it after a Ctrl+click deselected the row.
    connect(m_ui->listWidget, &TracksListWidget::sig_highlightChanged, this,
        [this] { listBoxRowChanged(m_ui->listWidget->highlightedRow()); });
    // A database that cannot be written keeps its sources as they are.
    m_ui->btnSaveChanges->setEnabled(!readOnly());
    m_ui->btnAddMapToList->setEnabled(!readOnly());
    m_listRead = reloadOnlineMapsFromDB();
    // The user starts typing a new source's name.
    m_ui->edtMapName->setFocus();
}

EditOnlineMapsDBDialog::~EditOnlineMapsDBDialog()
{
    delete m_ui;
}

bool EditOnlineMapsDBDialog::reloadOnlineMapsFromDB()
{
    std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> read;
    if (m_trackManager && !m_trackManager->getOnlineMapsFromDB(read))
        return false;
    // Row ids name sources only within the file they were read from: the list and that file
    // are replaced together, or not at all.
    m_listFile = m_trackManager ? m_trackManager->listedDatabaseFile() : MapTrack::ListedFile();
    m_sources = std::move(read);
    // Clearing moves the current row to -1, which the row handler passes over.
    m_ui->listWidget->clear();
    for (const auto& source : m_sources)
        m_ui->listWidget->addItem(QString::fromStdString(source->name));
    return true;
}

void EditOnlineMapsDBDialog::reportFailedChange(const QString& name)
{
    using Outcome = MapTrack::TrackManager::DatabaseOutcome;
    const Outcome change = m_trackManager->lastDatabaseOutcome();
    QString failure;
    if (change.failure == Outcome::Failure::OnlineMapGone)
        failure = tr("The online map \"%1\" is no longer in the database.").arg(nameOnOneLine(name));
    else if (change.failure == Outcome::Failure::Changed)
        failure = DatabaseRefusal::changedText(DatabaseRefusal::RecordKind::OnlineMap,
            { { name,
                change.changed.empty() ? name : QString::fromStdString(change.changed.front().nameNow) } });
    else if (change.failure == Outcome::Failure::Replaced)
        failure = DatabaseRefusal::replacedText(*m_trackManager);
    else
        failure = DatabaseRefusal::changeText(*m_trackManager);
    // The list shows what the database holds, or says that it could not be read.
    const bool reread = DatabaseRefusal::rereadAfter(
        *m_trackManager, change, [this] { return highlightSourceAfterReload(-1); });
    // A source's name is shown as it stands: markup in it is part of the name.
    showPlainTextMessage(this, QMessageBox::Warning, tr("Error"),
        DatabaseRefusal::afterReread(failure, reread, *m_trackManager));
}

bool EditOnlineMapsDBDialog::readOnly() const
{
    return m_trackManager && m_trackManager->isDatabaseReadOnly();
}

MapGenerator::DownloadMapSource* EditOnlineMapsDBDialog::sourceOfRow(int row) const
{
    if (row < 0 || size_t(row) >= m_sources.size())
        return nullptr;
    return m_sources[size_t(row)].get();
}

void EditOnlineMapsDBDialog::takeFormInto(MapGenerator::DownloadMapSource& source) const
{
    // The user agent has been checked; nothing else is: empty texts and a minimum above
    // the maximum are kept as entered. The spin boxes accept whole numbers of their range
    // only, so no zoom level is ever a text, "nan" or "inf".
    source.name = m_ui->edtMapName->text().toStdString();
    source.urlTemplate = m_ui->edtMapUrl->text().toStdString();
    source.userAgent = m_ui->edtUserAgent->text().toStdString();
    source.minZoom = m_ui->spinBoxZoomMin->value();
    source.maxZoom = m_ui->spinBoxZoomMax->value();
    source.imageFormat = imageFormatOfIndex(m_ui->comboBoxImageFormat->currentIndex());
}

void EditOnlineMapsDBDialog::listBoxRowChanged(int row)
{
    const MapGenerator::DownloadMapSource* source = sourceOfRow(row);
    if (!source)
        return;
    m_ui->edtMapName->setText(QString::fromStdString(source->name));
    m_ui->edtMapUrl->setText(QString::fromStdString(source->urlTemplate));
    m_ui->edtUserAgent->setText(QString::fromStdString(source->userAgent));
    // Levels outside the spin boxes' range show as the nearer bound.
    m_ui->spinBoxZoomMax->setValue(source->maxZoom);
    m_ui->spinBoxZoomMin->setValue(source->minZoom);
    m_ui->comboBoxImageFormat->setCurrentIndex(indexOfImageFormat(source->imageFormat));
}

void EditOnlineMapsDBDialog::btnSaveChangesPressed()
{
    if (!m_trackManager)
        return;
    MapGenerator::DownloadMapSource* source = sourceOfRow(m_ui->listWidget->highlightedRow());
    if (!source) {
        QMessageBox::warning(this, tr("Error"),
            tr("No map is selected. Select the map to change in the list, or store the form with \"Add as "
               "new map\"."),
            QMessageBox::Ok);
        return;
    }
    if (!acceptUserAgentField(m_ui->edtUserAgent))
        return;
    // The listed source changes only once the database has taken the change: a refused one
    // leaves it as stored, and the form as typed, for another try.
    MapGenerator::DownloadMapSource changed = *source;
    takeFormInto(changed);
    // The box shows the stored text as one of its three entries: unless the user chose
    // another, the text stays as it was stored ("PNG", "jpeg", none, ...).
    if (m_ui->comboBoxImageFormat->currentIndex() == indexOfImageFormat(source->imageFormat))
        changed.imageFormat = source->imageFormat;
    // Only the source as listed, in the file the list was read from, is changed; on success
    // the listed source holds what is stored now, so that a list that cannot be read anew
    // afterwards offers no value the next save would take for another program's change.
    if (!m_trackManager->updateOnlineMap(*source, changed, m_listFile)) {
        reportFailedChange(QString::fromStdString(source->name));
        return;
    }
    // A new name may move the source in the list: it stays highlighted where it went.
    highlightSourceAfterReload(source->recordId);
}

void EditOnlineMapsDBDialog::btnAddAsNewMapPressed()
{
    if (!m_trackManager || !acceptUserAgentField(m_ui->edtUserAgent))
        return;
    MapGenerator::DownloadMapSource source("", "", 0, 0, "", "", "", 0, -1);
    takeFormInto(source);
    const int64_t stored = m_trackManager->addOnlineMap(&source);
    if (stored < 0)
        reportFailedChange(QString::fromStdString(source.name));
    else
        highlightSourceAfterReload(stored);
}

bool EditOnlineMapsDBDialog::highlightSourceAfterReload(int64_t recordId)
{
    if (!reloadOnlineMapsFromDB())
        return false;
    // A failed store gave no record: nothing is highlighted, and the form keeps what was typed.
    if (recordId < 0)
        return true;
    for (size_t row = 0; row < m_sources.size(); ++row) {
        if (m_sources[row]->recordId == recordId) {
            m_ui->listWidget->setCurrentRow(int(row));
            return true;
        }
    }
    return true;
}

void EditOnlineMapsDBDialog::clearForm()
{
    m_ui->edtMapName->clear();
    m_ui->edtMapUrl->clear();
    m_ui->edtUserAgent->clear();
    m_ui->spinBoxZoomMin->setValue(0);
    m_ui->spinBoxZoomMax->setValue(0);
    m_ui->comboBoxImageFormat->setCurrentIndex(0);
}

void EditOnlineMapsDBDialog::listBoxRemoveSelected()
{
    // A list that gets the focus back makes its first row current without highlighting it:
    // only a highlighted row is deleted.
    const MapGenerator::DownloadMapSource* source = sourceOfRow(m_ui->listWidget->highlightedRow());
    if (!source || !m_trackManager)
        return;
    if (readOnly()) {
        QMessageBox::warning(this, tr("Error"),
            tr("The database file cannot be written. Its online maps can be shown, but not changed."),
            QMessageBox::Ok);
        return;
    }
    if (!plainTextQuestionConfirmed(this,
            tr("Do you really want to delete the map entry \"%1\"?")
                .arg(nameOnOneLine(QString::fromStdString(source->name)))))
        return;
    // A source stored otherwise now than listed is left as it is: that is no deletion.
    if (!m_trackManager->removeOnlineMapFromDB(*source, m_listFile)) {
        reportFailedChange(QString::fromStdString(source->name));
        return;
    }
    reloadOnlineMapsFromDB();
    // No row is highlighted now: the form shows no source that the list no longer offers.
    clearForm();
}
