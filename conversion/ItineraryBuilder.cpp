#include "conversion/ItineraryBuilder.h"

#include "conversion/CoordinateConversion.h"
#include "conversion/RouteLineParser.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kalmo {
namespace {

constexpr std::string_view TypeVia = ItineraryTypeVia;
constexpr std::string_view TypeDestination = ItineraryTypeDestination;

constexpr unsigned Bei = 1, Rechts = 2, Links = 4, Geradeaus = 8;

// Notes which of the four words begins at pos; called for every position whose first two bytes are "be",
// "re", "ge" or "li".
inline unsigned WordAt(std::string_view line, std::size_t pos) {
    const std::string_view rest = line.substr(pos);
    switch (rest[0]) {
    case 'b':
        return rest.starts_with("bei") ? Bei : 0u;
    case 'r':
        return rest.starts_with("rechts") ? Rechts : 0u;
    case 'l':
        return rest.starts_with("links") ? Links : 0u;
    default:
        return rest.starts_with("geradeaus") ? Geradeaus : 0u;
    }
}

#ifdef __SSE2__
// Positions i of a 16-byte block where bytes[i], bytes[i + 1] are "be", "re", "ge" or "li".
unsigned CandidatePairs(const char* block) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 1));
    const __m128i e = _mm_cmpeq_epi8(second, _mm_set1_epi8('e'));
    const __m128i beforeE = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8('b')), _mm_cmpeq_epi8(first, _mm_set1_epi8('r'))),
        _mm_cmpeq_epi8(first, _mm_set1_epi8('g')));
    const __m128i li =
        _mm_and_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8('l')), _mm_cmpeq_epi8(second, _mm_set1_epi8('i')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_and_si128(beforeE, e), li)));
}
#endif

void ScanPairsScalar(std::string_view line, std::size_t pos, std::size_t end, unsigned& words) {
    for (; pos < end; ++pos) {
        const char a = line[pos], b = line[pos + 1];
        if ((b == 'e' && (a == 'b' || a == 'r' || a == 'g')) || (a == 'l' && b == 'i')) {
            words |= WordAt(line, pos);
        }
    }
}

// Which of "bei", "rechts", "links" and "geradeaus" occur in the line, in one pass over it: every line of a
// route list is searched for all four.
unsigned WordsIn(std::string_view line) {
    unsigned words = 0;
    if (line.size() < 2) {
        return words;
    }
#ifdef __SSE2__
    if (line.size() >= 17) {
        // Blocks of sixteen pair positions; the last block is moved back to end at the line's end
        // (overlapping the one before it), so no load reaches past the line.
        const std::size_t lastBlock = line.size() - 17;
        for (std::size_t pos = 0;; pos += 16) {
            pos = std::min(pos, lastBlock);
            for (unsigned mask = CandidatePairs(line.data() + pos); mask != 0; mask &= mask - 1) {
                words |= WordAt(line, pos + static_cast<std::size_t>(__builtin_ctz(mask)));
            }
            if (pos == lastBlock) {
                return words;
            }
        }
    }
#endif
    ScanPairsScalar(line, 0, line.size() - 1, words);
    return words;
}

// The fields, with prefix written in front of them. They are put together on the stack and appended at once:
// a route list has millions of lines.
void AppendFieldsAfter(std::string_view prefix, const RouteLineView& parsed, std::string& out) {
    // The prefix, both coordinates (the second with the room it may write past itself), three "|", and "-".
    constexpr std::size_t FixedPart = 8 + MaxCoordinateTextLength + CoordinateBufferSize + 4;
    char small[256];
    if (parsed.Name.size() + FixedPart > sizeof small) {
        // A long name goes to out directly, in the runs between its "|": a name may be megabytes long.
        char* p = std::copy(prefix.begin(), prefix.end(), small);
        p += FormatCoordinate(parsed.First, p);
        *p++ = '|';
        p += FormatCoordinate(parsed.Second, p);
        *p++ = '|';
        out.append(small, static_cast<std::size_t>(p - small));
        const std::size_t nameStart = out.size();
        for (std::string_view rest = parsed.Name; !rest.empty();) {
            const std::size_t bar = std::min(rest.find('|'), rest.size());
            out.append(rest.substr(0, bar));
            rest.remove_prefix(std::min(bar + 1, rest.size()));
        }
        if (out.size() == nameStart) {
            out.push_back('-');
        }
        out.push_back('|');
        return;
    }
    char* const start = small;
    char* p = start;
    p = std::copy(prefix.begin(), prefix.end(), p);
    p += FormatCoordinate(parsed.First, p);
    *p++ = '|';
    p += FormatCoordinate(parsed.Second, p);
    *p++ = '|';
    char* const nameStart = p;
    if (std::memchr(parsed.Name.data(), '|', parsed.Name.size()) == nullptr) {
        p = std::copy(parsed.Name.begin(), parsed.Name.end(), p);
    } else {
        for (const char c : parsed.Name) {
            *p = c;
            p += c != '|';
        }
    }
    if (p == nameStart) {
        *p++ = '-';
    }
    *p++ = '|';
    out.append(start, static_cast<std::size_t>(p - start));
}

// AppendWayPoint, with prefix written in front of the fields when the line is a way point.
bool AppendWayPointAfter(std::string_view prefix, std::string_view line, std::string& out) {
    RouteLineView parsed;
    if (!ParseWayPoint(line, parsed)) {
        return false;
    }
    AppendFieldsAfter(prefix, parsed, out);
    return true;
}

} // namespace

bool ParseWayPoint(std::string_view line, RouteLineView& wayPoint) {
    if (WordsIn(line) != Bei) {
        return false;
    }
    wayPoint = ParseRouteLineView(line);
    return !wayPoint.Name.empty();
}

void AppendWayPointFields(const RouteLineView& wayPoint, std::string& out) {
    AppendFieldsAfter({}, wayPoint, out);
}

bool AppendWayPoint(std::string_view line, std::string& out) {
    return AppendWayPointAfter({}, line, out);
}

void BuildItinerary(const std::vector<std::string>& source, std::vector<std::string>& target) {
    const std::size_t first = target.size();
    std::string text;
    for (const std::string& line : source) {
        text.clear();
        if (AppendWayPoint(line, text)) {
            text.append(TypeVia);
            target.push_back(text);
        }
    }
    if (target.size() > first) {
        std::string& last = target.back();
        last.replace(last.size() - TypeVia.size(), TypeVia.size(), TypeDestination);
    }
}

void ItineraryStream::AddLine(std::string_view line) {
    // The type of the way point before is known once the next one turns up.
    if (AppendWayPointAfter(m_hasWayPoints ? TypeVia : std::string_view(), line, m_out)) {
        m_hasWayPoints = true;
    }
}

void ItineraryStream::Finish() {
    if (m_hasWayPoints && !m_finished) {
        m_out.append(TypeDestination);
    }
    m_finished = true;
}

} // namespace kalmo
