#pragma once

#include <QFile>
#include <QString>

#include <string>

// Paths reach the engine and the track files as UTF-8 bytes: non-ASCII folder names are
// common.
inline std::string enginePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}
