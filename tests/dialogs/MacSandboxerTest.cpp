// Sandboxed file access on Linux through the real file dialogs: cancelled panels, files
// that cannot be bookmarked, bookmarks kept in the settings store and resolved again, the
// open and close of access, and saving over a file that keeps the old one until the new
// one is complete. No path or bookmark reaches the log.

#include "dialogs/MacSandboxer.h"

#include "tests/core/StorageTestEnvironment.h"
#include "tests/dialogs/ModalAnswer.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QSaveFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Shared by captureMessage, which must be a plain function for qInstallMessageHandler, and by
// LogCapture.
QStringList g_log;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_log.append(message);
}

// Collects what the code under test logs while it lives.
class LogCapture {
public:
    // Installs captureMessage, keeps the handler it replaces and clears earlier lines. Captures
    // share one list, so a nested capture also empties the outer one's lines.
    LogCapture()
        : m_previous(qInstallMessageHandler(captureMessage))
    {
        g_log.clear();
    }
    // Restores the previous handler. Nested captures must therefore end in reverse order, as
    // scoped objects do.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return g_log; }
    bool mentions(const QString& text) const
    {
        return std::any_of(
            g_log.begin(), g_log.end(), [&](const QString& line) { return line.contains(text); });
    }

private:
    QtMessageHandler m_previous;
};

// Returns a new settings object on each call, so every read sees the stored values as a restarted
// program would.
QSettings store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tessaline"),
        QStringLiteral("Tessaline Map"));
}

// A copy of every key and its value, compared before and after each panel.
QMap<QString, QVariant> storeContents()
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tessaline"),
        QStringLiteral("Tessaline Map"));
    QMap<QString, QVariant> contents;
    for (const QString& key : settings.allKeys())
        contents[key] = settings.value(key);
    return contents;
}

class MacSandboxerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Something stored before, which no panel may disturb.
        store().setValue(QStringLiteral("lastTrackDir"), QStringLiteral("/tracks"));
        // Each file holds "track " plus its name, for example "track a.gpx", which the save test
        // reads back.
        for (const char* name : { "a.gpx", "b.gpx", "c.gpx" })
            ASSERT_TRUE(TestSupport::writeFile(folder.file(name), std::string("track ") + name));
    }

    QString path(const char* name) const { return QString::fromStdString(folder.file(name)); }
    QString folderPath() const { return QString::fromStdString(folder.path()); }

    // Opens the three files a, b and c; b disappears between the choice and its bookmark.
    QStringList openThreeLosingTheSecond()
    {
        QStringList types { "gpx", "kml" };
        // b is removed inside the answer, after the choice but before the call returns. Its
        // bookmark therefore fails, while a and c succeed.
        ModalAnswer<QFileDialog> chooser([&](QFileDialog* panel) {
            EXPECT_EQ(panel->windowTitle(), "Open tracks");
            EXPECT_EQ(panel->nameFilters(), QStringList { "*.gpx *.kml" });
            EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
            ModalAnswers::chooseFiles(panel, { path("a.gpx"), path("b.gpx"), path("c.gpx") });
            QFile::remove(path("b.gpx"));
        });
        // true asks for several files. The two types become one name filter, "*.gpx *.kml".
        const QStringList chosen = MacSandboxer::showFileOpenDialog("Open tracks", folderPath(), true, types);
        EXPECT_TRUE(chooser.answered());
        EXPECT_EQ(types, (QStringList { "gpx", "kml" })) << "the type list is read, not changed";
        return chosen;
    }

    TestSupport::TempDir folder;
};

} // namespace

// Each panel is cancelled in turn. It must return an empty list and leave every stored key
// unchanged, including lastTrackDir.
TEST_F(MacSandboxerTest, CancelledPanelsReturnNothingAndWriteNothing)
{
    const QMap<QString, QVariant> before = storeContents();
    const std::pair<const char*, std::function<QStringList()>> panels[] = {
        { "save",
            [&] {
                QStringList types { "png" };
                return MacSandboxer::showFileSaveDialog("Save", folderPath(), types);
            } },
        { "open one",
            [&] {
                QStringList types;
                return MacSandboxer::showFileOpenDialog("Open", folderPath(), false, types);
            } },
        { "open several",
            [&] {
                QStringList types;
                return MacSandboxer::showFileOpenDialog("Open", folderPath(), true, types);
            } },
    };
    for (const auto& [what, run] : panels) {
        SCOPED_TRACE(what);
        ModalAnswer<QFileDialog> chooser([](QFileDialog* panel) { ModalAnswers::cancel(panel); });
        EXPECT_TRUE(run().isEmpty());
        EXPECT_TRUE(chooser.answered());
        EXPECT_EQ(storeContents(), before);
    }
}

TEST_F(MacSandboxerTest, OpenPanelReturnsEveryChosenFileAndBookmarksThoseThatCanBe)
{
    LogCapture log;
    const QStringList chosen = openThreeLosingTheSecond();
    EXPECT_EQ(chosen, (QStringList { path("a.gpx"), path("b.gpx"), path("c.gpx") }));
    // The bookmark is stored under the path as its key, with the path's UTF-8 bytes as its value.
    EXPECT_EQ(store().value(path("a.gpx")).toByteArray(), path("a.gpx").toUtf8());
    EXPECT_FALSE(store().contains(path("b.gpx")));
    EXPECT_EQ(store().value(path("c.gpx")).toByteArray(), path("c.gpx").toUtf8());
    EXPECT_TRUE(log.mentions("Error: the file does not exist"));
    // Only the fixed error text is logged, never the folder or file path.
    EXPECT_FALSE(log.mentions(folderPath())) << log.lines().join('\n').toStdString();

    // Kept between runs: a new store object (as after a restart) reads the bookmarks back.
    MacSandboxer sandboxer;
    EXPECT_TRUE(sandboxer.openSandboxedFile(path("a.gpx")));
    EXPECT_EQ(sandboxer.accessedFile(), path("a.gpx"));
    sandboxer.closeSandboxedFile();
    // b has no bookmark, so opening it fails and no file is marked as accessed.
    EXPECT_FALSE(sandboxer.openSandboxedFile(path("b.gpx")));
    EXPECT_TRUE(sandboxer.accessedFile().isEmpty());
    EXPECT_FALSE(log.mentions(folderPath()));
}

TEST_F(MacSandboxerTest, OpeningAndClosingAccess)
{
    {
        QStringList types;
        ModalAnswer<QFileDialog> chooser([&](QFileDialog* panel) {
            EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
            ModalAnswers::chooseFiles(panel, { path("a.gpx") });
        });
        // Opening a single file uses ExistingFile mode and still stores a bookmark for a.
        ASSERT_EQ(MacSandboxer::showFileOpenDialog("Open", folderPath(), false, types),
            QStringList { path("a.gpx") });
    }
    LogCapture log;
    MacSandboxer sandboxer;
    EXPECT_TRUE(sandboxer.accessedFile().isEmpty());

    // A path that no panel ever returned.
    EXPECT_FALSE(sandboxer.openSandboxedFile(path("c.gpx")));
    // A path with no stored bookmark logs this fixed text instead of the path.
    EXPECT_TRUE(log.mentions("Data is null!"));
    EXPECT_TRUE(sandboxer.accessedFile().isEmpty());

    EXPECT_TRUE(sandboxer.openSandboxedFile(path("a.gpx")));
    // The log gives the bookmark's size in bytes, which here is the length of the path in UTF-8.
    EXPECT_TRUE(log.mentions(QString("BOOKMARK OK: %1").arg(path("a.gpx").toUtf8().size())));
    EXPECT_EQ(sandboxer.accessedFile(), path("a.gpx"));
    sandboxer.closeSandboxedFile();
    EXPECT_TRUE(sandboxer.accessedFile().isEmpty());
    sandboxer.closeSandboxedFile(); // without an open access: nothing happens
    EXPECT_TRUE(sandboxer.accessedFile().isEmpty());
    EXPECT_TRUE(sandboxer.openSandboxedFile(path("a.gpx"))) << "closing twice left access to be opened again";

    // A bookmark whose file is gone no longer resolves.
    ASSERT_TRUE(QFile::remove(path("a.gpx")));
    EXPECT_FALSE(sandboxer.openSandboxedFile(path("a.gpx")));
    EXPECT_TRUE(sandboxer.accessedFile().isEmpty());
    EXPECT_FALSE(log.mentions(folderPath())) << log.lines().join('\n').toStdString();

    // The new capture clears the lines, so only Display's output is compared: a single "DUMMY"
    // line.
    LogCapture dummy;
    MacSandboxer::Display("Title", "Text");
    EXPECT_EQ(dummy.lines(), QStringList { "DUMMY" });
}

TEST_F(MacSandboxerTest, SavingOverAFileKeepsTheOldOneUntilTheNewOneIsComplete)
{
    LogCapture log;
    const QString target = path("a.gpx");
    QStringList types { "gpx" };
    ModalAnswers::ShownMessage replace;
    ModalAnswer<QFileDialog> chooser([&](QFileDialog* panel) {
        EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
        // The confirmation answer is set up inside the panel's answer, because the overwrite box
        // opens while the panel is being answered.
        ModalAnswer<QMessageBox> confirm(
            [&](QMessageBox* box) { ModalAnswers::pressButton(box, QMessageBox::Yes, &replace); });
        ModalAnswers::chooseFiles(panel, { target });
        EXPECT_TRUE(confirm.answered()) << "replacing a file is confirmed first";
    });
    ASSERT_EQ(MacSandboxer::showFileSaveDialog("Save track", folderPath(), types), QStringList { target });
    EXPECT_TRUE(replace.text.contains("already exists")) << replace.text.toStdString();
    // Confirming the replacement leaves the old file's content untouched.
    EXPECT_EQ(TestSupport::readFile(target.toStdString()), "track a.gpx")
        << "confirming does not empty the file";
    EXPECT_EQ(store().value(target).toByteArray(), target.toUtf8());

    // The caller writes beside the file and renames over it.
    MacSandboxer sandboxer;
    ASSERT_TRUE(sandboxer.openSandboxedFile(target));
    // QSaveFile writes to a temporary file beside the target and renames it over the target at
    // commit. Until then the old content stays readable.
    QSaveFile file(sandboxer.accessedFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<gpx>");
    EXPECT_EQ(TestSupport::readFile(target.toStdString()), "track a.gpx")
        << "still the old file while writing";
    file.write("</gpx>");
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(TestSupport::readFile(target.toStdString()), "<gpx></gpx>");
    sandboxer.closeSandboxedFile();
    // Renaming over the path does not break the bookmark, because it is stored under the path.
    EXPECT_TRUE(sandboxer.openSandboxedFile(target)) << "the bookmark still resolves after the replacement";

    // A new file is not made by the panel; its bookmark is kept for when it is written.
    const QString fresh = path("new.gpx");
    ModalAnswer<QFileDialog> newFile(
        [&](QFileDialog* panel) { ModalAnswers::chooseFiles(panel, { fresh }); });
    ASSERT_EQ(MacSandboxer::showFileSaveDialog("Save track", folderPath(), types), QStringList { fresh });
    // The panel does not create the chosen file, yet its bookmark is stored already.
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(store().value(fresh).toByteArray(), fresh.toUtf8());
    EXPECT_FALSE(log.mentions(folderPath())) << log.lines().join('\n').toStdString();
}
