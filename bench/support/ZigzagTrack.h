#pragma once

// A long track for the editor benchmarks: a zigzag of points around Vaduz, about 10 m apart.

#include "trackreader/GpsTrack.h"

#include <memory>

namespace BenchSupport {

inline std::shared_ptr<MapTrack::GpsTrack> zigzagTrack(int points, float altitude)
{
    auto track = std::make_shared<MapTrack::GpsTrack>();
    auto segment = std::make_shared<MapTrack::TrackSegment>();
    for (int i = 0; i < points; ++i)
        segment->points.push_back(std::make_shared<MapTrack::TrackPoint>(
            47.10 + (i % 100) * 0.0001, 9.50 + (i / 100) * 0.0005, altitude, 0, -1.0f, int16_t(-1), 0.0f, -1));
    track->segments.push_back(segment);
    return track;
}

} // namespace BenchSupport
