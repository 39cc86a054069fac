#include "conversion/RouteLineParser.h"

#include "conversion/IntegerText.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace kalmo {

namespace {

// The planner's own form "(digits,digits)" at open, each run of one to nine digits, read in one pass; the
// position after its ")", or 0 when the group has another form (the general rules then decide).
std::size_t PlainGroupEnd(std::string_view line, std::size_t open, std::int32_t& first,
                          std::int32_t& second) {
    const auto digits = [&line](std::size_t pos, std::int32_t& value) {
        if (std::endian::native == std::endian::little && line.size() - pos >= 8) {
            // Eight bytes at once: how many digits lead them, and their value, without a loop.
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, line.data() + pos, 8);
            // A byte is a digit when its high half is 3 and stays 3 with 6 added. A carry out of a byte (from
            // 0xFA up, no digit) only reaches the bytes after it, which do not count.
            const std::uint64_t notDigits =
                ((bytes & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u) |
                (((bytes + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u);
            const auto count = static_cast<std::size_t>(std::countr_zero(notDigits)) / 8;
            if (count == 0) {
                return std::string_view::npos;
            }
            if (count < 8) {
                // The digits moved to the top, zeros in front of them, then all eight read in three steps.
                std::uint64_t number = (bytes << (8 * (8 - count))) | (0x3030303030303030u >> (8 * count));
                number = ((number & 0x0F0F0F0F0F0F0F0Fu) * 2561) >> 8;
                number = ((number & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
                number = ((number & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32;
                value = static_cast<std::int32_t>(number);
                return pos + count;
            }
        }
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
