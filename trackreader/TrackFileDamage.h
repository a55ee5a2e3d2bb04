#pragma once

#include <string>

namespace MapTrack {

// How a track file that could be read only in part broke off: its XML ends too early or
// holds a syntax error, and what came before was kept. Or why a file was refused whole
// before anything in it was read.
struct TrackFileDamage {
    // Why a file was refused whole.
    enum class Refusal {
        None,
        // Its root element is not that of a GPX (a KML) document: a web page, another XML
        // format.
        NoGpxData,
        NoKmlData,
        // Its root element is the format's, written with a namespace prefix ("gpx:gpx"):
        // the readers know elements by their plain names only.
        NamespacePrefixes,
        // It declares an encoding that is not read: one of several bytes a character, or
        // one that is not known at all.
        UnsupportedEncoding,
    };

    bool damaged = false;
    // The line of the document where reading stopped; 0 when unknown.
    unsigned long line = 0;
    // The parser's complaint, in its own words.
    std::string reason;

    Refusal refusal = Refusal::None;
    // For a refused file: its root element's name as written (prefix included), or the
    // encoding it declares; cut to a length a message can show.
    std::string refusedName;

    // The complaint and its line, as "unclosed token at line 12".
    std::string description() const
    {
        return line > 0 ? reason + " at line " + std::to_string(line) : reason;
    }
};

} // namespace MapTrack
