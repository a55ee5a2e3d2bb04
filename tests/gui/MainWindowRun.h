#pragma once

// A run of the main window for the command tests: an isolated, emptied settings store, a
// fresh settings object, and the message boxes the commands ask answered in order.

#include "core/GlobalSettings.h"
#include "gui/CustMapViewWidget.h"
#include "gui/MainWindow.h"
#include "gui/Ui_MainWindow.h"
#include "tests/dialogs/ModalAnswer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace MainWindowRun {

inline QSettings openStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
        QString::fromLatin1(CGlobalSettings::ORGANISATION_NAME),
        QString::fromLatin1(CGlobalSettings::APPLICATION_NAME));
}

// A 256-pixel PNG tile of one colour, as the tests' loopback tile servers send it.
inline QByteArray solidTile(QRgb colour)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QString testData(const char* relative)
{
    return QString::fromStdString(TestSupport::testDataPath(relative));
}

// Presses the given buttons of the message boxes that come, one per box in order, and
// notes what each box showed. A box beyond the list is answered with the button of the
// role in answer; a box without the chosen role's button gets No, or else its first button.
class BoxAnswers {
public:
    explicit BoxAnswers(std::vector<QMessageBox::StandardButton> buttons = {})
        : m_buttons(std::move(buttons))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            const size_t index = shown.size();
            shown.emplace_back();
            QMessageBox::StandardButton button = index < m_buttons.size() ? m_buttons[index] : answer;
            if (!box->button(button))
                button = QMessageBox::No;
            if (!box->button(button) && !box->buttons().isEmpty())
                button = box->standardButton(box->buttons().first());
            ModalAnswers::pressButton(box, button, &shown.back());
        });
        m_timer.start(5);
    }
    BoxAnswers(const BoxAnswers&) = delete;
    BoxAnswers& operator=(const BoxAnswers&) = delete;

    std::vector<ModalAnswers::ShownMessage> shown;
    QMessageBox::StandardButton answer = QMessageBox::Ok;

private:
    std::vector<QMessageBox::StandardButton> m_buttons;
    QTimer m_timer;
};

// Chooses the path in the next file dialog and notes the dialog's caption and filters.
class FileChoice {
public:
    explicit FileChoice(const QString& path)
        : m_answer([this, path](QFileDialog* dialog) {
            caption = dialog->windowTitle();
            filters = dialog->nameFilters();
            directory = dialog->directory().absolutePath();
            ModalAnswers::chooseFiles(dialog, { path });
        })
    {
    }
    bool answered() const { return m_answer.answered(); }

    QString caption;
    QStringList filters;
    QString directory;

private:
    ModalAnswer<QFileDialog> m_answer;
};

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        delete CGlobalSettings::m_Settings;
        QSettings store = openStore();
        store.clear();
        // No test reaches a tile server: a start-up without an offline map falls back to a
        // closed loopback port.
        store.setValue(QStringLiteral("lastOnlineMapUrl"), QStringLiteral("http://127.0.0.1:9/%z/%x/%y.png"));
        store.sync();
    }

    void TearDown() override
    {
        window.reset();
        delete CGlobalSettings::m_Settings;
    }

    static void store(const QVariantMap& values)
    {
        QSettings settings = openStore();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
    }

    // A fresh settings object and window; with load, shown and the last map and tracks
    // opened, else shown without the start-up load (no map open).
    void start(bool load)
    {
        window.reset();
        delete CGlobalSettings::m_Settings;
        window = std::make_unique<MainWindow>();
        window->resize(800, 600);
        if (load)
            window->show();
        else
            static_cast<QMainWindow*>(window.get())->show();
    }

    void stop() { window.reset(); }

    CGlobalSettings* settings() const { return CGlobalSettings::getInstance(); }
    Ui_MainWindow* form() const { return window->getForm(); }
    CustMapViewWidget* map() const { return window->getForm()->mapView; }

    std::unique_ptr<MainWindow> window;
};

} // namespace MainWindowRun
