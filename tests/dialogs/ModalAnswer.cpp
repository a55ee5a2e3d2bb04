/*
 * Answers Qt dialogs through their widgets: types into a file dialog's name field and reads where
 * it opened, presses Escape, and records a message box before clicking one of its buttons.
 */
#include "tests/dialogs/ModalAnswer.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

namespace ModalAnswers {

void chooseFiles(QFileDialog* dialog, const QStringList& paths)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // Without a child named fileNameEdit nothing is typed and the dialog stays open.
    if (!name)
        return;
    if (paths.size() == 1) {
        name->setText(paths.front());
    } else {
        // Several paths are quoted and space-joined, so a and b become "a" "b".
        QStringList quoted;
        for (const QString& path : paths)
            quoted.append(QLatin1Char('"') + path + QLatin1Char('"'));
        name->setText(quoted.join(QLatin1Char(' ')));
    }
    QTest::keyClick(name, Qt::Key_Return);
}

ShownFileDialog shownIn(QFileDialog* dialog)
{
    const auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return { dialog->directory().absolutePath(), name ? name->text() : QStringLiteral("<no name field>"),
        dialog->selectedNameFilter() };
}

void acceptProposal(QFileDialog* dialog, ShownFileDialog* shown)
{
    *shown = shownIn(dialog);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name)
        QTest::keyClick(name, Qt::Key_Return);
    // Return can leave the dialog open; Escape then ends its exec() so the test does not block.
    if (dialog->isVisible())
        cancel(dialog);
}

void cancel(QWidget* dialog)
{
    QTest::keyClick(dialog, Qt::Key_Escape);
}

void pressButton(QMessageBox* box, QMessageBox::StandardButton button, ShownMessage* shown)
{
    // Read before the click, which closes the box.
    if (shown) {
        *shown = { box->windowTitle(), box->text(), box->icon(), box->textFormat(), {}, box->parentWidget(),
            box->frameGeometry(), box->screen()->availableGeometry(), {} };
        for (const QAbstractButton* each : box->buttons()) {
            shown->buttons.append(each->text());
            // Mapping the button's origin gives screen coordinates, like frame.
            shown->buttonRects.append(QRect(each->mapToGlobal(QPoint(0, 0)), each->size()));
        }
    }
    // A button the box lacks is not pressed.
    if (QAbstractButton* pressed = box->button(button))
        QTest::mouseClick(pressed, Qt::LeftButton);
}

} // namespace ModalAnswers
