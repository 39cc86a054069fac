#include "conversion/PathReduction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kalmo {
namespace {

constexpr std::int64_t FullCircle = 3'600'000'000; // in ten-millionths of a degree
constexpr std::uint32_t None = 0xFFFFFFFF;

// The difference of two longitudes the short way round.
std::int64_t LongitudeDifference(std::int32_t from, std::int32_t to) {
    std::int64_t difference = std::int64_t{to} - from;
    if (difference > FullCircle / 2) {
        difference -= FullCircle;
    } else if (difference < -FullCircle / 2) {
        difference += FullCircle;
    }
    return difference;
}

// A point of the path while it is reduced: its place and its neighbours among the points not yet left out,
// kept together, so that a point costs one read of memory, not three.
struct Node {
    std::int32_t latitude;
    std::int32_t longitude;
    std::uint32_t previous;
    std::uint32_t next;
};

double Area(const std::vector<Node>& nodes, std::uint32_t point) {
    const Node& node = nodes[point];
    const Node& before = nodes[node.previous];
    const Node& after = nodes[node.next];
    return TriangleArea({before.latitude, before.longitude}, {node.latitude, node.longitude},
                        {after.latitude, after.longitude});
}

// The points that may still be left out, in a heap ordered by area, then by their place in the path; each
// point knows where in the heap it stands, so that its area can change in place. Four children to each entry,
// and each entry holding its area: a heap of millions is a few levels deep, and comparing reads nothing else.
class AreaHeap {
public:
    explicit AreaHeap(std::size_t points) : m_place(points, None) {}

    void Add(std::uint32_t point, double area) {
        m_place[point] = static_cast<std::uint32_t>(m_heap.size());
        m_heap.push_back({area, point});
    }
    // After the Adds: the heap order over all of them, in linear time.
    void Order() {
        for (std::size_t i = m_heap.size() / Arity + 1; i-- > 0;) {
            Down(i);
        }
    }
    bool Empty() const { return m_heap.empty(); }
    bool Holds(std::uint32_t point) const { return m_place[point] != None; }

    std::uint32_t Pop() {
        const std::uint32_t top = m_heap.front().point;
        m_place[top] = None;
        const Entry last = m_heap.back();
        m_heap.pop_back();
        if (!m_heap.empty()) {
            m_heap.front() = last;
            Down(0);
        }
        return top;
    }
    void Change(std::uint32_t point, double area) {
        const std::size_t i = m_place[point];
        const bool smaller = area < m_heap[i].area;
        m_heap[i].area = area;
        if (smaller) {
            Up(i);
        } else {
            Down(i);
        }
    }

private:
    static constexpr std::size_t Arity = 4;

    struct Entry {
        double area;
        std::uint32_t point;
    };
    static bool Before(const Entry& a, const Entry& b) {
        return a.area < b.area || (a.area == b.area && a.point < b.point);
    }
    void Put(std::size_t i, const Entry& entry) {
        m_heap[i] = entry;
        m_place[entry.point] = static_cast<std::uint32_t>(i);
    }
    void Up(std::size_t i) {
        const Entry entry = m_heap[i];
        while (i > 0 && Before(entry, m_heap[(i - 1) / Arity])) {
            Put(i, m_heap[(i - 1) / Arity]);
            i = (i - 1) / Arity;
        }
        Put(i, entry);
    }
    void Down(std::size_t i) {
        if (i >= m_heap.size()) {
            return;
        }
        const Entry entry = m_heap[i];
        for (;;) {
            const std::size_t first = Arity * i + 1;
            if (first >= m_heap.size()) {
                break;
            }
            std::size_t least = first;
            for (std::size_t child = first + 1; child < std::min(first + Arity, m_heap.size()); ++child) {
                if (Before(m_heap[child], m_heap[least])) {
                    least = child;
                }
            }
            if (!Before(m_heap[least], entry)) {
                break;
            }
            Put(i, m_heap[least]);
            i = least;
        }
        Put(i, entry);
    }

    std::vector<Entry> m_heap;
    std::vector<std::uint32_t> m_place; // where each point stands in the heap: None once it is left out, and
                                        // for the points that stay anyway
};

} // namespace

double TriangleArea(const PathPoint& a, const PathPoint& b, const PathPoint& c) {
    constexpr double Radians = std::numbers::pi / 1'800'000'000.0;
    const double scale = std::cos(static_cast<double>(b.latitude) * Radians);
    const double ax = static_cast<double>(LongitudeDifference(b.longitude, a.longitude)) * scale;
    const double ay = static_cast<double>(std::int64_t{a.latitude} - b.latitude);
    const double cx = static_cast<double>(LongitudeDifference(b.longitude, c.longitude)) * scale;
    const double cy = static_cast<double>(std::int64_t{c.latitude} - b.latitude);
    return std::abs(ax * cy - cx * ay);
}

std::vector<std::uint32_t> PointsToKeep(const Path& path, std::size_t limit) {
    const std::vector<PathPoint>& points = path.points;
    const std::size_t count = points.size();
    std::vector<std::uint32_t> kept;
    if (count <= 2 || limit >= count) {
        kept.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            kept[i] = static_cast<std::uint32_t>(i);
        }
        return kept;
    }
    // The path as a list linked both ways, of the points not yet left out.
    std::vector<Node> nodes(count);
    for (std::size_t i = 0; i < count; ++i) {
        nodes[i] = {points[i].latitude, points[i].longitude, static_cast<std::uint32_t>(i - 1),
                    static_cast<std::uint32_t>(i + 1)};
    }
    AreaHeap heap(count);
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        if (points[i].name == PathPoint::NoName) {
            heap.Add(i, Area(nodes, i));
        }
    }
    heap.Order();

    std::size_t remaining = count;
    while (remaining > limit && !heap.Empty()) {
        const std::uint32_t gone = heap.Pop();
        const std::uint32_t before = nodes[gone].previous;
        const std::uint32_t after = nodes[gone].next;
        nodes[before].next = after;
        nodes[after].previous = before;
        --remaining;
        // Only the neighbours' triangles change.
        for (const std::uint32_t neighbour : {before, after}) {
            if (heap.Holds(neighbour)) {
                heap.Change(neighbour, Area(nodes, neighbour));
            }
        }
    }

    kept.reserve(remaining);
    for (std::uint32_t i = 0; i != static_cast<std::uint32_t>(count); i = nodes[i].next) {
        kept.push_back(i);
    }
    return kept;
}

void ReducePath(Path& path, std::size_t limit) {
    const std::vector<std::uint32_t> kept = PointsToKeep(path, limit);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        path.points[i] = path.points[kept[i]];
    }
    path.points.resize(kept.size());
    path.points.shrink_to_fit();
}

} // namespace kalmo
