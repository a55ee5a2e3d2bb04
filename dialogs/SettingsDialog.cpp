#include "dialogs/SettingsDialog.h"

#include "core/GlobalSettings.h"
#include "mapview/FileSystemTileCache.h"

#include "ui_SettingsDialog.h"

#include <QColorDialog>
#include <QFile>
#include <QMessageBox>

namespace {

// The dynamic property of a colour button that holds its pending colour, alpha included.
// The palette cannot keep the alpha: whenever the button is polished, which first happens
// when the dialog shows, its style sheet sets the Button role to the opaque colour.
const char* const HELD_COLOUR = "heldColour";

QColor heldColour(const QPushButton* button)
{
    return button->property(HELD_COLOUR).value<QColor>();
}

} // namespace

SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui_SettingsDialog)
    , m_settings(CGlobalSettings::getInstance())
{
    m_ui->setupUi(this);
    // The settings store reads a stored number outside these ranges as its default.
    m_ui->spnMapScaleFactor->setRange(
        CGlobalSettings::MAP_SCALE_FACTOR_RANGE.minimum, CGlobalSettings::MAP_SCALE_FACTOR_RANGE.maximum);
    m_ui->spnTrackWidth->setRange(CGlobalSettings::TRACK_WIDTH_RANGE.minimum, CGlobalSettings::TRACK_WIDTH_RANGE.maximum);

    const MapCore::MapSettings* engine = m_settings->mapSettings;
    m_ui->cbxRememberPosition->setChecked(m_settings->rememberMapPosition);
    m_ui->cbxMetricUnits->setChecked(engine->useMetricUnits);
    m_ui->cbxClearCacheOnExit->setChecked(!engine->persistentMapCache);
    m_ui->cbxUniformFont->setChecked(engine->useUnifont);
    m_ui->cbxRememeberLoadedTracks->setChecked(m_settings->rememberLoadedTracks);
    m_ui->cbxCheckForUpdatesOnStart->setChecked(m_settings->checkForUpdatesOnStart);
    m_ui->spnMapScaleFactor->setValue(static_cast<double>(m_settings->mapScaleFactor));
    setButtonColor(m_settings->trackColor, m_ui->btnTrackColor);
    setButtonColor(m_settings->selectedTrackColor, m_ui->btnSelectedTrackColor);
    m_ui->spnTrackWidth->setValue(m_settings->trackWidth);

    connect(this, &QDialog::accepted, this, &SettingsDialog::handleAcceptInternal);
    connect(m_ui->btnClearMapCache, &QPushButton::pressed, this, &SettingsDialog::clearMapCache);
    connect(m_ui->btnTrackColor, &QPushButton::pressed, this, &SettingsDialog::btnChangeTrackColorPressed);
    connect(m_ui->btnSelectedTrackColor, &QPushButton::pressed, this,
        &SettingsDialog::btnChangeSelectedTrackColorPressed);
}

SettingsDialog::~SettingsDialog()
{
    delete m_ui;
}

void SettingsDialog::setButtonColor(QColor colour, QPushButton* button)
{
    // The style sheet shows the colour opaque; the palette keeps its alpha for OK.
    button->setStyleSheet(QStringLiteral("background-color: %1").arg(colour.name(QColor::HexRgb)));
    QPalette palette = button->palette();
    palette.setBrush(QPalette::All, QPalette::Button, QBrush(colour, Qt::SolidPattern));
    palette.setBrush(QPalette::All, QPalette::ButtonText, QBrush(Qt::white, Qt::SolidPattern));
    button->setAutoFillBackground(true);
    button->setPalette(palette);
    button->setProperty(HELD_COLOUR, colour);
}

void SettingsDialog::handleAcceptInternal()
{
    MapCore::MapSettings* engine = m_settings->mapSettings;
    m_settings->rememberMapPosition = m_ui->cbxRememberPosition->isChecked();
    engine->useMetricUnits = m_ui->cbxMetricUnits->isChecked();
    engine->useUnifont = m_ui->cbxUniformFont->isChecked();
    engine->persistentMapCache = !m_ui->cbxClearCacheOnExit->isChecked();
    // For the next start only: the open map's tiles, caches and scale bar keep their size.
    m_settings->mapScaleFactor = static_cast<float>(m_ui->spnMapScaleFactor->value());
    m_settings->rememberLoadedTracks = m_ui->cbxRememeberLoadedTracks->isChecked();
    m_settings->checkForUpdatesOnStart = m_ui->cbxCheckForUpdatesOnStart->isChecked();
    m_settings->trackColor = heldColour(m_ui->btnTrackColor);
    m_settings->selectedTrackColor = heldColour(m_ui->btnSelectedTrackColor);
    m_settings->trackWidth = m_ui->spnTrackWidth->value();
    m_settings->saveSettings();
}

void SettingsDialog::clearMapCache()
{
    // The tile cache refuses folders it must not delete (no folder, "/", the home folder,
    // anything outside the application's cache location) and leaves them as they were.
    if (MapGenerator::FileSystemTileCache::deleteAllCachedMaps(
            QFile::encodeName(m_settings->cacheDir).toStdString()))
        return;
    QMessageBox::warning(this, tr("Error"),
        tr("The map cache was not cleared: \"%1\" is not a map cache folder inside the application's cache "
           "folder, or it could not be made again.")
            .arg(m_settings->cacheDir),
        QMessageBox::Ok);
}

void SettingsDialog::btnChangeTrackColorPressed()
{
    pickColour(m_ui->btnTrackColor, tr("Track color"));
}

void SettingsDialog::btnChangeSelectedTrackColorPressed()
{
    pickColour(m_ui->btnSelectedTrackColor, tr("Selected track color"));
}

void SettingsDialog::pickColour(QPushButton* button, const QString& title)
{
    // The colour dialog starts from the colour the button holds, alpha included, so OK
    // without a choice keeps it.
    const QColor colour = QColorDialog::getColor(heldColour(button), this, title,
        QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
    if (colour.isValid())
        setButtonColor(colour, button);
}
