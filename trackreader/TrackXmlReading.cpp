#include "trackreader/TrackXmlReading.h"

#include "core/CNumbers.h"
#include "trackreader/GpsTrack.h"

#include <QtGlobal>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace MapTrack {
namespace TrackXml {

float elevationOfNumber(double value)
{
    // Tested before the conversion: a double beyond a float's range has no float value.
    return std::fabs(value) <= FLT_MAX ? static_cast<float>(value) : NO_ELEVATION;
}

float elevationFromText(const char* text, size_t length)
{
    double value = 0;
    return MapCore::CNumbers::parseWholeTextAsNumber(text, length, value) ? elevationOfNumber(value)
                                                                          : NO_ELEVATION;
}

bool ParseState::enterElement()
{
    if (depth >= MAX_ELEMENT_DEPTH) {
        stop("elements nested too deep");
        return false;
    }
    ++depth;
    return true;
}

void ParseState::stop(const char* reason)
{
    if (stopReason.empty())
        stopReason = reason;
    if (parser)
        XML_StopParser(parser, XML_FALSE);
}

void TextGatherer::append(const char* text, int length)
{
    if (!text || length <= 0)
        return;
    m_present = true;
    if (m_full)
        return;
    size_t take = static_cast<size_t>(length);
    if (m_text.size() + take > MAX_TEXT_LENGTH) {
        take = MAX_TEXT_LENGTH - m_text.size();
        // Back off to the start of a UTF-8 sequence so the kept text stays valid.
        while (take > 0 && (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80)
            --take;
        m_full = true;
    }
    m_text.append(text, take);
}

size_t lowerElementName(const char* name, char* buffer, size_t bufferSize)
{
    size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i + 1 >= bufferSize)
            return 0;
        const char c = name[i];
        buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    buffer[i] = '\0';
    return i;
}

int indexOfName(const char* lowerName, size_t length, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i) {
        if (names[i][0] == lowerName[0] && std::strlen(names[i]) == length
            && std::memcmp(names[i], lowerName, length) == 0)
            return i;
    }
    return -1;
}

Parser::Parser(void* userData, ParseState& state, XML_StartElementHandler start, XML_EndElementHandler end,
               XML_CharacterDataHandler data, XML_EntityDeclHandler entities)
    : m_parser(XML_ParserCreate(nullptr)), m_state(state)
{
    state.parser = m_parser;
    if (!m_parser)
        return;
    XML_SetUserData(m_parser, userData);
    XML_SetElementHandler(m_parser, start, end);
    XML_SetCharacterDataHandler(m_parser, data);
    XML_SetEntityDeclHandler(m_parser, entities);
}

Parser::~Parser()
{
    m_state.parser = nullptr;
    if (m_parser)
        XML_ParserFree(m_parser);
}

ParseResult Parser::failed(const std::string& source)
{
    const std::string reason = !m_state.stopReason.empty() ? m_state.stopReason
                                                            : std::string(XML_ErrorString(XML_GetErrorCode(m_parser)));
    m_damage.damaged = true;
    m_damage.line = static_cast<unsigned long>(XML_GetCurrentLineNumber(m_parser));
    m_damage.reason = reason;
    qWarning("track file %s: %s", source.c_str(), m_damage.description().c_str());
    return ParseResult::Broken;
}

ParseResult Parser::parseFile(const std::string& path)
{
    if (!m_parser)
        return ParseResult::Unreadable;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return ParseResult::Unreadable;
    while (true) {
        // Read straight into the parser's own buffer: no copy of the block.
        void* block = XML_GetBuffer(m_parser, static_cast<int>(READ_BLOCK_SIZE));
        if (!block)
            return failed(path);
        const size_t count = std::fread(block, 1, READ_BLOCK_SIZE, file.get());
        if (std::ferror(file.get()))
            return ParseResult::Unreadable;
        const bool final = count < READ_BLOCK_SIZE && std::feof(file.get());
        if (XML_ParseBuffer(m_parser, static_cast<int>(count), final ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
            return failed(path);
        if (final)
            return ParseResult::Complete;
    }
}

ParseResult Parser::parseBuffer(const char* data, size_t size, const std::string& source)
{
    if (!m_parser || size > static_cast<size_t>(INT_MAX))
        return ParseResult::Unreadable;
    if (XML_Parse(m_parser, data, static_cast<int>(size), XML_TRUE) != XML_STATUS_OK)
        return failed(source);
    return ParseResult::Complete;
}

std::shared_ptr<GpsTrack> parsedTrack(
    const Parser& parser, ParseResult result, std::shared_ptr<GpsTrack> track, TrackFileDamage* damage)
{
    if (result == ParseResult::Unreadable)
        return nullptr;
    // The damage is told also when nothing before it was complete: a file cut inside its
    // only segment is still a damaged file, not one that could not be opened.
    if (damage)
        *damage = parser.damage();
    if (result == ParseResult::Broken && track->segments.empty() && track->waypoints.empty())
        return nullptr;
    return track;
}

std::shared_ptr<TrackSegment> newNumberedSegment(const GpsTrack& track, size_t waiting)
{
    auto segment = std::make_shared<TrackSegment>();
    char name[32];
    std::snprintf(name, sizeof name, "Segment %d", static_cast<int>(track.segments.size() + waiting));
    segment->name = name;
    return segment;
}

} // namespace TrackXml
} // namespace MapTrack
