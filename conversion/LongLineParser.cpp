#include "conversion/LongLineParser.h"

#include "conversion/WayPointScanner.h"

#include <algorithm>

namespace kalmo {
namespace {

// The longest of the words, less one: what a fragment's end may hold of a word that the next one ends.
constexpr std::size_t WordTail = 8;

} // namespace

void LongLineParser::Reset() {
    m_state = State::Searching;
    m_words = 0;
    m_wordTail.clear();
    m_first = m_second = 0;
    // A name field may have grown to megabytes: that memory goes with its line.
    std::string().swap(m_nameField);
}

void LongLineParser::Feed(std::string_view fragment) {
    if (m_state == State::RuledOut) {
        return;
    }
    // A word may begin in the tail of the fragments before and end in this one.
    std::string seam = m_wordTail;
    seam.append(fragment.substr(0, WordTail));
    m_words |= WayPointScanner::WordsOf(seam) | WayPointScanner::WordsOf(fragment);
    if ((m_words & WayPointScanner::WordOther) != 0) {
        // A word that rules the line out: no way point, whatever follows.
        m_state = State::RuledOut;
        std::string().swap(m_nameField);
        return;
    }
    // The tail for the next fragment, without copying this one whole.
    if (fragment.size() >= WordTail) {
        m_wordTail.assign(fragment.substr(fragment.size() - WordTail));
    } else {
        m_wordTail.assign(std::string_view(seam).substr(seam.size() - std::min(seam.size(), WordTail)));
    }
    Parse(fragment);
}

// The groups are tried left to right as ParseRouteLineView tries them: a group ends at the first ")" after
// its
// "(", and one without a ")" leaves nothing to take.
void LongLineParser::Parse(std::string_view fragment) {
    while (!fragment.empty()) {
        switch (m_state) {
        case State::Searching: {
            const std::size_t open = fragment.find('(');
            if (open == std::string_view::npos) {
                return;
            }
            fragment.remove_prefix(open + 1);
            m_state = State::InGroup;
            m_x = {};
            m_y = {};
            m_afterComma = false;
            break;
        }
        case State::InGroup: {
            const std::size_t close = fragment.find(')');
            std::string_view inside = fragment.substr(0, close);
            if (!m_afterComma) {
                const std::size_t comma = inside.find(',');
                m_x.Feed(inside.substr(0, comma));
                if (comma != std::string_view::npos) {
                    m_afterComma = true;
                    inside.remove_prefix(comma + 1);
                } else {
                    inside = {};
                }
            }
            m_y.Feed(inside);
            if (close == std::string_view::npos) {
                return;
            }
            fragment.remove_prefix(close + 1);
            m_state =
                m_afterComma && m_x.Value(m_first) && m_y.Value(m_second) ? State::InName : State::Searching;
            break;
        }
        case State::InName:
            m_nameField.append(fragment);
            return;
        case State::RuledOut:
            return;
        }
    }
}

bool LongLineParser::Finish(RouteLineView& wayPoint) const {
    if (m_state != State::InName || m_words != WayPointScanner::WordBei) {
        return false;
    }
    // The planner puts a blank before the name and a full stop after it; whatever they are, both go.
    const std::string_view field = m_nameField;
    wayPoint = {field.size() > 2 ? field.substr(1, field.size() - 2) : std::string_view("-"), m_first,
                m_second};
    return true;
}

} // namespace kalmo
