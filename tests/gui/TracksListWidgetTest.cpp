// The shared list widget: Delete and right presses become its own signals and never reach
// the list itself; everything else is the list's as before.

#include "dialogs/TracksListWidget.h"

#include "tests/gui/WidgetTesting.h"

#include <QSignalSpy>
#include <QtTest/QTest>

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

TEST_F(TracksListWidgetTest, ARightPressReportsWhereAndLeavesTheSelection)
{
    QSignalSpy right(&list, &TracksListWidget::sig_rightMouseButtonPressed);
    struct Case {
        const char* name;
        QPoint at;
    };
    const Case cases[] = {
        { "on an unselected item", centreOfRow(2) },
        { "below the last item", QPoint(50, 190) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        right.clear();
        EXPECT_TRUE(WidgetTesting::sendMouse(
            list.viewport(), QEvent::MouseButtonPress, c.at, Qt::RightButton, Qt::RightButton));
        ASSERT_EQ(right.count(), 1);
        EXPECT_EQ(right.at(0).at(0).toPoint(), list.viewport()->mapToGlobal(c.at));
        EXPECT_EQ(list.currentRow(), 0);
        EXPECT_EQ(list.selectedItems().size(), 1);
        EXPECT_EQ(list.selectedItems().first()->text(), QStringLiteral("alpha"));
    }
    // A left press is the list's own: it moves the current row.
    WidgetTesting::sendMouse(
        list.viewport(), QEvent::MouseButtonPress, centreOfRow(1), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(right.count(), 1);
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
