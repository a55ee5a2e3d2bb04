#pragma once

#include "trackreader/TrackFileDamage.h"

#include <expat.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>

namespace MapTrack {

class GpsTrack;
class TrackSegment;

// What the track readers share around expat: the limits that keep a hostile file from
// taking unbounded memory or time, gathering of character data that arrives in pieces,
// and the streaming parse of a file or a buffer.
namespace TrackXml {

// Elements nested deeper than this stop the parse (expat keeps every open element).
constexpr int MAX_ELEMENT_DEPTH = 1000;
// Text of one element beyond this many bytes is dropped (the first bytes stay).
constexpr size_t MAX_TEXT_LENGTH = size_t(1) << 20;
// Files are parsed in blocks of this size, never kept whole: the read window stays small
// beside the points it yields.
constexpr size_t READ_BLOCK_SIZE = size_t(256) << 10;

// True for a position a track can hold: finite, latitude within ±90°, longitude ±180°.
inline bool isValidPosition(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90.0
        && std::fabs(longitude) <= 180.0;
}

// An elevation as a track file gives it, in metres: a text that is wholly one number, read
// as coordinates are; anything else (empty, white space only, "12 m", "512,5", "nan", a
// number beyond a float's range) is no elevation, NaN.
float elevationFromText(const char* text, size_t length);
// The number as an elevation: NaN (none) when it is not finite or beyond a float's range.
float elevationOfNumber(double value);
inline float elevationFromText(const std::string& text)
{
    return elevationFromText(text.data(), text.size());
}

// The parse state every handler keeps beside its own: its parser and the element depth.
struct ParseState {
    XML_Parser parser = nullptr;
    int depth = 0;
    std::string stopReason;

    // Counts an opened element; false (and the parse stopped) when it is nested too deep.
    bool enterElement();
    void leaveElement()
    {
        if (depth > 0)
            --depth;
    }
    // Stops the parse; the reason is reported with the parse error.
    void stop(const char* reason);
};

// The text of one element, joined from the pieces the parser delivers (entity and
// character references, CDATA sections, line breaks and block boundaries split it).
class TextGatherer {
public:
    void clear()
    {
        m_text.clear();
        m_present = false;
        m_full = false;
    }
    // Appends a piece; empty pieces change nothing, bytes beyond MAX_TEXT_LENGTH are
    // dropped at a character boundary.
    void append(const char* text, int length);
    // True when some non-empty piece arrived since the last clear.
    bool present() const { return m_present; }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
    bool m_present = false;
    bool m_full = false;
};

enum class ParseResult {
    Complete,   // the whole document was parsed
    Broken,     // malformed, cut off or stopped by a limit: what came before stands
    Unreadable, // the file could not be opened or read
};

// Lower-cases an ASCII element name into buffer (of size bufferSize) and returns its
// length; 0 when the name does not fit, so it cannot be one the readers know.
size_t lowerElementName(const char* name, char* buffer, size_t bufferSize);

// The index of the lower-case name in names (count entries), or -1.
int indexOfName(const char* lowerName, size_t length, const char* const* names, int count);

// A new, empty segment named after the place it will take among the track's segments
// ("Segment 0", "Segment 1", ...), after `waiting` others that join the track before it.
std::shared_ptr<TrackSegment> newNumberedSegment(const GpsTrack& track, size_t waiting = 0);

// One expat parser without namespace processing, the handler object as its user data;
// refuses documents that declare entities.
class Parser {
public:
    template <class Handler>
    explicit Parser(Handler& handler)
        : Parser(&handler, handler.parseState, &Handler::start_element, &Handler::end_element,
                 &Handler::handle_data, &refuseEntities<Handler>)
    {
    }
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Parses the file in blocks of READ_BLOCK_SIZE bytes; stops at the first error.
    ParseResult parseFile(const std::string& path);
    // Parses a whole document held in memory in one final call; source names it in a
    // warning.
    ParseResult parseBuffer(const char* data, size_t size, const std::string& source);
    // Where and why the document broke off; not damaged unless a parse was Broken.
    const TrackFileDamage& damage() const { return m_damage; }

private:
    Parser(void* userData, ParseState& state, XML_StartElementHandler start, XML_EndElementHandler end,
           XML_CharacterDataHandler data, XML_EntityDeclHandler entities);

    // Track files need no entities of their own; declaring any (the way to an entity
    // expansion bomb) ends the parse.
    template <class Handler>
    static void refuseEntities(void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                               const XML_Char*, const XML_Char*, const XML_Char*)
    {
        if (userData)
            static_cast<Handler*>(userData)->parseState.stop("the document declares entities");
    }

    ParseResult failed(const std::string& source);

    XML_Parser m_parser = nullptr;
    ParseState& m_state;
    TrackFileDamage m_damage;
};

// The track a parse filled: null when the document could not be read, or broke off before
// any segment or waypoint was complete; otherwise the track. Where and why the document
// broke off goes into damage where given, with a track or without one.
std::shared_ptr<GpsTrack> parsedTrack(
    const Parser& parser, ParseResult result, std::shared_ptr<GpsTrack> track, TrackFileDamage* damage);

} // namespace TrackXml
} // namespace MapTrack
