#pragma once

// Finding a dialog's widgets by object name and pressing its buttons, as a user would.

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QStringList>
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

// The texts of a list's rows, top to bottom.
inline QStringList rows(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// Clicks the middle of a row, with the modifiers held.
inline void clickRow(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(list->item(row)).center());
}

// Replaces the text of a line edit by typing, as a user would.
inline void typeText(QWidget& dialog, const char* field, const QString& text)
{
    if (auto* edit = child<QLineEdit>(dialog, field)) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
}

// Replaces the text of a line edit by pasting, as a user would bring in text that holds
// characters no key types (line breaks, tabs, other control characters).
inline void pasteText(QWidget& dialog, const char* field, const QString& text)
{
    if (auto* edit = child<QLineEdit>(dialog, field)) {
        QGuiApplication::clipboard()->setText(text);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
}

} // namespace DialogWidgets
