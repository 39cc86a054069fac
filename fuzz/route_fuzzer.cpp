// Fuzzes the way from route list bytes to itinerary lines and checks properties of every result:
// the integer grammar against a slow reference, the way points the engine finds against the plain way, a line
// read in fragments against the same line whole, and the shape and content of every itinerary line.
#include "conversion/CoordinateConversion.h"
#include "conversion/IntegerText.h"
#include "conversion/ItineraryBuilder.h"
#include "conversion/LongLineParser.h"
#include "conversion/RouteLineParser.h"
#include "conversion/WayPointScanner.h"
#include "tests/support/RouteText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Aborting hands the failing input to the fuzzing engine as a crash, and the property's name on
// stderr tells which check it broke.
void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }
}

// An empty text is never all of anything, so a sign or prefix with no digits after it is refused.
bool AllOf(std::string_view text, std::string_view allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

// The integer grammar spelled out the slow way: strip, classify, compare digit strings.
bool ReferenceInteger(std::string_view s, std::int64_t& value) {
    if (s.empty()) {
        return false;
    }
    // Only leading blanks are skipped. When the piece is all blanks, find_first_not_of gives npos,
    // the min clamps it to the size, and rest is empty, so the digit check below refuses it.
    std::string rest(s.substr(std::min(s.find_first_not_of(' '), s.size())));
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.erase(0, 1);
    }
    bool hex = true;
    std::string digits;
    // "0x" is tested before the one-character prefixes, so "0x1F" gives the digits "1F", not
    // "x1F".
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        digits = rest.substr(2);
    } else if (rest.starts_with("$") || rest.starts_with("x") || rest.starts_with("X")) {
        digits = rest.substr(1);
    } else {
        hex = false;
        digits = rest;
    }
    if (!AllOf(digits, hex ? "0123456789abcdefABCDEF" : "0123456789")) {
        return false;
    }
    // Drops leading zeros but keeps at least one digit: "0012" becomes "12", and "000" becomes "0"
    // because the clamp stops at size-1.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    if (hex) {
        // A hex text of at most 8 significant digits is a 32-bit pattern. A minus negates it with
        // unsigned wraparound, so "-0x1" and "0xFFFFFFFF" both give -1.
        if (digits.size() > 8) {
            return false;
        }
        const auto bits = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
        value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
        return true;
    }
    const std::string limit = negative ? "2147483648" : "2147483647";
    // Texts of equal length compare as numbers, so a 10-digit text is checked against the limit as
    // a string: "-2147483648" passes, "2147483648" is refused.
    if (digits.size() > 10 || (digits.size() == 10 && digits > limit)) {
        return false;
    }
    // With at most 10 digits, stoll cannot overflow here.
    value = negative ? -std::stoll(digits) : std::stoll(digits);
    return true;
}

void CheckIntegerText(std::string_view piece) {
    std::int64_t expected = 0;
    std::int32_t actual = 0;
    const bool accepted = ReferenceInteger(piece, expected);
    Check(kalmo::IsInteger(piece) == accepted, "IsInteger agrees with the reference");
    // actual is compared with the reference only when the text is accepted, since a refused parse
    // need not set it.
    Check(kalmo::ParseIntegerText(piece, actual) == accepted, "ParseIntegerText agrees with IsInteger");
    Check(!accepted || actual == expected, "the value agrees with the reference");
}

std::string ReferenceCoordinate(std::int32_t value) {
    // Widened before llabs, so INT32_MIN has a magnitude too.
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(value));
    const auto minutes = static_cast<double>(magnitude / 1000 % 100);
    const auto tenths = static_cast<double>(magnitude % 1000);
    // Worked through for 4830500: 48 whole units, minutes 30, tenths 500, fraction round((0.5 +
    // 500/36000) * 100000) = 51389, text "4851389".
    const std::int64_t fraction = std::llround((minutes / 60.0 + tenths / 36000.0) * 100000.0);
    std::string text = std::to_string(magnitude / 100000 * 100000 + fraction);
    // Pads to five digits: 500 gives fraction 1389 and text "01389".
    text.insert(0, text.size() < 5 ? 5 - text.size() : 0, '0');
    return (value < 0 ? "-" : "") + text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Every piece between brackets and commas is a candidate integer text.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find_first_of("(),\n", start), text.size());
        // Pieces are capped at 64 bytes to keep the reference's string work bounded.
        CheckIntegerText(text.substr(start, std::min<std::size_t>(end - start, 64)));
        start = end + 1;
    }

    const std::vector<std::string> lines = kalmo::test::LinesOf(text);
    std::size_t lineBytes = 0;
    for (const std::string& line : lines) {
        Check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
              "no break inside a line");
        lineBytes += line.size();
    }
    Check(lineBytes <= size, "lines hold no more bytes than the text");

    // Each line fed in fragments of sizes taken from the text itself is decided as the line whole.
    kalmo::LongLineParser parser;
    for (const std::string& line : lines) {
        for (std::size_t pos = 0; pos < line.size();) {
            // Each fragment is 1 to 7 bytes long, chosen by its first byte, so different inputs
            // split the same line differently.
            const std::size_t length =
                std::min<std::size_t>(1 + static_cast<unsigned char>(line[pos]) % 7, line.size() - pos);
            parser.Feed(std::string_view(line).substr(pos, length));
            pos += length;
        }
        kalmo::RouteLineView whole, pieced;
        const bool isWayPoint = kalmo::ParseWayPoint(line, whole);
        Check(parser.Finish(pieced) == isWayPoint, "a line in fragments is a way point as the line whole");
        Check(!isWayPoint ||
                  (pieced.Name == whole.Name && pieced.First == whole.First && pieced.Second == whole.Second),
              "a line in fragments gives the way point of the line whole");
        Check(isWayPoint == kalmo::test::PlainWayPoint(line).has_value(),
              "the words are found as the plain way finds them");
        // Reset clears the parser, so no state from one line reaches the next.
        parser.Reset();
    }

    std::vector<std::string> itinerary;
    kalmo::BuildItinerary(lines, itinerary);
    std::string joined;
    std::size_t wayPoints = 0;
    for (const std::string& line : lines) {
        const kalmo::RouteLine parsed = kalmo::ParseRouteLine(line);
        if (!parsed.Name.empty()) {
            // A one-character name is exempt from the substring check.
            Check(parsed.Name.size() == 1 || line.find(parsed.Name) != std::string::npos,
                  "the name is from the line");
        } else {
            Check(parsed.First == 0 && parsed.Second == 0, "no group gives 0 and 0");
        }
        kalmo::RouteLineView wayPoint;
        if (kalmo::ParseWayPoint(line, wayPoint)) {
            std::string fields;
            kalmo::AppendWayPointFields(wayPoint, fields);
            Check(fields.starts_with(kalmo::ConvertCoordinate(parsed.First) + "|" +
                                     kalmo::ConvertCoordinate(parsed.Second) + "|"),
                  "the way point carries the converted pair");
            Check(kalmo::ConvertCoordinate(parsed.First) == ReferenceCoordinate(parsed.First),
                  "the coordinate agrees with the floating-point formula");
            ++wayPoints;
        }
    }
    // BuildItinerary must emit exactly one line per line that ParseWayPoint accepts.
    Check(itinerary.size() == wayPoints, "one itinerary line per way point");
    for (std::size_t i = 0; i < itinerary.size(); ++i) {
        const std::string& line = itinerary[i];
        joined += line;
        Check(line.ends_with(i + 1 == itinerary.size() ? "|2|\r\n" : "|0|\r\n"),
              "the last line alone is type 2");
        // body drops the closing "\r\n" that the check above proved is there.
        const std::string_view body(line.data(), line.size() - 2);
        Check(std::count(body.begin(), body.end(), '|') == 4, "exactly four fields, each ending in |");
        const std::size_t bar1 = body.find('|');
        const std::size_t bar2 = body.find('|', bar1 + 1);
        const std::size_t bar3 = body.find('|', bar2 + 1);
        // The first two fields are the coordinates: an optional minus, then at least five digits,
        // which matches ReferenceCoordinate's padding.
        for (std::string_view number : {body.substr(0, bar1), body.substr(bar1 + 1, bar2 - bar1 - 1)}) {
            number.remove_prefix(number.starts_with('-') ? 1 : 0);
            Check(number.size() >= 5 && AllOf(number, "0123456789"), "coordinates have five fraction digits");
        }
        // The third field, between bar2 and bar3, must hold at least one byte.
        Check(bar3 > bar2 + 1, "the name is never empty");
    }
    // Compares the concatenated itinerary byte for byte with the test support's own construction
    // from the raw text.
    Check(joined == kalmo::test::ItineraryOf(text), "the itinerary is the plain way's");

    // The block scanner finds the same way points on the same lines, and as many lines, with each of its
    // vector codes.
    std::string lineByLine;
    for (const std::string& line : lines) {
        kalmo::RouteLineView wayPoint;
        if (kalmo::ParseWayPoint(line, wayPoint)) {
            kalmo::AppendWayPointFields(wayPoint, lineByLine);
        }
    }
    using Code = kalmo::WayPointScanner::Code;
    // Each vector code runs over the whole text, so all three paths must give identical output and
    // an identical line count.
    for (const Code code : {Code::Widest, Code::Sse2, Code::Portable}) {
        std::string scanned;
        std::size_t scannedLines = 0;
        kalmo::ForEachWayPoint(
            text, scannedLines,
            [&scanned](std::size_t, const kalmo::RouteLineView& wayPoint) {
                kalmo::AppendWayPointFields(wayPoint, scanned);
            },
            code);
        Check(scanned == lineByLine, "the scanner finds the way points line by line finds");
        Check(scannedLines == lines.size(), "the scanner counts the lines");
    }
    return 0;
}
