#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalmo {

// What one route list line yields: the coordinate pair of its first usable group "(X,Y)" and the name taken
// from the text behind that group. An empty Name means the line holds no usable group.
struct RouteLine {
    std::string Name;
    std::int32_t First = 0;
    std::int32_t Second = 0;
};

// The same, with the name pointing into the parsed line (or at a static "-"); valid as long as the line is.
struct RouteLineView {
    std::string_view Name;
    std::int32_t First = 0;
    std::int32_t Second = 0;
};

RouteLine ParseRouteLine(std::string_view line);
RouteLineView ParseRouteLineView(std::string_view line);

} // namespace kalmo
