#pragma once

// Route lists and their itineraries for the tests of the conversion, kalmo-itn, the delivery and the window.

#include "conversion/ItineraryBuilder.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalmo::test {

// Lines of a route list with two way points (and a line that is none), and the itinerary made of them.
inline const std::string TwoWayPoints = "Start bei Abzweig (840305,4812345) Ulm.\r\n"
                                        "rechts abbiegen bei Kreuzung (840400,4812400) Nord.\r\n"
                                        "Ziel bei Rathaus (1053420,4822000) Augsburg.\r\n";
inline const std::string TwoWayPointsItinerary = "867514|4820958|Ulm|0|\r\n1089500|4836667|Augsburg|2|\r\n";

// The pieces of a line that matter to the way-point rule, to be put together at random: the words and their
// beginnings, coordinate groups good and bad, and what stands around them.
inline const std::vector<std::string>& WayPointPieces() {
    static const std::vector<std::string> pieces = {"bei",
                                                    "be",
                                                    "ei",
                                                    "rechts",
                                                    "rec",
                                                    "links",
                                                    "lin",
                                                    "li",
                                                    "geradeaus",
                                                    "ger",
                                                    "gerade",
                                                    "(1,2)",
                                                    "(840305,4812345)",
                                                    "(",
                                                    ")",
                                                    ",",
                                                    " ",
                                                    "x",
                                                    ".",
                                                    "Ort",
                                                    "Bei",
                                                    "|",
                                                    "(12, 34)",
                                                    "( 12, 34)",
                                                    "($1F,-5)",
                                                    "0",
                                                    "0x1",
                                                    "-",
                                                    "+",
                                                    "$",
                                                    "A",
                                                    "(2147483648,1)"};
    return pieces;
}

// Way point n: "weiter bei Ort (8400nn,4812345) Punkt n." and the line end.
inline std::string WayPoint(int n, const char* lineEnd = "\r\n") {
    return "weiter bei Ort (" + std::to_string(840000 + n) + ",4812345) Punkt " + std::to_string(n) + "." +
           lineEnd;
}

// Way points first to first + count - 1.
inline std::string WayPoints(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) {
        text += WayPoint(i);
    }
    return text;
}

// The lines of a route list, the plain way: a line ends at CR LF, at a lone CR or at a lone LF; a final break
// yields no empty last line; a byte 0 ends the text.
inline std::vector<std::string> LinesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false; // a line has begun
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') {
            break;
        }
        if (c == '\r' || c == '\n') {
            lines.push_back(std::exchange(line, {}));
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        line.push_back(c);
        open = true;
    }
    if (open) {
        lines.push_back(line);
    }
    return lines;
}

// Whether a line is a way point, the plain way: each word searched for on its own; then what the parser
// takes.
inline std::optional<RouteLineView> PlainWayPoint(std::string_view line) {
    const auto has = [line](std::string_view word) { return line.find(word) != std::string_view::npos; };
    if (!has("bei") || has("rechts") || has("links") || has("geradeaus")) {
        return std::nullopt;
    }
    const RouteLineView wayPoint = ParseRouteLineView(line);
    return wayPoint.Name.empty() ? std::nullopt : std::optional(wayPoint);
}

// The itinerary of a whole route list, line by line, the plain way.
inline std::string ItineraryOf(std::string_view routeList) {
    std::string text;
    for (const std::string& line : LinesOf(routeList)) {
        if (const std::optional<RouteLineView> wayPoint = PlainWayPoint(line)) {
            if (!text.empty()) {
                text += ItineraryTypeVia;
            }
            AppendWayPointFields(*wayPoint, text);
        }
    }
    return text.empty() ? text : text + std::string(ItineraryTypeDestination);
}

} // namespace kalmo::test
