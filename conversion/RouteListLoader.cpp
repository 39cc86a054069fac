/*
 * Splits route list bytes into lines ending at CR LF, a lone CR or a lone LF, and stops at a byte
 * 0. FindRouteLineBreak finds each break. RouteLineSplitter keeps an unfinished line and a pending
 * CR from one piece to the next. ReadRouteList feeds it 256 KiB reads from a descriptor and then
 * calls Finish. LoadRouteList collects the lines in a vector.
 */
#include "conversion/RouteListLoader.h"

#include "platform/FileIo.h"
#include "platform/SystemError.h"

#include <array>
#include <cerrno>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kalmo {
namespace {

// Marks the three bytes that end a line, for the byte-by-byte scan.
constexpr std::array<bool, 256> MakeBreakTable() {
    std::array<bool, 256> table{};
    table['\r'] = true;
    table['\n'] = true;
    table[0] = true;
    return table;
}
constexpr std::array<bool, 256> IsBreak = MakeBreakTable();

} // namespace

// Route lists run to hundreds of megabytes, so the scan looks at sixteen bytes at a time where the processor
// allows it.
const char* FindRouteLineBreak(const char* p, const char* end) {
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                                          _mm_cmpeq_epi8(bytes, zero));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0) {
            // Bit i of the mask is set when byte i matched, so the lowest set bit is the first
            // break: mask 0x0024 gives p + 2.
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
    }
#endif
    // Covers the last fewer than sixteen bytes, or the whole range without SSE2.
    while (p != end && !IsBreak[static_cast<unsigned char>(*p)]) {
        ++p;
    }
    return p;
}

void RouteLineSplitter::Emit(std::string_view tail) {
    // Without an unfinished line from earlier pieces, the line goes on straight from the piece,
    // uncopied.
    if (m_partial.empty()) {
        m_onLine(tail);
        return;
    }
    m_partial.append(tail);
    m_onLine(m_partial);
    m_partial.clear();
}

bool RouteLineSplitter::Feed(std::string_view piece) {
    if (m_ended) {
        return false;
    }
    const char* p = piece.data();
    const char* const end = p + piece.size();
    // The previous piece ended in CR, so a LF opening this piece completes that CR LF and must not
    // yield an empty line.
    if (m_skipLineFeed && p != end) {
        m_skipLineFeed = false;
        if (*p == '\n') {
            ++p;
        }
    }
    while (p != end) {
        const char* q = FindRouteLineBreak(p, end);
        if (q == end) {
            m_partial.append(p, end);
            return true;
        }
        const std::string_view line(p, static_cast<std::size_t>(q - p));
        if (*q == '\0') {
            // A byte 0 right after a break yields no empty line; "ab" then byte 0 yields "ab".
            if (!line.empty() || !m_partial.empty()) {
                Emit(line);
            }
            m_ended = true;
            return false;
        }
        Emit(line);
        if (*q == '\r') {
            // A CR as the last byte may be half of a CR LF split across pieces.
            if (q + 1 == end) {
                m_skipLineFeed = true;
            } else if (q[1] == '\n') {
                ++q;
            }
        }
        p = q + 1;
    }
    return true;
}

void RouteLineSplitter::Finish() {
    // After a byte 0 the unfinished line was already handed over.
    if (!m_ended && !m_partial.empty()) {
        m_onLine(m_partial);
        m_partial.clear();
    }
    m_ended = true;
}

std::vector<std::string> SplitRouteLines(std::string_view text) {
    std::vector<std::string> lines;
    ForEachRouteLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string CannotOpenMessage(const std::string& path, int error) {
    return "Datei " + path + " kann nicht geöffnet werden. " + SystemErrorText(error);
}

bool ReadRouteList(const std::string& path, const RouteLineSplitter::LineHandler& onLine,
                   std::string& errorMessage) {
    const int fd = OpenForReading(path);
    if (fd < 0) {
        errorMessage = CannotOpenMessage(path, errno);
        return false;
    }
    RouteLineSplitter splitter(onLine);
    std::vector<char> piece(256 * 1024);
    for (;;) {
        const ssize_t count = ReadSome(fd, piece.data(), piece.size());
        if (count < 0) {
            errorMessage = CannotOpenMessage(path, errno);
            CloseFile(fd);
            return false;
        }
        // A byte 0 ends the text: nothing behind it is read.
        if (count == 0 || !splitter.Feed(std::string_view(piece.data(), static_cast<std::size_t>(count)))) {
            break;
        }
    }
    CloseFile(fd);
    splitter.Finish();
    return true;
}

bool LoadRouteList(const std::string& path, std::vector<std::string>& lines, std::string& errorMessage) {
    lines.clear();
    const bool read = ReadRouteList(
        path, [&lines](std::string_view line) { lines.emplace_back(line); }, errorMessage);
    if (!read) {
        // Lines handed over before a failed read are dropped.
        lines.clear();
    }
    return read;
}

} // namespace kalmo
