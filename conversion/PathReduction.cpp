#include "conversion/PathReduction.h"

#include <cmath>
#include <numbers>
#include <utility>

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

// The points that may still be left out, in a binary heap ordered by effective area, then by their place in the
// path; each point knows where in the heap it stands, so that its area can change in place.
class AreaHeap {
public:
    AreaHeap(std::vector<double>& areas, std::size_t points) : m_areas(areas), m_place(points, None) {}

    void Add(std::uint32_t point) {
        m_place[point] = static_cast<std::uint32_t>(m_heap.size());
        m_heap.push_back(point);
    }
    // After the Adds: the heap order over all of them, in linear time.
    void Order() {
        for (std::size_t i = m_heap.size() / 2; i-- > 0;) {
            Down(i);
        }
    }
    bool Empty() const { return m_heap.empty(); }
    bool Holds(std::uint32_t point) const { return m_place[point] != None; }

    std::uint32_t Pop() {
        const std::uint32_t top = m_heap.front();
        m_place[top] = None;
        const std::uint32_t last = m_heap.back();
        m_heap.pop_back();
        if (!m_heap.empty()) {
            m_heap.front() = last;
            m_place[last] = 0;
            Down(0);
        }
        return top;
    }
    void Changed(std::uint32_t point) {
        Up(m_place[point]);
        Down(m_place[point]);
    }

private:
    bool Before(std::uint32_t a, std::uint32_t b) const {
        return m_areas[a] < m_areas[b] || (m_areas[a] == m_areas[b] && a < b);
    }
    void Swap(std::size_t i, std::size_t j) {
        std::swap(m_heap[i], m_heap[j]);
        m_place[m_heap[i]] = static_cast<std::uint32_t>(i);
        m_place[m_heap[j]] = static_cast<std::uint32_t>(j);
    }
    void Up(std::size_t i) {
        while (i > 0 && Before(m_heap[i], m_heap[(i - 1) / 2])) {
            Swap(i, (i - 1) / 2);
            i = (i - 1) / 2;
        }
    }
    void Down(std::size_t i) {
        for (;;) {
            std::size_t first = i;
            for (const std::size_t child : {2 * i + 1, 2 * i + 2}) {
                if (child < m_heap.size() && Before(m_heap[child], m_heap[first])) {
                    first = child;
                }
            }
            if (first == i) {
                return;
            }
            Swap(i, first);
            i = first;
        }
    }

    std::vector<double>& m_areas;
    std::vector<std::uint32_t> m_heap;
    std::vector<std::uint32_t> m_place;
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
    std::vector<std::uint32_t> previous(count);
    std::vector<std::uint32_t> next(count);
    std::vector<double> areas(count, 0.0);
    AreaHeap heap(areas, count);
    for (std::size_t i = 0; i < count; ++i) {
        previous[i] = static_cast<std::uint32_t>(i - 1);
        next[i] = static_cast<std::uint32_t>(i + 1);
        if (i > 0 && i + 1 < count && points[i].name == PathPoint::NoName) {
            areas[i] = TriangleArea(points[i - 1], points[i], points[i + 1]);
            heap.Add(static_cast<std::uint32_t>(i));
        }
    }
    heap.Order();

    std::size_t remaining = count;
    while (remaining > limit && !heap.Empty()) {
        const std::uint32_t gone = heap.Pop();
        const std::uint32_t before = previous[gone];
        const std::uint32_t after = next[gone];
        next[before] = after;
        previous[after] = before;
        --remaining;
        // Only the neighbours' triangles change.
        for (const std::uint32_t neighbour : {before, after}) {
            if (heap.Holds(neighbour)) {
                areas[neighbour] = TriangleArea(points[previous[neighbour]], points[neighbour], points[next[neighbour]]);
                heap.Changed(neighbour);
            }
        }
    }

    kept.reserve(remaining);
    for (std::uint32_t i = 0; i != static_cast<std::uint32_t>(count); i = next[i]) {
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
