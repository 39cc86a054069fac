#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kalmo {

// The tuples of a KML coordinates element ("lon,lat[,alt]" between blanks), cut from its text as the XML
// reader hands it on in parts, so that a line of millions of points is never held whole. Blanks beside a
// comma ("8.5, 48.1") do not end a tuple, as Google's own reader takes them.
class KmlTuples {
public:
    // A tuple longer than this is no coordinate tuple: its first bytes are kept for the message only.
    static constexpr std::size_t MaxTupleBytes = 128;
    using Receive = std::function<bool(std::string_view tuple, std::size_t line)>;

    // Cuts the tuples that a part of the text ends; line is where the part begins. False once receive is.
    bool Feed(std::string_view part, std::size_t line, const Receive& receive);
    // Hands on the last tuple at the end of the element, and starts afresh.
    bool Finish(const Receive& receive);

private:
    bool Flush(const Receive& receive);

    std::string m_tuple;
    std::size_t m_line = 0;
    bool m_ended = false; // blanks followed the tuple: a comma may still continue it
};

// A KML tuple "lon,lat[,alt]" (or gx:coord's "lon lat alt") read into ten-millionths of a degree. False with
// the German reason when it is no such tuple or lies off the globe.
bool ReadKmlTuple(std::string_view tuple, bool blankSeparated, std::int32_t& latitude,
                  std::int32_t& longitude, std::string& why);

} // namespace kalmo
