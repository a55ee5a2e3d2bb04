#pragma once

#include "trackreader/TrackFileDamage.h"

#include <QString>

class QWidget;

// Tells the user that the track file at path is damaged and was read only up to the damage,
// in a modal warning over parent that names the file and the line where reading stopped.
void warnDamagedTrackFile(QWidget* parent, const QString& path, const MapTrack::TrackFileDamage& damage);
