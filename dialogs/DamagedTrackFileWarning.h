#pragma once

#include "trackreader/TrackFileDamage.h"

#include <QString>

class QWidget;

// Tells the user that the track file at path is damaged, in a modal warning over parent that
// names the file and the line where reading stopped: that it was read only up to the damage
// when partlyRead, else that nothing before the damage could be read.
void warnDamagedTrackFile(
    QWidget* parent, const QString& path, const MapTrack::TrackFileDamage& damage, bool partlyRead);

// The sentence that says why the file at path was refused whole, naming it: it holds no GPX
// (KML) data, writes its elements with namespace prefixes, or is in an encoding that is not
// read. Empty when the damage holds no refusal.
QString trackFileRefusalText(const QString& path, const MapTrack::TrackFileDamage& damage);
