/*
 * Reads KML from XmlReader's callbacks into routes. KmlReading checks that the root is a kml
 * element in a known namespace, then keeps a stack of element kinds so that each start, text and
 * end event is judged by its parent. Coordinates text is cut by KmlTuples: Point tuples go to
 * HeldPoints, and path tuples go to the last HeldPath of the open Placemark, which is named and
 * delivered when the Placemark ends. The first path tuple drops every point held, and Finish, run
 * only after a successful Read, delivers the points as one route only when no path came.
 */
#include "conversion/KmlParser.h"

#include "conversion/CappedText.h"
#include "conversion/HeldPoints.h"
#include "conversion/KmlTuples.h"
#include "conversion/XmlReader.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace kalmo {
namespace {

// The namespaces a root kml element may carry; the empty one stands for a file without a
// namespace. m_space is set to one of these, so it outlives the reader's names.
constexpr std::array<std::string_view, 5> KmlSpaces = {
    "http://www.opengis.net/kml/2.2", "http://earth.google.com/kml/2.2", "http://earth.google.com/kml/2.1",
    "http://earth.google.com/kml/2.0", ""};
// MultiTrack, Track and coord are recognised only in this namespace, never in the root's.
constexpr std::string_view GoogleExtensions = "http://www.google.com/kml/ext/2.2";

// What an element is to the reading: most are nothing, and only their content may matter.
enum class Kind {
    // Also the kind of the root kml element itself, which stays at the bottom of m_open.
    Other,
    Document,
    DocumentName,
    Placemark,
    PlacemarkName,
    Multi, // MultiGeometry, gx:MultiTrack
    Point,
    PointCoordinates,
    LineString,
    LineCoordinates,
    Track, // gx:Track
    TrackCoord,
};

// The XmlHandler that turns KML events into points and paths; Finish must be called once the
// reader has read the whole document.
class KmlReading : public XmlHandler {
public:
    KmlReading(RouteSink& sink, ParseProblem& problem) : m_sink(sink), m_problem(problem) {}

    bool StartElement(const XmlName& name, const XmlAttributes& attributes, std::size_t line) override;
    bool EndElement(const XmlName& name) override;
    bool Text(std::string_view part, std::size_t line) override;
    std::string PackedFileMessage() const override {
        return "KMZ (gepackt) wird nicht unterstützt; bitte entpacken und die .kml-Datei nehmen";
    }

    // After the whole document: the points, when the file had no path.
    bool Finish();

private:
    Kind KindOf(const XmlName& name) const;
    bool AddPointTuple(std::string_view tuple, std::size_t line);
    bool AddPathTuple(std::string_view tuple, std::size_t line, bool blankSeparated);
    bool EndPlacemark();
    bool Delivered();

    RouteSink& m_sink;
    ParseProblem& m_problem;
    std::string_view m_space; // the root's namespace, which KML's own elements share
    std::vector<Kind> m_open; // the elements open, from the root
    // While true, KindOf no longer finds Placemark, Document or a Document's name, so a Placemark
    // inside a Placemark counts as Other.
    bool m_inPlacemark = false;
    bool m_pointTaken = false; // the Point being read has its tuple
    // Where the open gx:coord began, since its text is read whole only at its end.
    std::size_t m_coordLine = 0;
    CappedText m_text;
    KmlTuples m_tuples;
    // Built once, so each call of Feed and Finish reuses the same receivers rather than building
    // new ones per part of text.
    const KmlTuples::Receive m_receivePoint = [this](std::string_view tuple, std::size_t line) {
        return AddPointTuple(tuple, line);
    };
    const KmlTuples::Receive m_receiveLine = [this](std::string_view tuple, std::size_t line) {
        return AddPathTuple(tuple, line, false);
    };

    // Only the first Document name is kept.
    std::string m_documentName;
    std::string m_placemarkName;
    std::size_t m_placemarkPoints = 0; // where the points of the Placemark being read begin
    std::vector<HeldPath> m_placemarkPaths;
    // Set by the first path tuple; from then on point tuples are ignored.
    bool m_hasPath = false;
    HeldPoints m_points;
};

// m_open.size() == 1 means only the root is open, so only a Document directly under kml counts.
// Inside a Placemark, geometry counts only directly under the Placemark or a Multi, coordinates
// only under a Point or LineString, and gx:coord only under a Track.
Kind KmlReading::KindOf(const XmlName& name) const {
    const Kind parent = m_open.back();
    const bool own = name.space == m_space;
    const bool extension = name.space == GoogleExtensions;
    if (!m_inPlacemark) {
        if (own && name.local == "Placemark") {
            return Kind::Placemark;
        }
        if (own && m_open.size() == 1 && name.local == "Document") {
            return Kind::Document;
        }
        if (own && parent == Kind::Document && name.local == "name") {
            return Kind::DocumentName;
        }
        return Kind::Other;
    }
    if (parent == Kind::Placemark && own && name.local == "name") {
        return Kind::PlacemarkName;
    }
    if (parent == Kind::Placemark || parent == Kind::Multi) {
        if (own && name.local == "Point") {
            return Kind::Point;
        }
        if (own && name.local == "LineString") {
            return Kind::LineString;
        }
        if ((own && name.local == "MultiGeometry") || (extension && name.local == "MultiTrack")) {
            return Kind::Multi;
        }
        if (extension && name.local == "Track") {
            return Kind::Track;
        }
    }
    if (own && name.local == "coordinates") {
        if (parent == Kind::Point) {
            return Kind::PointCoordinates;
        }
        if (parent == Kind::LineString) {
            return Kind::LineCoordinates;
        }
    }
    if (parent == Kind::Track && extension && name.local == "coord") {
        return Kind::TrackCoord;
    }
    return Kind::Other;
}

bool KmlReading::StartElement(const XmlName& name, const XmlAttributes&, std::size_t line) {
    // The first element is the root; a file whose root is, say, gpx is refused with that name and
    // its line.
    if (m_open.empty()) {
        const auto known = std::find(KmlSpaces.begin(), KmlSpaces.end(), name.space);
        if (name.local != "kml" || known == KmlSpaces.end()) {
            m_problem = {line,
                         "Keine KML-Datei: sie beginnt mit dem Element „" + std::string(name.local) + "“", 0};
            return false;
        }
        m_space = *known; // the reader's names last only as long as the call
        m_open.push_back(Kind::Other);
        return true;
    }
    const Kind kind = KindOf(name);
    m_open.push_back(kind);
    switch (kind) {
    case Kind::Placemark:
        m_inPlacemark = true;
        m_placemarkName.clear();
        // The count of points so far, so that EndPlacemark names only this Placemark's points.
        m_placemarkPoints = m_points.Points().size();
        m_placemarkPaths.clear();
        break;
    case Kind::DocumentName:
    case Kind::PlacemarkName:
        m_text.Clear();
        break;
    case Kind::Point:
        m_pointTaken = false;
        break;
    case Kind::LineString:
    case Kind::Track:
        // Path tuples go to m_placemarkPaths.back(), which this entry provides for the coordinates
        // or gx:coord inside.
        m_placemarkPaths.emplace_back();
        break;
    case Kind::TrackCoord:
        m_text.Clear();
        m_coordLine = line;
        break;
    default:
        break;
    }
    return true;
}

// Names and gx:coord text are gathered whole; coordinates text is cut into tuples as it arrives;
// any other text is ignored.
bool KmlReading::Text(std::string_view part, std::size_t line) {
    switch (m_open.back()) {
    case Kind::DocumentName:
    case Kind::PlacemarkName:
    case Kind::TrackCoord:
        m_text.Append(part);
        return true;
    case Kind::PointCoordinates:
        return m_tuples.Feed(part, line, m_receivePoint);
    case Kind::LineCoordinates:
        return m_tuples.Feed(part, line, m_receiveLine);
    default:
        return true;
    }
}

// The kind popped is the one pushed at this element's start, so the name itself is not looked at.
bool KmlReading::EndElement(const XmlName&) {
    const Kind kind = m_open.back();
    m_open.pop_back();
    switch (kind) {
    case Kind::DocumentName:
        if (m_documentName.empty()) {
            m_documentName = m_text.Take();
        }
        break;
    case Kind::PlacemarkName:
        m_placemarkName = m_text.Take();
        break;
    case Kind::PointCoordinates:
        return m_tuples.Finish(m_receivePoint);
    case Kind::LineCoordinates:
        return m_tuples.Finish(m_receiveLine);
    case Kind::TrackCoord:
        // gx:coord holds one "lon lat alt" tuple, so it is read blank-separated.
        return AddPathTuple(m_text.Take(), m_coordLine, true);
    case Kind::Placemark:
        m_inPlacemark = false;
        return EndPlacemark();
    default:
        break;
    }
    return true;
}

bool KmlReading::AddPointTuple(std::string_view tuple, std::size_t line) {
    // A Point has one tuple; points count only while the file has shown no path.
    if (m_pointTaken || m_hasPath) {
        return true;
    }
    m_pointTaken = true;
    RoutePoint point;
    point.line = line;
    if (std::string why; ReadKmlTuple(tuple, false, point.latitude, point.longitude, why)) {
        m_points.Add(std::move(point));
    } else {
        // A tuple that cannot be read is left out with its line and reason; reading goes on.
        m_points.LeaveOut(line, std::move(why));
    }
    return true;
}

bool KmlReading::AddPathTuple(std::string_view tuple, std::size_t line, bool blankSeparated) {
    // Dropping the points also empties the list, so the start index of this Placemark's points
    // goes back to 0.
    if (!m_hasPath) {
        m_hasPath = true;
        m_points.Drop();
        m_placemarkPoints = 0;
    }
    HeldPath& held = m_placemarkPaths.back();
    // Set even when the tuple is left out.
    held.hasPoint = true;
    PathPoint point;
    if (std::string why; ReadKmlTuple(tuple, blankSeparated, point.latitude, point.longitude, why)) {
        held.path.points.push_back(point);
    } else {
        held.leftOut.push_back({line, std::move(why)});
    }
    return true;
}

bool KmlReading::EndPlacemark() {
    // Named after the Placemark, whether its name comes before its geometry or after it.
    std::vector<RoutePoint>& points = m_points.Points();
    for (std::size_t i = m_placemarkPoints; i < points.size(); ++i) {
        points[i].name = m_placemarkName;
    }
    for (HeldPath& held : m_placemarkPaths) {
        held.name = m_placemarkName;
        // When a delivery fails, the remaining paths of this Placemark are not delivered, and
        // Delivered's result is returned.
        if (!held.Deliver(m_sink)) {
            return Delivered();
        }
    }
    m_placemarkPaths.clear();
    return true;
}

bool KmlReading::Finish() {
    // With a path, everything was delivered as the Placemarks ended.
    if (m_hasPath || m_points.Empty()) {
        return true;
    }
    return m_points.DeliverAsRoute(m_sink, m_documentName) || Delivered();
}

bool KmlReading::Delivered() {
    // A failure of the sink empties the problem and stops the reading; any other failed delivery
    // lets it go on.
    if (m_sink.Failed()) {
        m_problem = {};
        return false;
    }
    return true;
}

} // namespace

bool KmlParser::Parse(int fd, RouteSink& sink, ParseProblem& problem) {
    KmlReading reading(sink, problem);
    XmlReader reader(reading);
    // Finish runs only when the reader read the whole document.
    return reader.Read(fd, problem) && reading.Finish();
}

} // namespace kalmo
