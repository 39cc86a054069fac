/*
 * GPX arrives as XML events from XmlReader into GpxReading, which tracks the element depth and a
 * Place to know whether it stands in a waypoint, route, route point, track, segment or track
 * point. Route points go to the sink as each rtept closes. Tracks and waypoints are held in memory
 * and handed on only by Finish, after the whole document has been read. The first route point
 * discards whatever was held. The name, cmt and desc children are gathered into Names, whose first
 * non-empty text names the route, track or point. A sink failure turns into a false return with
 * the problem reset.
 */
#include "conversion/GpxParser.h"

#include "conversion/CappedText.h"
#include "conversion/DecimalDegrees.h"
#include "conversion/HeldPoints.h"
#include "conversion/XmlReader.h"

#include <string>
#include <utility>
#include <vector>

namespace kalmo {
namespace {

// The root gpx must carry one of these two namespaces or none at all; whichever it carries is the
// one every counted element below must share.
constexpr std::string_view Gpx10 = "http://www.topografix.com/GPX/1/0";
constexpr std::string_view Gpx11 = "http://www.topografix.com/GPX/1/1";
// Children of a route point in this namespace may set the point's role; any other element in it is
// passed over.
constexpr std::string_view TripExtensions = "http://www.garmin.com/xmlschemas/TripExtensions/v1";

// The texts that may name a thing, of which the first one given does.
struct Names {
    std::string name;
    std::string comment;
    std::string description;

    // Takes name, then cmt, then desc: with name empty and cmt "Pass", the result is "Pass"; with
    // all three empty it is an empty text.
    std::string Chosen() const { return !name.empty() ? name : !comment.empty() ? comment : description; }
    // Reset before each route, track or point, so that texts of the one before never carry over.
    void Clear() { *this = {}; }
};

class GpxReading : public XmlHandler {
public:
    GpxReading(RouteSink& sink, ParseProblem& problem) : m_sink(sink), m_problem(problem) {}

    bool StartElement(const XmlName& name, const XmlAttributes& attributes, std::size_t line) override;
    bool EndElement(const XmlName& name) override;
    bool Text(std::string_view part, std::size_t line) override;

    // After the whole document: the tracks held, or else the waypoints, when the file had no route.
    bool Finish();

private:
    // Each place has a fixed element depth (DepthOf), so the end of an element at that depth
    // closes the place.
    enum class Place { Outside, Waypoint, Route, RoutePoint, Track, Segment, TrackPoint };
    enum class Field { None, Name, Comment, Description };

    static std::size_t DepthOf(Place place);
    void BeginPoint(Place place, const XmlAttributes& attributes, std::size_t line);
    bool BeginRoutePoint(const XmlAttributes& attributes, std::size_t line);
    void BeginField(const XmlName& name);
    bool EndPlace();
    bool Delivered();

    RouteSink& m_sink;
    ParseProblem& m_problem;
    std::string m_space; // the namespace of the root, which the elements of GPX share
    // Depth of the element now open, 1 for the root; StartElement raises it before anything else,
    // and EndElement lowers it first.
    std::size_t m_depth = 0;
    Place m_place = Place::Outside;

    // The field being gathered and the depth of its element; Text appends only at that depth, so
    // text of markup nested inside a field adds nothing.
    Field m_field = Field::None;
    std::size_t m_fieldDepth = 0;
    CappedText m_text;
    Names m_ownNames;   // of the route or track being read
    Names m_pointNames; // of the point being read

    // The point being read; m_placed says whether its lat and lon could be read, and m_why holds
    // the reason when they could not.
    RoutePoint m_point;
    bool m_placed = false;
    std::string m_why;

    bool m_routeSeen = false; // a rte with a point: from then on only routes count
    // Set by the first rtept of the current rte, when the route is begun at the sink; a rte
    // without points never reaches the sink.
    bool m_routeBegun = false;
    // The track being read, moved into m_tracks when it closes if it had at least one trkpt.
    HeldPath m_track;
    std::vector<HeldPath> m_tracks;
    HeldPoints m_waypoints;
};

// The return after the switch is reached only for a value outside the enumeration.
std::size_t GpxReading::DepthOf(Place place) {
    switch (place) {
    case Place::Outside:
        return 1;
    case Place::Waypoint:
    case Place::Route:
    case Place::Track:
        return 2;
    case Place::RoutePoint:
    case Place::Segment:
        return 3;
    case Place::TrackPoint:
        return 4;
    }
    return 1;
}

// Returning false stops the XML reading; only a wrong root or a sink failure at a first route
// point does so here.
bool GpxReading::StartElement(const XmlName& name, const XmlAttributes& attributes, std::size_t line) {
    ++m_depth;
    // A root other than gpx, or one in a foreign namespace, ends parsing with a problem at its
    // line.
    if (m_depth == 1) {
        if (name.local != "gpx" || !(name.space == Gpx10 || name.space == Gpx11 || name.space.empty())) {
            m_problem = {line,
                         "Keine GPX-Datei: sie beginnt mit dem Element „" + std::string(name.local) + "“", 0};
            return false;
        }
        m_space = name.space;
        return true;
    }
    // Elements outside the root's namespace never open a place or a field; only inside a route
    // point can they matter, through the role.
    const bool own = name.space == m_space;
    switch (m_place) {
    case Place::Outside:
        // Only direct children of the root can open a place; a deeper element reached while
        // Outside, for example inside metadata, is ignored.
        if (m_depth != 2 || !own) {
            break;
        }
        // Waypoints count only while neither a route nor a track was read; tracks only until a route is.
        if (name.local == "rte") {
            m_place = Place::Route;
            m_ownNames.Clear();
            // The route begins at the sink only with its first rtept, so that its name, read
            // before the points, can go with it.
            m_routeBegun = false;
        } else if (name.local == "wpt" && !m_routeSeen && m_tracks.empty()) {
            BeginPoint(Place::Waypoint, attributes, line);
        } else if (name.local == "trk" && !m_routeSeen) {
            m_place = Place::Track;
            m_ownNames.Clear();
            m_track = {};
        }
        break;
    case Place::Route:
        // A rtept counts only as a direct child of rte; anything else may be the route's name, cmt
        // or desc.
        if (m_depth == 3 && own && name.local == "rtept") {
            return BeginRoutePoint(attributes, line);
        }
        BeginField(name);
        break;
    case Place::Track:
        if (m_depth == 3 && own && name.local == "trkseg") {
            m_place = Place::Segment;
        } else {
            BeginField(name);
        }
        break;
    case Place::Segment:
        // Inside a segment only trkpt counts; other children of trkseg are passed over.
        if (m_depth == 4 && own && name.local == "trkpt") {
            BeginPoint(Place::TrackPoint, attributes, line);
        }
        break;
    // These elements may stand at any depth inside the rtept, and the last one seen decides the
    // role.
    case Place::RoutePoint:
        // Garmin's trip planner marks how the route treats the point; its gpxx:rpt are not route points.
        if (name.space == TripExtensions) {
            if (name.local == "ViaPoint") {
                m_point.role = RoutePoint::Role::Stop;
            } else if (name.local == "ShapingPoint") {
                m_point.role = RoutePoint::Role::PassThrough;
            }
        }
        BeginField(name);
        break;
    case Place::Waypoint:
    case Place::TrackPoint:
        BeginField(name);
        break;
    }
    return true;
}

// A point whose lat or lon cannot be read still opens its place; it is later left out with m_why
// as the reason.
void GpxReading::BeginPoint(Place place, const XmlAttributes& attributes, std::size_t line) {
    m_place = place;
    m_point = {};
    m_point.line = line;
    m_pointNames.Clear();
    m_placed = ReadCoordinates(attributes.Find("lat"), attributes.Find("lon"), m_point.latitude,
                               m_point.longitude, m_why);
}

// Only the first rtept of a rte begins the route at the sink, with the names gathered so far, and
// it discards held tracks and waypoints for good; a later rte begins its own route with its own
// first point.
bool GpxReading::BeginRoutePoint(const XmlAttributes& attributes, std::size_t line) {
    if (!m_routeBegun) {
        // The route's name, cmt and desc come before its points.
        m_routeBegun = true;
        m_routeSeen = true;
        m_tracks = {};
        m_waypoints.Drop();
        m_sink.BeginRoute(m_ownNames.Chosen());
        if (!Delivered()) {
            return false;
        }
    }
    BeginPoint(Place::RoutePoint, attributes, line);
    return true;
}

// A field counts only as a direct child of the place's element and in the root's namespace: a name
// inside a rtept's extensions, at depth 5, does not name the point. Any other element leaves
// m_field as it was.
void GpxReading::BeginField(const XmlName& name) {
    if (m_depth != DepthOf(m_place) + 1 || name.space != m_space) {
        return;
    }
    if (name.local == "name") {
        m_field = Field::Name;
    } else if (name.local == "cmt") {
        m_field = Field::Comment;
    } else if (name.local == "desc") {
        m_field = Field::Description;
    } else {
        return;
    }
    m_fieldDepth = m_depth;
    // Drops text left from an earlier field.
    m_text.Clear();
}

// Text of elements nested inside the field arrives at a greater depth and is not appended.
bool GpxReading::Text(std::string_view part, std::size_t) {
    if (m_field != Field::None && m_depth == m_fieldDepth) {
        m_text.Append(part);
    }
    return true;
}

// The element's own depth is kept while m_depth is lowered: a field ends at its depth, a place at
// DepthOf(place).
bool GpxReading::EndElement(const XmlName&) {
    const std::size_t depth = m_depth--;
    if (m_field != Field::None && depth == m_fieldDepth) {
        // The fields of a route or track go to m_ownNames; those of a waypoint, route point or
        // track point go to m_pointNames.
        const bool ownName = m_place == Place::Route || m_place == Place::Track;
        Names& names = ownName ? m_ownNames : m_pointNames;
        std::string& target = m_field == Field::Name      ? names.name
                              : m_field == Field::Comment ? names.comment
                                                          : names.description;
        target = m_text.Take();
        m_field = Field::None;
        return true;
    }
    if (m_place != Place::Outside && depth == DepthOf(m_place)) {
        return EndPlace();
    }
    return true;
}

bool GpxReading::EndPlace() {
    switch (m_place) {
    case Place::Outside:
        break;
    case Place::Waypoint:
        m_place = Place::Outside;
        // A waypoint is only held, placed or left out, until Finish knows whether waypoints are
        // carried.
        if (m_placed) {
            m_point.name = m_pointNames.Chosen();
            m_waypoints.Add(std::move(m_point));
        } else {
            m_waypoints.LeaveOut(m_point.line, std::move(m_why));
        }
        break;
    // A route point goes to the sink at once, and a sink failure stops the reading.
    case Place::RoutePoint:
        m_place = Place::Route;
        if (m_placed) {
            m_point.name = m_pointNames.Chosen();
            m_sink.AddPoint(m_point);
        } else {
            m_sink.LeftOut(m_point.line, m_why);
        }
        return Delivered();
    case Place::Route:
        m_place = Place::Outside;
        // A rte without any rtept never reached the sink, so there is no route to end.
        if (m_routeBegun) {
            m_sink.EndRoute();
            return Delivered();
        }
        break;
    case Place::TrackPoint:
        m_place = Place::Segment;
        // Set even for a point that cannot be placed, so a track of only such points is still kept
        // and its left-out notes are told.
        m_track.hasPoint = true;
        if (m_placed) {
            // Only a trkpt's own name names it: recorders fill cmt and desc of every point with their data.
            PathPoint point{m_point.latitude, m_point.longitude, PathPoint::NoName};
            if (!m_pointNames.name.empty()) {
                // The index of the name in the path's names: the first named point gets 0, the
                // next 1, and an unnamed point keeps NoName.
                point.name = static_cast<std::uint32_t>(m_track.path.names.size());
                m_track.path.names.push_back(std::move(m_pointNames.name));
            }
            m_track.path.points.push_back(point);
        } else {
            m_track.leftOut.push_back({m_point.line, std::move(m_why)});
        }
        break;
    case Place::Segment:
        m_place = Place::Track;
        break;
    case Place::Track:
        m_place = Place::Outside;
        // A track without any trkpt is discarded; keeping one discards the held waypoints.
        if (m_track.hasPoint) {
            m_track.name = m_ownNames.Chosen();
            m_tracks.push_back(std::move(m_track));
            m_waypoints.Drop();
        }
        break;
    }
    return true;
}

// Once a route was seen, everything was handed on while reading. Otherwise the tracks go in file
// order, and only without tracks do the held waypoints become one route with an empty name.
bool GpxReading::Finish() {
    if (m_routeSeen) {
        return true;
    }
    for (HeldPath& track : m_tracks) {
        if (!track.Deliver(m_sink)) {
            return Delivered();
        }
    }
    if (m_tracks.empty() && !m_waypoints.Empty() && !m_waypoints.DeliverAsRoute(m_sink, {})) {
        return Delivered();
    }
    return true;
}

bool GpxReading::Delivered() {
    // The problem is reset to an empty one, so the false return carries no parsing problem of this
    // reader's own.
    if (m_sink.Failed()) {
        m_problem = {};
        return false;
    }
    return true;
}

} // namespace

// Finish runs only after the whole document was read without error; a failed read returns false
// before any held track or waypoint is handed on.
bool GpxParser::Parse(int fd, RouteSink& sink, ParseProblem& problem) {
    GpxReading reading(sink, problem);
    XmlReader reader(reading);
    return reader.Read(fd, problem) && reading.Finish();
}

} // namespace kalmo
