#pragma once

#include "rendertheme/XmlRenderTheme.h"

#include <cstdint>
#include <memory>

namespace MapGenerator {

// The render theme identity and text scale of tile jobs. Never changed after construction.
class JobParameters {
public:
    JobParameters(std::shared_ptr<MapRenderTheme::XmlRenderTheme> theme, float textScale);

    // The hash of parameters with the given theme hash: the text scale enters as a
    // single-precision addition, truncated. Part of the disk cache's index format.
    static int32_t calcHashCode(int32_t themeHash, float textScale);

    // The same object, or equal themes and text scales at most 1e-7 apart.
    bool operator==(const JobParameters& other) const;
    bool operator!=(const JobParameters& other) const { return !(*this == other); }

    std::shared_ptr<MapRenderTheme::XmlRenderTheme> theme;
    float textScale;
    int32_t hashCode;
};

} // namespace MapGenerator
