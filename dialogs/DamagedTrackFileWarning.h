#pragma once

#include "trackreader/TrackFileDamage.h"

#include <QString>

class QWidget;

// Tells the user that the track file at path is damaged, in a modal warning over parent that
// names the file and the line where reading stopped: that it was read only up to the damage
// when partlyRead, else that nothing before the damage could be read.
void warnDamagedTrackFile(
    QWidget* parent, const QString& path, const MapTrack::TrackFileDamage& damage, bool partlyRead);
