#pragma once

#include <QListWidget>
#include <QPoint>

// The list of the main window's docks and of several dialogs: the toolkit's list widget
// that reports the Delete key and right-button presses as signals of their own, so that
// each owner offers removal and a context menu without subclassing again. Neither signal
// names an item: the receiver looks at the current row or the selection. A right press
// never reaches the base class, so it changes neither.
class TracksListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit TracksListWidget(QWidget* parent = nullptr);

signals:
    void sig_removeSelectedItem();
    // The pressed point in global screen coordinates, ready for a popup menu.
    void sig_rightMouseButtonPressed(QPoint position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
