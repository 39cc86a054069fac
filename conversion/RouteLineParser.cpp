#include "conversion/RouteLineParser.h"

#include "conversion/IntegerText.h"

namespace kalmo {

namespace {

// The planner's own form "(digits,digits)" at open, each run of one to nine digits, read in one pass; the
// position after its ")", or 0 when the group has another form (the general rules then decide).
std::size_t PlainGroupEnd(std::string_view line, std::size_t open, std::int32_t& first,
                          std::int32_t& second) {
    const auto digits = [&line](std::size_t pos, std::int32_t& value) {
        const std::size_t start = pos;
        value = 0;
        while (pos < line.size() && pos - start < 9) {
            const auto digit = static_cast<unsigned>(line[pos] - '0');
            if (digit > 9) {
                break;
            }
            value = value * 10 + static_cast<std::int32_t>(digit);
            ++pos;
        }
        return pos == start ? std::string_view::npos : pos;
    };
    const std::size_t comma = digits(open + 1, first);
    if (comma == std::string_view::npos || comma == line.size() || line[comma] != ',') {
        return 0;
    }
    const std::size_t close = digits(comma + 1, second);
    if (close == std::string_view::npos || close == line.size() || line[close] != ')') {
        return 0;
    }
    return close + 1;
}

} // namespace

RouteLineView ParseRouteLineView(std::string_view line) {
    // Groups are tried left to right, each at most once; a group ends at the first ")" after its "(".
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = line.find('(', pos);
        if (open == std::string_view::npos) {
            return {};
        }
        // Nearly every group is plain digits: with no ")" or "," among them, the first ")" ends it and the
        // first "," splits it, as the general rules say.
        RouteLineView plain;
        if (const std::size_t end = PlainGroupEnd(line, open, plain.First, plain.Second); end != 0) {
            const std::string_view nameField = line.substr(end);
            plain.Name =
                nameField.size() > 2 ? nameField.substr(1, nameField.size() - 2) : std::string_view("-");
            return plain;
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
