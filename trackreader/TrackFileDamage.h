#pragma once

#include <string>

namespace MapTrack {

// How a track file that could be read only in part broke off: its XML ends too early or
// holds a syntax error, and what came before was kept.
struct TrackFileDamage {
    bool damaged = false;
    // The line of the document where reading stopped; 0 when unknown.
    unsigned long line = 0;
    // The parser's complaint, in its own words.
    std::string reason;

    // The complaint and its line, as "unclosed token at line 12".
    std::string description() const
    {
        return line > 0 ? reason + " at line " + std::to_string(line) : reason;
    }
};

} // namespace MapTrack
