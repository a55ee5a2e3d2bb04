// The settings dialog through its real widgets: the values it shows from a settings store,
// what OK and Cancel write, the colour buttons and "Clear map cache".

#include "dialogs/SettingsDialog.h"
#include "core/GlobalSettings.h"
#include "mapview/FileSystemTileCache.h"
#include "tests/core/StorageTestEnvironment.h"
#include "tests/dialogs/DialogWidgets.h"
#include "tests/dialogs/FolderSnapshot.h"
#include "tests/dialogs/ModalAnswer.h"
#include "tests/dialogs/SettingsStore.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLayout>
#include <QStandardPaths>

#include <gtest/gtest.h>

using DialogWidgets::child;
using DialogWidgets::press;

namespace {

// The six check boxes, their texts and the keys they stand for (the persistent cache shown
// inverted) with what a fresh store shows.
struct CheckBoxRow {
    // The object name used to find the box.
    const char* name;
    const char* text;
    // The store key the box reads and writes.
    const char* key;
    // When set, a ticked box stores false: cbxClearCacheOnExit ticked means persistentMapCache
    // false.
    bool inverted;
    // What the box shows when the store is empty.
    bool freshChecked;
};
const CheckBoxRow CHECK_BOXES[] = {
    { "cbxRememberPosition", "Remember map position after exit", "rememberMapPosition", false, true },
    { "cbxMetricUnits", "Use metric units", "mapsettings/useMetricUnits", false, true },
    { "cbxClearCacheOnExit", "Clear map cache on exit", "mapsettings/persistentMapCache", true, false },
    { "cbxUniformFont",
        "Use uniform font (e.g. if text is not displayed correctly). This requires a reset of the render "
        "theme.",
        "mapsettings/USE_UNIFONT", false, false },
    { "cbxRememeberLoadedTracks", "Remember loaded tracks when exiting", "rememberLoadedTracks", false,
        true },
    { "cbxCheckForUpdatesOnStart", "Check for updates on application start.", "checkForUpdatesOnStart", false,
        false },
};

// Clicks the box's indicator: the middle of a wide check box may lie beyond its text.
void toggle(QCheckBox* box)
{
    // In a void function the ASSERT returns early, so a missing box stops here rather than being
    // dereferenced.
    ASSERT_TRUE(box);
    const bool before = box->isChecked();
    // x = 6 lands on the indicator at the left, half-way down the box.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    // Every click must flip the state; a click that missed the indicator shows up here with the
    // box's name.
    EXPECT_NE(box->isChecked(), before) << box->objectName().toStdString();
}

// Creates the parent folders first, then writes the data; returns whether the write succeeded.
bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return TestSupport::writeFile(path.toStdString(), data.toStdString());
}

// The store is emptied before and after each test, so every dialog starts from the defaults unless
// a test writes values first.
class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { SettingsStore::startFresh(); }
    void TearDown() override { SettingsStore::startFresh(); }

    // The dialog is shown and exposed before it is returned, so mouse clicks hit real widget
    // geometry.
    static std::unique_ptr<SettingsDialog> openDialog()
    {
        auto dialog = std::make_unique<SettingsDialog>();
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), TestSupport::WORK_TIMEOUT_MS));
        return dialog;
    }

    // OK and Cancel both hide the dialog; if the button box is missing, no click happens and the
    // visibility check fails.
    static void pressStandardButton(SettingsDialog& dialog, QDialogButtonBox::StandardButton which)
    {
        if (auto* box = child<QDialogButtonBox>(dialog, "buttonBox"))
            QTest::mouseClick(box->button(which), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }

    // Presses a colour button and answers the colour dialog with the colour (Cancel when it
    // is invalid); returns the colour the dialog opened on.
    static QColor pickColour(
        SettingsDialog& dialog, const char* button, const QColor& colour, QString* title = nullptr)
    {
        QColor initial;
        // The callback receives the colour dialog that the pressed button opens. It records the
        // dialog's starting colour and title, and checks the two options every colour chooser here
        // must have.
        ModalAnswer<QColorDialog> answer([&](QColorDialog* colours) {
            initial = colours->currentColor();
            if (title)
                *title = colours->windowTitle();
            EXPECT_TRUE(colours->testOption(QColorDialog::ShowAlphaChannel));
            EXPECT_TRUE(colours->testOption(QColorDialog::DontUseNativeDialog));
            // An invalid QColor stands for the user cancelling the chooser.
            if (colour.isValid()) {
                colours->setCurrentColor(colour);
                colours->accept();
            } else {
                colours->reject();
            }
        });
        press(dialog, button);
        EXPECT_TRUE(answer.answered());
        return initial;
    }
};

} // namespace

TEST_F(SettingsDialogTest, AFreshStoreIsShownAndOkWritesEveryValue)
{
    // A dialog that was never shown already has its fixed size.
    EXPECT_EQ(SettingsDialog().size(), QSize(722, 390));
    auto dialog = openDialog();
    EXPECT_EQ(dialog->windowTitle(), "Settings");
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(dialog->layout()->objectName(), "verticalLayout");
    for (const CheckBoxRow& row : CHECK_BOXES) {
        if (auto* box = child<QCheckBox>(*dialog, row.name)) {
            EXPECT_EQ(box->text(), row.text) << row.name;
            EXPECT_EQ(box->isChecked(), row.freshChecked) << row.name;
        }
    }
    auto* scale = child<QDoubleSpinBox>(*dialog, "spnMapScaleFactor");
    ASSERT_TRUE(scale);
    // Two decimals are shown: a factor of 1 reads "1.00".
    EXPECT_EQ(scale->text(), "1.00");
    EXPECT_EQ(scale->minimum(), 0.1);
    EXPECT_EQ(scale->maximum(), 10.0);
    auto* width = child<QDoubleSpinBox>(*dialog, "spnTrackWidth");
    ASSERT_TRUE(width);
    EXPECT_EQ(width->text(), "4.00");
    EXPECT_EQ(width->maximum(), 99.99);
    EXPECT_EQ(
        child<QPushButton>(*dialog, "btnTrackColor")->palette().color(QPalette::Button), QColor(0, 0, 255));
    EXPECT_EQ(child<QPushButton>(*dialog, "btnTrackColor")->styleSheet(), "background-color: #0000ff");
    EXPECT_EQ(child<QPushButton>(*dialog, "btnSelectedTrackColor")->palette().color(QPalette::Button),
        QColor(255, 0, 0));
    EXPECT_EQ(child<QPushButton>(*dialog, "btnClearMapCache")->text(), "Clear map cache");

    // OK without any change still writes every value into the empty store.
    ASSERT_TRUE(SettingsStore::keys().isEmpty());
    // OK with no change still writes every value, though the store starts empty.
    pressStandardButton(*dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    for (const CheckBoxRow& row : CHECK_BOXES)
        EXPECT_EQ(SettingsStore::value(row.key).toBool(), row.freshChecked != row.inverted) << row.key;
    // QRgb values read as 0xAARRGGBB: opaque blue is 0xFF0000FF and opaque red is 0xFFFF0000.
    EXPECT_EQ(SettingsStore::value("trackColor").toUInt(), 0xFF0000FFu);
    EXPECT_EQ(SettingsStore::value("selectedTrackColor").toUInt(), 0xFFFF0000u);
    // Numbers are stored as text a person can read and edit.
    EXPECT_EQ(SettingsStore::line("mapScaleFactor"), "mapScaleFactor=1");
    EXPECT_EQ(SettingsStore::line("trackWidth"), "trackWidth=4");
    EXPECT_TRUE(SettingsStore::keys().contains("recentMaps")) << "the whole store is written";
}

TEST_F(SettingsDialogTest, StoredValuesAreShownChangedAndWrittenBack)
{
    // The stored scale factor of 20 lies outside the offered 0.1..10 range. The track colour
    // carries alpha 0x80.
    SettingsStore::write({ { "mapsettings/persistentMapCache", false },
        { "mapsettings/mapScaleFactor", "20" }, { "trackWidth", "2.345" }, { "rememberMapPosition", false },
        { "checkForUpdatesOnStart", true }, { "trackColor", 0x80112233u } });
    auto dialog = openDialog();
    // The persistent cache off shows as "clear on exit"; 20, beyond the range offered, was
    // read as the default.
    EXPECT_TRUE(child<QCheckBox>(*dialog, "cbxClearCacheOnExit")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(*dialog, "cbxRememberPosition")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(*dialog, "cbxCheckForUpdatesOnStart")->isChecked());
    EXPECT_EQ(child<QDoubleSpinBox>(*dialog, "spnMapScaleFactor")->text(), "1.00");
    // 2.345 is shown rounded to two decimals.
    EXPECT_EQ(child<QDoubleSpinBox>(*dialog, "spnTrackWidth")->text(), "2.35");

    // Clearing on exit is switched off, which stores the persistent cache as on. Metric units are
    // switched off and the uniform font on.
    toggle(child<QCheckBox>(*dialog, "cbxClearCacheOnExit"));
    toggle(child<QCheckBox>(*dialog, "cbxMetricUnits"));
    toggle(child<QCheckBox>(*dialog, "cbxUniformFont"));
    auto* scale = child<QDoubleSpinBox>(*dialog, "spnMapScaleFactor");
    // Selecting all first makes the typed text replace the old value rather than add to it.
    scale->selectAll();
    QTest::keyClicks(scale, "2.5");
    // A width of 0 can be typed.
    auto* width = child<QDoubleSpinBox>(*dialog, "spnTrackWidth");
    width->selectAll();
    QTest::keyClicks(width, "0");
    pressStandardButton(*dialog, QDialogButtonBox::Ok);

    const CGlobalSettings* settings = CGlobalSettings::getInstance();
    EXPECT_TRUE(settings->mapSettings->persistentMapCache);
    EXPECT_FALSE(settings->mapSettings->useMetricUnits);
    EXPECT_TRUE(settings->mapSettings->useUnifont);
    // The factor waits for the next start: the running engine keeps the one it started with.
    EXPECT_EQ(settings->mapScaleFactor, 2.5f);
    EXPECT_EQ(MapCore::MapSettings::getScaleFactor(), 1.0f);
    EXPECT_EQ(MapCore::MapSettings::getTileSizeScaledInt(), 256);
    EXPECT_EQ(settings->trackWidth, 0.0);
    EXPECT_TRUE(SettingsStore::value("mapsettings/persistentMapCache").toBool());
    EXPECT_FALSE(SettingsStore::value("mapsettings/useMetricUnits").toBool());
    EXPECT_TRUE(SettingsStore::value("mapsettings/USE_UNIFONT").toBool());
    EXPECT_FALSE(SettingsStore::value("rememberMapPosition").toBool());
    EXPECT_TRUE(SettingsStore::value("checkForUpdatesOnStart").toBool());
    EXPECT_EQ(SettingsStore::value("mapsettings/mapScaleFactor").toDouble(), 2.5);
    EXPECT_EQ(SettingsStore::value("trackWidth").toDouble(), 0.0);
    // Only the track width and the boxes were edited; the stored track colour is written back with
    // its alpha 0x80.
    EXPECT_EQ(SettingsStore::value("trackColor").toUInt(), 0x80112233u) << "an untouched colour keeps its alpha";
}

TEST_F(SettingsDialogTest, CancelAndEscapeDiscardEveryChange)
{
    // Each pass starts from an empty store, so any write at all would show up as a key.
    for (const bool escape : { false, true }) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        SettingsStore::startFresh();
        auto dialog = openDialog();
        for (const CheckBoxRow& row : CHECK_BOXES)
            toggle(child<QCheckBox>(*dialog, row.name));
        child<QDoubleSpinBox>(*dialog, "spnMapScaleFactor")->setValue(3.0);
        child<QDoubleSpinBox>(*dialog, "spnTrackWidth")->setValue(9.0);
        pickColour(*dialog, "btnTrackColor", QColor(10, 200, 30));
        if (escape)
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            pressStandardButton(*dialog, QDialogButtonBox::Cancel);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);

        // Cancel and Escape write nothing at all, not even the values the dialog started from.
        EXPECT_TRUE(SettingsStore::keys().isEmpty());
        const CGlobalSettings* settings = CGlobalSettings::getInstance();
        // The settings object keeps its defaults as well.
        EXPECT_TRUE(settings->mapSettings->useMetricUnits);
        EXPECT_TRUE(settings->rememberMapPosition);
        EXPECT_EQ(MapCore::MapSettings::getScaleFactor(), 1.0f);
        EXPECT_EQ(settings->mapScaleFactor, 1.0f);
        EXPECT_EQ(settings->trackWidth, 4.0);
        EXPECT_EQ(settings->trackColor, QColor(0, 0, 255));
    }
}

TEST_F(SettingsDialogTest, PickedColoursKeepTheirAlphaAndTheDialogStartsFromTheButtonsColour)
{
    auto dialog = openDialog();
    auto* track = child<QPushButton>(*dialog, "btnTrackColor");
    auto* selected = child<QPushButton>(*dialog, "btnSelectedTrackColor");
    QString title;
    // The chooser opened at the button's blue; the picked colour carries alpha 128.
    EXPECT_EQ(pickColour(*dialog, "btnTrackColor", QColor(0x11, 0x22, 0x33, 128), &title), QColor(0, 0, 255));
    EXPECT_EQ(title, "Track color");
    // The style sheet holds only #RRGGBB, while the palette keeps the alpha.
    EXPECT_EQ(track->styleSheet(), "background-color: #112233");
    EXPECT_EQ(track->palette().color(QPalette::Button), QColor(0x11, 0x22, 0x33, 128));
    // The text on this colour is drawn white.
    EXPECT_EQ(track->palette().color(QPalette::Inactive, QPalette::ButtonText), QColor(Qt::white));

    // A cancelled colour dialog changes nothing, though the button shows red.
    EXPECT_EQ(pickColour(*dialog, "btnSelectedTrackColor", QColor(), &title), QColor(255, 0, 0));
    EXPECT_EQ(title, "Selected track color");
    // The cancelled chooser left the button at its red.
    EXPECT_EQ(selected->palette().color(QPalette::Button), QColor(255, 0, 0));

    pressStandardButton(*dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(CGlobalSettings::getInstance()->trackColor, QColor(0x11, 0x22, 0x33, 128));
    // The picked track colour is stored with its alpha: 0x80112233.
    EXPECT_EQ(SettingsStore::value("trackColor").toUInt(), 0x80112233u);
    // The cancelled choice leaves the selected track colour at its opaque red.
    EXPECT_EQ(SettingsStore::value("selectedTrackColor").toUInt(), 0xFFFF0000u);
}

// Each colour chooser opens at the colour its button holds, alpha included, though the
// dialog has been shown since the button took it: its OK without a choice keeps the button
// and the stored setting as they were.
TEST_F(SettingsDialogTest, AColourChooserConfirmedWithoutAChoiceChangesNothing)
{
    // Two colours, with alphas 0x80 and 0xC0, are stored before the dialog opens.
    SettingsStore::write({ { "trackColor", 0x80112233u }, { "selectedTrackColor", 0xC0445566u } });
    auto dialog = openDialog();
    const struct {
        const char* button;
        QColor colour;
        const char* styleSheet;
    } buttons[] = {
        { "btnTrackColor", QColor(0x11, 0x22, 0x33, 0x80), "background-color: #112233" },
        { "btnSelectedTrackColor", QColor(0x44, 0x55, 0x66, 0xC0), "background-color: #445566" },
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        QColor opened;
        // The callback presses the chooser's own OK without choosing a colour.
        ModalAnswer<QColorDialog> answer([&opened](QColorDialog* colours) {
            opened = colours->currentColor();
            QTest::mouseClick(
                colours->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        press(*dialog, b.button);
        ASSERT_TRUE(answer.answered());
        // The chooser opens at the stored colour, alpha included.
        EXPECT_EQ(opened, b.colour);
        // The button's style sheet, which has no alpha, is unchanged.
        EXPECT_EQ(child<QPushButton>(*dialog, b.button)->styleSheet(), b.styleSheet);
    }

    pressStandardButton(*dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(CGlobalSettings::getInstance()->trackColor, QColor(0x11, 0x22, 0x33, 0x80));
    EXPECT_EQ(SettingsStore::value("trackColor").toUInt(), 0x80112233u);
    // Both stored colours come back as they were, alpha included.
    EXPECT_EQ(SettingsStore::value("selectedTrackColor").toUInt(), 0xC0445566u);
}

TEST_F(SettingsDialogTest, ClearMapCacheRefusesFoldersItMustNotDelete)
{
    const QString home = StorageTestEnvironment::homeFolder();
    ASSERT_FALSE(home.isEmpty());
    // A file in the home folder and a tile outside the cache must both survive every attempt.
    ASSERT_TRUE(writeFile(home + "/keep.txt", "keep"));
    TestSupport::TempDir outside;
    ASSERT_TRUE(writeFile(QString::fromStdString(outside.file("maps/1/0.tile")), "keep"));
    // "/" reaches the deletion only once the refusal is known to hold.
    ASSERT_EQ(MapGenerator::FileSystemTileCache::cachedMapsFolderToDelete("/"), "");

    // The folders tried are empty, the root, home with and without a slash, and a maps folder
    // outside the cache that holds a tile.
    const QString folders[] = { "", "/", home, home + "/", QString::fromStdString(outside.file("maps")) };
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        const auto homeBefore = FolderSnapshot::take(home);
        const auto outsideBefore = FolderSnapshot::take(QString::fromStdString(outside.path()));
        // The cache folder is set on the settings object directly, before the dialog opens.
        CGlobalSettings::getInstance()->cacheDir = folder;
        auto dialog = openDialog();
        ModalAnswers::ShownMessage shown;
        ModalAnswer<QMessageBox> box(
            [&](QMessageBox* message) { ModalAnswers::pressButton(message, QMessageBox::Ok, &shown); });
        press(*dialog, "btnClearMapCache");
        EXPECT_TRUE(box.answered());
        EXPECT_EQ(shown.title, "Error");
        EXPECT_EQ(shown.icon, QMessageBox::Warning);
        EXPECT_TRUE(shown.text.startsWith("The map cache was not cleared")) << shown.text.toStdString();
        // Nothing under home or under the outside folder was deleted.
        EXPECT_EQ(FolderSnapshot::take(home), homeBefore);
        EXPECT_EQ(FolderSnapshot::take(QString::fromStdString(outside.path())), outsideBefore);
        // The error leaves the settings dialog open.
        EXPECT_TRUE(dialog->isVisible());
    }
}

TEST_F(SettingsDialogTest, ClearMapCacheEmptiesEveryMapsCacheAtOnce)
{
    const QString cacheDir = CGlobalSettings::getInstance()->cacheDir;
    const QString cacheLocation = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // The test's cache folder must lie inside the cache location, next to the styles folder below.
    ASSERT_TRUE(cacheDir.startsWith(cacheLocation + "/")) << cacheDir.toStdString();
    // Two map folders get tiles, and one also gets a cache.ser file.
    for (const char* file : { "1234/0.tile", "1234/cache.ser", "-99/7.tile" })
        ASSERT_TRUE(writeFile(cacheDir + file, "tile"));
    // A file in the same cache location but outside the map cache; it must survive.
    ASSERT_TRUE(writeFile(cacheLocation + "/styles/theme.xml", "<rendertheme/>"));

    auto dialog = openDialog();
    {
        ModalAnswer<QMessageBox> box(
            [](QMessageBox* message) { ModalAnswers::pressButton(message, QMessageBox::Ok); });
        press(*dialog, "btnClearMapCache");
        EXPECT_FALSE(box.answered()) << "success is silent";
    }
    // The cache folder itself stays and is left empty.
    EXPECT_TRUE(QFileInfo(cacheDir).isDir());
    EXPECT_TRUE(FolderSnapshot::take(cacheDir).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(cacheLocation + "/styles/theme.xml")) << "only the map cache goes";
    // Cancel afterwards does not bring anything back.
    pressStandardButton(*dialog, QDialogButtonBox::Cancel);
    // Cancel after clearing does not restore the deleted files.
    EXPECT_TRUE(FolderSnapshot::take(cacheDir).isEmpty());
}
