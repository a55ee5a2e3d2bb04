#include "dialogs/TracksListWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>

TracksListWidget::TracksListWidget(QWidget* parent)
    : QListWidget(parent)
{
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
    if (event->button() == Qt::RightButton) {
        event->accept();
        // The event comes from the viewport, in its coordinates: mapped through the list's
        // own frame instead, the point would be off by the frame's width.
        emit sig_rightMouseButtonPressed(viewport()->mapToGlobal(event->localPos().toPoint()));
        return;
    }
    QListWidget::mousePressEvent(event);
}
