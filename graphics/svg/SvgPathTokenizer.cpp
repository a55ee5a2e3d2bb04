/*
 * Walks SVG path data one token at a time, using three 32-byte bit masks with one bit per byte
 * value: one for separators, one for command letters and one for number characters. set_path_str
 * resets the state. next() skips separators and yields either a command letter or a number read by
 * read_number, and next(cmd) wraps it for command arguments. A number token sets last_command to
 * 0, which is how callers tell the two kinds apart.
 */
#include "graphics/svg/SvgPathTokenizer.h"

#include "graphics/svg/SvgException.h"
#include "graphics/svg/SvgValues.h"

#include <cstring>

namespace agg {
namespace svg {

path_tokenizer::path_tokenizer()
    : m_path(nullptr)
    , m_last_command(0)
    , m_last_number(0.0)
    , m_token_start(0)
    , m_pending(false)
{
    init_char_mask(m_separators_mask, " ,\t\n\r");
    // Signs are in the command set so that a sign directly after a number starts the next
    // number; they are read as part of it.
    init_char_mask(m_commands_mask, "+-MmZzLlHhVvCcSsQqTtAaFfPp");
    init_char_mask(m_numeric_mask, "0123456789.eE");
}

void path_tokenizer::init_char_mask(unsigned char* mask, const char* chars)
{
    // Clears all 256 bits first, so any character not listed tests false.
    std::memset(mask, 0, 256 / 8);
    for (const char* c = chars; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        // Character u sets bit u & 7 of byte u >> 3: for ',' (44) that is bit 4 of byte 5.
        mask[u >> 3] |= static_cast<unsigned char>(1 << (u & 7));
    }
}

void path_tokenizer::set_path_str(const char* str)
{
    m_path = str;
    m_last_command = 0;
    m_last_number = 0.0;
    m_token_start = 0;
    m_pending = false;
}

bool path_tokenizer::next()
{
    // After unget, this call hands back the number still in m_last_number without reading further.
    if (m_pending) {
        m_pending = false;
        return true;
    }
    if (!m_path)
        return false;
    while (*m_path && is_separator(*m_path))
        ++m_path;
    if (*m_path == 0)
        return false;

    const char c = *m_path;
    m_token_start = c;
    // Only command letters end here; a sign falls through and is read as the first character of a
    // number.
    if (is_command(c) && c != '+' && c != '-') {
        m_last_command = c;
        ++m_path;
        return true;
    }
    if (!is_numeric(c) && c != '+' && c != '-')
        throw exception("path_tokenizer::next : Invalid Character %c", c);
    const char* end = m_path;
    m_last_number = read_number(m_path, &end);
    // A sign or '.' that starts no number, as in "-x", leaves end where it was; throwing here also
    // keeps m_path from staying put.
    if (end == m_path)
        throw exception("path_tokenizer::next : Invalid Character %c", c);
    m_path = end;
    m_last_command = 0;
    return true;
}

double path_tokenizer::next(char cmd)
{
    if (!next())
        throw exception("parse_path: Unexpected end of path");
    if (m_last_command)
        throw exception("parse_path: Command %c: bad or missing parameters", cmd);
    return m_last_number;
}

} // namespace svg
} // namespace agg
