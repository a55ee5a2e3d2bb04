#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace MapTrack {

// Kinds of content a reader passed over: the track does not hold them, so a save over the
// file it was read from loses them. PassedOverContent::kinds holds a set of them.
enum PassedOver : unsigned {
    PASSED_OVER_TRACKS = 1u << 0, // a second track, merged into the first
    PASSED_OVER_ROUTES = 1u << 1, // a route, read as a segment of the track
    PASSED_OVER_NAMES = 1u << 2, // names and descriptions of further tracks and routes
    PASSED_OVER_EXTENSIONS = 1u << 3, // extensions (heart rate, cadence...), extended data
    PASSED_OVER_COMMENTS = 1u << 4, // comments of points and waypoints
    PASSED_OVER_SYMBOLS = 1u << 5, // symbols of points and waypoints
    PASSED_OVER_SATELLITES = 1u << 6, // satellites, fix type and dilution of precision
    PASSED_OVER_DETAILS = 1u << 7, // any other element or attribute of a point, waypoint, track or placemark
    PASSED_OVER_TIME_FRACTIONS = 1u << 8, // fractions of a second in times
    PASSED_OVER_PLACEMARKS = 1u << 9, // placemarks without a line (points, polygons)
    PASSED_OVER_FILE_DESCRIPTION = 1u << 10, // the file's own name, description, author...: see fileParts
    PASSED_OVER_FOLDERS = 1u << 11, // names and descriptions of further folders
    PASSED_OVER_RECORDED_SPEEDS = 1u << 12, // speeds other than the writer's, courses not in whole degrees,
                                            // and either with more than its number or given twice
    PASSED_OVER_STYLES = 1u << 13, // styles, style references, how lines are laid on the ground
    PASSED_OVER_OVERLAYS = 1u << 14, // ground, screen and photo overlays
    PASSED_OVER_NETWORK_LINKS = 1u << 15, // links to documents loaded from elsewhere
    PASSED_OVER_VIEWS = 1u << 16, // camera positions (look-at, camera)
    PASSED_OVER_GEOMETRY = 1u << 17, // points and shapes in a placemark beside its line
    PASSED_OVER_ARCHIVE_FILES = 1u << 18, // entries of a KMZ archive other than the document read
    PASSED_OVER_AFTER_BREAK = 1u << 19, // what follows the place where a damaged file broke off
    PASSED_OVER_OTHER = 1u << 20, // anything else at the level of the file
    PASSED_OVER_UNKNOWN_TIMES = 1u << 21, // times of points and waypoints before 1970 or not readable
    PASSED_OVER_NO_POSITION = 1u << 22, // points and waypoints without a readable position
    PASSED_OVER_UNREADABLE_ELEVATIONS = 1u << 23, // elevations that are no number or beyond a float's range
};
// The number of kinds: bits 0 to PASSED_OVER_KIND_COUNT - 1.
constexpr unsigned PASSED_OVER_KIND_COUNT = 24;

// What of the file's own description (GPX metadata, a KML Document) was passed over; with
// PASSED_OVER_FILE_DESCRIPTION.
enum FilePart : unsigned {
    FILE_PART_NAME = 1u << 0,
    FILE_PART_DESCRIPTION = 1u << 1,
    FILE_PART_AUTHOR = 1u << 2,
    FILE_PART_COPYRIGHT = 1u << 3,
    FILE_PART_LINKS = 1u << 4,
    FILE_PART_KEYWORDS = 1u << 5,
    FILE_PART_TIME = 1u << 6,
    FILE_PART_EXTENSIONS = 1u << 7,
};
constexpr unsigned FILE_PART_COUNT = 8;

// What the reader of a file passed over there, so that a save over that file can name it.
struct PassedOverContent {
    // The most entry names of a KMZ archive that are kept; the rest are counted only.
    static constexpr size_t MAX_KEPT_ARCHIVE_NAMES = 3;

    // A set of PassedOver kinds.
    unsigned kinds = 0;
    // A set of FileParts, with PASSED_OVER_FILE_DESCRIPTION.
    unsigned fileParts = 0;
    // With PASSED_OVER_ARCHIVE_FILES: how many other file entries the archive holds, the
    // names of the first of them (at most MAX_KEPT_ARCHIVE_NAMES), and how many of them
    // have a name that cannot be read.
    size_t archiveFileCount = 0;
    std::vector<std::string> archiveFileNames;
    size_t unreadableArchiveNames = 0;
    // With PASSED_OVER_AFTER_BREAK: the line at which the file could not be read further; 0
    // when unknown.
    unsigned long breakLine = 0;

    bool empty() const { return kinds == 0; }
    bool has(PassedOver kind) const { return (kinds & kind) != 0; }
    // Adds the part of the file's description.
    void addFilePart(FilePart part)
    {
        kinds |= PASSED_OVER_FILE_DESCRIPTION;
        fileParts |= part;
    }
};

// The kind of a child element, named as in the file, that a reader does not read where it
// stands (inside a point, waypoint, track or route): comments, symbols and the like.
unsigned passedOverKindOf(const char* name);

// True when a time text such as "2024-05-01T10:00:00.250Z" or "2024-05-01T10:00:00,250Z"
// gives a fraction of a second other than zero, which a time in whole seconds cannot keep.
bool timeTextHasFraction(const std::string& text);
// The digits of that fraction without the zeros that end it; empty where it gives none.
std::string timeTextFraction(const std::string& text);

// Whether an attribute of a document's root element only declares the format: its version,
// the program that wrote it, namespaces and schema locations.
bool isDeclarationAttribute(const char* name);

// Whether an attribute declares a namespace ("xmlns", "xmlns:prefix"), which holds nothing.
bool isNamespaceDeclaration(const char* name);

} // namespace MapTrack
