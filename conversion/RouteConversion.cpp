/*
 * Turns route list pieces into converted pieces. A piece of whole lines goes straight to the
 * format, while a line too long for one piece is fed fragment by fragment to m_longLine and
 * converted only at its last fragment. ConvertRoute pulls pieces until the last one or a byte 0,
 * and ConvertRouteFile runs it over a file.
 */
#include "conversion/RouteConversion.h"

#include "conversion/RouteWriter.h"
#include "platform/FileIo.h"

#include <cerrno>

namespace kalmo {

void RouteConversion::Convert(const SourcePiece& piece, ConvertedPiece& out) {
    if (Independent(piece)) {
        m_format.Convert(piece.text, out);
        return;
    }
    out.Clear();
    std::string_view text = piece.text;
    if (!piece.unfinished) {
        // The line's last fragment ends with its break, or where the text ends; a byte 0 ends the text too.
        const std::size_t end = text.find_first_of(std::string_view("\r\n\0", 3));
        if (end != std::string_view::npos) {
            out.endsText = text[end] == '\0';
            text = text.substr(0, end);
        }
    }
    m_longLine.Feed(text);
    // A fragment before the line's end produces nothing yet, so out stays cleared.
    if (piece.unfinished) {
        return;
    }
    // The long line counts as one line even when it yields no way point.
    out.lines = 1;
    RouteLineView wayPoint;
    if (m_longLine.Finish(wayPoint)) {
        m_format.AddWayPoint(0, wayPoint, out);
    }
    m_longLine.Reset();
}

ConversionOutcome ConvertRoute(RouteSource& source, WayPointFormat& format, const DeliverPiece& deliver) {
    if (format.DecodesNames()) {
        format.SetTextIsUtf8(source.IsUtf8());
    }
    RouteConversion conversion(format);
    SourcePiece piece;
    ConvertedPiece converted;
    do {
        if (!source.Next(piece)) {
            return ConversionOutcome::ReadFailed;
        }
        conversion.Convert(piece, converted);
        if (!deliver(converted)) {
            return ConversionOutcome::DeliverFailed;
        }
    } while (!piece.last && !converted.endsText);
    return ConversionOutcome::Done;
}

ConversionOutcome ConvertRouteFile(const std::string& path, WayPointFormat& format, RouteWriter& writer) {
    const int fd = OpenForReading(path);
    if (fd < 0) {
        return ConversionOutcome::ReadFailed;
    }
    RouteSource source(fd);
    const ConversionOutcome outcome =
        ConvertRoute(source, format, [&writer](const ConvertedPiece& piece) { return writer.Add(piece); });
    // errno is saved around CloseFile so the caller sees the error from reading, not from closing.
    const int error = errno;
    CloseFile(fd);
    errno = error;
    return outcome;
}

} // namespace kalmo
