#pragma once

#include "trackreader/GpsTrack.h"
#include "trackreader/PassedOverWatch.h"
#include "trackreader/TrackXmlReading.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace MapTrack {

// KML documents and KMZ archives. Only line geometry is read: every LineString of a
// Placemark, also each one of a MultiGeometry, becomes a segment of its own, in document
// order, named after its Placemark; a Placemark without a line adds nothing. Nothing that
// stands inside a name, description or coordinates is read, nor a Placemark, Folder or
// Document inside a Placemark, nor a line inside a line: what stands around it keeps all of
// its own. The track takes the name and description of the Folder that holds the first Placemark with a line,
// as the writer writes them; where that Placemark stands in no Folder the track keeps its
// file's name, and where it stands in one without a name it keeps its file's name and takes
// the Folder's description. A document without a line is named by its first Folder. The
// writer writes a track's segments as Placemarks of a Folder in a KML 2.1 document, inside a
// ZIP archive for a ".kmz" name.
class KMLFileHandler {
public:
    // Element codes of the element stack.
    enum Element { PLACEMARK = 0, NAME = 1, DESCRIPTION = 2, MULTIGEOMETRY = 3, LINESTRING = 4, COORDINATES = 5 };

    // The entry a KMZ archive written here holds, and the one read where an archive holds
    // several KML documents.
    static const char* const KMZ_ENTRY_NAME;

    KMLFileHandler();

    // The track of a KML file, or of the KML document of a KMZ archive (by a ".kmz" name in
    // any case); an empty pointer when it cannot be read, or is malformed before any point
    // is complete. A document that breaks off gives what was complete before, the points
    // of the line open at the break too, and says so in damage where given.
    // noLineInPlacemarks, where given, tells whether the document holds Placemarks and none
    // of them gave a line: one with a point, or one that gives no tuple at all, as an empty
    // segment is written. Points, polygons, a gx:Track and lines of only unusable tuples are
    // no line. noKmlInArchive, where given, tells a KMZ archive that opened but holds no KML
    // document. The other files of an archive are noted with what the track passed over.
    static std::shared_ptr<GpsTrack> loadFile(const std::string& path, TrackFileDamage* damage = nullptr,
        bool* noLineInPlacemarks = nullptr, bool* noKmlInArchive = nullptr);
    // Writes the track as KML, for a ".kmz" name as the "doc.kml" of a ZIP archive; false
    // when the file cannot be created or written.
    static bool saveTrackToFile(const std::string& path, GpsTrack* track);

    // The parser's handlers; userData is the handler, and null does nothing.
    static void start_element(void* userData, const char* name, const char** attributes);
    static void end_element(void* userData, const char* name);
    static void handle_data(void* userData, const char* text, int length);

    std::shared_ptr<GpsTrack> track;
    // The line being read; empty outside a LineString.
    std::shared_ptr<TrackSegment> currentSegment;
    std::vector<int> elementStack;

    // A document is a kml element, or one of the containers and features it holds standing
    // alone, as some programs write them.
    TrackXml::ParseState parseState { { "kml", "document", "folder", "placemark" },
        TrackFileDamage::Refusal::NoKmlData };

private:
    // Reads "longitude,latitude,altitude" tuples from the text of a coordinates element as
    // it arrives: tuples are separated by white space, a token of 3n comma-separated values
    // gives n points, one of two values a point without elevation, any other token is
    // skipped whole. A tuple whose longitude or latitude is not wholly one number gives no
    // point; one whose altitude is empty or not wholly one number a point without elevation.
    // An element between two pieces of tuple text does not part them: the token goes on
    // across it, and the value it stands in is no number.
    class CoordinateReader {
    public:
        // Begins a line: no tuple read yet.
        void startLine() { m_tupleSeen = false; }
        // Begins a coordinates element of the line.
        void start();
        void feed(const char* text, int length, TrackSegment& segment);
        void finish(TrackSegment& segment);
        // An element starts inside the coordinates. Where white space or the end of the text
        // follows it, or it follows white space, it ends the token before it as white space
        // does; where tuple text stands on both sides, it cuts the value it stands in.
        void elementStarts();
        // Whether the line's coordinates held any tuple, usable or not.
        bool tupleSeen() const { return m_tupleSeen; }
        // Whether the coordinates element held a tuple that gave no point.
        bool tupleDropped() const { return m_tupleDropped; }
        // Whether it gave a point whose altitude is not empty yet no elevation.
        bool elevationUnread() const { return m_elevationUnread; }

    private:
        void endValue();
        void endToken(TrackSegment& segment);

        // Longer value texts are no numbers: their token is skipped.
        static constexpr size_t MAX_VALUE_LENGTH = 128;
        std::string m_value;
        // The comma-separated values of the token: NaN where a text is not one whole number;
        // and which of them were empty.
        std::vector<double> m_values;
        std::vector<bool> m_emptyValues;
        bool m_spoiled = false;
        // An element stands in the token, with tuple text before it: the text after it
        // decides whether it cut the token. The value being read was cut by one.
        bool m_cutPending = false;
        bool m_valueCut = false;
        bool m_tupleSeen = false;
        bool m_tupleDropped = false;
        bool m_elevationUnread = false;
    };

    void startElement(const char* name, const char** attributes);
    // Notes what of the element that opens the track will not hold; true when the reader
    // reads it where it stands. Nothing inside a value (inValue) is read, nor a Placemark,
    // Folder or Document inside a Placemark, nor a line or MultiGeometry inside a line.
    bool notePassedOver(const char* name, int code, const char** attributes, bool inValue);
    // A watched element ends with its text.
    void endWatchedText(int what);
    void endElement(const char* name);
    // The open Placemark's lines join the track under its name; held tells whether it held
    // anything.
    void endPlacemark(bool held);
    // Takes the text of the element that ends as the open Placemark's name or description,
    // given tells whether it has one: the first that holds something is its own, a further
    // one is passed over, and one of white space only changes nothing once there is one.
    void takePlacemarkText(std::string& value, bool& given);
    // The tuples of the coordinates read so far that gave no point, or a point without the
    // elevation given, are passed over with the Placemark.
    void noteCoordinateMarks();
    // After a break: the Placemark left open joins the track with those of its lines, the
    // open one too, that hold points.
    void keepOpenPlacemark();
    // The end of the document: the Folders left open end, and the first Folder names the
    // track that has no line.
    void endFolders();
    // A Folder ends: its name and description are the track's, wait until the document
    // ends, or are passed over.
    void endFolder();
    struct OpenFolder;
    // Notes a Folder's name and description, other than the track's, as passed over.
    void passOverFolder(const OpenFolder& folder);
    void data(const char* text, int length);
    bool topPair(int& parent, int& top) const;
    // Whether the innermost open element is a value whose own text is read: a Placemark's
    // name or description, or a line's coordinates, with no element open inside it.
    bool valueIsInnermost() const;
    void pop()
    {
        if (!elementStack.empty()) {
            elementStack.pop_back();
            m_unknown.knownClosed();
        }
    }

    TrackXml::TextGatherer m_text;
    TrackXml::UnknownElements m_unknown;
    // How many elements are open in one that the reader does not read where it stands, that
    // one included: nothing they hold applies to what is around them.
    size_t m_notReadDepth = 0;
    CoordinateReader m_coordinates;
    PassedOverWatch m_passedOver;
    // The open Placemark: whether there is one, its name and description as far as read,
    // and its lines, which join the track when it ends; whether one of them is a line to
    // list. Then whether any Placemark ended, and any with such a line.
    bool m_inPlacemark = false;
    std::string m_placemarkName;
    std::string m_placemarkDescription;
    bool m_placemarkNamed = false;
    bool m_placemarkDescribed = false;
    std::vector<std::shared_ptr<TrackSegment>> m_placemarkLines;
    bool m_placemarkGaveLine = false;
    bool m_placemarkRead = false;
    bool m_lineRead = false;
    // What the open Placemark holds beside its lines: passed over when it gives a line,
    // which else is passed over whole.
    unsigned m_placemarkPassedOver = 0;
    // The name the file's track is listed under, which a name of the file may equal.
    std::string m_listedName;
    // An open Folder, with the name and description it has read (its first ones; others are
    // passed over as they end). Whether it is the document's first Folder, and whether it
    // holds the first Placemark with a line, whose Folder is the track's.
    struct OpenFolder {
        std::string name;
        std::string description;
        bool named = false;
        bool described = false;
        bool first = false;
        bool ofTrack = false;
    };
    std::vector<OpenFolder> m_folders;
    bool m_folderSeen = false;
    // The first Folder when it ended before any line: it names the track if none follows.
    OpenFolder m_firstFolder;
    bool m_firstFolderWaits = false;
};

// A name or description without the CDATA wrapper that reached it as plain text around all
// of it: where the text, white space at either end aside, begins with "<![CDATA[", ends with
// "]]>" and holds no other "]]>", the text between them; any other text unchanged.
std::string stripCData(const std::string& text);

} // namespace MapTrack
