#include "renderer/JobParameters.h"

#include <cmath>
#include <cstdint>

namespace MapGenerator {

JobParameters::JobParameters(std::shared_ptr<MapRenderTheme::XmlRenderTheme> theme, float textScale)
    : theme(std::move(theme))
    , textScale(textScale)
{
    // Parameters always carry a theme; a missing one adds 0, as a missing field does
    // everywhere in the engine hash.
    hashCode = calcHashCode(this->theme ? this->theme->hashCode() : 0, textScale);
}

int32_t JobParameters::calcHashCode(int32_t themeHash, float textScale)
{
    const uint32_t integral = 31u * (31u * 7u + static_cast<uint32_t>(themeHash));
    // Deliberately single precision: 31006727 becomes 31006728.0f before the scale is added.
    const float sum = static_cast<float>(static_cast<int32_t>(integral)) + textScale;
    // Out-of-range sums (and NaN) give the lowest value, as the processor's conversion does.
    if (!(sum >= -2147483648.0f && sum < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(sum);
}

bool JobParameters::operator==(const JobParameters& other) const
{
    if (this == &other)
        return true;
    if (!theme || !other.theme) {
        if (theme != other.theme)
            return false;
    } else if (!(*theme == *other.theme)) {
        return false;
    }
    const float difference = std::fabs(textScale - other.textScale);
    return difference <= 1e-7;
}

} // namespace MapGenerator
