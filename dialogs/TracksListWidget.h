#pragma once

#include <QListWidget>
#include <QPersistentModelIndex>
#include <QPoint>

// The list of the main window's docks and of several dialogs: the toolkit's list widget
// that reports the Delete key and right-button presses as signals of their own, so that
// each owner offers removal and a context menu without subclassing again. Neither signal
// names an item: the receiver looks at the current row or the selection, which a right
// press has already set to the row under the pointer.
class TracksListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit TracksListWidget(QWidget* parent = nullptr);

    // Whether a right press below the rows still asks for a menu, with nothing current
    // and nothing selected: for owners whose menus offer entries that need no row (adding
    // the first one), which an empty list must still reach. Off by default: below the rows
    // there is nothing for a menu to act on.
    void setMenuBelowRows(bool menuBelowRows) { m_menuBelowRows = menuBelowRows; }

    // The row the list highlights: the current row while it is selected, else the only
    // selected row (a Ctrl+click that deselects one of two selected rows leaves the other
    // highlighted, though not current); -1 when there is neither, as after a Ctrl+click on
    // the only selected row or while the list has only made its first row current on
    // receiving the focus. What acts on "the selected row" acts on this one.
    int highlightedRow() const;

signals:
    // highlightedRow() now stands for another row, or for none.
    void sig_highlightChanged();
    // A left press on the highlighted row that left it highlighted: no change to report,
    // though the user pointed at the row again.
    void sig_highlightedRowPressed();
    void sig_removeSelectedItem();
    // The pressed point in global screen coordinates, ready for a popup menu.
    void sig_rightMouseButtonPressed(QPoint position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void noteHighlight();
    // Whether the list's own handling of the press leaves selecting the pressed row to the
    // release: a plain left press on a row that is selected already, with others maybe.
    bool leavesSelectionToRelease(const QMouseEvent& press, const QListWidgetItem& item) const;

    bool m_menuBelowRows = false;
    // The row highlighted when last reported; it follows its row as rows come and go around
    // it, and is none once that row has gone.
    QPersistentModelIndex m_reportedHighlight;
    // While the list handles a press of a button other than the right one.
    bool m_pressing = false;
};
