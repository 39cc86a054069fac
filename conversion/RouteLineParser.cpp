#include "conversion/RouteLineParser.h"

#include "conversion/IntegerText.h"

namespace kalmo {

RouteLineView ParseRouteLineView(std::string_view line) {
    // Groups are tried left to right, each at most once; a group ends at the first ")" after its "(".
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = line.find('(', pos);
        if (open == std::string_view::npos) {
            return {};
        }
        pos = open + 1;
        const std::size_t close = line.find(')', pos);
        if (close == std::string_view::npos) {
            // An unclosed "(" has an empty inner text, and so has every "(" after it: nothing can be taken.
            return {};
        }
        const std::string_view inner = line.substr(pos, close - pos);
        pos = close + 1;
        const std::size_t comma = inner.find(',');
        if (comma == std::string_view::npos) {
            continue;
        }
        RouteLineView result;
        if (!ParseIntegerText(inner.substr(0, comma), result.First) ||
            !ParseIntegerText(inner.substr(comma + 1), result.Second)) {
            continue;
        }
        const std::string_view nameField = line.substr(pos);
        // The planner puts a blank before the name and a full stop after it; whatever they are, both go.
        result.Name =
            nameField.size() > 2 ? nameField.substr(1, nameField.size() - 2) : std::string_view("-");
        return result;
    }
}

RouteLine ParseRouteLine(std::string_view line) {
    const RouteLineView view = ParseRouteLineView(line);
    return {std::string(view.Name), view.First, view.Second};
}

} // namespace kalmo
