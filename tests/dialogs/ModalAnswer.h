#pragma once

// Answers the modal dialogs a test opens: a dialog's exec() blocks the test, so the answer
// runs from a timer inside the dialog's own event loop.

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRect>
#include <QVector>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// Watches for the first visible modal widget of type W and hands it to the answer once.
// Stops watching when destroyed, so a dialog that never came cannot catch a later test's.
template <class W> class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(W*)> answer)
        : m_timer(std::make_unique<QTimer>())
    {
        m_timer->setInterval(5);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this, answer]() {
            W* widget = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!widget || !widget->isVisible())
                return;
            m_timer->stop();
            m_answered = true;
            answer(widget);
        });
        m_timer->start();
    }

    // The timer's handler refers to this object, which therefore stays where it is.
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    bool answered() const { return m_answered; }

private:
    std::unique_ptr<QTimer> m_timer;
    bool m_answered = false;
};

namespace ModalAnswers {

// Types the paths (absolute) into the file dialog's name field and presses Return.
void chooseFiles(QFileDialog* dialog, const QStringList& paths);
// Where a file dialog opened: its folder, the name its name field proposed, and the
// filter selected in its list of file types.
struct ShownFileDialog {
    QString directory;
    QString proposedName;
    QString selectedFilter;
};
// Notes where the dialog opened.
ShownFileDialog shownIn(QFileDialog* dialog);
// Notes where the dialog opened, then presses Return on what it proposes, as a hurried user
// would, and Escape when that left the dialog open.
void acceptProposal(QFileDialog* dialog, ShownFileDialog* shown);
// Presses Escape in the dialog.
void cancel(QWidget* dialog);

// What a message box showed.
struct ShownMessage {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QStringList buttons;
    const QWidget* parent = nullptr;
    // Where the box stood, frame included, and the part of its screen that windows may
    // take, both in screen coordinates; and the buttons' rectangles there.
    QRect frame;
    QRect screen;
    QVector<QRect> buttonRects;
};
// Notes what the box shows and presses its button with the given role.
void pressButton(QMessageBox* box, QMessageBox::StandardButton button, ShownMessage* shown = nullptr);
// A box's text without the line breaks its wrapping put in and without the "…" that ends a
// text cut to fit the screen: the beginning of the whole text, joined.
inline QString unwrapped(const QString& shownText)
{
    QString joined = QString(shownText).remove(QLatin1Char('\n'));
    if (joined.endsWith(QChar(0x2026)))
        joined.chop(1);
    return joined;
}

} // namespace ModalAnswers

// Answers the file dialogs that open while it lives, each with the next answer in turn, and
// notes where each opened; a dialog beyond the answers is cancelled.
class FileDialogAnswers {
public:
    using Answer = std::function<void(QFileDialog*)>;
    explicit FileDialogAnswers(std::vector<Answer> answers)
        : m_answers(std::move(answers))
        , m_timer(std::make_unique<QTimer>())
    {
        m_timer->setInterval(5);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this]() {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            const size_t index = shown.size();
            shown.push_back(ModalAnswers::shownIn(dialog));
            if (index < m_answers.size())
                m_answers[index](dialog);
            else
                ModalAnswers::cancel(dialog);
        });
        m_timer->start();
    }
    FileDialogAnswers(const FileDialogAnswers&) = delete;
    FileDialogAnswers& operator=(const FileDialogAnswers&) = delete;

    // The dialogs that opened, in order.
    std::vector<ModalAnswers::ShownFileDialog> shown;

private:
    std::vector<Answer> m_answers;
    std::unique_ptr<QTimer> m_timer;
};

// Answers every message box that opens while it lives: Yes where the box offers it (a
// question), else OK; notes the text of each, in order. The check, when given, runs on each
// box before it is answered: what else holds while the box is shown.
class EveryMessageBox {
public:
    explicit EveryMessageBox(std::function<void(QMessageBox*)> check = nullptr)
        : m_timer(std::make_unique<QTimer>())
    {
        m_timer->setInterval(5);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this, check]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (check)
                check(box);
            ModalAnswers::ShownMessage shown;
            ModalAnswers::pressButton(
                box, box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok, &shown);
            m_texts.append(shown.text);
        });
        m_timer->start();
    }
    EveryMessageBox(const EveryMessageBox&) = delete;
    EveryMessageBox& operator=(const EveryMessageBox&) = delete;

    const QStringList& texts() const { return m_texts; }
    // The text of the last box; empty when none came.
    QString last() const { return m_texts.isEmpty() ? QString() : m_texts.last(); }

private:
    std::unique_ptr<QTimer> m_timer;
    QStringList m_texts;
};
