#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace MapCore {

class StringHelpers {
public:
    // Appends the code points of a UTF-8 text to out (not cleared first). Decoding stops
    // silently at the first invalid sequence; the rest of the text is dropped.
    static void convertTextToUTF32(std::string text, std::vector<uint32_t>& out);
};

} // namespace MapCore
