/*
 * Unchecked decoding is sound here because find_invalid has already bounded the loop to
 * well-formed bytes.
 */
#include "core/StringHelpers.h"

#include <utf8cpp/utf8.h>

namespace MapCore {

void StringHelpers::convertTextToUTF32(std::string text, std::vector<uint32_t>& out)
{
    const auto validEnd = utf8::find_invalid(text.begin(), text.end());
    for (auto it = text.begin(); it != validEnd;)
        out.push_back(utf8::unchecked::next(it));
}

} // namespace MapCore
