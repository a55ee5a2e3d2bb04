// The online map source editor through its real widgets, over a track database in a
// temporary folder: listing by name, showing, saving, adding and deleting sources, the
// image format table, the bounds of the zoom fields, and sources stored otherwise since they
// were listed.

#include "dialogs/EditOnlineMapsDBDialog.h"
#include "core/CppSQLite3.h"
#include "dialogs/DatabaseRefusal.h"
#include "dialogs/TracksListWidget.h"
#include "mapview/DownloadMapSource.h"
#include "tests/dialogs/DialogWidgets.h"
#include "tests/dialogs/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/trackreader/TrackDatabaseFixtures.h"
#include "trackreader/FileIdentity.h"
#include "trackreader/TrackManager.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <optional>

using DialogWidgets::child;
using DialogWidgets::press;

namespace {

struct Stored {
    std::string name;
    std::string urlTemplate;
    int minZoom;
    int maxZoom;
    std::string userAgent;
    std::string imageFormat;
};

class EditOnlineMapsDBDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(manager->initializeDatabase(folder.file("maps.sqlite"))); }

    // The sources as the database holds them, by name.
    std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> stored() const
    {
        std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> sources;
        EXPECT_TRUE(manager->getOnlineMapsFromDB(sources));
        return sources;
    }

    // A database holding only the given sources.
    void storeOnly(const std::vector<Stored>& sources)
    {
        for (const auto& source : stored())
            ASSERT_TRUE(manager->removeOnlineMapFromDB(source->recordId));
        for (const Stored& s : sources)
            ASSERT_GE(manager->addOnlineMap(s.name, s.urlTemplate, s.minZoom, s.maxZoom, s.userAgent,
                          s.imageFormat, "(c) test", true),
                0);
    }

    std::unique_ptr<EditOnlineMapsDBDialog> openDialog()
    {
        auto dialog = std::make_unique<EditOnlineMapsDBDialog>(manager, nullptr);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), TestSupport::WORK_TIMEOUT_MS));
        return dialog;
    }

    static TracksListWidget* list(QWidget& dialog) { return child<TracksListWidget>(dialog, "listWidget"); }

    static QStringList rows(QWidget& dialog) { return DialogWidgets::rows(list(dialog)); }

    static void clickRow(QWidget& dialog, int row)
    {
        DialogWidgets::clickRow(list(dialog), row);
        ASSERT_EQ(list(dialog)->currentRow(), row);
    }

    static void setText(QWidget& dialog, const char* field, const QString& text)
    {
        DialogWidgets::typeText(dialog, field, text);
    }

    // Types into a spin box as a user would: everything selected, then the keys.
    static void typeInto(QWidget& dialog, const char* field, const QString& text)
    {
        auto* spin = child<QSpinBox>(dialog, field);
        spin->setFocus();
        spin->selectAll();
        QTest::keyClick(spin, Qt::Key_Backspace);
        QTest::keyClicks(spin, text);
        QTest::keyClick(spin, Qt::Key_Tab);
    }

    static QString text(QWidget& dialog, const char* field)
    {
        return child<QLineEdit>(dialog, field)->text();
    }
    static int zoom(QWidget& dialog, const char* field) { return child<QSpinBox>(dialog, field)->value(); }
    static QComboBox* format(QWidget& dialog) { return child<QComboBox>(dialog, "comboBoxImageFormat"); }

    // Presses Delete in the list, answering a question with the button; whether one came.
    static bool pressDelete(
        QWidget& dialog, QMessageBox::StandardButton answer, ModalAnswers::ShownMessage* shown)
    {
        ModalAnswer<QMessageBox> box([&](QMessageBox* question) {
            EXPECT_EQ(question->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            ModalAnswers::pressButton(question, answer, shown);
        });
        list(dialog)->setFocus();
        QTest::keyClick(list(dialog), Qt::Key_Delete);
        return box.answered();
    }

    TestSupport::TempDir folder;
    std::shared_ptr<MapTrack::TrackManager> manager = std::make_shared<MapTrack::TrackManager>(nullptr);
};

} // namespace

TEST_F(EditOnlineMapsDBDialogTest, FormListsTheDefaultSourcesByNameWithNothingChosen)
{
    auto dialog = openDialog();
    EXPECT_EQ(dialog->windowTitle(), "Manage online maps");
    EXPECT_EQ(EditOnlineMapsDBDialog(manager, nullptr).size(), QSize(657, 530));
    EXPECT_EQ(child<QGroupBox>(*dialog, "groupBox")->title(), "Map settings");
    EXPECT_EQ(child<QPushButton>(*dialog, "btnSaveChanges")->text(), "Save changes of selected map");
    EXPECT_EQ(child<QPushButton>(*dialog, "btnAddMapToList")->text(), "Add as new map");
    EXPECT_EQ(list(*dialog)->selectionMode(), QAbstractItemView::SingleSelection);
    const QStringList formats { format(*dialog)->itemText(0), format(*dialog)->itemText(1),
        format(*dialog)->itemText(2) };
    EXPECT_EQ(formats, (QStringList { "Auto detect", "JPEG", "PNG" }));
    EXPECT_EQ(format(*dialog)->count(), 3);
    for (const char* spin : { "spinBoxZoomMin", "spinBoxZoomMax" }) {
        EXPECT_EQ(child<QSpinBox>(*dialog, spin)->minimum(), 0);
        EXPECT_EQ(child<QSpinBox>(*dialog, spin)->maximum(), 99);
    }

    QStringList names;
    for (const auto& source : stored())
        names.append(QString::fromStdString(source->name));
    ASSERT_EQ(names.size(), 4) << "a new database holds the built-in sources";
    EXPECT_EQ(rows(*dialog), names);
    EXPECT_EQ(list(*dialog)->currentRow(), -1);
    EXPECT_EQ(text(*dialog, "edtMapName"), "");
    EXPECT_EQ(zoom(*dialog, "spinBoxZoomMax"), 0);
    EXPECT_EQ(format(*dialog)->currentIndex(), 0);

    // Close ends the dialog and changes nothing.
    QTest::mouseClick(
        child<QDialogButtonBox>(*dialog, "buttonBox")->button(QDialogButtonBox::Close), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(stored().size(), 4u);
}

TEST_F(EditOnlineMapsDBDialogTest, AddingTheUntouchedFormStoresAnEmptyAutoSourceAndSelectsIt)
{
    auto dialog = openDialog();
    press(*dialog, "btnAddMapToList");
    const auto sources = stored();
    ASSERT_EQ(sources.size(), 5u);
    const auto& added = sources.front();
    EXPECT_EQ(added->name, "") << "an empty name sorts first";
    EXPECT_EQ(added->urlTemplate, "");
    EXPECT_EQ(added->userAgent, "");
    EXPECT_EQ(added->minZoom, 0);
    EXPECT_EQ(added->maxZoom, 0);
    EXPECT_EQ(added->imageFormat, "auto");
    EXPECT_EQ(added->copyright, "");
    EXPECT_EQ(added->download, 0);
    EXPECT_EQ(list(*dialog)->currentRow(), 0);
    EXPECT_EQ(rows(*dialog).size(), 5);

    // A filled form goes in as typed, a minimum above the maximum included.
    setText(*dialog, "edtMapName", "Mine");
    setText(*dialog, "edtMapUrl", "https://127.0.0.1:1/%z/%x/%y.png");
    setText(*dialog, "edtUserAgent", "Agent/1");
    typeInto(*dialog, "spinBoxZoomMin", "12");
    typeInto(*dialog, "spinBoxZoomMax", "3");
    format(*dialog)->setCurrentIndex(2);
    press(*dialog, "btnAddMapToList");
    ASSERT_GE(list(*dialog)->currentRow(), 0);
    EXPECT_EQ(list(*dialog)->currentItem()->text(), "Mine");
    bool found = false;
    for (const auto& source : stored()) {
        if (source->name != "Mine")
            continue;
        found = true;
        EXPECT_EQ(source->urlTemplate, "https://127.0.0.1:1/%z/%x/%y.png");
        EXPECT_EQ(source->userAgent, "Agent/1");
        EXPECT_EQ(source->minZoom, 12);
        EXPECT_EQ(source->maxZoom, 3);
        EXPECT_EQ(source->imageFormat, "png");
    }
    EXPECT_TRUE(found);
}

// The box shows each source's own format, compared without case, whatever row was
// highlighted before; a text it has no entry for, or none, shows as "Auto detect". A save
// keeps the stored text unless the user chose another entry.
TEST_F(EditOnlineMapsDBDialogTest, TheFormatBoxShowsTheRowsOwnFormatAndASaveKeepsItsText)
{
    storeOnly({ { "a auto", "u", 1, 2, "", "auto" }, { "b jpg", "u", 1, 2, "", "jpg" },
        { "c png", "u", 1, 2, "", "png" }, { "d jpeg", "u", 1, 2, "", "jpeg" },
        { "e PNG", "u", 1, 2, "", "PNG" }, { "f JPG", "u", 1, 2, "", "JPG" },
        { "g webp", "u", 1, 2, "", "webp" }, { "h none", "u", 1, 2, "", "" } });
    // A database written elsewhere may hold no format at all.
    {
        CppSQLite3DB connection;
        ASSERT_TRUE(connection.open(folder.file("maps.sqlite").c_str()));
        ASSERT_EQ(connection.execDML("UPDATE ONLINE_MAPS SET om_imgformat=NULL WHERE om_name='h none'"), 1);
    }
    auto dialog = openDialog();
    struct Case {
        int row;
        int rowBefore;
        int indexShown;
    };
    const Case cases[] = { { 0, 2, 0 }, { 1, 0, 1 }, { 2, 1, 2 }, { 3, 2, 1 }, { 4, 1, 2 }, { 5, 2, 1 },
        { 6, 1, 0 }, { 7, 2, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        clickRow(*dialog, c.rowBefore);
        clickRow(*dialog, c.row);
        EXPECT_EQ(format(*dialog)->currentIndex(), c.indexShown);
    }

    const auto storedFormat = [this](int row) { return stored().at(size_t(row))->imageFormat; };
    // Each saved after the "jpg" source was highlighted, with the box as it showed it.
    for (const int row : { 4, 7, 3, 6 }) {
        SCOPED_TRACE(row);
        const std::string before = storedFormat(row);
        clickRow(*dialog, 1);
        clickRow(*dialog, row);
        press(*dialog, "btnSaveChanges");
        EXPECT_EQ(storedFormat(row), before);
    }
    EXPECT_EQ(stored()[4]->copyright, "(c) test") << "fields the form does not show stay";
    EXPECT_EQ(stored()[4]->download, 1);

    // An entry the user chose is stored by its own text.
    clickRow(*dialog, 4);
    format(*dialog)->setFocus();
    QTest::keyClick(format(*dialog), Qt::Key_Up);
    ASSERT_EQ(format(*dialog)->currentIndex(), 1);
    press(*dialog, "btnSaveChanges");
    EXPECT_EQ(storedFormat(4), "jpg");
}

// A source saved under a name that moves it in the list stays highlighted where it went,
// and the form shows it: a second save changes the same source again, no other.
TEST_F(EditOnlineMapsDBDialogTest, ASavedSourceStaysHighlightedWhereItsNewNameMovesIt)
{
    storeOnly({ { "Alpha", "https://127.0.0.1:1/a", 2, 16, "A/1", "png" },
        { "Beta", "https://127.0.0.1:1/b", 3, 17, "B/1", "jpg" },
        { "Gamma", "https://127.0.0.1:1/g", 4, 18, "", "auto" } });
    auto dialog = openDialog();
    clickRow(*dialog, 0);
    EXPECT_EQ(text(*dialog, "edtMapName"), "Alpha");
    EXPECT_EQ(text(*dialog, "edtMapUrl"), "https://127.0.0.1:1/a");
    EXPECT_EQ(text(*dialog, "edtUserAgent"), "A/1");
    EXPECT_EQ(zoom(*dialog, "spinBoxZoomMin"), 2);
    EXPECT_EQ(zoom(*dialog, "spinBoxZoomMax"), 16);
    EXPECT_EQ(format(*dialog)->currentIndex(), 2);

    const auto others = [this] {
        std::vector<std::string> texts;
        for (const auto& source : stored()) {
            if (source->name == "Beta" || source->name == "Gamma")
                texts.push_back(source->name + " " + source->urlTemplate + " " + source->userAgent);
        }
        return texts;
    };
    const auto othersBefore = others();
    const int64_t alphaId = stored()[0]->recordId;
    setText(*dialog, "edtMapName", "Zeta");
    press(*dialog, "btnSaveChanges");
    EXPECT_EQ(rows(*dialog), (QStringList { "Beta", "Gamma", "Zeta" }));
    EXPECT_EQ(list(*dialog)->highlightedRow(), 2);
    EXPECT_EQ(text(*dialog, "edtMapName"), "Zeta");
    EXPECT_EQ(text(*dialog, "edtMapUrl"), "https://127.0.0.1:1/a");
    EXPECT_EQ(stored()[2]->recordId, alphaId) << "saved under its own record";
    EXPECT_EQ(stored()[2]->urlTemplate, "https://127.0.0.1:1/a");

    setText(*dialog, "edtMapName", "Aleph");
    setText(*dialog, "edtMapUrl", "https://127.0.0.1:1/aleph");
    press(*dialog, "btnSaveChanges");
    EXPECT_EQ(rows(*dialog), (QStringList { "Aleph", "Beta", "Gamma" }));
    EXPECT_EQ(list(*dialog)->highlightedRow(), 0);
    EXPECT_EQ(text(*dialog, "edtMapName"), "Aleph");
    ASSERT_EQ(stored().size(), 3u);
    EXPECT_EQ(stored()[0]->recordId, alphaId);
    EXPECT_EQ(stored()[0]->urlTemplate, "https://127.0.0.1:1/aleph");
    EXPECT_EQ(stored()[0]->userAgent, "A/1");
    EXPECT_EQ(others(), othersBefore) << "the other sources are untouched";
}

// Tab or Shift+Tab into the list makes its first row current without highlighting it: the
// name and URL typed stay, and "Add as new map" stores them. A row highlighted by key shows.
TEST_F(EditOnlineMapsDBDialogTest, TheTypedFormStaysWhenTheListTakesTheFocus)
{
    storeOnly({ { "Alpha", "https://127.0.0.1:1/a", 2, 16, "A/1", "png" },
        { "Beta", "https://127.0.0.1:1/b", 3, 17, "B/1", "jpg" } });
    auto dialog = openDialog();
    auto* name = child<QLineEdit>(*dialog, "edtMapName");
    name->setFocus();
    setText(*dialog, "edtMapName", "Typed");
    setText(*dialog, "edtMapUrl", "https://127.0.0.1:1/typed");
    QTest::keyClick(name, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), list(*dialog));
    ASSERT_EQ(list(*dialog)->currentRow(), 0) << "the list made a row current on taking the focus";
    EXPECT_EQ(text(*dialog, "edtMapName"), "Typed");
    EXPECT_EQ(text(*dialog, "edtMapUrl"), "https://127.0.0.1:1/typed");
    EXPECT_EQ(zoom(*dialog, "spinBoxZoomMax"), 0);

    press(*dialog, "btnAddMapToList");
    ASSERT_EQ(rows(*dialog), (QStringList { "Alpha", "Beta", "Typed" }));
    EXPECT_EQ(stored()[2]->urlTemplate, "https://127.0.0.1:1/typed");
    EXPECT_EQ(list(*dialog)->highlightedRow(), 2);

    // A row the arrow keys highlight shows in the form.
    list(*dialog)->setFocus();
    QTest::keyClick(list(*dialog), Qt::Key_Up);
    EXPECT_EQ(list(*dialog)->highlightedRow(), 1);
    EXPECT_EQ(text(*dialog, "edtMapName"), "Beta");
    EXPECT_EQ(zoom(*dialog, "spinBoxZoomMax"), 17);
}

// After a deletion no row is highlighted and the form is empty; saving then says that no
// map is selected and stores nothing.
TEST_F(EditOnlineMapsDBDialogTest, SavingWithoutAHighlightedRowSaysWhy)
{
    storeOnly({ { "Alpha", "https://127.0.0.1:1/a", 2, 16, "A/1", "png" },
        { "Beta", "https://127.0.0.1:1/b", 3, 17, "B/1", "jpg" } });
    auto dialog = openDialog();
    clickRow(*dialog, 0);
    ASSERT_TRUE(pressDelete(*dialog, QMessageBox::Yes, nullptr));
    ASSERT_EQ(rows(*dialog), (QStringList { "Beta" }));
    EXPECT_EQ(list(*dialog)->highlightedRow(), -1);
    for (const char* field : { "edtMapName", "edtMapUrl", "edtUserAgent" })
        EXPECT_EQ(text(*dialog, field), "") << field;
    EXPECT_EQ(zoom(*dialog, "spinBoxZoomMin"), 0);
    EXPECT_EQ(zoom(*dialog, "spinBoxZoomMax"), 0);
    EXPECT_EQ(format(*dialog)->currentIndex(), 0);

    const auto pressSave = [&dialog](ModalAnswers::ShownMessage* shown) {
        ModalAnswer<QMessageBox> box(
            [shown](QMessageBox* message) { ModalAnswers::pressButton(message, QMessageBox::Ok, shown); });
        press(*dialog, "btnSaveChanges");
        return box.answered();
    };
    auto* name = child<QLineEdit>(*dialog, "edtMapName");
    name->setFocus();
    setText(*dialog, "edtMapName", "Typed");
    ModalAnswers::ShownMessage shown;
    ASSERT_TRUE(pressSave(&shown));
    EXPECT_EQ(shown.title, "Error");
    EXPECT_EQ(shown.text,
        "No map is selected. Select the map to change in the list, or store the form with \"Add as new "
        "map\".");
    EXPECT_EQ(shown.icon, QMessageBox::Warning);
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0]->name, "Beta");
    EXPECT_EQ(text(*dialog, "edtMapName"), "Typed") << "the typed text stays";

    // Nor does the row the list makes current on taking the focus count.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), TestSupport::WORK_TIMEOUT_MS));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), list(*dialog));
    ASSERT_EQ(list(*dialog)->currentRow(), 0);
    EXPECT_TRUE(pressSave(nullptr));
    EXPECT_EQ(stored()[0]->name, "Beta");
}

TEST_F(EditOnlineMapsDBDialogTest, DeleteAsksForTheCurrentRowOnlyAndEqualNamesAreBothListed)
{
    storeOnly({ { "Same", "https://127.0.0.1:1/first", 1, 2, "", "png" },
        { "Same", "https://127.0.0.1:1/second", 1, 2, "", "png" }, { "Other", "u", 1, 2, "", "png" } });
    auto dialog = openDialog();
    EXPECT_EQ(rows(*dialog), (QStringList { "Other", "Same", "Same" }));
    clickRow(*dialog, 1);
    EXPECT_EQ(text(*dialog, "edtMapUrl"), "https://127.0.0.1:1/first")
        << "in the order the database returns them";
    clickRow(*dialog, 2);
    EXPECT_EQ(text(*dialog, "edtMapUrl"), "https://127.0.0.1:1/second");

    // No current row: nothing asked, nothing deleted.
    list(*dialog)->setCurrentRow(-1);
    ModalAnswers::ShownMessage shown;
    EXPECT_FALSE(pressDelete(*dialog, QMessageBox::Yes, &shown));
    EXPECT_EQ(stored().size(), 3u);

    clickRow(*dialog, 2);
    ASSERT_TRUE(pressDelete(*dialog, QMessageBox::No, &shown));
    EXPECT_EQ(shown.title, "Question");
    EXPECT_EQ(shown.text, "Do you really want to delete the map entry \"Same\"?");
    EXPECT_EQ(stored().size(), 3u);

    clickRow(*dialog, 2);
    ASSERT_TRUE(pressDelete(*dialog, QMessageBox::Yes, &shown));
    EXPECT_EQ(rows(*dialog), (QStringList { "Other", "Same" }));
    ASSERT_EQ(stored().size(), 2u);
    EXPECT_EQ(stored()[1]->urlTemplate, "https://127.0.0.1:1/first") << "the chosen one of the two went";
}

// After a deletion no row is highlighted, and further presses of Delete ask nothing and
// delete nothing, though the list, given the focus back, makes its first row current; nor
// does a row deselected by Ctrl+click go, or take the form's changes. The question names
// the entry.
TEST_F(EditOnlineMapsDBDialogTest, DeleteActsOnlyOnTheHighlightedRowAndNamesIt)
{
    storeOnly({ { "Alpha", "https://127.0.0.1:1/a", 1, 2, "", "png" },
        { "Beta", "https://127.0.0.1:1/b", 1, 2, "", "png" },
        { "Gamma", "https://127.0.0.1:1/g", 1, 2, "", "png" },
        { "Delta", "https://127.0.0.1:1/d", 1, 2, "", "png" } });
    auto dialog = openDialog();
    clickRow(*dialog, 1);
    ModalAnswers::ShownMessage shown;
    ASSERT_TRUE(pressDelete(*dialog, QMessageBox::Yes, &shown));
    EXPECT_EQ(shown.text, "Do you really want to delete the map entry \"Beta\"?");
    EXPECT_EQ(shown.format, Qt::PlainText);
    const QStringList left { "Alpha", "Delta", "Gamma" };
    ASSERT_EQ(rows(*dialog), left);
    EXPECT_EQ(list(*dialog)->highlightedRow(), -1);

    for (int press = 0; press < 4; ++press) {
        SCOPED_TRACE(press);
        EXPECT_FALSE(pressDelete(*dialog, QMessageBox::Yes, &shown));
        EXPECT_EQ(rows(*dialog), left);
        EXPECT_EQ(stored().size(), 3u);
    }

    clickRow(*dialog, 0);
    DialogWidgets::clickRow(list(*dialog), 0, Qt::ControlModifier);
    ASSERT_EQ(list(*dialog)->currentRow(), 0);
    ASSERT_EQ(list(*dialog)->highlightedRow(), -1);
    EXPECT_FALSE(pressDelete(*dialog, QMessageBox::Yes, &shown));
    setText(*dialog, "edtMapName", "Changed");
    {
        ModalAnswer<QMessageBox> box(
            [](QMessageBox* message) { ModalAnswers::pressButton(message, QMessageBox::Ok); });
        press(*dialog, "btnSaveChanges");
        EXPECT_TRUE(box.answered()) << "saving says that no map is selected";
    }
    EXPECT_EQ(rows(*dialog), left);
    EXPECT_EQ(stored()[0]->name, "Alpha");
}

// A database another program holds, or one that cannot be written any more: saving, adding
// and deleting say so with the database and the reason, the list shows what the database
// holds, and the form keeps what was typed.
TEST_F(EditOnlineMapsDBDialogTest, ChangesTheDatabaseRefusesAreSaidAndStoreNothing)
{
    storeOnly({ { "Alpha", "https://127.0.0.1:1/a", 1, 2, "", "png" },
        { "Beta", "https://127.0.0.1:1/b", 1, 2, "", "png" } });
    manager->setDatabaseBusyTimeout(20);
    const std::string database = folder.file("maps.sqlite");
    const QString named = QDir::toNativeSeparators(QString::fromStdString(database));
    for (const bool readOnly : { false, true }) {
        SCOPED_TRACE(readOnly ? "a file that cannot be written any more" : "a file another program holds");
        auto dialog = openDialog();
        const auto before = TrackDatabaseFixtures::wholeContent(database);
        TrackDatabaseFixtures::RawDatabase other(database);
        std::optional<TrackDatabaseFixtures::ReadOnlyMedium> medium;
        if (readOnly) {
            medium.emplace();
        } else {
            ASSERT_TRUE(other.run("BEGIN IMMEDIATE TRANSACTION"));
        }
        const QString refused = "The change could not be stored in the database \"" + named + "\". "
            + (readOnly ? "It cannot be written." : "It is in use by another program.");

        clickRow(*dialog, 0);
        setText(*dialog, "edtMapName", "Zeta");
        {
            EveryMessageBox boxes;
            press(*dialog, "btnSaveChanges");
            EXPECT_EQ(boxes.texts(), QStringList { refused });
        }
        EXPECT_EQ(rows(*dialog), (QStringList { "Alpha", "Beta" }));
        EXPECT_EQ(text(*dialog, "edtMapName"), "Zeta");
        {
            EveryMessageBox boxes;
            press(*dialog, "btnAddMapToList");
            EXPECT_EQ(boxes.texts(), QStringList { refused });
        }
        EXPECT_EQ(rows(*dialog), (QStringList { "Alpha", "Beta" }));
        EXPECT_EQ(text(*dialog, "edtMapName"), "Zeta");
        clickRow(*dialog, 1);
        {
            EveryMessageBox boxes;
            list(*dialog)->setFocus();
            QTest::keyClick(list(*dialog), Qt::Key_Delete);
            EXPECT_EQ(boxes.texts(),
                (QStringList { "Do you really want to delete the map entry \"Beta\"?", refused }));
        }
        EXPECT_EQ(rows(*dialog), (QStringList { "Alpha", "Beta" }));

        dialog.reset();
        medium.reset();
        if (!readOnly) {
            ASSERT_TRUE(other.run("ROLLBACK"));
        }
        EXPECT_EQ(TrackDatabaseFixtures::wholeContent(database), before);
    }
}

// A save the database refuses leaves the listed source as stored: when the list cannot be
// read again either (another program holds the database exclusively), another row and back
// show the stored values, not the typed ones.
TEST_F(EditOnlineMapsDBDialogTest, ASaveUnderAnExclusiveLockLeavesTheListedSourceAsStored)
{
    storeOnly({ { "Alpha", "https://127.0.0.1:1/a", 2, 16, "A/1", "png" },
        { "Beta", "https://127.0.0.1:1/b", 3, 17, "B/1", "jpg" } });
    manager->setDatabaseBusyTimeout(20);
    const std::string database = folder.file("maps.sqlite");
    const QString named = QDir::toNativeSeparators(QString::fromStdString(database));
    auto dialog = openDialog();
    clickRow(*dialog, 0);
    TrackDatabaseFixtures::RawDatabase other(database);
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE TRANSACTION"));
    setText(*dialog, "edtMapName", "Zeta");
    setText(*dialog, "edtMapUrl", "https://127.0.0.1:1/z");
    typeInto(*dialog, "spinBoxZoomMax", "9");
    format(*dialog)->setCurrentIndex(1);
    {
        EveryMessageBox boxes;
        press(*dialog, "btnSaveChanges");
        const QString whole = "The change could not be stored in the database \"" + named
            + "\". It is in use by another program.\n\nThe database \"" + named
            + "\" could not be read again: the lists show what it held before. It is in use by another "
              "program.";
        // One box, its text plain and cut to what fits the screen: the tests' screen of 800 x
        // 600 takes the beginning of it, wrapped into lines.
        ASSERT_EQ(boxes.texts().size(), 1);
        const QString shown = ModalAnswers::unwrapped(boxes.texts().front());
        EXPECT_TRUE(QString(whole).remove(QLatin1Char('\n')).startsWith(shown))
            << boxes.texts().front().toStdString();
        EXPECT_TRUE(shown.contains("\" could not be read again")) << boxes.texts().front().toStdString();
    }
    EXPECT_EQ(rows(*dialog), (QStringList { "Alpha", "Beta" }));
    EXPECT_EQ(text(*dialog, "edtMapName"), "Zeta") << "the form keeps what was typed";
    ASSERT_TRUE(other.run("ROLLBACK"));

    clickRow(*dialog, 1);
    EXPECT_EQ(text(*dialog, "edtMapName"), "Beta");
    clickRow(*dialog, 0);
    EXPECT_EQ(text(*dialog, "edtMapName"), "Alpha");
    EXPECT_EQ(text(*dialog, "edtMapUrl"), "https://127.0.0.1:1/a");
    EXPECT_EQ(zoom(*dialog, "spinBoxZoomMax"), 16);
    EXPECT_EQ(format(*dialog)->currentIndex(), 2);
    ASSERT_EQ(stored().size(), 2u);
    EXPECT_EQ(stored()[0]->name, "Alpha");
    EXPECT_EQ(stored()[0]->urlTemplate, "https://127.0.0.1:1/a");
}

// A save of a source another program removed meanwhile stores nothing and says so, naming
// the source as listed; the list is read anew, with nothing highlighted, and the form keeps
// what was typed.
TEST_F(EditOnlineMapsDBDialogTest, ASaveOfASourceAnotherProgramRemovedSaysItIsGone)
{
    storeOnly({ { "Alpha", "https://127.0.0.1:1/a", 2, 16, "A/1", "png" },
        { "Beta", "https://127.0.0.1:1/b", 3, 17, "B/1", "jpg" },
        { "Gamma", "https://127.0.0.1:1/g", 4, 18, "", "auto" } });
    auto dialog = openDialog();
    clickRow(*dialog, 1);
    {
        TrackDatabaseFixtures::RawDatabase other(folder.file("maps.sqlite"));
        ASSERT_TRUE(other.run("DELETE FROM ONLINE_MAPS WHERE om_name='Beta'"));
        ASSERT_TRUE(
            other.run("INSERT INTO ONLINE_MAPS (om_name, om_url) VALUES ('Delta', 'https://127.0.0.1:1/d')"));
    }
    setText(*dialog, "edtMapName", "Zeta");
    {
        EveryMessageBox boxes;
        press(*dialog, "btnSaveChanges");
        EXPECT_EQ(boxes.texts(), QStringList { "The online map \"Beta\" is no longer in the database." });
    }
    EXPECT_EQ(rows(*dialog), (QStringList { "Alpha", "Delta", "Gamma" }));
    EXPECT_EQ(list(*dialog)->highlightedRow(), -1);
    EXPECT_EQ(text(*dialog, "edtMapName"), "Zeta");
    std::vector<std::string> names;
    for (const auto& source : stored())
        names.push_back(source->name);
    EXPECT_EQ(names, (std::vector<std::string> { "Alpha", "Delta", "Gamma" }));
}

// A source stored otherwise now than it was listed is left as it is by a save or a
// deletion: another program renamed it through SQLite, or a copy of the database holding
// another source under its row id was written over the file where it stands (the same file
// to the file system, as cp and adb pull leave it). One box names it as listed and as stored
// now; the list is read anew with nothing highlighted, the form keeps what was typed, and
// the same command on the source as now listed goes through.
TEST_F(EditOnlineMapsDBDialogTest, ASourceStoredOtherwiseSinceItWasListedIsLeftAndNamed)
{
    const std::string database = folder.file("maps.sqlite");
    const std::string copyPath = folder.file("copy.sqlite");
    const char* const renamed
        = "UPDATE ONLINE_MAPS SET om_name='Phone map', om_url='https://127.0.0.1:1/phone' "
          "WHERE om_name='OpenStreetMap'";
    const struct {
        const char* name;
        bool copyWrittenInPlace;
        bool save;
        QStringList listedAfter;
    } cases[] = {
        { "a copy written in place, then Save", true, true, { "Alpha", "Phone map" } },
        { "a copy written in place, then Delete", true, false, { "Alpha", "Phone map" } },
        { "renamed by another program, then Save", false, true, { "Alpha", "Phone map", "Zulu" } },
        { "renamed by another program, then Delete", false, false, { "Alpha", "Phone map", "Zulu" } },
    };
    const QString changed = "Changed in the database since it was listed, and left as it is: the online map "
                            "\"OpenStreetMap\" (now \"Phone map\").";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeOnly({ { "Alpha", "https://127.0.0.1:1/a", 2, 16, "A/1", "png" },
            { "OpenStreetMap", "https://127.0.0.1:1/osm", 0, 18, "", "png" },
            { "Zulu", "https://127.0.0.1:1/z", 1, 9, "", "jpg" } });
        auto dialog = openDialog();
        clickRow(*dialog, 1);
        if (c.copyWrittenInPlace) {
            // The copy of the phone: the listed source's row holds another source, and Zulu
            // is not there.
            ASSERT_TRUE(TestSupport::writeFile(copyPath, TestSupport::readFile(database)));
            {
                TrackDatabaseFixtures::RawDatabase copy(copyPath);
                ASSERT_TRUE(copy.run(renamed));
                ASSERT_TRUE(copy.run("DELETE FROM ONLINE_MAPS WHERE om_name='Zulu'"));
            }
            const auto identity = MapTrack::FileIdentity::ofPath(database);
            ASSERT_TRUE(TrackDatabaseFixtures::writeInPlace(database, TestSupport::readFile(copyPath)));
            ASSERT_EQ(MapTrack::FileIdentity::ofPath(database), identity)
                << "the same file to the file system";
        } else {
            ASSERT_TRUE(TrackDatabaseFixtures::RawDatabase(database).run(renamed));
        }
        const std::string bytes = TestSupport::readFile(database);
        setText(*dialog, "edtMapUrl", "https://127.0.0.1:1/typed");
        {
            EveryMessageBox boxes;
            if (c.save) {
                press(*dialog, "btnSaveChanges");
            } else {
                list(*dialog)->setFocus();
                QTest::keyClick(list(*dialog), Qt::Key_Delete);
            }
            QStringList said;
            for (const QString& text : boxes.texts())
                said.append(ModalAnswers::unwrapped(text));
            const QStringList expected = c.save
                ? QStringList { changed }
                : QStringList { "Do you really want to delete the map entry \"OpenStreetMap\"?", changed };
            EXPECT_EQ(said.join('\n').toStdString(), expected.join('\n').toStdString());
        }
        EXPECT_TRUE(TestSupport::readFile(database) == bytes) << "the file changed";
        EXPECT_EQ(rows(*dialog), c.listedAfter);
        EXPECT_EQ(list(*dialog)->highlightedRow(), -1);
        EXPECT_EQ(text(*dialog, "edtMapName"), "OpenStreetMap");
        EXPECT_EQ(text(*dialog, "edtMapUrl"), "https://127.0.0.1:1/typed");

        // The source as listed now is the one the command acts on.
        clickRow(*dialog, 1);
        {
            EveryMessageBox boxes;
            if (c.save) {
                setText(*dialog, "edtMapUrl", "https://127.0.0.1:1/typed");
                press(*dialog, "btnSaveChanges");
                EXPECT_EQ(boxes.texts(), QStringList());
            } else {
                list(*dialog)->setFocus();
                QTest::keyClick(list(*dialog), Qt::Key_Delete);
                EXPECT_EQ(boxes.texts(),
                    QStringList { "Do you really want to delete the map entry \"Phone map\"?" });
            }
        }
        QStringList names;
        for (const auto& source : stored()) {
            names.append(QString::fromStdString(source->name));
            if (source->name == "Phone map") {
                EXPECT_EQ(source->urlTemplate, "https://127.0.0.1:1/typed");
            }
        }
        QStringList left = c.listedAfter;
        if (!c.save)
            left.removeAll("Phone map");
        EXPECT_EQ(names, left);
        EXPECT_EQ(rows(*dialog), left);
    }
}

// A source's name is the user's own text: the delete question and the box that says the
// source has gone name it as it stands, markup and all, on one line and cut when long.
TEST_F(EditOnlineMapsDBDialogTest, TheBoxesNameASourceAsPlainTextOnOneLine)
{
    const std::string longName = "Tiles " + std::string(100, 'w');
    const struct {
        std::string stored;
        QString shown;
    } cases[] = {
        { "<b>x</b>", "<b>x</b>" },
        { "Two\nlines", "Two lines" },
        { longName, QString::fromStdString(longName.substr(0, 60)) + QChar(0x2026) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        storeOnly({ { c.stored, "https://127.0.0.1:1/a", 2, 16, "", "png" } });
        auto dialog = openDialog();
        clickRow(*dialog, 0);
        ModalAnswers::ShownMessage question;
        ASSERT_TRUE(pressDelete(*dialog, QMessageBox::No, &question));
        EXPECT_EQ(question.text, "Do you really want to delete the map entry \"" + c.shown + "\"?");
        EXPECT_EQ(question.format, Qt::PlainText);

        {
            TrackDatabaseFixtures::RawDatabase other(folder.file("maps.sqlite"));
            ASSERT_TRUE(other.run("DELETE FROM ONLINE_MAPS"));
        }
        ModalAnswers::ShownMessage gone;
        ModalAnswer<QMessageBox> box(
            [&gone](QMessageBox* message) { ModalAnswers::pressButton(message, QMessageBox::Ok, &gone); });
        press(*dialog, "btnSaveChanges");
        ASSERT_TRUE(box.answered());
        EXPECT_EQ(gone.title, "Error");
        EXPECT_EQ(gone.icon, QMessageBox::Warning);
        EXPECT_EQ(gone.text, "The online map \"" + c.shown + "\" is no longer in the database.");
        EXPECT_EQ(gone.format, Qt::PlainText);
        EXPECT_EQ(gone.buttons, QStringList { "OK" });
    }
}

// After a change refused for another program's lock, which it has waited for already, the
// lists are read anew with a brief wait only; the manager's own wait holds again afterwards,
// and after other failures the reading waits as long as any.
TEST_F(EditOnlineMapsDBDialogTest, ReadingAnewAfterALockRefusalWaitsBriefly)
{
    using Outcome = MapTrack::TrackManager::DatabaseOutcome;
    const auto outcome = [](Outcome::Failure failure, int resultCode) {
        Outcome made;
        made.failure = failure;
        made.resultCode = resultCode;
        return made;
    };
    struct Case {
        const char* name;
        Outcome change;
        int ownWait;
        int waitWhileReading;
    };
    const Case cases[] = {
        { "busy", outcome(Outcome::Failure::Refused, SQLITE_BUSY), 5000, 250 },
        { "locked", outcome(Outcome::Failure::Refused, SQLITE_LOCKED), 5000, 250 },
        { "a shorter wait of its own", outcome(Outcome::Failure::Refused, SQLITE_BUSY), 20, 20 },
        { "read-only", outcome(Outcome::Failure::Refused, SQLITE_READONLY), 5000, 5000 },
        { "gone", outcome(Outcome::Failure::OnlineMapGone, SQLITE_OK), 5000, 5000 },
        { "no failure", Outcome(), 5000, 5000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->setDatabaseBusyTimeout(c.ownWait);
        int waited = -1;
        EXPECT_FALSE(DatabaseRefusal::rereadAfter(*manager, c.change, [&] {
            waited = manager->databaseBusyTimeout();
            return false;
        }));
        EXPECT_EQ(waited, c.waitWhileReading);
        EXPECT_EQ(manager->databaseBusyTimeout(), c.ownWait);
    }
}

TEST_F(EditOnlineMapsDBDialogTest, ZoomLevelsStayWithinTheFieldsAndRefuseWhatIsNoNumber)
{
    storeOnly({ { "Far", "u", -5, 150, "", "png" } });
    auto dialog = openDialog();
    clickRow(*dialog, 0);
    EXPECT_EQ(zoom(*dialog, "spinBoxZoomMin"), 0) << "shown as the nearer bound";
    EXPECT_EQ(zoom(*dialog, "spinBoxZoomMax"), 99);

    press(*dialog, "btnSaveChanges");
    EXPECT_EQ(stored()[0]->minZoom, 0);
    EXPECT_EQ(stored()[0]->maxZoom, 99) << "saving stores the bound";

    // A text that is no number is refused: the level typed before stays, and saving stores
    // that one. Each case starts from a level of its own, so a save that stored nothing
    // new would show.
    int before = 10;
    for (const char* typed : { "nan", "inf", "-", "abc", "" }) {
        SCOPED_TRACE(typed);
        typeInto(*dialog, "spinBoxZoomMin", QString::number(++before));
        typeInto(*dialog, "spinBoxZoomMin", typed);
        EXPECT_EQ(zoom(*dialog, "spinBoxZoomMin"), before);
        press(*dialog, "btnSaveChanges");
        EXPECT_EQ(stored()[0]->minZoom, before);
    }
}

TEST_F(EditOnlineMapsDBDialogTest, ButtonsActWhenPressedEvenIfReleasedOutside)
{
    storeOnly({});
    auto dialog = openDialog();
    auto* add = child<QPushButton>(*dialog, "btnAddMapToList");
    QTest::mousePress(add, Qt::LeftButton);
    EXPECT_EQ(stored().size(), 1u) << "stored on the press";
    QTest::mouseRelease(add, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_EQ(stored().size(), 1u);
}

// A user agent with a control character would add headers of its own to every tile
// request of a device that uses the database: saving and adding refuse it with a box and
// store nothing; mended, it is stored.
TEST_F(EditOnlineMapsDBDialogTest, AUserAgentWithAControlCharacterIsRefused)
{
    storeOnly({ { "Alpha", "https://127.0.0.1:1/a", 2, 16, "A/1", "png" } });
    auto dialog = openDialog();
    const auto pressRefused = [&dialog](const char* button) {
        ModalAnswers::ShownMessage shown;
        ModalAnswer<QMessageBox> box(
            [&shown](QMessageBox* message) { ModalAnswers::pressButton(message, QMessageBox::Ok, &shown); });
        press(*dialog, button);
        EXPECT_TRUE(box.answered());
        EXPECT_EQ(shown.title, "Error");
        EXPECT_EQ(shown.text, "The map user agent must not contain control characters such as line breaks or tabs.");
        EXPECT_EQ(shown.icon, QMessageBox::Warning);
    };
    clickRow(*dialog, 0);
    for (const char* button : { "btnSaveChanges", "btnAddMapToList" }) {
        SCOPED_TRACE(button);
        setText(*dialog, "edtMapName", "Beta");
        DialogWidgets::pasteText(*dialog, "edtUserAgent", "Evil\r\nX-Injected: yes");
        pressRefused(button);
        const auto sources = stored();
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(sources[0]->name, "Alpha");
        EXPECT_EQ(sources[0]->userAgent, "A/1");
        EXPECT_EQ(dialog->focusWidget(), child<QLineEdit>(*dialog, "edtUserAgent"));
    }

    setText(*dialog, "edtUserAgent", "B/2");
    press(*dialog, "btnSaveChanges");
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0]->name, "Beta");
    EXPECT_EQ(stored()[0]->userAgent, "B/2");
}
