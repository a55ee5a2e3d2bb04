#pragma once

#include <QString>

// What a box says of a save to the user's file at path that wrote nothing: '"name" is
// write-protected.' where the path names a file without any write bit, which a save never
// replaces; else otherwise.
QString saveFailureText(const QString& path, const QString& otherwise);
