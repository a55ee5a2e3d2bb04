#pragma once

// Finding a dialog's widgets by object name and pressing its buttons, as a user would.

#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace DialogWidgets {

template <class W> W* child(QWidget& dialog, const char* name)
{
    W* widget = dialog.findChild<W*>(QString::fromLatin1(name));
    EXPECT_TRUE(widget) << name;
    return widget;
}

// Presses and releases the button with the left mouse button.
inline void press(QWidget& dialog, const char* button)
{
    if (auto* widget = child<QPushButton>(dialog, button)) {
        QTest::mousePress(widget, Qt::LeftButton);
        QTest::mouseRelease(widget, Qt::LeftButton);
    }
}

} // namespace DialogWidgets
