#pragma once

// Files saved under a track file's name that hold no track the readers read, and track
// files in encodings other than UTF-8: the same documents for the readers' tests and for
// the windows that open and import them.

#include <string>

namespace ForeignDocuments {

// A well-formed XHTML page, as a site's "please sign in" page saved as a track.
inline const char* const XHTML_PAGE = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd">
<html xmlns="http://www.w3.org/1999/xhtml" lang="en"><head><title>Sign in</title></head>
<body><form action="/login" method="post"><p>Please sign in to download this track.</p></form></body>
</html>
)";

// An HTML5 page: its root is read, then the XML breaks (an unclosed meta element).
inline const char* const HTML5_PAGE = R"(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Sign in</title></head>
<body><p>Please sign in&nbsp;to download this track.<br></p></body>
</html>
)";

// An HTML5 page whose doctype is written in lower case: no XML even before its root.
inline const char* const HTML5_PAGE_LOWER_CASE = "\xEF\xBB\xBF<!-- saved page -->\n<!doctype html>\n"
                                                 "<html><head><title>Sign in</title></head><body></body></html>\n";

// GPX and KML documents whose elements carry a namespace prefix.
inline const char* const PREFIXED_GPX = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx:gpx xmlns:gpx="http://www.topografix.com/GPX/1/1" version="1.1" creator="test">
<gpx:trk><gpx:name>walk</gpx:name><gpx:trkseg>
<gpx:trkpt lat="47.1380" lon="9.5180"><gpx:ele>455</gpx:ele></gpx:trkpt>
<gpx:trkpt lat="47.1400" lon="9.5200"><gpx:ele>460</gpx:ele></gpx:trkpt>
</gpx:trkseg></gpx:trk>
<gpx:wpt lat="47.1380" lon="9.5180"><gpx:name>Start</gpx:name></gpx:wpt>
</gpx:gpx>
)";
inline const char* const PREFIXED_KML = R"(<?xml version="1.0" encoding="UTF-8"?>
<kml:kml xmlns:kml="http://www.opengis.net/kml/2.2"><kml:Document><kml:Placemark><kml:name>walk</kml:name>
<kml:LineString><kml:coordinates>9.5180,47.1380,455 9.5200,47.1400,460</kml:coordinates></kml:LineString>
</kml:Placemark></kml:Document></kml:kml>
)";

// "Café Müller – Süd" in windows-1252 (the en dash is the byte 0x96) and in UTF-8.
inline const char* const CAFE_WINDOWS_1252 = "Caf\xE9 M\xFCller \x96 S\xFC"
                                             "d";
inline const char* const CAFE_UTF8 = "Caf\xC3\xA9 M\xC3\xBCller \xE2\x80\x93 S\xC3\xBC"
                                     "d";

// A GPX document declared in the encoding, its track and its waypoint named `name` (bytes in
// that encoding), with two track points.
inline std::string gpxIn(const std::string& encoding, const std::string& name)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding
        + "\"?>\n<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
          "<wpt lat=\"47.1390\" lon=\"9.5190\"><name>"
        + name + "</name></wpt>\n<trk><name>" + name
        + "</name><trkseg>\n<trkpt lat=\"47.1380\" lon=\"9.5180\"><ele>455</ele></trkpt>\n"
          "<trkpt lat=\"47.1400\" lon=\"9.5200\"><ele>460</ele></trkpt>\n</trkseg></trk>\n</gpx>\n";
}

// A KML document declared in the encoding, with one line whose Placemark is named `name`.
inline std::string kmlIn(const std::string& encoding, const std::string& name)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding
        + "\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><name>" + name
        + "</name>\n<LineString><coordinates>9.5180,47.1380,455 9.5200,47.1400,460</coordinates></LineString>"
          "\n</Placemark></Document></kml>\n";
}

// A KML document as converters write one from a GPX file: the waypoints in a Folder of their
// own, then the track in a Folder named after it, among the Folder of its points, inside a
// Folder of all tracks.
inline const char* const CONVERTED_KML = R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document><name>ridge.gpx</name>
<Folder><name>Waypoints</name>
<Placemark><name>Hut</name><Point><coordinates>9.5230,47.1420,470</coordinates></Point></Placemark>
</Folder>
<Folder><name>Tracks</name>
<Folder><name>Ridge &lt;north&gt; &amp; back</name><description>Two hours</description>
<Folder><name>Points</name>
<Placemark><name>1</name><Point><coordinates>9.5180,47.1380,455</coordinates></Point></Placemark>
<Placemark><name>2</name><Point><coordinates>9.5200,47.1400,460</coordinates></Point></Placemark>
</Folder>
<Placemark><name>Path</name>
<LineString><coordinates>9.5180,47.1380,455 9.5200,47.1400,460</coordinates></LineString></Placemark>
</Folder>
</Folder>
</Document></kml>
)";

} // namespace ForeignDocuments
