#include "dialogs/TracksListWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>

TracksListWidget::TracksListWidget(QWidget* parent)
    : QListWidget(parent)
{
    // A click makes its row current before it selects it; a Ctrl+click changes only the
    // selection; taking the focus changes only the current row. Followed at the selection
    // model, whose signals an owner blocking the list's own still lets through, so that the
    // row last reported is always the one highlighted when they are unblocked.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &TracksListWidget::noteHighlight);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TracksListWidget::noteHighlight);
}

void TracksListWidget::noteHighlight()
{
    // A press reports what it highlights once it is handled, selection and all.
    if (m_pressing)
        return;
    // A click passes through a state in which the new row is current and the old one still
    // the only selected: that old row, highlighted all along, is not reported again.
    const int row = highlightedRow();
    const QModelIndex highlighted = row < 0 ? QModelIndex() : model()->index(row, 0);
    if (highlighted == m_reportedHighlight)
        return;
    m_reportedHighlight = highlighted;
    emit sig_highlightChanged();
}

bool TracksListWidget::leavesSelectionToRelease(const QMouseEvent& press, const QListWidgetItem& item) const
{
    // A plain press on a row of the selection selects that row alone on the release, so
    // that the rows could be dragged together; these lists drag no rows, and nothing is lost
    // by selecting it on the press.
    const SelectionMode mode = selectionMode();
    return press.button() == Qt::LeftButton
        && !(press.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        && (mode == ExtendedSelection || mode == ContiguousSelection) && !dragEnabled() && item.isSelected()
        && (item.flags() & Qt::ItemIsEnabled);
}

int TracksListWidget::highlightedRow() const
{
    const QListWidgetItem* item = currentItem();
    if (item && item->isSelected())
        return row(item);
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.size() == 1 ? row(selected.front()) : -1;
}

void TracksListWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        event->accept();
        emit sig_removeSelectedItem();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TracksListWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QListWidgetItem* item = event->button() == Qt::LeftButton ? itemAt(event->pos()) : nullptr;
        const int pressedRow = item ? row(item) : -1;
        const bool onHighlighted = pressedRow >= 0 && pressedRow == highlightedRow();
        {
            // The owner may read records for the highlighted row and open a box while doing
            // so, which takes the release: it hears of the press only once the press has
            // given the selection the whole click gives.
            const QScopedValueRollback<bool> pressing(m_pressing, true);
            // Selected without becoming current: the list's own press makes it current
            // without scrolling, so that the row stays under the pointer.
            if (item && leavesSelectionToRelease(*event, *item))
                selectionModel()->select(indexFromItem(item), QItemSelectionModel::ClearAndSelect);
            QListWidget::mousePressEvent(event);
        }
        noteHighlight();
        if (onHighlighted && highlightedRow() == pressedRow)
            emit sig_highlightedRowPressed();
        return;
    }
    // The list's own press handling never sees a right press: what it selects is decided here.
    event->accept();
    // The event comes from the viewport, in its coordinates.
    const QPoint at = event->localPos().toPoint();
    if (QListWidgetItem* item = itemAt(at)) {
        // The menu acts on the row it was opened on. A selection that already holds the
        // row stays as it is, so that a menu for several selected rows acts on all of them.
        setCurrentItem(
            item, item->isSelected() ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect);
    } else if (m_menuBelowRows) {
        setCurrentItem(nullptr, QItemSelectionModel::Clear);
    } else {
        return;
    }
    // Mapped through the list's own frame instead of the viewport's, the point would be off
    // by the frame's width.
    emit sig_rightMouseButtonPressed(viewport()->mapToGlobal(at));
}
