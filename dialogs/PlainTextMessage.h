#pragma once

#include <QMessageBox>
#include <QString>

// A modal message box with an OK button that shows its text as plain text: names from a
// file or a server that hold markup are names, not rich text.
void showPlainTextMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);
