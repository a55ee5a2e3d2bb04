// The online-map chooser through its real widgets: the built-in sources and the user's
// templates, choosing by row and by double click, adding and removing templates, and what
// OK and Cancel leave in the settings.

#include "dialogs/OpenOnlineMapDialog.h"
#include "core/GlobalSettings.h"
#include "dialogs/TracksListWidget.h"
#include "mapview/DownloadMapRenderer.h"
#include "mapview/DownloadMapSource.h"
#include "tests/dialogs/DialogWidgets.h"
#include "tests/dialogs/ModalAnswer.h"
#include "tests/dialogs/SettingsStore.h"
#include "tests/support/TestSupport.h"

#include <QDialogButtonBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using DialogWidgets::child;
using DialogWidgets::press;

namespace {

struct BuiltIn {
    QString name;
    QString urlTemplate;
};

std::vector<BuiltIn> builtIns()
{
    std::vector<std::shared_ptr<MapGenerator::DownloadMapSource>> sources;
    MapGenerator::DownloadMapRenderer::getAvailableDownloadSources(sources);
    std::vector<BuiltIn> listed;
    for (const auto& source : sources)
        listed.push_back(
            { QString::fromStdString(source->name), QString::fromStdString(source->urlTemplate) });
    return listed;
}

class OpenOnlineMapDialogTest : public ::testing::Test {
protected:
    static constexpr const char* REMEMBERED = "https://127.0.0.1:1/remembered/%z/%x/%y.png";
    static constexpr const char* AGENT = "TestAgent/1";

    void SetUp() override
    {
        ASSERT_EQ(builtIns().size(), size_t(OpenOnlineMapDialog::FIRST_USER_ROW));
        storeTemplates({});
    }

    // A store with the remembered template, the user agent and the user's templates.
    static void storeTemplates(const QStringList& templates)
    {
        SettingsStore::write({ { "lastOnlineMapUrl", REMEMBERED }, { "onlineMapUserAgent", AGENT },
            { "onlineMaps", templates } });
    }
    void TearDown() override { SettingsStore::startFresh(); }

    static std::unique_ptr<OpenOnlineMapDialog> openDialog()
    {
        auto dialog = std::make_unique<OpenOnlineMapDialog>();
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), TestSupport::WORK_TIMEOUT_MS));
        return dialog;
    }

    static TracksListWidget* list(QWidget& dialog) { return child<TracksListWidget>(dialog, "listWidget"); }

    static QStringList rows(QWidget& dialog) { return DialogWidgets::rows(list(dialog)); }

    static QStringList userRows(QWidget& dialog)
    {
        return rows(dialog).mid(OpenOnlineMapDialog::FIRST_USER_ROW);
    }

    static void clickRow(QWidget& dialog, int row)
    {
        DialogWidgets::clickRow(list(dialog), row);
        ASSERT_EQ(list(dialog)->currentRow(), row);
    }

    static void setText(QWidget& dialog, const char* field, const QString& text)
    {
        DialogWidgets::typeText(dialog, field, text);
    }

    static void addTemplate(QWidget& dialog, const QString& urlTemplate)
    {
        setText(dialog, "edtMapUrl", urlTemplate);
        press(dialog, "btnAddMapToList");
    }

    // Presses Delete in the list and answers a question with the button; whether one came.
    static bool pressDelete(QWidget& dialog, QMessageBox::StandardButton answer,
        ModalAnswers::ShownMessage* shown = nullptr, QMessageBox::StandardButton* defaultButton = nullptr)
    {
        ModalAnswer<QMessageBox> box([&](QMessageBox* question) {
            if (defaultButton)
                *defaultButton = question->standardButton(question->defaultButton());
            EXPECT_EQ(question->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            ModalAnswers::pressButton(question, answer, shown);
        });
        list(dialog)->setFocus();
        QTest::keyClick(list(dialog), Qt::Key_Delete);
        return box.answered();
    }

    static QString text(QWidget& dialog, const char* field)
    {
        return child<QLineEdit>(dialog, field)->text();
    }
};

} // namespace

TEST_F(OpenOnlineMapDialogTest, ListsBuiltInSourcesThenTemplatesAndChoosesByRow)
{
    storeTemplates({ "https://127.0.0.1:1/z/%z/%x/%y.png", "https://127.0.0.1:1/a/%z/%x/%y.png" });
    auto dialog = openDialog();
    EXPECT_EQ(dialog->windowTitle(), "Online maps");
    EXPECT_EQ(OpenOnlineMapDialog().size(), QSize(640, 480));
    EXPECT_EQ(child<QPushButton>(*dialog, "btnAddMapToList")->text(), "Add to map list");

    QStringList expected;
    for (const BuiltIn& source : builtIns())
        expected.append(source.name);
    // The stored order, not sorted.
    expected << "https://127.0.0.1:1/z/%z/%x/%y.png"
             << "https://127.0.0.1:1/a/%z/%x/%y.png";
    EXPECT_EQ(rows(*dialog), expected);
    EXPECT_EQ(list(*dialog)->currentRow(), -1);
    EXPECT_EQ(text(*dialog, "edtMapUrl"), REMEMBERED);
    EXPECT_EQ(text(*dialog, "edtUserAgent"), AGENT);
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(*dialog, "edtMapUrl"));

    // A row puts its template into the URL field and leaves the user agent as typed.
    setText(*dialog, "edtUserAgent", "Typed/2");
    clickRow(*dialog, 1);
    EXPECT_EQ(text(*dialog, "edtMapUrl"), builtIns()[1].urlTemplate);
    clickRow(*dialog, 5);
    EXPECT_EQ(text(*dialog, "edtMapUrl"), "https://127.0.0.1:1/a/%z/%x/%y.png");
    EXPECT_EQ(text(*dialog, "edtUserAgent"), "Typed/2");
    // Choosing alone stores nothing.
    EXPECT_EQ(CGlobalSettings::getInstance()->lastOnlineMapUrl, REMEMBERED);
}

TEST_F(OpenOnlineMapDialogTest, DoubleClickAndOkLeaveTheChoiceInTheSettingsObject)
{
    storeTemplates({ "https://127.0.0.1:1/mine/%z/%x/%y.png" });
    auto dialog = openDialog();
    setText(*dialog, "edtUserAgent", "");
    TracksListWidget* widget = list(*dialog);
    const QPoint userRow = widget->visualItemRect(widget->item(4)).center();
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, userRow);
    QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {}, userRow);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const CGlobalSettings* settings = CGlobalSettings::getInstance();
    EXPECT_EQ(settings->lastOnlineMapUrl, "https://127.0.0.1:1/mine/%z/%x/%y.png");
    EXPECT_EQ(settings->onlineMapUserAgent, "") << "taken as it stands, empty too";
    // The opener writes the store once the map has been opened.
    EXPECT_EQ(SettingsStore::value("lastOnlineMapUrl").toString(), REMEMBERED);

    // OK with a URL typed by hand that no list holds.
    auto again = openDialog();
    setText(*again, "edtMapUrl", "https://127.0.0.1:1/typed/{z}/%z/%x/%y");
    QTest::mouseClick(
        child<QDialogButtonBox>(*again, "buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(again->result(), QDialog::Accepted);
    EXPECT_EQ(settings->lastOnlineMapUrl, "https://127.0.0.1:1/typed/{z}/%z/%x/%y");
    EXPECT_EQ(settings->onlineMapUserAgent, "");
}

TEST_F(OpenOnlineMapDialogTest, AddedTemplatesAreSortedByCharacterCodeAndStoredAtOnce)
{
    const QStringList orders[] = { { "b", "A", "a" }, { "a", "b", "A" }, { "A", "a", "b" } };
    for (const QStringList& order : orders) {
        SCOPED_TRACE(order.join(",").toStdString());
        storeTemplates({});
        auto dialog = openDialog();
        for (const QString& urlTemplate : order)
            addTemplate(*dialog, urlTemplate);
        EXPECT_EQ(userRows(*dialog), (QStringList { "A", "a", "b" }));
        EXPECT_EQ(SettingsStore::value("onlineMaps").toStringList(), (QStringList { "A", "a", "b" }));
        EXPECT_EQ(list(*dialog)->currentRow(), -1);
    }

    // A template added twice is listed twice; an empty one sorts first.
    auto dialog = openDialog();
    addTemplate(*dialog, "a");
    addTemplate(*dialog, "");
    EXPECT_EQ(userRows(*dialog), (QStringList { "", "A", "a", "a", "b" }));

    // Cancel keeps what was added but not the fields.
    setText(*dialog, "edtUserAgent", "Other/3");
    QTest::mouseClick(
        child<QDialogButtonBox>(*dialog, "buttonBox")->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(SettingsStore::reload()->onlineMaps, (QStringList { "", "A", "a", "a", "b" }));
    EXPECT_EQ(CGlobalSettings::getInstance()->lastOnlineMapUrl, REMEMBERED);
    EXPECT_EQ(CGlobalSettings::getInstance()->onlineMapUserAgent, AGENT);
}

TEST_F(OpenOnlineMapDialogTest, DeleteRemovesOnlyAUserTemplateAfterAsking)
{
    storeTemplates({ "a", "a", "b" });
    auto dialog = openDialog();
    const QStringList listed = rows(*dialog);

    // No current row, though a user row is still selected: that row, the only one selected,
    // is the chosen one, and the question names it; No keeps it. A built-in row: no
    // question, no change.
    clickRow(*dialog, 5);
    list(*dialog)->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    ASSERT_EQ(list(*dialog)->currentRow(), -1);
    ASSERT_EQ(list(*dialog)->selectedItems().size(), 1);
    ModalAnswers::ShownMessage asked;
    EXPECT_TRUE(pressDelete(*dialog, QMessageBox::No, &asked));
    EXPECT_EQ(asked.text, "Do you really want to delete the map entry \"a\"?");
    EXPECT_EQ(rows(*dialog), listed);
    clickRow(*dialog, 2);
    EXPECT_FALSE(pressDelete(*dialog, QMessageBox::Yes));
    EXPECT_EQ(rows(*dialog), listed);

    // A user row that Ctrl+click deselected stays current, but is no longer the chosen one.
    clickRow(*dialog, 5);
    DialogWidgets::clickRow(list(*dialog), 5, Qt::ControlModifier);
    ASSERT_EQ(list(*dialog)->currentRow(), 5);
    ASSERT_TRUE(list(*dialog)->selectedItems().isEmpty());
    EXPECT_FALSE(pressDelete(*dialog, QMessageBox::Yes));
    EXPECT_EQ(rows(*dialog), listed);

    // No keeps the entry; the question names it.
    clickRow(*dialog, 6);
    ModalAnswers::ShownMessage shown;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    EXPECT_TRUE(pressDelete(*dialog, QMessageBox::No, &shown, &defaultButton));
    EXPECT_EQ(shown.title, "Question");
    EXPECT_EQ(shown.text, "Do you really want to delete the map entry \"b\"?");
    EXPECT_EQ(shown.format, Qt::PlainText);
    EXPECT_EQ(defaultButton, QMessageBox::No);
    EXPECT_EQ(rows(*dialog), listed);

    // Yes removes one of the two equal templates and writes the store.
    clickRow(*dialog, 5);
    EXPECT_TRUE(pressDelete(*dialog, QMessageBox::Yes));
    EXPECT_EQ(userRows(*dialog), (QStringList { "a", "b" }));
    EXPECT_EQ(SettingsStore::value("onlineMaps").toStringList(), (QStringList { "a", "b" }));
    EXPECT_EQ(list(*dialog)->currentRow(), -1);
    EXPECT_TRUE(dialog->isVisible());
    // Delete again, with the list still focused and no row current: nothing more goes.
    EXPECT_FALSE(pressDelete(*dialog, QMessageBox::Yes));
    EXPECT_EQ(list(*dialog)->currentRow(), -1);
    EXPECT_EQ(userRows(*dialog), (QStringList { "a", "b" }));
}

// After a deletion the URL field is empty, as no row is highlighted. OK with the field
// empty, or blank, ends the dialog as Cancel does and leaves the remembered template, the
// user agent and the store as they were, so the opener keeps the map it shows.
TEST_F(OpenOnlineMapDialogTest, DeleteEmptiesTheUrlAndOkWithoutOneChangesNothing)
{
    for (const char* typed : { "", "   " }) {
        SCOPED_TRACE(typed);
        storeTemplates({ "https://127.0.0.1:1/a/%z/%x/%y.png", "https://127.0.0.1:1/b/%z/%x/%y.png" });
        const CGlobalSettings* settings = CGlobalSettings::getInstance();
        auto dialog = openDialog();
        clickRow(*dialog, OpenOnlineMapDialog::FIRST_USER_ROW + 1);
        ASSERT_EQ(text(*dialog, "edtMapUrl"), "https://127.0.0.1:1/b/%z/%x/%y.png");
        ASSERT_TRUE(pressDelete(*dialog, QMessageBox::Yes));
        EXPECT_EQ(text(*dialog, "edtMapUrl"), "");
        if (*typed)
            setText(*dialog, "edtMapUrl", typed);
        setText(*dialog, "edtUserAgent", "Other/2");

        QTest::mouseClick(
            child<QDialogButtonBox>(*dialog, "buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(settings->lastOnlineMapUrl, REMEMBERED);
        EXPECT_EQ(settings->onlineMapUserAgent, AGENT);
    }
}

// Tab or Shift+Tab into the list makes its first row current without choosing it: the URL
// typed stays until a row is chosen, by click or by key.
TEST_F(OpenOnlineMapDialogTest, TheTypedUrlStaysWhenTheListTakesTheFocus)
{
    storeTemplates({ "https://127.0.0.1:1/mine/%z/%x/%y.png" });
    auto dialog = openDialog();
    auto* url = child<QLineEdit>(*dialog, "edtMapUrl");
    url->setFocus();
    setText(*dialog, "edtMapUrl", "https://127.0.0.1:1/typed/%z/%x/%y.png");
    QTest::keyClick(url, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), list(*dialog));
    ASSERT_EQ(list(*dialog)->currentRow(), 0) << "the list made a row current on taking the focus";
    EXPECT_EQ(text(*dialog, "edtMapUrl"), "https://127.0.0.1:1/typed/%z/%x/%y.png");

    // OK takes the typed template.
    QTest::mouseClick(
        child<QDialogButtonBox>(*dialog, "buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(CGlobalSettings::getInstance()->lastOnlineMapUrl, "https://127.0.0.1:1/typed/%z/%x/%y.png");

    // A row chosen by key, or chosen again by Ctrl+click after a deselection, is taken.
    auto again = openDialog();
    child<QLineEdit>(*again, "edtMapUrl")->setFocus();
    setText(*again, "edtMapUrl", "typed");
    QTest::keyClick(child<QLineEdit>(*again, "edtMapUrl"), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), list(*again));
    QTest::keyClick(list(*again), Qt::Key_Down);
    EXPECT_EQ(text(*again, "edtMapUrl"), builtIns()[1].urlTemplate);
    clickRow(*again, 4);
    DialogWidgets::clickRow(list(*again), 4, Qt::ControlModifier);
    setText(*again, "edtMapUrl", "typed again");
    EXPECT_EQ(text(*again, "edtMapUrl"), "typed again");
    DialogWidgets::clickRow(list(*again), 4, Qt::ControlModifier);
    EXPECT_EQ(text(*again, "edtMapUrl"), "https://127.0.0.1:1/mine/%z/%x/%y.png");
}

// A user agent with a control character would add headers of its own to every tile
// request: OK and a double click refuse it with a box and store nothing; one stored so
// shows, and is kept, as the default.
TEST_F(OpenOnlineMapDialogTest, AUserAgentWithAControlCharacterIsRefused)
{
    storeTemplates({ "https://127.0.0.1:1/mine/%z/%x/%y.png" });
    auto dialog = openDialog();
    const CGlobalSettings* settings = CGlobalSettings::getInstance();
    const auto pressOk = [](QWidget& shownDialog, ModalAnswers::ShownMessage* shown) {
        ModalAnswer<QMessageBox> box(
            [shown](QMessageBox* message) { ModalAnswers::pressButton(message, QMessageBox::Ok, shown); });
        QTest::mouseClick(
            child<QDialogButtonBox>(shownDialog, "buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        return box.answered();
    };
    const struct {
        const char* name;
        const char* agent;
    } refused[] = { { "CR LF", "Evil\r\nX-Injected: yes" }, { "LF", "Evil\nX-Injected: yes" },
        { "tab", "Evil\tAgent" } };
    for (const auto& [name, agent] : refused) {
        SCOPED_TRACE(name);
        setText(*dialog, "edtMapUrl", "https://127.0.0.1:1/typed/%z/%x/%y.png");
        DialogWidgets::pasteText(*dialog, "edtUserAgent", QString::fromLatin1(agent));
        ASSERT_EQ(text(*dialog, "edtUserAgent"), QString::fromLatin1(agent));
        ModalAnswers::ShownMessage shown;
        ASSERT_TRUE(pressOk(*dialog, &shown));
        EXPECT_EQ(shown.title, "Error");
        EXPECT_EQ(shown.text, "The map user agent must not contain control characters such as line breaks or tabs.");
        EXPECT_EQ(shown.icon, QMessageBox::Warning);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->focusWidget(), child<QLineEdit>(*dialog, "edtUserAgent"));
        EXPECT_EQ(settings->onlineMapUserAgent, AGENT);
        EXPECT_EQ(settings->lastOnlineMapUrl, REMEMBERED);
    }

    // A double click on a row confirms through the same check.
    TracksListWidget* widget = list(*dialog);
    const QPoint userRow = widget->visualItemRect(widget->item(4)).center();
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, userRow);
    {
        ModalAnswers::ShownMessage shown;
        ModalAnswer<QMessageBox> box(
            [&shown](QMessageBox* message) { ModalAnswers::pressButton(message, QMessageBox::Ok, &shown); });
        QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {}, userRow);
        EXPECT_TRUE(box.answered());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(settings->lastOnlineMapUrl, REMEMBERED);
    }

    // Mended, it is taken.
    setText(*dialog, "edtUserAgent", "Mended/1");
    EXPECT_FALSE(pressOk(*dialog, nullptr));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(settings->onlineMapUserAgent, "Mended/1");

    // One that reached the store otherwise shows as the default, which OK keeps.
    SettingsStore::write({ { "onlineMapUserAgent", "Evil\r\nX-Injected: yes" } });
    auto again = openDialog();
    EXPECT_EQ(text(*again, "edtUserAgent"), QString::fromLatin1(MapCore::MapSettings::DEFAULT_USER_AGENT));
    EXPECT_FALSE(pressOk(*again, nullptr));
    EXPECT_EQ(again->result(), QDialog::Accepted);
    EXPECT_EQ(CGlobalSettings::getInstance()->onlineMapUserAgent,
        QString::fromLatin1(MapCore::MapSettings::DEFAULT_USER_AGENT));
}
