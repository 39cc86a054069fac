#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// If the route list line is a way point, appends its itinerary fields "longitude|latitude|name|" to out and
// returns true. A way point has a usable coordinate group, contains "bei" and none of "rechts", "links" and
// "geradeaus" (all case-sensitive, anywhere in the line). A "|" in the name would shift the fields for the
// navigator, so it is left out; a name of nothing but "|" becomes "-".
bool AppendWayPoint(std::string_view line, std::string& out);

// Appends one itinerary line per way point of source to target, each ending in its type ("2" for the last,
// "0" for the others), "|" and CR LF. Target is only appended to; without way points it stays as it was.
void BuildItinerary(const std::vector<std::string>& source, std::vector<std::string>& target);

// The same conversion fed line by line, for route lists that are read in pieces: the itinerary's bytes are
// appended to out as soon as it is known whether a way point is the last one.
class ItineraryStream {
public:
    explicit ItineraryStream(std::string& out) : m_out(out) {}

    void AddLine(std::string_view line);
    // Writes the held way point as the destination. Call once, after the last line.
    void Finish();
    bool HasWayPoints() const { return m_hasWayPoints; }

private:
    std::string& m_out;
    std::string m_pending;
    std::string m_next;
    bool m_hasPending = false;
    bool m_hasWayPoints = false;
};

} // namespace kalmo
