#include "dialogs/PlainTextMessage.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScreen>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

namespace {

// The widest line of a box's text, in pixels: with the icon and margins the box stays
// below the width at which the toolkit starts wrapping a message box's text on its own.
constexpr int MAX_LINE_WIDTH = 400;

const QChar ELLIPSIS(0x2026);

// The most characters of a name a box shows within its text.
constexpr int MAX_NAME_CHARACTERS = 60;

// Characters that would break a box's lines or reorder them: control characters (line feeds
// among them), line and paragraph separators, and the explicit direction marks that embed,
// override and isolate.
bool breaksTheText(QChar c)
{
    const ushort code = c.unicode();
    return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
        || c.category() == QChar::Separator_Paragraph || (code >= 0x202A && code <= 0x202E)
        || (code >= 0x2066 && code <= 0x2069);
}

// The lines of one paragraph (no line breaks in it), appended until lines holds maxLines;
// false when the paragraph had more.
bool appendWrapped(const QString& paragraph, const QFont& font, int width, int maxLines, QStringList& lines)
{
    if (paragraph.isEmpty()) {
        if (lines.size() == maxLines)
            return false;
        lines.append(QString());
        return true;
    }
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    bool complete = true;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (lines.size() == maxLines) {
            complete = false;
            break;
        }
        line.setLineWidth(width);
        lines.append(paragraph.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return complete;
}

} // namespace

QString nameOnOneLine(QString name)
{
    for (QChar& c : name) {
        if (breaksTheText(c))
            c = QLatin1Char(' ');
    }
    if (name.size() <= MAX_NAME_CHARACTERS)
        return name;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    characters.setPosition(MAX_NAME_CHARACTERS);
    int end = characters.isAtBoundary() ? MAX_NAME_CHARACTERS : characters.toPreviousBoundary();
    if (end <= 0)
        end = MAX_NAME_CHARACTERS;
    return name.left(end) + ELLIPSIS;
}

QString textWithin(const QString& text, const QFont& font, int width, int maxLines)
{
    width = std::max(width, 1);
    maxLines = std::max(maxLines, 1);
    // Every character that shows takes at least a pixel of a line, so the text beyond this
    // many characters cannot show: it is never laid out.
    int shown = static_cast<int>(std::min<qint64>(text.size(), qint64(width) * maxLines + 1));
    if (shown < text.size() && shown > 0 && text.at(shown - 1).isHighSurrogate())
        --shown;
    bool cut = shown < text.size();
    QString head = text.left(shown);
    head.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    head.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QStringList lines;
    for (const QString& paragraph : head.split(QLatin1Char('\n'))) {
        if (!appendWrapped(paragraph, font, width, maxLines, lines)) {
            cut = true;
            break;
        }
    }
    if (!cut)
        return text;
    const QFontMetrics metrics(font);
    QString& last = lines.last();
    last = metrics.elidedText(last, Qt::ElideRight, width - metrics.horizontalAdvance(ELLIPSIS));
    if (!last.endsWith(ELLIPSIS))
        last += ELLIPSIS;
    return lines.join(QLatin1Char('\n'));
}

QString textWithinScreen(const QMessageBox& box, const QString& text, const QFont& font)
{
    const QScreen* screen = box.screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QFontMetrics metrics(font);
    // The toolkit wraps a text that stands as it is at word boundaries and up to half the
    // screen's width, which can take more lines than the measure here: a third of the
    // height leaves room for that.
    return textWithin(text, font, std::min(available.width() / 3, MAX_LINE_WIDTH),
        available.height() / 3 / std::max(metrics.lineSpacing(), 1));
}

void setPlainTextWithinScreen(QMessageBox& box, const QString& text)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(textWithinScreen(box, text, box.font()));
}

void showPlainTextMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, QString(), QMessageBox::Ok, parent);
    setPlainTextWithinScreen(box, text);
    box.exec();
}

bool plainTextYesPressed(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, QString(), QMessageBox::Yes | QMessageBox::No, parent);
    setPlainTextWithinScreen(box, text);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return box.exec() == QMessageBox::Yes;
}

bool plainTextQuestionConfirmed(
    QWidget* parent, const QString& text, QMessageBox::StandardButton defaultButton)
{
    return plainTextYesPressed(parent, QMessageBox::Question,
        QCoreApplication::translate("plainTextQuestionConfirmed", "Question"), text, defaultButton);
}

void refuseField(QWidget* parent, QLineEdit* field, const QString& message)
{
    QMessageBox::warning(parent, QCoreApplication::translate("refuseField", "Error"), message, QMessageBox::Ok);
    field->setFocus();
    field->selectAll();
}
