/*
 * Formats messages into a fixed heap buffer, and gives each copy its own buffer so that a thrown
 * and copied exception never shares its text.
 */
#include "graphics/svg/SvgException.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace agg {
namespace svg {

exception::exception(const char* format, ...)
    : m_message(new char[max_message_size])
{
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text at 4095 characters and always terminates it.
    std::vsnprintf(m_message.get(), max_message_size, format, args);
    va_end(args);
}

exception::exception(const exception& other)
    : std::exception(other)
    , m_message(new char[max_message_size])
{
    std::memcpy(m_message.get(), other.m_message.get(), max_message_size);
}

exception& exception::operator=(const exception& other)
{
    // Assignment reuses the buffer already owned, so only the bytes are copied.
    if (this != &other)
        std::memcpy(m_message.get(), other.m_message.get(), max_message_size);
    return *this;
}

} // namespace svg
} // namespace agg
