/*
 * Installs a static handler that appends each Qt message to one shared list, and puts the earlier
 * handler back on destruction.
 */
#pragma once

// Collects the toolkit's debug lines written while the object lives.

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

class DebugCapture {
public:
    DebugCapture()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&DebugCapture::handle);
    }
    // Restores whatever handler was installed before, so captures that nest must end in reverse
    // order.
    ~DebugCapture() { qInstallMessageHandler(m_previous); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> captured;
        return captured;
    }

private:
    // The type and context are dropped, so every kind of message, debug or warning, lands in the
    // list as plain text.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        lines().push_back(message.toStdString());
    }

    QtMessageHandler m_previous;
};
