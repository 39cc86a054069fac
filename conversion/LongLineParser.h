#pragma once

#include "conversion/IntegerText.h"
#include "conversion/RouteLineParser.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kalmo {

// One line of a route list that arrives in fragments, because it is longer than the pieces the list is read
// in: decided as a whole line is (WayPointScanner's words, ParseRouteLineView's group and name), while
// holding only what a way point of that line could still need. A line of gigabytes without a coordinate group
// costs a few bytes; a group's numbers are read as they arrive, without their text; the name field is kept
// once a group has been taken, until a word rules the line out.
class LongLineParser {
public:
    // The next part of the line, without any line break.
    void Feed(std::string_view fragment);
    // The line has ended: true when it is a way point, with what the parser took from it in wayPoint (its
    // name points into the parser, valid until Reset).
    bool Finish(RouteLineView& wayPoint) const;
    // Ready for the next line.
    void Reset();
    // The bytes held for the line so far.
    std::size_t HeldBytes() const { return m_nameField.capacity() + m_wordTail.capacity(); }

private:
    enum class State {
        Searching, // for the "(" of the next group
        InGroup,   // inside a group, up to its ")"
        InName,    // a group is taken: the rest of the line is the name field
        RuledOut,  // a word, or an unclosed group, leaves nothing to take
    };

    void Parse(std::string_view fragment);

    State m_state = State::Searching;
    unsigned m_words = 0;
    // The last bytes fed, so that a word cut between two fragments is seen whole.
    std::string m_wordTail;
    // The group being read: its first number up to the first ",", then its second up to the ")".
    IntegerTextReader m_x;
    IntegerTextReader m_y;
    bool m_afterComma = false;
    std::int32_t m_first = 0;
    std::int32_t m_second = 0;
    std::string m_nameField;
};

} // namespace kalmo
