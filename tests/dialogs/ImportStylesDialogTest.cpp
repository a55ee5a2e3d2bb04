// The style import dialog through its real widgets: the form, the list of installed themes,
// choosing one, and importing archives, good, empty and hostile.

#include "tests/dialogs/FolderSnapshot.h"
#include "tests/dialogs/StyleDialogFixture.h"
#include "tests/dialogs/ZipFixtures.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QLayout>

#include <unistd.h>

using ZipFixtures::Entry;

namespace {

// The exact text of the warning every failed import must show. Path escapes, links, an oversized
// entry, a cut-off archive and a non-ZIP file are all compared against this one string.
const char* const IMPORT_ERROR
    = "Error while openen ZIP file containing the Mapsforge style sheet and icon files.";

// Writes the text to the path, making any missing parent folders first. It returns true only when
// the file opens and every byte is written, so a short write fails the ASSERT around each call.
bool writeText(const QString& path, const QByteArray& text)
{
    // Making the parent folder lets callers name nested paths such as "a/b/deep.xml" without
    // creating folders first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Adds a separate temporary folder to the shared style dialog fixture, for the archives that are
// fed to the import.
class ImportStylesDialogTest : public StyleDialogFixture {
protected:
    // Writes the entries as style.zip in the scratch folder and returns its path. Every call
    // overwrites the same file, so a returned path only holds the newest archive. A failed write
    // is an EXPECT, so the test still goes on.
    QString archive(const std::vector<Entry>& entries)
    {
        const QString path = QString::fromStdString(scratch.file("style.zip"));
        EXPECT_TRUE(ZipFixtures::writeZip(path.toStdString(), entries));
        return path;
    }

    // Archives live here rather than in the styles folder, so they never show up as themes.
    TestSupport::TempDir scratch;
};

} // namespace

// Covers the form's fixed size and object names, the four button texts and their common container,
// the help box, and Cancel rejecting with no theme chosen.
TEST_F(ImportStylesDialogTest, FormButtonsAndHelp)
{
    auto dialog = openDialog();
    EXPECT_EQ(dialog->windowTitle(), "Mapsforge Styles");
    EXPECT_EQ(dialog->size(), QSize(773, 516));
    EXPECT_EQ(dialog->layout()->objectName(), "verticalLayout");
    const std::pair<const char*, const char*> buttons[] = { { "btnImport", "Import style from file" },
        { "btnInfo", "Help" }, { "btnCancel", "Cancel" }, { "btnOk", "Ok" } };
    // A button that is not found skips its text checks here, instead of being dereferenced as
    // null.
    for (const auto& [name, text] : buttons) {
        if (auto* button = child<QPushButton>(*dialog, name)) {
            EXPECT_EQ(button->text(), text);
            EXPECT_EQ(button->parentWidget()->objectName(), "widget");
        }
    }
    EXPECT_EQ(child<QListWidget>(*dialog, "listWidget")->selectionMode(), QAbstractItemView::SingleSelection);

    // Filled with the title and text of the box that the answer below presses Ok on.
    ModalAnswers::ShownMessage help;
    {
        // The answer is set up before the press, because the box opens modally inside the press
        // and would otherwise block the test.
        ModalAnswer<QMessageBox> box(
            [&](QMessageBox* message) { ModalAnswers::pressButton(message, QMessageBox::Ok, &help); });
        // Pressing is enough: the dialog acts when the button goes down.
        QTest::mousePress(child<QPushButton>(*dialog, "btnInfo"), Qt::LeftButton);
        EXPECT_TRUE(box.answered());
        // The release completes the click, so the button is not left held down before Cancel is
        // pressed.
        QTest::mouseRelease(child<QPushButton>(*dialog, "btnInfo"), Qt::LeftButton);
    }
    EXPECT_EQ(help.title, "Information");
    EXPECT_EQ(help.text,
        "To import a style sheet create a ZIP file containing the XML file and the symbols/patterns in a "
        "subdirectory. Do not include any other data in the file.");
    // Closing the help box leaves the dialog itself open.
    EXPECT_TRUE(dialog->isVisible());

    // Cancel also acts on the press alone: the dialog hides, its result is Rejected and no theme
    // is chosen.
    QTest::mousePress(child<QPushButton>(*dialog, "btnCancel"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(dialog->chosenTheme().isEmpty());
}

// Only files that are not hidden and end in "xml" (in any case) are listed, and only from the
// styles folder or a folder directly below it. The list shows bare file names, while chosenTheme
// gives the cleaned absolute path.
TEST_F(ImportStylesDialogTest, ListsThemesInTheStylesFolderAndOneLevelBelow)
{
    const QStringList files = {
        "direct.xml", // lying directly in the styles folder
        "a/osmxml", // "xml" at the end without a dot counts
        "a/readme.txt", // not a theme
        "a/b/deep.xml", // two levels below: not listed
        "B/Upper.XML", // the ending in any case
        ".hidden.xml", // hidden files are not listed
        "a/.hidden.xml",
        "../loose.xml", // beside the styles folder, not in it
    };
    // File names are appended straight to styles, so styles ends with a separator, and
    // "../loose.xml" lands in the folder that holds it.
    for (const QString& file : files)
        ASSERT_TRUE(writeText(styles + file, "<rendertheme/>"));
    // A folder with a theme's ending, to show that folders are not listed.
    ASSERT_TRUE(QDir().mkpath(styles + "folder.xml"));

    auto dialog = openDialog();
    // The styles folder's own files first, then folder by folder in name order.
    EXPECT_EQ(listed(*dialog), (QStringList { "direct.xml", "osmxml", "Upper.XML" }));

    // Choosing a row and confirming gives that theme's absolute path.
    auto* list = child<QListWidget>(*dialog, "listWidget");
    // Row 2 is "Upper.XML", from folder B. The click lands on the centre of the row inside the
    // viewport, as a user's click would.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    ASSERT_EQ(list->currentRow(), 2);
    // Ok acts on the press, as Cancel does.
    QTest::mousePress(child<QPushButton>(*dialog, "btnOk"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    // The expected path is cleaned, because styles plus a relative name still has to match the
    // normalised path the dialog returns.
    EXPECT_EQ(dialog->chosenTheme(), QDir::cleanPath(styles + "B/Upper.XML"));

    // A double click chooses as well.
    auto again = openDialog();
    // A fresh dialog lists again, so its list widget is looked up anew.
    list = child<QListWidget>(*again, "listWidget");
    const QPoint row1 = list->visualItemRect(list->item(1)).center();
    // The single click selects row 1, "osmxml". The double click on the same point then accepts
    // it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row1);
    EXPECT_EQ(again->result(), QDialog::Accepted);
    EXPECT_EQ(again->chosenTheme(), QDir::cleanPath(styles + "a/osmxml"));
    // Choosing a theme in this dialog only reports it. The fixture's check that the current theme
    // is unchanged still holds afterwards.
    expectCurrentThemeKept();
}

// With NoUpdate the current row moves but nothing is selected. Ok still accepts, yet chosenTheme
// stays empty, so the selection decides the choice, not the current row.
TEST_F(ImportStylesDialogTest, OkWithNothingSelectedAcceptsWithoutATheme)
{
    ASSERT_TRUE(writeText(styles + "t/theme.xml", "<rendertheme/>"));
    auto dialog = openDialog();
    ASSERT_EQ(listed(*dialog), QStringList { "theme.xml" });
    // A current row without a selection chooses nothing either.
    auto* list = child<QListWidget>(*dialog, "listWidget");
    // Row 0 is "theme.xml", the only entry listed.
    list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    ASSERT_TRUE(list->selectedItems().isEmpty());
    QTest::mousePress(child<QPushButton>(*dialog, "btnOk"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->chosenTheme().isEmpty());
}

TEST_F(ImportStylesDialogTest, ImportUnpacksIntoTheStylesFolderAndListsTheThemes)
{
    auto dialog = openDialog();
    EXPECT_TRUE(listed(*dialog).isEmpty());

    // Cancelling the file dialog does nothing.
    EXPECT_TRUE(importArchive(*dialog, QString()).title.isEmpty());
    EXPECT_TRUE(listed(*dialog).isEmpty());

    // Each theme file lies one level below the styles folder once unpacked, so both are listed.
    // The png files sit two levels down and are only unpacked.
    const QString path = archive({ ZipFixtures::folder("theme/"), ZipFixtures::folder("theme/symbols/"),
        ZipFixtures::file("theme/theme.xml", "<rendertheme/>"),
        ZipFixtures::file("theme/symbols/bus.png", "png"), ZipFixtures::file("theme/symbols/tram.png", "png"),
        // Neither folder has an entry of its own: both are made.
        ZipFixtures::file("second/patterns/wood.png", "png"),
        ZipFixtures::file("second/second.xml", "<rendertheme/>") });
    const ModalAnswers::ShownMessage shown = importArchive(*dialog, path);
    EXPECT_TRUE(shown.title.isEmpty()) << shown.text.toStdString();
    // The folders are read in name order, so "second" comes before "theme".
    EXPECT_EQ(listed(*dialog), (QStringList { "second.xml", "theme.xml" }));
    EXPECT_TRUE(QFile::exists(styles + "theme/symbols/tram.png"));
    EXPECT_TRUE(QFile::exists(styles + "second/patterns/wood.png"));
    // The archive is no theme: the current theme stays.
    expectCurrentThemeKept();

    // An empty archive unpacks nothing and is no failure.
    EXPECT_TRUE(importArchive(*dialog, archive({})).title.isEmpty());
    EXPECT_EQ(listed(*dialog), (QStringList { "second.xml", "theme.xml" }));
}

TEST_F(ImportStylesDialogTest, HostileArchivesFailClearlyAndWriteNothingOutsideTheStylesFolder)
{
    // The process id makes this absolute target unique to the run, so the final existence check
    // can only see a file this run wrote.
    const std::string absolute = "/tmp/tessaline-evil-" + std::to_string(::getpid()) + ".xml";
    // The first four entries escape or misname their path: a parent folder, an absolute path, a
    // backslash parent and a drive prefix. The link points two folders up and has a file written
    // through it. The last entry declares 1 GiB but carries 4096 zero bytes.
    std::vector<std::pair<const char*, std::vector<Entry>>> archives = {
        { "../evil.xml", { ZipFixtures::file("../evil.xml", "x") } },
        { "/tmp/evil.xml", { ZipFixtures::file(absolute, "x") } },
        { "..\\evil.xml", { ZipFixtures::file("..\\evil.xml", "x") } },
        { "C:evil.xml", { ZipFixtures::file("C:evil.xml", "x") } },
        { "symbolic link",
            { { "theme/link", "../..", Entry::Kind::SymbolicLink, std::nullopt },
                ZipFixtures::file("theme/link/evil.xml", "x") } },
        { "1 GB declared",
            { { "theme/huge.png", std::string(4096, '\0'), Entry::Kind::File, uint64_t(1) << 30 } } },
    };
    // Made from whole.zip with its last 10 bytes cut off. Those bytes belong to the ZIP
    // end-of-central-directory record, so the archive cannot be read.
    const QString truncated = QString::fromStdString(scratch.file("truncated.zip"));
    const QString notAZip = QString::fromStdString(scratch.file("text.zip"));
    ASSERT_TRUE(ZipFixtures::writeZip(
        scratch.file("whole.zip"), { ZipFixtures::file("theme/theme.xml", "<rendertheme/>") }));
    const std::string whole = TestSupport::readFile(scratch.file("whole.zip"));
    ASSERT_TRUE(TestSupport::writeFile(truncated.toStdString(), whole.substr(0, whole.size() - 10)));
    // The file starts with "PK", the ZIP signature, but has no archive structure behind it.
    ASSERT_TRUE(TestSupport::writeFile(notAZip.toStdString(), "PK but not a ZIP archive at all"));

    // A theme installed before must survive every failed import.
    ASSERT_TRUE(writeText(styles + "kept/kept.xml", "<rendertheme version=\"1\"/>"));
    auto dialog = openDialog();
    ASSERT_EQ(listed(*dialog), QStringList { "kept.xml" });
    // The snapshot covers the whole home tree. It leaves out the styles folder, which is checked
    // on its own below, and the file dialog's settings file, which changes with every use.
    const QString home = StorageTestEnvironment::homeFolder();
    // The file dialog remembers its state in the settings folder ("QtProject.conf").
    const QMap<QString, QByteArray> before = FolderSnapshot::take(home, { styles }, { "QtProject.conf" });
    // This confirms the snapshot includes the folder holding the styles folder, which is where
    // "../evil.xml" would land.
    ASSERT_TRUE(before.contains(QDir::cleanPath(styles + "..")));

    std::vector<std::pair<QString, QString>> cases;
    for (const auto& [what, entries] : archives) {
        // Every hostile archive also carries a valid theme. A failure must therefore discard the
        // good entries too, leaving only "kept" in the styles folder.
        std::vector<Entry> all
            = { ZipFixtures::folder("theme/"), ZipFixtures::file("theme/theme.xml", "<rendertheme/>") };
        all.insert(all.end(), entries.begin(), entries.end());
        // Archives are named by their index (0.zip, 1.zip, and so on), so they do not overwrite
        // one another.
        const QString path = QString::fromStdString(scratch.file(std::to_string(cases.size()) + ".zip"));
        ASSERT_TRUE(ZipFixtures::writeZip(path.toStdString(), all)) << what;
        cases.emplace_back(what, path);
    }
    cases.emplace_back("truncated archive", truncated);
    cases.emplace_back("not a ZIP archive", notAZip);

    // For every case: exactly one Error warning with the fixed text, "kept.xml" alone in the list
    // and on disk, the home tree unchanged, and no file at the absolute target.
    for (const auto& [what, path] : cases) {
        SCOPED_TRACE(what.toStdString());
        const ModalAnswers::ShownMessage shown = importArchive(*dialog, path);
        EXPECT_EQ(shown.title, "Error");
        EXPECT_EQ(shown.text, IMPORT_ERROR);
        EXPECT_EQ(shown.icon, QMessageBox::Warning);
        EXPECT_EQ(listed(*dialog), QStringList { "kept.xml" });
        EXPECT_EQ(FolderSnapshot::take(home, { styles }, { "QtProject.conf" }), before);
        // The keys are absolute cleaned paths, so only the kept folder and its one file may stand
        // in the styles folder.
        EXPECT_EQ(FolderSnapshot::take(styles).keys(),
            (QStringList { QDir::cleanPath(styles + "kept"), QDir::cleanPath(styles + "kept/kept.xml") }));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(absolute)));
        expectCurrentThemeKept();
    }
}
