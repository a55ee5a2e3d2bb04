#pragma once

// The isolated settings store of the dialog tests, seen from outside the settings object:
// emptied and read back, and the settings object made again from it, as at a start.

#include "core/GlobalSettings.h"

#include <QFile>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

namespace SettingsStore {

inline std::unique_ptr<QSettings> open()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
        QString::fromLatin1(CGlobalSettings::ORGANISATION_NAME),
        QString::fromLatin1(CGlobalSettings::APPLICATION_NAME));
}

// The settings object read again from the store, as the next start would.
inline CGlobalSettings* reload()
{
    delete CGlobalSettings::m_Settings;
    return CGlobalSettings::getInstance();
}

// An empty store and the settings object of its defaults.
inline CGlobalSettings* startFresh()
{
    {
        const auto store = open();
        store->clear();
        store->sync();
    }
    return reload();
}

// Puts the values into an empty store and reads the settings object from it.
inline CGlobalSettings* write(const std::vector<std::pair<const char*, QVariant>>& values)
{
    {
        const auto store = open();
        store->clear();
        for (const auto& [key, value] : values)
            store->setValue(QString::fromLatin1(key), value);
        store->sync();
    }
    return reload();
}

inline QVariant value(const char* key)
{
    return open()->value(QString::fromLatin1(key));
}

inline QStringList keys()
{
    return open()->allKeys();
}

// The line of the store's file that sets the name (within any group), as a person sees it.
inline QString line(const char* name)
{
    QFile file(open()->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray prefix = QByteArray(name) + '=';
    for (const QByteArray& text : file.readAll().split('\n'))
        if (text.startsWith(prefix))
            return QString::fromUtf8(text.trimmed());
    return QString();
}

} // namespace SettingsStore
