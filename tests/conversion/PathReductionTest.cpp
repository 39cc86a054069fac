#include "conversion/PathReduction.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace kalmo {
namespace {

// The plain reduction, step by step: all triangles of the points left, the least one's point left out (the
// first in the path of equal ones), until the limit is met or only the ends and the named points are left.
std::vector<std::uint32_t> PlainReduction(const Path& path, std::size_t limit) {
    std::vector<std::uint32_t> left;
    for (std::uint32_t i = 0; i < path.points.size(); ++i) {
        left.push_back(i);
    }
    while (left.size() > limit) {
        std::size_t least = 0;
        double leastArea = 0;
        for (std::size_t i = 1; i + 1 < left.size(); ++i) {
            if (path.points[left[i]].name != PathPoint::NoName) {
                continue;
            }
            const double area =
                TriangleArea(path.points[left[i - 1]], path.points[left[i]], path.points[left[i + 1]]);
            if (least == 0 || area < leastArea) {
                least = i;
                leastArea = area;
            }
        }
        if (least == 0) {
            break;
        }
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(least));
    }
    return left;
}

PathPoint At(double latitude, double longitude, std::uint32_t name = PathPoint::NoName) {
    return {static_cast<std::int32_t>(std::lround(latitude * 1e7)),
            static_cast<std::int32_t>(std::lround(longitude * 1e7)), name};
}

// A walk as a recorder leaves it: steps of changing length and heading, some repeated points, straight runs,
// named points now and then; from where it starts (across the antimeridian if it starts near it).
Path Walk(unsigned seed, std::size_t count, double latitude, double longitude) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Path path;
    double heading = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double choice = unit(random);
        std::uint32_t name = PathPoint::NoName;
        if (choice < 0.03) {
            name = static_cast<std::uint32_t>(path.names.size());
            path.names.push_back("Punkt " + std::to_string(i));
        }
        if (choice > 0.9 && !path.points.empty()) {
            path.points.push_back(path.points.back()); // standing still
            path.points.back().name = name;
            continue;
        }
        if (choice > 0.2) { // else straight on
            heading += (unit(random) - 0.5) * 1.5;
        }
        const double step = 0.0001 + unit(random) * 0.001;
        latitude += step * std::cos(heading);
        longitude += step * std::sin(heading);
        longitude = longitude > 180 ? longitude - 360 : longitude < -180 ? longitude + 360 : longitude;
        path.points.push_back(At(latitude, longitude, name));
    }
    return path;
}

// On generated walks and every kind of limit the reduction with its heap keeps exactly the points the plain
// one keeps.
TEST(PathReductionTest, KeepsWhatThePlainReductionKeeps) {
    const Path walks[] = {
        Walk(1, 3, 48.1, 11.5),     Walk(2, 10, 48.1, 11.5),     Walk(3, 200, 48.1, 11.5),
        Walk(4, 1500, 65.0, -20.0), Walk(5, 800, -33.9, 151.2),  Walk(6, 800, 0.0, 179.999),
        Walk(7, 600, 89.9, 0.0),    Walk(8, 400, -12.0, -179.9),
    };
    for (const Path& walk : walks) {
        const std::size_t n = walk.points.size();
        for (const std::size_t limit :
             {std::size_t{0}, std::size_t{2}, std::size_t{3}, n / 10, n / 2, n - 1, n, n + 7}) {
            SCOPED_TRACE(std::to_string(n) + " points, at most " + std::to_string(limit));
            EXPECT_EQ(PointsToKeep(walk, limit), PlainReduction(walk, limit));
        }
    }
}

// The ends and the named points stay whatever the limit: alone when they exceed it.
TEST(PathReductionTest, EndsAndNamedPointsAlwaysStay) {
    Path path;
    for (int i = 0; i < 20; ++i) {
        path.points.push_back(
            At(48.0 + i * 0.001, 11.0 + (i % 2) * 0.001, i == 7 || i == 12 ? 0 : PathPoint::NoName));
    }
    path.names = {"Brücke"};
    using Kept = std::vector<std::uint32_t>;
    EXPECT_EQ(PointsToKeep(path, 0), (Kept{0, 7, 12, 19}));
    EXPECT_EQ(PointsToKeep(path, 4), (Kept{0, 7, 12, 19}));
    EXPECT_EQ(PointsToKeep(path, 5).size(), 5u);

    Path allNamed = path;
    for (PathPoint& point : allNamed.points) {
        point.name = 0;
    }
    EXPECT_EQ(PointsToKeep(allNamed, 3).size(), 20u);

    Path standing;
    standing.points.assign(50, At(1, 2));
    EXPECT_EQ(PointsToKeep(standing, 2), (Kept{0, 49}));

    for (std::size_t n = 0; n <= 2; ++n) {
        Path small;
        small.points.assign(n, At(1, 2));
        EXPECT_EQ(PointsToKeep(small, 0).size(), n);
    }
}

// Reduced to three points, an L keeps its corner: the reduction follows the shape. In place, the names
// stay those of the points kept.
TEST(PathReductionTest, FollowsTheShape) {
    Path path;
    for (int i = 0; i <= 50; ++i) {
        path.points.push_back(At(48.0, 11.0 + i * 0.001));
    }
    for (int i = 1; i <= 50; ++i) {
        path.points.push_back(At(48.0 + i * 0.001, 11.05));
    }
    EXPECT_EQ(PointsToKeep(path, 3), (std::vector<std::uint32_t>{0, 50, 100}));

    path.points[75].name = 0;
    path.names = {"Halbzeit"};
    ReducePath(path, 4);
    ASSERT_EQ(path.points.size(), 4u);
    EXPECT_EQ(path.points[1].longitude, 110500000); // the corner
    EXPECT_EQ(path.points[1].latitude, 480000000);
    EXPECT_EQ(path.points[2].name, 0u);
    EXPECT_EQ(path.points[2].latitude, 480250000);
    EXPECT_EQ(path.names, std::vector<std::string>{"Halbzeit"});
}

// The triangle's area is that of a flat map at the middle point: east-west distances shrink with the
// cosine of the latitude, and a triangle across the antimeridian is as small as one across Greenwich.
TEST(PathReductionTest, TriangleAreasAreThoseOfTheGlobe) {
    const double atEquator = TriangleArea(At(0, -0.1), At(0.1, 0), At(0, 0.1));
    EXPECT_GT(atEquator, 0);
    EXPECT_NEAR(TriangleArea(At(59.9, -0.1), At(60, 0), At(59.9, 0.1)) / atEquator, 0.5, 1e-5);
    EXPECT_NEAR(TriangleArea(At(0, 179.9), At(0.1, 180), At(0, -179.9)), atEquator, atEquator * 1e-9);
    EXPECT_NEAR(TriangleArea(At(0, 179.9), At(0.1, -180), At(0, -179.9)), atEquator, atEquator * 1e-9);
    EXPECT_EQ(TriangleArea(At(1, 1), At(2, 2), At(3, 3)), 0);
    EXPECT_EQ(TriangleArea(At(1, 1), At(1, 1), At(3, 3)), 0);
}

} // namespace
} // namespace kalmo
