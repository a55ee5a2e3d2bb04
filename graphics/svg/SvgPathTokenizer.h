#pragma once

namespace agg {
namespace svg {

// Splits SVG path data into command letters and numbers. Separators are spaces, commas,
// tabs and line breaks; numbers may also follow each other directly ("1-2.5.5").
class path_tokenizer {
public:
    path_tokenizer();

    void set_path_str(const char* str);

    // Moves to the next token: a command (last_command() is its letter) or a number
    // (last_command() is 0, last_number() its value). False at the end of the text.
    bool next();
    // The next token as an argument of command `cmd`: throws when the text ends or a
    // command letter comes instead.
    double next(char cmd);
    // Hands the current number out again on the following next().
    void unget() { m_pending = true; }

    char last_command() const { return m_last_command; }
    double last_number() const { return m_last_number; }
    // The first character of the current token.
    char token_start() const { return m_token_start; }

private:
    bool is_separator(char c) const { return contains(m_separators_mask, c); }
    bool is_command(char c) const { return contains(m_commands_mask, c); }
    bool is_numeric(char c) const { return contains(m_numeric_mask, c); }
    static bool contains(const unsigned char* mask, char c)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        return (mask[u >> 3] & (1 << (u & 7))) != 0;
    }
    static void init_char_mask(unsigned char* mask, const char* chars);

    unsigned char m_separators_mask[256 / 8];
    unsigned char m_commands_mask[256 / 8];
    unsigned char m_numeric_mask[256 / 8];

    const char* m_path;
    char m_last_command;
    double m_last_number;
    char m_token_start;
    bool m_pending;
};

} // namespace svg
} // namespace agg
