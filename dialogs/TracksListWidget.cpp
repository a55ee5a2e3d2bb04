#include "dialogs/TracksListWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>

TracksListWidget::TracksListWidget(QWidget* parent)
    : QListWidget(parent)
{
    // A click makes its row current before it selects it; a Ctrl+click changes only the
    // selection; taking the focus changes only the current row.
    connect(this, &QListWidget::currentRowChanged, this, &TracksListWidget::sig_highlightChanged);
    connect(this, &QListWidget::itemSelectionChanged, this, &TracksListWidget::sig_highlightChanged);
}

int TracksListWidget::highlightedRow() const
{
    const QListWidgetItem* item = currentItem();
    return item && item->isSelected() ? row(item) : -1;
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
        QListWidget::mousePressEvent(event);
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
