#pragma once

#include "trackreader/TrackFileDamage.h"

#include <expat.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// The white space of XML: space, tab, line feed and carriage return.
inline bool isXmlSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
// Whether an element's text holds nothing but white space.
inline bool isBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The text without the white space around it.
inline std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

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

// The parse state every handler keeps beside its own: its parser, the element depth, and
// what the document is: the root element a document of the handler's format has, and why a
// document is refused whole.
struct ParseState {
    // rootNames: the lower-case names of the root elements a document of the format may
    // have; notThisFormat: the refusal of a document whose root element is another.
    ParseState(std::vector<const char*> rootNames, TrackFileDamage::Refusal notThisFormat)
        : rootNames(std::move(rootNames)), notThisFormat(notThisFormat)
    {
    }

    XML_Parser parser = nullptr;
    int depth = 0;
    std::string stopReason;

    std::vector<const char*> rootNames;
    TrackFileDamage::Refusal notThisFormat;
    bool rootSeen = false;
    TrackFileDamage::Refusal refusal = TrackFileDamage::Refusal::None;
    std::string refusedName;
    // The encoding the document declares where the parser had to ask for it.
    std::string declaredEncoding;

    // Counts an opened element; false (and the parse stopped) when it is nested too deep, or
    // when it is a root element of another format, or of the format written with a prefix.
    bool enterElement(const char* name);
    void leaveElement()
    {
        if (depth > 0)
            --depth;
    }
    // Stops the parse; the reason is reported with the parse error.
    void stop(const char* reason);
    // Stops the parse and refuses the document whole; name is what the refusal names.
    void refuse(TrackFileDamage::Refusal why, const char* name);
};

// A name taken from a document, cut to a length a message can show.
std::string boundedName(const char* name);

// Beside a reader's stack of the open elements it knows: how many it does not know are open
// at each level of that stack, so that a known element standing inside an unknown one (an
// <ele> inside an extension of a point) is told from one that stands in its known parent.
// Its text belongs to nothing around the unknown element.
class UnknownElements {
public:
    // A known element opened, or the innermost closed.
    void knownOpened() { m_open.push_back(0); }
    void knownClosed()
    {
        if (m_open.size() > 1)
            m_open.pop_back();
    }
    // An element the reader does not know opened, or closed.
    void unknownOpened() { ++m_open.back(); }
    void unknownClosed()
    {
        if (m_open.back() > 0)
            --m_open.back();
    }
    // Whether an unknown element stands between the innermost open known element and the
    // known one around it (or the document, where there is none).
    bool innermostKnownSeparated() const { return m_open.size() > 1 && m_open[m_open.size() - 2] > 0; }
    // Whether an unknown element is open inside the innermost open known element.
    bool innermostKnownHoldsUnknown() const { return m_open.back() > 0; }

private:
    // Per level: the unknown elements open directly inside the known element of that level;
    // the first level is outside any known element.
    std::vector<unsigned> m_open { 0 };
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
        m_separated = false;
    }
    // Appends a piece; empty pieces change nothing, bytes beyond MAX_TEXT_LENGTH are
    // dropped at a character boundary.
    void append(const char* text, int length);
    // An element stands inside the text: it parts the text before it from the text after
    // it by one blank, however many elements follow each other there, and adds nothing at
    // either end.
    void separate() { m_separated = true; }
    // True when some non-empty piece arrived since the last clear.
    bool present() const { return m_present; }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
    bool m_present = false;
    bool m_full = false;
    bool m_separated = false;
};

enum class ParseResult {
    Complete,   // the whole document was parsed
    Broken,     // malformed, cut off or stopped by a limit: what came before stands
    Unreadable, // the file could not be opened or read
    Refused,    // no document of the format, or in an encoding that is not read: nothing read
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
// refuses documents that declare entities. Besides the encodings expat reads itself (UTF-8,
// UTF-16, ISO-8859-1, US-ASCII), a document may be in any encoding of one byte a character
// that Qt's text codecs know (windows-1252, ISO-8859-2, KOI8-R, ...); others are refused.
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
    // Where and why the document broke off, not damaged unless a parse was Broken; or why
    // it was Refused.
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
    // Keeps the first bytes of the document, to tell a web page that is no XML.
    void keepHead(const char* data, size_t size);

    XML_Parser m_parser = nullptr;
    ParseState& m_state;
    TrackFileDamage m_damage;
    std::string m_head;
};

// The track a parse filled: null when the document could not be read, was refused, or broke
// off before any segment or waypoint was complete; otherwise the track, which notes a break
// among what it passed over. Where and why the document broke off, or why it was refused,
// goes into damage where given, with a track or without one.
std::shared_ptr<GpsTrack> parsedTrack(
    const Parser& parser, ParseResult result, std::shared_ptr<GpsTrack> track, TrackFileDamage* damage);

} // namespace TrackXml
} // namespace MapTrack
