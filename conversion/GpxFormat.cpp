/*
 * Writes GPX route points from two sources. AddWayPoint converts a route list's way point from the
 * planner's integers to hundred-thousandths, writes it with FormatDegrees, and leaves out points
 * off the globe. AddPoint writes a route file's ten-millionths with FormatFinerDegrees. Both
 * append to piece.bytes and record each point's end offset in piece.ends. Header and Trailer frame
 * the points, and SetTextIsUtf8 changes the names' encoding only when none was fixed at
 * construction.
 */
#include "conversion/GpxFormat.h"

#include "conversion/CoordinateConversion.h"

namespace kalmo {
namespace {

// The itinerary's units: 90° is 9000000 hundred-thousandths.
constexpr std::int64_t LatitudeLimit = 90 * 100000;
constexpr std::int64_t LongitudeLimit = 180 * 100000;

} // namespace

std::size_t FormatDegrees(std::int64_t hundredThousandths, char* out) {
    // Never through a binary floating-point value: the digits are those of the integer, with a point put in.
    char digits[24];
    // The negation is done in unsigned arithmetic, so even the most negative int64 yields its
    // magnitude without signed overflow.
    std::uint64_t magnitude = hundredThousandths < 0 ? 0 - static_cast<std::uint64_t>(hundredThousandths)
                                                     : static_cast<std::uint64_t>(hundredThousandths);
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 || count < 6); // at least "0" and five places
    char* p = out;
    if (hundredThousandths < 0) {
        *p++ = '-';
    }
    // Digits above the fifth are the whole degrees, written from the highest, followed by the
    // point and the five places.
    while (count > 5) {
        *p++ = digits[--count];
    }
    *p++ = '.';
    while (count > 0) {
        *p++ = digits[--count];
    }
    return static_cast<std::size_t>(p - out);
}

std::size_t FormatFinerDegrees(std::int32_t tenMillionths, char* out) {
    const std::int64_t value = tenMillionths;
    // Five places as FormatDegrees writes them, then the two finer ones unless they are zeros.
    const std::int64_t finer = (value < 0 ? -value : value) % 100;
    std::size_t length = FormatDegrees(value / 100, out);
    // A zero coarser part is written as "0.00000" without a sign, so it is shifted right to make
    // room: -12 becomes "-0.00000", then "-0.0000012".
    if (value < 0 && value / 100 == 0 && out[0] != '-') {
        // -0.0000012: the coarser part lost its sign.
        for (std::size_t i = length; i > 0; --i) {
            out[i] = out[i - 1];
        }
        out[0] = '-';
        ++length;
    }
    // Only nonzero finer digits are added, and a trailing zero is dropped: 482095810 gives
    // "48.209581".
    if (finer != 0) {
        out[length++] = static_cast<char>('0' + finer / 10);
        if (finer % 10 != 0) {
            out[length++] = static_cast<char>('0' + finer % 10);
        }
    }
    return length;
}

void GpxFormat::SetTextIsUtf8(bool utf8) {
    if (!m_fixed) {
        m_encoding = utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    }
}

void GpxFormat::AddWayPoint(std::size_t line, const RouteLineView& wayPoint, ConvertedPiece& piece) const {
    // The itinerary's order of the pair: longitude first.
    const std::int64_t longitude = ConvertCoordinateValue(wayPoint.First);
    const std::int64_t latitude = ConvertCoordinateValue(wayPoint.Second);
    // The limits apply to the converted values, so minutes that carry a point past 90° also leave
    // it out. A left-out point only goes to piece.leftOut and adds no bytes and no end.
    if (latitude < -LatitudeLimit || latitude > LatitudeLimit || longitude < -LongitudeLimit ||
        longitude > LongitudeLimit) {
        piece.leftOut.push_back({line, latitude, longitude});
        return;
    }
    std::string& out = piece.bytes;
    char number[24];
    out.append("  <rtept lat=\"");
    out.append(number, FormatDegrees(latitude, number));
    out.append("\" lon=\"");
    out.append(number, FormatDegrees(longitude, number));
    out.append("\"><name>");
    // nameStart lets the check below see whether AppendXmlText added any byte.
    const std::size_t nameStart = out.size();
    AppendXmlText(out, wayPoint.Name, m_encoding);
    if (out.size() == nameStart) {
        out.push_back('-'); // nothing of the name could be written
    }
    out.append("</name></rtept>\n");
    // Each entry in ends is the offset just past that point's line in piece.bytes.
    piece.ends.push_back(out.size());
}

void GpxFormat::AddPoint(const RoutePoint& point, ConvertedPiece& piece) const {
    std::string& out = piece.bytes;
    char number[24];
    out.append("  <rtept lat=\"");
    out.append(number, FormatFinerDegrees(point.latitude, number));
    out.append("\" lon=\"");
    out.append(number, FormatFinerDegrees(point.longitude, number));
    out.append("\">");
    // Unlike a way point, a route file's point without a name gets no name element at all.
    if (!point.name.empty()) {
        out.append("<name>");
        AppendXmlText(out, point.name, TextEncoding::Utf8);
        out.append("</name>");
    }
    out.append("</rtept>\n");
    piece.ends.push_back(out.size());
}

std::string GpxFormat::Header(std::string_view routeName) const {
    std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"";
    AppendXmlText(header, m_creator, TextEncoding::Utf8);
    header += "\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n <rte>\n";
    if (!routeName.empty()) {
        header.append("  <name>");
        AppendXmlText(header, routeName, TextEncoding::Utf8);
        header.append("</name>\n");
    }
    return header;
}

std::string_view GpxFormat::Trailer() const {
    return " </rte>\n</gpx>\n";
}

} // namespace kalmo
