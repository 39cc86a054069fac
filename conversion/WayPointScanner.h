#pragma once

#include "conversion/RouteLineParser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kalmo {

// A line of a route list whose words may make it a way point: it contains "bei" and none of the three words
// that rule a line out (the scanner's source names them). [begin, end) in the text; line counts the lines
// before it.
struct WordCandidate {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t line = 0;
};

// Goes over a whole text once, a block of 64 bytes at a time, and finds its lines (as ForEachRouteLine splits
// them) together with the words in each: the checks that every line needs are done for all bytes at once
// instead of line by line, and "bei" is found whole by them.
class WayPointScanner {
public:
    // What the vector code finds in a block of 64 bytes, a bit for each byte.
    struct Masks {
        std::uint64_t breaks = 0; // CR and byte 0
        std::uint64_t lineFeeds = 0;
        std::uint64_t bei = 0;   // where "bei" begins
        std::uint64_t other = 0; // where "rec", "lin" or "ger" begins
    };
    static constexpr std::size_t BatchBlocks = 4;
    // Makes the masks of a few blocks at once.
    using BatchMasksFunction = void (*)(const char*, Masks*, std::size_t);

    // Which code makes the masks: the widest the processor has (AVX2, else SSE2), or a narrower one that
    // every processor of its kind has, so that the code older processors run is tested on any machine. Sse2
    // is Portable where the compiler has no SSE2 (32-bit x86 builds).
    enum class Code { Widest, Sse2, Portable };

    explicit WayPointScanner(std::string_view text, Code code = Code::Widest);

    // The words of a text taken as one line (line breaks are not looked for): WordBei when "bei" occurs,
    // WordOther when one of the words that rule a line out does. A line is a way point only with exactly
    // WordBei.
    static constexpr unsigned WordBei = 1, WordOther = 2;
    static unsigned WordsOf(std::string_view text, Code code = Code::Widest);

    // Writes up to capacity more candidates, in order, and returns how many; 0 once the text is done.
    std::size_t Scan(WordCandidate* out, std::size_t capacity);

    // Lines found so far: all lines of the text once Scan has returned 0.
    std::size_t Lines() const { return m_lines; }
    // Whether a byte 0 ended the text.
    bool EndedByZero() const { return m_endedByZero; }

private:
    // Loads the masks of the block at m_blockBase; false when the text is done.
    bool LoadBlock();

    std::string_view m_text;
    BatchMasksFunction m_batchMasks;
    std::size_t m_blockBase = 0;
    bool m_blockLoaded = false;
    Masks m_batch[BatchBlocks]; // the masks of the next few blocks, made together
    std::size_t m_batchNext = 0;
    std::size_t m_batchSize = 0;
    std::uint64_t m_breaks = 0; // CR, LF and byte 0 of the block not yet handled
    std::uint64_t m_bei = 0;    // where "bei" begins, not yet taken
    std::uint64_t m_other = 0;  // where "rec", "lin" or "ger" begins, not yet looked at
    std::size_t m_lineStart = 0;
    unsigned m_words = 0;
    std::size_t m_lines = 0;
    bool m_done = false;
    bool m_endedByZero = false;
};

// Calls onWayPoint(line, wayPoint) for each way point of a whole text, in order, with the number of lines
// before it and what the parser took from it: the way points that ForEachRouteLine and ParseWayPoint find.
// lines is set to the number of lines. Returns false when a byte 0 ended the text.
template <typename OnWayPoint>
bool ForEachWayPoint(std::string_view text, std::size_t& lines, OnWayPoint&& onWayPoint,
                     WayPointScanner::Code code = WayPointScanner::Code::Widest) {
    WayPointScanner scanner(text, code);
    WordCandidate batch[64];
    for (std::size_t count; (count = scanner.Scan(batch, 64)) != 0;) {
        for (std::size_t i = 0; i < count; ++i) {
            const RouteLineView wayPoint =
                ParseRouteLineView(text.substr(batch[i].begin, batch[i].end - batch[i].begin));
            if (!wayPoint.Name.empty()) {
                onWayPoint(batch[i].line, wayPoint);
            }
        }
    }
    lines = scanner.Lines();
    return !scanner.EndedByZero();
}

} // namespace kalmo
