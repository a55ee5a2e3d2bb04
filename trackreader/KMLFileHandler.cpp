#include "trackreader/KMLFileHandler.h"

#include "core/CNumbers.h"
#include "core/ZipArchive.h"
#include "trackreader/TrackFileUtils.h"
#include "trackreader/TrackTextWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <utility>

namespace MapTrack {

const char* const KMLFileHandler::KMZ_ENTRY_NAME = "doc.kml";

namespace {

// The largest KML document a KMZ archive may inflate to.
constexpr uint64_t MAX_KMZ_DOCUMENT_BYTES = uint64_t(512) << 20;

// The element's code, or -1 for an element the reader does not know.
int elementCode(const char* name)
{
    static const char* const names[] = { "placemark", "name", "description", "multigeometry", "linestring",
                                         "coordinates" };
    char lower[16];
    const size_t length = TrackXml::lowerElementName(name, lower, sizeof lower);
    return length == 0 ? -1 : TrackXml::indexOfName(lower, length, names, 6);
}

// Codes of the passed-over watch beside the element codes: the root element and the
// containers of Placemarks.
constexpr int KML_ROOT = 100;
constexpr int DOCUMENT = 101;
constexpr int FOLDER = 102;

// Texts watched for their value: names and descriptions of the Document and of Folders.
enum WatchedText { DOCUMENT_NAME, DOCUMENT_DESCRIPTION, FOLDER_NAME, FOLDER_DESCRIPTION };

// Kinds of elements that no track holds, wherever they stand. Names are compared without
// regard to case, prefix included. 0 for any other.
unsigned passedOverKmlKind(const char* name)
{
    static const NamedKind kinds[] = {
        { "style", PASSED_OVER_STYLES },
        { "stylemap", PASSED_OVER_STYLES },
        { "styleurl", PASSED_OVER_STYLES },
        // How a line is laid on the ground.
        { "tessellate", PASSED_OVER_STYLES },
        { "extrude", PASSED_OVER_STYLES },
        { "altitudemode", PASSED_OVER_STYLES },
        { "gx:altitudemode", PASSED_OVER_STYLES },
        { "groundoverlay", PASSED_OVER_OVERLAYS },
        { "screenoverlay", PASSED_OVER_OVERLAYS },
        { "photooverlay", PASSED_OVER_OVERLAYS },
        { "networklink", PASSED_OVER_NETWORK_LINKS },
        { "networklinkcontrol", PASSED_OVER_NETWORK_LINKS },
        { "lookat", PASSED_OVER_VIEWS },
        { "camera", PASSED_OVER_VIEWS },
        { "point", PASSED_OVER_GEOMETRY },
        { "polygon", PASSED_OVER_GEOMETRY },
        { "linearring", PASSED_OVER_GEOMETRY },
        { "model", PASSED_OVER_GEOMETRY },
        { "gx:track", PASSED_OVER_GEOMETRY },
        { "gx:multitrack", PASSED_OVER_GEOMETRY },
        { "extendeddata", PASSED_OVER_EXTENSIONS },
        { "schema", PASSED_OVER_EXTENSIONS },
    };
    return kindOfName(name, kinds, 0);
}

// What a child of the Document or a Folder, other than a name or description, tells of
// the file: the part of its description, or 0.
unsigned kmlFilePart(const char* name)
{
    static const NamedKind parts[] = {
        { "snippet", FILE_PART_DESCRIPTION },
        { "atom:author", FILE_PART_AUTHOR },
        { "atom:link", FILE_PART_LINKS },
        { "timestamp", FILE_PART_TIME },
        { "timespan", FILE_PART_TIME },
        { "gx:timestamp", FILE_PART_TIME },
        { "gx:timespan", FILE_PART_TIME },
        { "extendeddata", FILE_PART_EXTENSIONS },
        { "schema", FILE_PART_EXTENSIONS },
    };
    return kindOfName(name, parts, 0);
}

bool endsWithKmz(const std::string& path) { return pathEndsWith(path, ".kmz"); }

// The archive's KML document: its first entry whose name ends in ".kml", or "doc.kml" where
// the archive holds it beside others (images and icons often come first). False when
// there is none.
bool findKmlEntry(MapCore::ZipArchiveReader& archive, MapCore::ZipArchiveReader::EntryStat& found)
{
    bool any = false;
    MapCore::ZipArchiveReader::EntryStat entry;
    for (size_t index = 0; index < archive.entryCount(); ++index) {
        if (!archive.entryStat(index, entry) || MapCore::ZipArchiveReader::isDirectory(entry)
            || !pathEndsWith(entry.name, ".kml"))
            continue;
        // The name compared without regard to case, as the ending is.
        if (entry.name.size() == std::strlen(KMLFileHandler::KMZ_ENTRY_NAME)
            && pathEndsWith(entry.name, KMLFileHandler::KMZ_ENTRY_NAME)) {
            found = entry;
            return true;
        }
        if (!any)
            found = entry;
        any = true;
    }
    return any;
}

// Notes the file entries of the archive other than the KML document read (the entry at
// index read): counted, the first names kept. Folder entries hold nothing of their own.
void noteOtherArchiveFiles(MapCore::ZipArchiveReader& archive, size_t read, PassedOverContent& other)
{
    MapCore::ZipArchiveReader::EntryStat entry;
    for (size_t index = 0; index < archive.entryCount(); ++index) {
        if (index == read)
            continue;
        // An entry whose header or name cannot be read is still lost by a save.
        const bool known = archive.entryStat(index, entry);
        if (known && MapCore::ZipArchiveReader::isDirectory(entry))
            continue;
        other.kinds |= PASSED_OVER_ARCHIVE_FILES;
        ++other.archiveFileCount;
        if (!known)
            ++other.unreadableArchiveNames;
        else if (other.archiveFileNames.size() < PassedOverContent::MAX_KEPT_ARCHIVE_NAMES)
            other.archiveFileNames.push_back(entry.name);
    }
}

} // namespace

std::string stripCData(const std::string& text)
{
    static const std::string opening = "<![CDATA[";
    static const std::string closing = "]]>";
    const std::string whole = TrackXml::trimmed(text);
    // One section around all of it: the first closing marker after the opening one ends it.
    if (whole.size() < opening.size() + closing.size() || whole.compare(0, opening.size(), opening) != 0
        || whole.find(closing, opening.size()) != whole.size() - closing.size())
        return text;
    return whole.substr(opening.size(), whole.size() - opening.size() - closing.size());
}

KMLFileHandler::KMLFileHandler() : track(std::make_shared<GpsTrack>()) { }

std::shared_ptr<GpsTrack> KMLFileHandler::loadFile(
    const std::string& path, TrackFileDamage* damage, bool* noLineInPlacemarks, bool* noKmlInArchive)
{
    if (noLineInPlacemarks)
        *noLineInPlacemarks = false;
    if (noKmlInArchive)
        *noKmlInArchive = false;
    KMLFileHandler handler;
    handler.track->name = getFileNameFromPath(path);
    handler.m_listedName = getListedTrackName(path);
    TrackXml::Parser parser(handler);
    TrackXml::ParseResult result;
    if (endsWithKmz(path)) {
        // The document is read in memory only.
        MapCore::ZipArchiveReader archive;
        if (!archive.open(path))
            return nullptr;
        MapCore::ZipArchiveReader::EntryStat entry;
        if (!findKmlEntry(archive, entry)) {
            if (noKmlInArchive)
                *noKmlInArchive = true;
            return nullptr;
        }
        std::string document;
        if (!archive.extractToMemory(entry.index, document, MAX_KMZ_DOCUMENT_BYTES) || document.empty())
            return nullptr;
        result = parser.parseBuffer(document.data(), document.size(), path + "/" + entry.name);
        noteOtherArchiveFiles(archive, entry.index, handler.m_passedOver.found);
    } else {
        result = parser.parseFile(path);
    }
    if (result == TrackXml::ParseResult::Broken) {
        handler.m_passedOver.closeAll();
        handler.keepOpenPlacemark();
    }
    handler.endFolders();
    handler.track->passedOver = handler.m_passedOver.found;
    auto track = TrackXml::parsedTrack(parser, result, handler.track, damage);
    if (track && noLineInPlacemarks)
        *noLineInPlacemarks = handler.m_placemarkRead && !handler.m_lineRead;
    return track;
}

void KMLFileHandler::start_element(void* userData, const char* name, const char** attributes)
{
    if (userData && name)
        static_cast<KMLFileHandler*>(userData)->startElement(name, attributes);
}

void KMLFileHandler::end_element(void* userData, const char* name)
{
    if (userData && name)
        static_cast<KMLFileHandler*>(userData)->endElement(name);
}

void KMLFileHandler::handle_data(void* userData, const char* text, int length)
{
    if (userData && text && length > 0)
        static_cast<KMLFileHandler*>(userData)->data(text, length);
}

bool KMLFileHandler::topPair(int& parent, int& top) const
{
    if (elementStack.size() < 2)
        return false;
    top = elementStack.back();
    parent = elementStack[elementStack.size() - 2];
    return true;
}

bool KMLFileHandler::valueIsInnermost() const
{
    int parent;
    int top;
    const bool value = topPair(parent, top)
        && ((parent == PLACEMARK && (top == NAME || top == DESCRIPTION))
            || (parent == LINESTRING && top == COORDINATES));
    return value && !m_unknown.innermostKnownHoldsUnknown();
}

void KMLFileHandler::startElement(const char* name, const char** attributes)
{
    if (!parseState.enterElement(name))
        return;
    if (m_notReadDepth > 0) {
        ++m_notReadDepth;
        m_passedOver.open(-1, attributes);
        return;
    }
    // An element inside a value, known or not, is no part of it: it parts a name's or
    // description's text as a blank would, and in coordinates it ends the tuple before it
    // unless tuple text follows it directly.
    const bool inValue = valueIsInnermost() || m_passedOver.innermostIsValue();
    if (valueIsInnermost()) {
        if (elementStack.back() != COORDINATES)
            m_text.separate();
        else if (currentSegment)
            m_coordinates.elementStarts();
    }
    const int code = elementCode(name);
    // A Placemark is read where no other is open; it starts afresh.
    const bool placemark = code == PLACEMARK && !m_inPlacemark && !inValue;
    if (placemark) {
        m_placemarkLines.clear();
        m_placemarkNamed = m_placemarkDescribed = m_placemarkGaveLine = false;
        m_placemarkPassedOver = 0;
        currentSegment.reset();
    }
    if (!notePassedOver(name, code, attributes, inValue)) {
        // Not read, with all it holds.
        m_notReadDepth = 1;
        return;
    }
    if (placemark)
        m_inPlacemark = true;
    if (code < 0) {
        m_unknown.unknownOpened();
        return;
    }
    if (code == LINESTRING && m_inPlacemark && !currentSegment) {
        currentSegment = TrackXml::newNumberedSegment(*track, m_placemarkLines.size());
        m_coordinates.startLine();
    }
    elementStack.push_back(code);
    m_unknown.knownOpened();
    if (valueIsInnermost()) {
        if (code == COORDINATES)
            m_coordinates.start();
        else
            m_text.clear();
    }
}

void KMLFileHandler::endElement(const char* name)
{
    parseState.leaveElement();
    if (m_notReadDepth > 0) {
        --m_notReadDepth;
        m_passedOver.close();
        return;
    }
    const int watched = m_passedOver.endWatchedText();
    if (watched >= 0)
        endWatchedText(watched);
    if (m_passedOver.current() == FOLDER)
        endFolder();
    const bool held = m_passedOver.close();
    const int code = elementCode(name);
    if (code < 0) {
        m_unknown.unknownClosed();
        return;
    }
    int parent;
    int top;
    const bool paired = topPair(parent, top);
    // A name or description inside an element the reader does not know is not the
    // Placemark's; coordinates there still give their points.
    const bool separated = m_unknown.innermostKnownSeparated();
    if (code == PLACEMARK) {
        endPlacemark(held);
    } else if (code == LINESTRING) {
        if (currentSegment) {
            // A line without tuples is an empty segment as written here; one whose tuples
            // all gave no point is no line to show.
            if (!currentSegment->points.empty() || !m_coordinates.tupleSeen())
                m_placemarkGaveLine = true;
            m_placemarkLines.push_back(currentSegment);
        }
        currentSegment.reset();
    } else if (paired && m_inPlacemark) {
        if (parent == LINESTRING && top == COORDINATES && currentSegment) {
            m_coordinates.finish(*currentSegment);
            noteCoordinateMarks();
        } else if (parent == PLACEMARK && m_text.present() && !separated) {
            if (top == NAME)
                takePlacemarkText(m_placemarkName, m_placemarkNamed);
            else if (top == DESCRIPTION)
                takePlacemarkText(m_placemarkDescription, m_placemarkDescribed);
        }
    }
    pop();
}

void KMLFileHandler::endPlacemark(bool held)
{
    if (m_inPlacemark) {
        // The Folder around the first line is the track's.
        if (m_placemarkGaveLine && !m_lineRead && !m_folders.empty())
            m_folders.back().ofTrack = true;
        // A Placemark without a line is passed over whole, with what it holds; one that holds
        // nothing is nothing.
        if (m_placemarkGaveLine)
            m_passedOver.found.kinds |= m_placemarkPassedOver;
        else if (held)
            m_passedOver.found.kinds |= PASSED_OVER_PLACEMARKS;
        m_placemarkRead = true;
        m_lineRead = m_lineRead || m_placemarkGaveLine;
    }
    // The lines join the track once their Placemark is complete, under its name.
    for (const auto& line : m_placemarkLines) {
        if (m_placemarkNamed)
            line->name = m_placemarkName;
        if (m_placemarkDescribed)
            line->description = m_placemarkDescription;
        track->segments.push_back(line);
    }
    m_placemarkLines.clear();
    m_inPlacemark = false;
    currentSegment.reset();
}

bool KMLFileHandler::notePassedOver(const char* name, int code, const char** attributes, bool inValue)
{
    const bool root = m_passedOver.depth() == 0;
    int watched = -1;
    if (code == PLACEMARK || code == MULTIGEOMETRY || code == LINESTRING)
        watched = code;
    else if (::strcasecmp(name, "document") == 0)
        watched = DOCUMENT;
    else if (::strcasecmp(name, "folder") == 0)
        watched = FOLDER;
    else if (root)
        watched = KML_ROOT;
    // Nothing inside a value is read, and neither is a Placemark or a container inside a
    // Placemark, nor a line or geometry inside a line: what stands around it keeps its own.
    // It is passed over as the value says, or as a detail of the Placemark it stands in.
    const bool container = watched == PLACEMARK || watched == DOCUMENT || watched == FOLDER;
    const bool geometry = watched == MULTIGEOMETRY || watched == LINESTRING;
    if (inValue || (container && m_inPlacemark) || (geometry && currentSegment)) {
        const int parent = m_passedOver.open(-1, attributes);
        if (inValue)
            m_passedOver.passOverInsideValue();
        else if (parent == PLACEMARK || parent == MULTIGEOMETRY || parent == LINESTRING)
            m_passedOver.passOverIfHolding(PASSED_OVER_DETAILS, &m_placemarkPassedOver);
        return false;
    }
    const int parent = m_passedOver.open(watched, attributes);
    if (watched == FOLDER) {
        m_folders.emplace_back();
        m_folders.back().first = !m_folderSeen;
        m_folderSeen = true;
    }
    PassedOverContent& found = m_passedOver.found;
    // In a Placemark what is passed over waits for its end: without a line it goes whole.
    const bool inPlacemark = parent == PLACEMARK || parent == MULTIGEOMETRY || parent == LINESTRING;
    if (inPlacemark && !m_inPlacemark)
        return true;
    // What the element is passed over as counts once it closes holding something.
    unsigned* const into = inPlacemark ? &m_placemarkPassedOver : nullptr;
    const unsigned kind = passedOverKmlKind(name);
    bool taken = false;
    switch (parent) {
    case -1:
        // The root, or an element inside one whose children are not watched: one the
        // reader does not know, or a name or description it does not read.
        if (!root)
            return true;
        taken = true;
        break;
    case KML_ROOT:
    case DOCUMENT:
    case FOLDER:
        if (watched == DOCUMENT || watched == FOLDER || watched == PLACEMARK) {
            taken = true;
        } else if (parent != KML_ROOT && (code == NAME || code == DESCRIPTION)) {
            if (parent == DOCUMENT)
                m_passedOver.watchText(code == NAME ? DOCUMENT_NAME : DOCUMENT_DESCRIPTION);
            else
                m_passedOver.watchText(code == NAME ? FOLDER_NAME : FOLDER_DESCRIPTION);
            m_passedOver.holdValue(PASSED_OVER_OTHER);
            return true;
        } else if (const unsigned part = kmlFilePart(name)) {
            m_passedOver.passOverFilePartIfHolding(static_cast<FilePart>(part));
        } else {
            m_passedOver.passOverIfHolding(
                kind != 0 && kind != PASSED_OVER_GEOMETRY ? kind : PASSED_OVER_OTHER, into);
        }
        break;
    case PLACEMARK:
        taken = code == NAME || code == DESCRIPTION || code == LINESTRING || code == MULTIGEOMETRY;
        break;
    case MULTIGEOMETRY:
        taken = code == LINESTRING || code == MULTIGEOMETRY;
        break;
    case LINESTRING:
        taken = code == COORDINATES;
        break;
    default:
        return true;
    }
    if (!taken) {
        if (inPlacemark)
            m_passedOver.passOverIfHolding(kind != 0 ? kind : PASSED_OVER_DETAILS, into);
        return true;
    }
    if (code == NAME || code == DESCRIPTION || code == COORDINATES)
        m_passedOver.holdValue(PASSED_OVER_DETAILS, &m_placemarkPassedOver);
    // Attributes of what is taken, such as identifiers: of the root those that do more
    // than declare the format, of anything else all but namespace declarations.
    const bool ofPlacemark = inPlacemark || watched == PLACEMARK;
    for (size_t i = 0; attributes && attributes[i] && attributes[i + 1]; i += 2) {
        if (root ? isDeclarationAttribute(attributes[i]) : isNamespaceDeclaration(attributes[i]))
            continue;
        if (ofPlacemark)
            m_placemarkPassedOver |= PASSED_OVER_DETAILS;
        else
            found.kinds |= PASSED_OVER_OTHER;
    }
    return true;
}

void KMLFileHandler::endWatchedText(int what)
{
    const std::string text = stripCData(m_passedOver.watchedText());
    PassedOverContent& found = m_passedOver.found;
    switch (what) {
    case DOCUMENT_NAME:
        // The writer names the Document after the website.
        if (!text.empty() && text != m_listedName && text != TrackTextWriter::WEBSITE_HOST)
            found.addFilePart(FILE_PART_NAME);
        break;
    case DOCUMENT_DESCRIPTION:
        if (!text.empty())
            found.addFilePart(FILE_PART_DESCRIPTION);
        break;
    case FOLDER_NAME:
        // The Folder's first name is its own, also an empty one; a further one is passed over
        // unless it is alike.
        if (!m_folders.empty() && !m_folders.back().named) {
            m_folders.back().name = text;
            m_folders.back().named = true;
        } else if (!text.empty() && text != m_listedName && text != m_folders.back().name) {
            found.kinds |= PASSED_OVER_FOLDERS;
        }
        break;
    case FOLDER_DESCRIPTION:
        if (!m_folders.empty() && !m_folders.back().described) {
            m_folders.back().description = text;
            m_folders.back().described = true;
        } else if (!text.empty() && text != m_folders.back().description) {
            found.kinds |= PASSED_OVER_FOLDERS;
        }
        break;
    default:
        break;
    }
}

void KMLFileHandler::endFolder()
{
    if (m_folders.empty())
        return;
    OpenFolder folder = std::move(m_folders.back());
    m_folders.pop_back();
    if (folder.ofTrack) {
        // The writer writes a Folder without a name for a track without one: that leaves the
        // track named after its file, and the description is the track's all the same.
        if (!folder.name.empty())
            track->name = folder.name;
        track->description = folder.description;
    } else if (folder.first && !m_lineRead) {
        m_firstFolder = std::move(folder);
        m_firstFolderWaits = true;
    } else {
        passOverFolder(folder);
    }
}

void KMLFileHandler::passOverFolder(const OpenFolder& folder)
{
    // A name the track is listed under anyway is no loss.
    if ((!folder.name.empty() && folder.name != m_listedName) || !folder.description.empty())
        m_passedOver.found.kinds |= PASSED_OVER_FOLDERS;
}

void KMLFileHandler::endFolders()
{
    while (!m_folders.empty())
        endFolder();
    if (!m_firstFolderWaits)
        return;
    m_firstFolderWaits = false;
    if (m_lineRead) {
        passOverFolder(m_firstFolder);
        return;
    }
    // A track without a line, as the writer writes one: an empty name leaves it named after
    // its file.
    if (!m_firstFolder.name.empty())
        track->name = m_firstFolder.name;
    track->description = m_firstFolder.description;
}

void KMLFileHandler::takePlacemarkText(std::string& value, bool& given)
{
    std::string text = stripCData(m_text.text());
    const bool blank = TrackXml::isBlank(text);
    if (given && (blank || !TrackXml::isBlank(value))) {
        // One that reads as the one kept, once trimmed, is written back with it.
        if (!blank && TrackXml::trimmed(text) != TrackXml::trimmed(value))
            m_placemarkPassedOver |= PASSED_OVER_DETAILS;
        return;
    }
    value = std::move(text);
    given = true;
}

void KMLFileHandler::noteCoordinateMarks()
{
    if (m_coordinates.tupleDropped())
        m_placemarkPassedOver |= PASSED_OVER_NO_POSITION;
    if (m_coordinates.elevationUnread())
        m_placemarkPassedOver |= PASSED_OVER_UNREADABLE_ELEVATIONS;
}

void KMLFileHandler::keepOpenPlacemark()
{
    // A tuple joins the open line as soon as a separator follows it; the one at the break
    // may have been shortened by the cut and is never finished. What the tuples before it
    // left out counts as at the end of the coordinates, however far before the break they
    // stand. Of the Placemark the break left open, a line without a point adds nothing.
    int parent;
    int top;
    if (currentSegment && topPair(parent, top) && parent == LINESTRING && top == COORDINATES)
        noteCoordinateMarks();
    if (currentSegment)
        m_placemarkLines.push_back(currentSegment);
    currentSegment.reset();
    m_placemarkLines.erase(std::remove_if(m_placemarkLines.begin(), m_placemarkLines.end(),
                               [](const auto& line) { return line->points.empty(); }),
        m_placemarkLines.end());
    m_placemarkGaveLine = !m_placemarkLines.empty();
    // What it held before the break is not known here: a Placemark without a line counts.
    if (m_inPlacemark)
        endPlacemark(true);
}

void KMLFileHandler::data(const char* text, int length)
{
    m_passedOver.text(text, length);
    if (m_notReadDepth > 0 || !m_inPlacemark || !valueIsInnermost())
        return;
    if (elementStack.back() != COORDINATES)
        m_text.append(text, length);
    else if (currentSegment)
        m_coordinates.feed(text, length, *currentSegment);
}

void KMLFileHandler::CoordinateReader::start()
{
    m_value.clear();
    m_values.clear();
    m_emptyValues.clear();
    m_spoiled = false;
    m_cutPending = false;
    m_valueCut = false;
    m_tupleDropped = false;
    m_elevationUnread = false;
}

void KMLFileHandler::CoordinateReader::feed(const char* text, int length, TrackSegment& segment)
{
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        // Tuple text right after an element that cut the token: the value it touches is no
        // number, and the token goes on.
        if (m_cutPending) {
            m_cutPending = false;
            m_valueCut = !TrackXml::isXmlSpace(c);
        }
        if (TrackXml::isXmlSpace(c)) {
            endToken(segment);
        } else if (c == ',') {
            endValue();
        } else if (m_value.size() < MAX_VALUE_LENGTH) {
            m_value.push_back(c);
        } else {
            m_spoiled = true;
        }
    }
}

void KMLFileHandler::CoordinateReader::finish(TrackSegment& segment)
{
    // An element at the end of the text ends the token as white space does.
    m_cutPending = false;
    endToken(segment);
}

void KMLFileHandler::CoordinateReader::elementStarts()
{
    // Only an element that stands in a token may cut it; what follows the element decides.
    if (!m_value.empty() || !m_values.empty() || m_spoiled || m_valueCut)
        m_cutPending = true;
}

void KMLFileHandler::CoordinateReader::endValue()
{
    // Every comma ends a value, an empty one too.
    double value = std::nan("");
    if (!m_valueCut)
        MapCore::CNumbers::parseWholeTextAsNumber(m_value, value);
    m_values.push_back(value);
    m_emptyValues.push_back(m_value.empty() && !m_valueCut);
    m_value.clear();
    m_valueCut = false;
}

void KMLFileHandler::CoordinateReader::endToken(TrackSegment& segment)
{
    // A value after the last comma counts; a comma at the end adds no empty value.
    if (!m_value.empty() || m_valueCut)
        endValue();
    if (!m_values.empty() || m_spoiled)
        m_tupleSeen = true;
    // Two values are a position without elevation; so is a third value that is not wholly
    // one number.
    const size_t tuple = m_values.size() == 2 ? 2 : 3;
    if (m_spoiled || m_values.size() % tuple != 0) {
        m_tupleDropped = m_tupleDropped || !m_values.empty() || m_spoiled;
    } else {
        for (size_t i = 0; i < m_values.size(); i += tuple) {
            const double longitude = m_values[i];
            const double latitude = m_values[i + 1];
            const float altitude = tuple == 3 ? TrackXml::elevationOfNumber(m_values[i + 2]) : NO_ELEVATION;
            if (!TrackXml::isValidPosition(latitude, longitude)) {
                m_tupleDropped = true;
                continue;
            }
            // An empty altitude is none; any other that gives no elevation is not written back.
            if (tuple == 3 && std::isnan(altitude) && !m_emptyValues[i + 2])
                m_elevationUnread = true;
            segment.points.push_back(
                std::make_shared<TrackPoint>(latitude, longitude, altitude, 0, -1.0f, -1, 0.0f, -1));
        }
    }
    m_values.clear();
    m_emptyValues.clear();
    m_spoiled = false;
}

bool KMLFileHandler::saveTrackToFile(const std::string& path, GpsTrack* track)
{
    if (!track)
        return false;
    TrackTextWriter out;
    if (!(endsWithKmz(path) ? out.openZipEntry(path, KMZ_ENTRY_NAME) : out.openFile(path)))
        return false;
    out.text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out.text("<kml xmlns=\"http://earth.google.com/kml/2.1\">\n");
    out.text("<Document>\n<name>").text(TrackTextWriter::WEBSITE_HOST).text("</name>\n");
    out.text("<Folder>\n");
    if (!track->name.empty())
        out.text("<name>").escaped(track->name).text("</name>\n");
    if (!track->description.empty())
        out.text("<description>").escaped(track->description).text("</description>\n");
    for (const auto& segment : track->segments) {
        out.text("<Placemark>\n");
        if (!segment->name.empty())
            out.text("<name>").escaped(segment->name).text("</name>\n");
        if (!segment->description.empty())
            out.text("<description>").escaped(segment->description).text("</description>\n");
        out.text("<MultiGeometry>\n<LineString>\n<coordinates>");
        for (const auto& point : segment->points) {
            out.number(point->longitude, 8).text(",").number(point->latitude, 8);
            // A point without an elevation is a tuple of two values.
            if (!std::isnan(point->altitude))
                out.text(",").shortest(point->altitude);
            out.text(" ");
        }
        out.text("</coordinates>\n</LineString>\n</MultiGeometry>\n</Placemark>\n");
    }
    out.text("</Folder>\n");
    out.text("</Document>\n</kml>");
    return out.close();
}

} // namespace MapTrack
