#pragma once

#include <QMessageBox>
#include <QString>

class QFont;
class QLineEdit;

// A modal message box with an OK button that shows its text as plain text: names from a
// file or a server that hold markup are names, not rich text. The text is shortened to
// what fits the screen (setPlainTextWithinScreen).
void showPlainTextMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

// Sets the box's text as plain text, as it stands when it fits in lines no wider than a
// third of the screen (400 pixels at most) that fill no more than a third of its height;
// else cut to its beginning that does, in such lines. A name of megabytes from a server
// shows at once, and the box with its buttons stays on the screen.
void setPlainTextWithinScreen(QMessageBox& box, const QString& text);

// A name from a file or the file system as a box shows it within its text: on one line, with
// control characters (line feeds among them), line and paragraph separators and explicit
// direction marks shown as spaces, and cut after about 60 characters (never inside one)
// with "…".
QString nameOnOneLine(QString name);

// A modal box with the buttons Yes and No over the parent, its text set as
// setPlainTextWithinScreen does; true when Yes was pressed. NoButton as the default leaves
// the choice of the default button to the box.
bool plainTextYesPressed(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The same as a question box titled "Question".
bool plainTextQuestionConfirmed(
    QWidget* parent, const QString& text, QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The text as setPlainTextWithinScreen shows it in the box, measured in the given font: a
// part of a rich text set in bold takes wider lines than the box's own font.
QString textWithinScreen(const QMessageBox& box, const QString& text, const QFont& font);

// The text as it stands when it fits in maxLines lines of at most width pixels in the font
// (broken at word boundaries, or anywhere in a word longer than a line); else its beginning
// that fits, broken into such lines joined by line feeds, the last ending with "…". Only
// the part of the text that can show is laid out.
QString textWithin(const QString& text, const QFont& font, int width, int maxLines);

// Refuses what was typed into the field: a warning box titled "Error" over the parent says
// why, then the field takes the focus with its text selected, for the user to type over it.
void refuseField(QWidget* parent, QLineEdit* field, const QString& message);
