// The shared list widget: Delete and right presses become its own signals and never reach
// the list itself; everything else is the list's as before. It says which row it highlights.

#include "dialogs/TracksListWidget.h"

#include "tests/gui/WidgetTesting.h"

#include <QSignalSpy>
#include <QtTest/QTest>

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

class TracksListWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.addItems({ "alpha", "beta", "gamma" });
        list.resize(200, 200);
        list.show();
        list.setCurrentRow(0);
    }

    QPoint centreOfRow(int row) { return list.visualItemRect(list.item(row)).center(); }

    TracksListWidget list;
};

// A right press makes the row under the pointer current before it reports where it was, so
// that the owner's menu acts on that row. A selection of several rows that holds it stays;
// below the rows nothing is reported, unless the owner asks for a menu there, which then
// finds nothing current and nothing selected.
TEST_F(TracksListWidgetTest, ARightPressMakesTheRowUnderThePointerCurrent)
{
    struct Case {
        const char* name;
        QAbstractItemView::SelectionMode mode;
        std::vector<int> selectedBefore; // the first one current
        bool menuBelowRows;
        QPoint at;
        bool reported;
        int current;
        std::vector<int> selected;
    };
    const QPoint below(50, 190);
    const Case cases[] = {
        { "an unselected row", QAbstractItemView::SingleSelection, { 0 }, false, centreOfRow(2), true, 2,
            { 2 } },
        { "the selected row", QAbstractItemView::SingleSelection, { 1 }, false, centreOfRow(1), true, 1,
            { 1 } },
        { "a row of a selection of several", QAbstractItemView::ExtendedSelection, { 0, 2 }, false,
            centreOfRow(2), true, 2, { 0, 2 } },
        { "a row outside a selection of several", QAbstractItemView::ExtendedSelection, { 0, 2 }, false,
            centreOfRow(1), true, 1, { 1 } },
        { "below the rows", QAbstractItemView::ExtendedSelection, { 0, 2 }, false, below, false, 0,
            { 0, 2 } },
        { "below the rows of a list with a menu there", QAbstractItemView::ExtendedSelection, { 0, 2 }, true,
            below, true, -1, {} },
    };
    QSignalSpy right(&list, &TracksListWidget::sig_rightMouseButtonPressed);
    QSignalSpy rowChanged(&list, &QListWidget::currentRowChanged);
    ASSERT_FALSE(list.itemAt(below));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.setSelectionMode(c.mode);
        list.setMenuBelowRows(c.menuBelowRows);
        list.clearSelection();
        list.setCurrentRow(c.selectedBefore.front());
        for (int row : c.selectedBefore)
            list.item(row)->setSelected(true);
        right.clear();
        // The current row is made before the menu is asked for, so that the owner finds it.
        int currentWhenReported = -2;
        const auto connection = QObject::connect(&list, &TracksListWidget::sig_rightMouseButtonPressed,
            [&] { currentWhenReported = list.currentRow(); });

        EXPECT_TRUE(WidgetTesting::sendMouse(
            list.viewport(), QEvent::MouseButtonPress, c.at, Qt::RightButton, Qt::RightButton));
        QObject::disconnect(connection);
        ASSERT_EQ(right.count(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_EQ(right.at(0).at(0).toPoint(), list.viewport()->mapToGlobal(c.at));
            EXPECT_EQ(currentWhenReported, c.current);
        }
        EXPECT_EQ(list.currentRow(), c.current);
        std::vector<int> selected;
        for (int row = 0; row < list.count(); ++row)
            if (list.item(row)->isSelected())
                selected.push_back(row);
        EXPECT_EQ(selected, c.selected);
    }
    // A left press is the list's own: it moves the current row.
    right.clear();
    rowChanged.clear();
    WidgetTesting::sendMouse(
        list.viewport(), QEvent::MouseButtonPress, centreOfRow(1), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(rowChanged.count(), 1);
    EXPECT_EQ(right.count(), 0);
}

TEST_F(TracksListWidgetTest, OnlyDeleteBecomesTheRemovalSignal)
{
    QSignalSpy removal(&list, &TracksListWidget::sig_removeSelectedItem);
    // Taken here: the base list would leave Delete unaccepted, for the window around it.
    EXPECT_TRUE(WidgetTesting::sendKey(&list, QEvent::KeyPress, Qt::Key_Delete));
    EXPECT_EQ(removal.count(), 1);

    // Other keys are the list's: Down moves the current row; Backspace is no removal, and
    // the list leaves it to the window as it leaves every key it has no use for.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_FALSE(WidgetTesting::sendKey(&list, QEvent::KeyPress, Qt::Key_Backspace));
    EXPECT_EQ(removal.count(), 1);

    // With nothing to remove the signal still comes: the receiver checks.
    list.clear();
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(removal.count(), 2);
}

// The highlighted row is the current row while it is selected, else the only selected row;
// none while a current row is deselected with no other selected, or several others are.
TEST_F(TracksListWidgetTest, TheHighlightedRowIsTheCurrentSelectedOrTheOnlySelectedRow)
{
    struct Click {
        int row;
        Qt::KeyboardModifiers modifiers;
    };
    struct Case {
        const char* name;
        QAbstractItemView::SelectionMode mode;
        std::vector<Click> clicks;
        int highlighted;
    };
    const auto ctrl = Qt::ControlModifier;
    const Case cases[] = {
        { "one row clicked", QAbstractItemView::ExtendedSelection, { { 1, {} } }, 1 },
        { "two selected, the second current", QAbstractItemView::ExtendedSelection,
            { { 0, {} }, { 2, ctrl } }, 2 },
        { "two selected, then the current one deselected", QAbstractItemView::ExtendedSelection,
            { { 0, {} }, { 2, ctrl }, { 2, ctrl } }, 0 },
        { "three selected, then the current one deselected", QAbstractItemView::ExtendedSelection,
            { { 0, {} }, { 1, ctrl }, { 2, ctrl }, { 2, ctrl } }, -1 },
        { "the only selected row deselected", QAbstractItemView::ExtendedSelection,
            { { 1, {} }, { 1, ctrl } }, -1 },
        { "one row of a single selection deselected", QAbstractItemView::SingleSelection,
            { { 1, {} }, { 1, ctrl } }, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.setSelectionMode(c.mode);
        list.setCurrentRow(0, QItemSelectionModel::Clear);
        for (const Click& click : c.clicks)
            QTest::mouseClick(list.viewport(), Qt::LeftButton, click.modifiers, centreOfRow(click.row));
        EXPECT_EQ(list.highlightedRow(), c.highlighted);
    }
    // A selection moved away by Ctrl+Down keeps its row highlighted, and nothing is reported.
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOfRow(0));
    QSignalSpy reported(&list, &TracksListWidget::sig_highlightChanged);
    QTest::keyClick(&list, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(list.currentRow(), 1);
    EXPECT_EQ(list.highlightedRow(), 0);
    EXPECT_EQ(reported.count(), 0);
    // A click on another row reports it once, not the old row again on the way.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOfRow(2));
    EXPECT_EQ(list.highlightedRow(), 2);
    EXPECT_EQ(reported.count(), 1);
}

// A receiver may open a box as it hears of a press, and the box takes the release: a press
// is reported only once it has given the selection the whole click gives, so that a plain
// press on one row of several selected selects that row alone before anyone hears of it.
// Ctrl and Shift presses and a drag across rows select as the list always did.
TEST_F(TracksListWidgetTest, APressIsReportedWithTheSelectionTheClickGives)
{
    enum class Gesture { Press, Drag };
    struct Case {
        const char* name;
        int current; // of the three rows, all selected
        Gesture gesture;
        int row;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> selectedOnPress;
        int highlightChanges;
        int highlightedPresses;
        std::vector<int> selected;
    };
    const Case cases[] = {
        { "another row of the selection", 2, Gesture::Press, 1, {}, { 1 }, 1, 0, { 1 } },
        { "the highlighted row", 1, Gesture::Press, 1, {}, { 1 }, 0, 1, { 1 } },
        { "a row of the selection with Ctrl", 2, Gesture::Press, 1, Qt::ControlModifier, { 0, 2 }, 1, 0,
            { 0, 2 } },
        { "the highlighted row with Ctrl", 2, Gesture::Press, 2, Qt::ControlModifier, { 0, 1 }, 1, 0,
            { 0, 1 } },
        { "a row of the selection with Shift", 2, Gesture::Press, 1, Qt::ShiftModifier, { 0, 1 }, 1, 0,
            { 0, 1 } },
        { "a drag from a row of the selection to the next", 2, Gesture::Drag, 0, {}, { 0 }, 2, 0, { 0, 1 } },
    };
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto selectedRows = [this] {
        std::vector<int> selected;
        for (int row = 0; row < list.count(); ++row)
            if (list.item(row)->isSelected())
                selected.push_back(row);
        return selected;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOfRow(0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, centreOfRow(2));
        list.setCurrentRow(c.current, QItemSelectionModel::NoUpdate);
        ASSERT_EQ(selectedRows(), (std::vector<int> { 0, 1, 2 }));
        // What is selected when the press is first reported, in either way.
        std::optional<std::vector<int>> selectedWhenReported;
        int highlightChanges = 0;
        int highlightedPresses = 0;
        const auto changed = QObject::connect(&list, &TracksListWidget::sig_highlightChanged, [&] {
            ++highlightChanges;
            if (!selectedWhenReported)
                selectedWhenReported = selectedRows();
        });
        const auto pressed = QObject::connect(&list, &TracksListWidget::sig_highlightedRowPressed, [&] {
            ++highlightedPresses;
            if (!selectedWhenReported)
                selectedWhenReported = selectedRows();
        });
        const QPoint at = centreOfRow(c.row);
        if (c.gesture == Gesture::Press) {
            QTest::mousePress(list.viewport(), Qt::LeftButton, c.modifiers, at);
            QTest::mouseRelease(list.viewport(), Qt::LeftButton, c.modifiers, at);
        } else {
            WidgetTesting::dragWithLeftButton(list.viewport(), at, centreOfRow(c.row + 1) - at);
        }
        QObject::disconnect(changed);
        QObject::disconnect(pressed);
        EXPECT_EQ(selectedRows(), c.selected);
        EXPECT_EQ(highlightChanges, c.highlightChanges);
        EXPECT_EQ(highlightedPresses, c.highlightedPresses);
        ASSERT_TRUE(selectedWhenReported);
        EXPECT_EQ(*selectedWhenReported, c.selectedOnPress);
    }
}

TEST_F(TracksListWidgetTest, ADoubleClickStillReachesTheList)
{
    QSignalSpy doubleClicked(&list, &QListWidget::doubleClicked);
    QSignalSpy rowChanged(&list, &QListWidget::currentRowChanged);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOfRow(2));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centreOfRow(2));
    EXPECT_EQ(doubleClicked.count(), 1);
    ASSERT_GE(rowChanged.count(), 1);
    EXPECT_EQ(rowChanged.last().at(0).toInt(), 2);
}

} // namespace
