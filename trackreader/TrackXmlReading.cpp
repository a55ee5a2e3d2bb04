#include "trackreader/TrackXmlReading.h"

#include "core/CNumbers.h"
#include "trackreader/GpsTrack.h"

#include <QTextCodec>
#include <QtGlobal>

#include <algorithm>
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

namespace {

// Names from a document longer than this are cut in messages.
constexpr size_t MAX_SHOWN_NAME_LENGTH = 64;
// The bytes of a document's start kept to tell a web page that is no XML.
constexpr size_t HEAD_LENGTH = 512;

// Whether text at `at` begins with the ASCII word, without regard to case, followed by
// white space, '>' or the end of the text.
bool beginsWithWord(const std::string& text, size_t at, const char* word)
{
    const size_t length = std::strlen(word);
    if (text.size() - at < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return at + length == text.size() || isXmlSpace(text[at + length]) || text[at + length] == '>';
}

// Whether the document begins as an HTML page does, after a byte order mark, white space,
// an XML declaration and comments: with a doctype of html or an html element. Such pages are
// rarely well-formed XML ("<!doctype" in lower case, "<br>"), and break before their root.
bool beginsAsHtmlPage(const std::string& head)
{
    size_t at = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (;;) {
        while (at < head.size() && isXmlSpace(head[at]))
            ++at;
        const char* end = nullptr;
        if (head.compare(at, 2, "<?") == 0)
            end = "?>";
        else if (head.compare(at, 4, "<!--") == 0)
            end = "-->";
        if (!end)
            break;
        const size_t found = head.find(end, at + 2);
        if (found == std::string::npos)
            return false;
        at = found + std::strlen(end);
    }
    return beginsWithWord(head, at, "<!doctype html") || beginsWithWord(head, at, "<html");
}

// Asked by expat for an encoding it does not read itself: the table of an encoding of one
// byte a character that Qt's codecs know, each byte decoded alone; a byte the encoding
// leaves undefined stands for U+FFFD. Any other encoding is refused (expat then stops with
// "unknown encoding"): one whose bytes do not each give a character by themselves is one of
// several bytes a character, or keeps a state between them.
int XMLCALL mapSingleByteEncoding(void* data, const XML_Char* name, XML_Encoding* info)
{
    if (!data || !name || !info)
        return XML_STATUS_ERROR;
    static_cast<ParseState*>(data)->declaredEncoding = name;
    QTextCodec* codec = QTextCodec::codecForName(QByteArray(name));
    if (!codec)
        return XML_STATUS_ERROR;
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        QTextCodec::ConverterState state;
        const QString decoded = codec->toUnicode(&c, 1, &state);
        if (decoded.size() != 1 || state.remainingChars > 0)
            return XML_STATUS_ERROR;
        const QChar character = decoded.at(0);
        info->map[byte] = state.invalidChars > 0 || character.isSurrogate() ? 0xFFFD : character.unicode();
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

} // namespace

std::string boundedName(const char* name)
{
    std::string bounded = name ? name : "";
    if (bounded.size() <= MAX_SHOWN_NAME_LENGTH)
        return bounded;
    size_t kept = MAX_SHOWN_NAME_LENGTH;
    // Cut where a UTF-8 character begins.
    while (kept > 0 && (static_cast<unsigned char>(bounded[kept]) & 0xC0) == 0x80)
        --kept;
    bounded.resize(kept);
    return bounded + "\u2026";
}

bool ParseState::enterElement(const char* name)
{
    if (!rootSeen) {
        rootSeen = true;
        // Namespace processing is off: a prefix is part of the name.
        const char* colon = std::strrchr(name, ':');
        char local[16];
        const size_t length = lowerElementName(colon ? colon + 1 : name, local, sizeof local);
        if (length == 0
            || indexOfName(local, length, rootNames.data(), static_cast<int>(rootNames.size())) < 0) {
            refuse(notThisFormat, name);
            return false;
        }
        if (colon) {
            refuse(TrackFileDamage::Refusal::NamespacePrefixes, name);
            return false;
        }
    }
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

void ParseState::refuse(TrackFileDamage::Refusal why, const char* name)
{
    if (refusal == TrackFileDamage::Refusal::None) {
        refusal = why;
        refusedName = boundedName(name);
    }
    stop("the document was refused");
}

void TextGatherer::append(const char* text, int length)
{
    if (!text || length <= 0)
        return;
    m_present = true;
    if (m_full)
        return;
    if (m_separated && !m_text.empty()) {
        if (m_text.size() >= MAX_TEXT_LENGTH) {
            m_full = true;
            return;
        }
        m_text.push_back(' ');
    }
    m_separated = false;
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
    XML_SetUnknownEncodingHandler(m_parser, &mapSingleByteEncoding, &state);
}

Parser::~Parser()
{
    m_state.parser = nullptr;
    if (m_parser)
        XML_ParserFree(m_parser);
}

void Parser::keepHead(const char* data, size_t size)
{
    if (m_head.empty())
        m_head.assign(data, std::min(size, HEAD_LENGTH));
}

ParseResult Parser::failed(const std::string& source)
{
    using Refusal = TrackFileDamage::Refusal;
    if (m_state.refusal == Refusal::None) {
        if (XML_GetErrorCode(m_parser) == XML_ERROR_UNKNOWN_ENCODING)
            m_state.refuse(Refusal::UnsupportedEncoding, m_state.declaredEncoding.c_str());
        else if (!m_state.rootSeen && beginsAsHtmlPage(m_head))
            m_state.refuse(m_state.notThisFormat, "html");
    }
    if (m_state.refusal != Refusal::None) {
        m_damage.refusal = m_state.refusal;
        m_damage.refusedName = m_state.refusedName;
        const std::string what
            = (m_state.refusal == Refusal::UnsupportedEncoding ? "encoding " : "root element ") + m_state.refusedName;
        qWarning("track file %s refused: %s", source.c_str(), what.c_str());
        return ParseResult::Refused;
    }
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
        keepHead(static_cast<const char*>(block), count);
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
    keepHead(data, size);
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
    if (result == ParseResult::Refused)
        return nullptr;
    if (result == ParseResult::Broken && track->segments.empty() && track->waypoints.empty())
        return nullptr;
    // What follows the break is never read, whatever it held: a save over the file loses it.
    if (result == ParseResult::Broken) {
        track->passedOver.kinds |= PASSED_OVER_AFTER_BREAK;
        track->passedOver.breakLine = parser.damage().line;
    }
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
