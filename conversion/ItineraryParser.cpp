/*
 * Itinerary files are read from a RouteSource in pieces: whole lines go to
 * ItineraryReading::Lines, and a line longer than a piece goes to Fragment. Each non-blank line
 * must split into longitude, latitude, name and type. The first well-formed line begins one
 * nameless route at the sink, and every later point, or point left out with its reason, goes
 * straight into it. A malformed line before that means the file is no itinerary, after it only a
 * line left out. Finish ends the route if one was begun.
 */
#include "conversion/ItineraryParser.h"

#include "conversion/CappedText.h"
#include "conversion/DecimalDegrees.h"
#include "conversion/RouteSource.h"
#include "conversion/SingleByteCode.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

namespace kalmo {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr char FormText[] = "Die Zeile hat nicht die Form „Länge|Breite|Name|Art|“";

// Only spaces and tabs are blanks here; CR and LF have already been split off as line ends.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// An integer of the itinerary ("-1234567"): false when it is none. A value of more digits than any coordinate
// has is read as too large, not as a wrong form.
bool ReadInteger(std::string_view text, std::int64_t& value) {
    text = Trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        // Past 10^12 the value stops growing, so a long run of digits stays large instead of
        // overflowing and then fails the range checks.
        value = value < 1'000'000'000'000 ? value * 10 + (c - '0') : value;
    }
    value = negative ? -value : value;
    return true;
}

class ItineraryReading {
public:
    ItineraryReading(RouteSink& sink, ParseProblem& problem, bool utf8)
        : m_sink(sink), m_problem(problem), m_utf8(utf8) {}

    // Whole lines of the file; false when reading stops.
    bool Lines(std::string_view text);
    // A line longer than a piece, in fragments: no itinerary's line is that long.
    bool Fragment(std::string_view text, bool lineEnds);
    bool Finish();

private:
    bool Line(std::string_view line);
    bool Malformed(std::string_view why);
    bool Delivered();

    RouteSink& m_sink;
    ParseProblem& m_problem;
    bool m_utf8;
    // Counts from 1 and is raised after each line, blank ones included, so messages carry the line
    // as an editor shows it.
    std::size_t m_line = 1;
    bool m_begun = false; // a line of the itinerary's form was read, and the route begun
};

bool ItineraryReading::Lines(std::string_view text) {
    while (!text.empty()) {
        // A line ends at CR, LF or CR LF, and CR LF counts as one ending.
        std::size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        // The last line of the text may have no ending.
        if (end == std::string_view::npos) {
            end = text.size();
        } else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
            end += 2;
        } else {
            end += 1;
        }
        text.remove_prefix(end);
        if (!Line(line)) {
            return false;
        }
        ++m_line;
    }
    return true;
}

bool ItineraryReading::Fragment(std::string_view text, bool lineEnds) {
    // A fragment holding a byte 0 goes through Line to be refused like any line with it; any other
    // fragment is told only once, at its line's end, as one malformed line.
    if (text.find('\0') != std::string_view::npos) {
        return Line(text); // refused for the byte 0
    }
    if (!lineEnds) {
        return true;
    }
    if (!Malformed(FormText)) {
        return false;
    }
    ++m_line;
    return true;
}

bool ItineraryReading::Line(std::string_view line) {
    if (line.find('\0') != std::string_view::npos) {
        m_problem = {m_line, "Die Datei enthält ein Nullbyte und ist keine Textdatei", 0};
        return false;
    }
    if (m_line == 1 && line.starts_with(ByteOrderMark)) {
        line.remove_prefix(ByteOrderMark.size());
    }
    // Blank lines are skipped but still counted.
    if (Trimmed(line).empty()) {
        return true;
    }
    std::string_view fields[4];
    // The first three fields need a bar after them, and the fourth runs to the next bar or the
    // end: "100|200|A|0|" and "100|200|A|0" both give type 0, and anything after a fourth bar is
    // ignored.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t pipe = line.find('|');
        if (pipe == std::string_view::npos && i < 3) {
            return Malformed(FormText);
        }
        fields[i] = line.substr(0, pipe);
        line.remove_prefix(pipe == std::string_view::npos ? line.size() : pipe + 1);
    }
    std::int64_t longitude = 0;
    std::int64_t latitude = 0;
    std::int64_t flag = 0;
    if (!ReadInteger(fields[0], longitude) || !ReadInteger(fields[1], latitude) ||
        !ReadInteger(fields[3], flag)) {
        return Malformed(FormText);
    }
    // The route begins with the first well-formed line, even if its coordinates are then out of
    // range.
    if (!m_begun) {
        m_begun = true;
        m_sink.BeginRoute({});
        if (!Delivered()) {
            return false;
        }
    }
    // Values are hundred-thousandths of a degree, so 9'000'000 is 90°; an out-of-range line is
    // left out and reading goes on.
    if (latitude < -9'000'000 || latitude > 9'000'000) {
        m_sink.LeftOut(m_line, "Breite " + QuotedForMessage(Trimmed(fields[1])) + " liegt jenseits von ±90°");
        return Delivered();
    }
    if (longitude < -18'000'000 || longitude > 18'000'000) {
        m_sink.LeftOut(m_line, "Länge " + QuotedForMessage(Trimmed(fields[0])) + " liegt jenseits von ±180°");
        return Delivered();
    }
    RoutePoint point;
    // Times 100 gives ten-millionths: 18'000'000 becomes 1'800'000'000, still within int32.
    point.latitude = static_cast<std::int32_t>(latitude * 100);
    point.longitude = static_cast<std::int32_t>(longitude * 100);
    // Types 2 and 3 mark a stop; any other value, 0 and 4 included, a point passed through.
    point.role = flag == 2 || flag == 3 ? RoutePoint::Role::Stop : RoutePoint::Role::PassThrough;
    point.line = m_line;
    std::string name;
    // A UTF-8 file's name is kept as it stands; otherwise its bytes are decoded from Windows-1252.
    if (m_utf8) {
        name.assign(fields[2]);
    } else {
        AppendAsUtf8(name, fields[2], SingleByteCode::Windows1252);
    }
    // Kept as long as any name the parsers keep, not cut inside a character.
    if (name.size() > CappedText::MaxBytes) {
        std::size_t end = CappedText::MaxBytes;
        // Steps back over continuation bytes until the cut falls on a character's first byte,
        // which is dropped too, so no character is left cut.
        while (end > 0 && utf8::IsContinuation(static_cast<unsigned char>(name[end]))) {
            --end;
        }
        name.resize(end);
    }
    point.name = std::move(name);
    m_sink.AddPoint(point);
    return Delivered();
}

bool ItineraryReading::Malformed(std::string_view why) {
    // A malformed line before any well-formed one means the file is not an itinerary, and parsing
    // stops.
    if (!m_begun) {
        m_problem = {m_line, "Keine ITN-Datei: " + std::string(why), 0};
        return false;
    }
    m_sink.LeftOut(m_line, why);
    return Delivered();
}

bool ItineraryReading::Finish() {
    if (m_begun) {
        m_sink.EndRoute();
        return Delivered();
    }
    return true;
}

bool ItineraryReading::Delivered() {
    if (m_sink.Failed()) {
        // The problem is reset to an empty one, so the false return carries no parsing problem of
        // this reader's own.
        m_problem = {};
        return false;
    }
    return true;
}

} // namespace

bool ItineraryParser::Parse(int fd, RouteSink& sink, ParseProblem& problem) {
    RouteSource source(fd);
    ItineraryReading reading(sink, problem, source.IsUtf8());
    SourcePiece piece;
    do {
        if (!source.Next(piece)) {
            // errno is taken at once, before any other call can change it.
            const int error = errno;
            problem = {0, "Die Datei kann nicht gelesen werden. " + SystemErrorText(error), error};
            return false;
        }
        const bool read =
            piece.Fragment() ? reading.Fragment(piece.text, !piece.unfinished) : reading.Lines(piece.text);
        if (!read) {
            return false;
        }
    } while (!piece.last);
    // Runs only after the last piece was read without stopping.
    return reading.Finish();
}

} // namespace kalmo
