#include "conversion/WayPointScanner.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace kalmo {
namespace {

constexpr unsigned Bei = WayPointScanner::WordBei, Other = WayPointScanner::WordOther;
constexpr std::size_t BlockSize = 64;
// The masks of a block read up to two bytes past it, so that a word at its end is seen whole.
constexpr std::size_t Overhang = 2;

// Whether "rechts", "links" or "geradeaus" begins at pos, for a position whose first three bytes are "rec",
// "lin" or "ger". None of the words holds a line break, so looking past the line's end finds none either.
bool OtherWordAt(std::string_view text, std::size_t pos) {
    const std::string_view rest = text.substr(pos);
    switch (rest[0]) {
    case 'r':
        return rest.starts_with("rechts");
    case 'l':
        return rest.starts_with("links");
    default:
        return rest.starts_with("geradeaus");
    }
}

using Masks = WayPointScanner::Masks;

// The masks of the 64 bytes at p (which can be read up to p[65]): line breaks (CR and byte 0; LF apart),
// where "bei" begins, and where "rec", "lin" or "ger" begins. Byte by byte, for processors without vector
// code.
Masks BlockMasksPortable(const char* p) {
    Masks masks;
    for (unsigned k = 0; k < BlockSize; ++k) {
        const std::uint64_t bit = std::uint64_t{1} << k;
        const std::string_view three(p + k, 3);
        if (p[k] == '\r' || p[k] == '\0') {
            masks.breaks |= bit;
        }
        if (p[k] == '\n') {
            masks.lineFeeds |= bit;
        }
        if (three == "bei") {
            masks.bei |= bit;
        }
        if (three == "rec" || three == "lin" || three == "ger") {
            masks.other |= bit;
        }
    }
    return masks;
}

void BatchMasksPortable(const char* p, Masks* out, std::size_t blocks) {
    for (std::size_t block = 0; block < blocks; ++block) {
        out[block] = BlockMasksPortable(p + block * BlockSize);
    }
}

#ifdef __SSE2__
// The same, 16 bytes at a time (every x86-64 processor has SSE2).
[[gnu::always_inline]] inline Masks BlockMasksSse2(const char* p) {
    Masks masks;
    const auto is = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    for (int part = 0; part < 4; ++part) {
        const char* const at = p + 16 * part;
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2));
        const __m128i breaks = _mm_or_si128(is(first, '\r'), is(first, '\0'));
        const __m128i secondE = is(second, 'e');
        const __m128i bei = _mm_and_si128(_mm_and_si128(is(first, 'b'), secondE), is(third, 'i'));
        const __m128i rec = _mm_and_si128(_mm_and_si128(is(first, 'r'), secondE), is(third, 'c'));
        const __m128i ger = _mm_and_si128(_mm_and_si128(is(first, 'g'), secondE), is(third, 'r'));
        const __m128i lin = _mm_and_si128(_mm_and_si128(is(first, 'l'), is(second, 'i')), is(third, 'n'));
        const auto bits = [](__m128i mask) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(mask)));
        };
        masks.breaks |= bits(breaks) << (16 * part);
        masks.lineFeeds |= bits(is(first, '\n')) << (16 * part);
        masks.bei |= bits(bei) << (16 * part);
        masks.other |= bits(_mm_or_si128(_mm_or_si128(rec, ger), lin)) << (16 * part);
    }
    return masks;
}

// A few blocks at a time, so that the constants are set up once for them.
void BatchMasksSse2(const char* p, Masks* out, std::size_t blocks) {
    for (std::size_t block = 0; block < blocks; ++block) {
        out[block] = BlockMasksSse2(p + block * BlockSize);
    }
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The same with 32 bytes at a time, where the processor has AVX2 (nearly every x86 processor since 2013).
__attribute__((target("avx2"))) inline __m256i Is(__m256i bytes, char c) {
    return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c));
}

__attribute__((target("avx2"))) inline std::uint64_t Bits(__m256i mask) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
}

__attribute__((target("avx2"), always_inline)) inline Masks BlockMasksAvx2(const char* p) {
    Masks masks;
    for (int part = 0; part < 2; ++part) {
        const char* const at = p + 32 * part;
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
        const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
        const __m256i breaks = _mm256_or_si256(Is(first, '\r'), Is(first, '\0'));
        const __m256i secondE = Is(second, 'e');
        const __m256i bei = _mm256_and_si256(_mm256_and_si256(Is(first, 'b'), secondE), Is(third, 'i'));
        const __m256i rec = _mm256_and_si256(_mm256_and_si256(Is(first, 'r'), secondE), Is(third, 'c'));
        const __m256i ger = _mm256_and_si256(_mm256_and_si256(Is(first, 'g'), secondE), Is(third, 'r'));
        const __m256i lin =
            _mm256_and_si256(_mm256_and_si256(Is(first, 'l'), Is(second, 'i')), Is(third, 'n'));
        masks.breaks |= Bits(breaks) << (32 * part);
        masks.lineFeeds |= Bits(Is(first, '\n')) << (32 * part);
        masks.bei |= Bits(bei) << (32 * part);
        masks.other |= Bits(_mm256_or_si256(_mm256_or_si256(rec, ger), lin)) << (32 * part);
    }
    return masks;
}

__attribute__((target("avx2"))) void BatchMasksAvx2(const char* p, Masks* out, std::size_t blocks) {
    for (std::size_t block = 0; block < blocks; ++block) {
        out[block] = BlockMasksAvx2(p + block * BlockSize);
    }
}

bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

WayPointScanner::BatchMasksFunction BatchMasksFor([[maybe_unused]] WayPointScanner::Code code) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (code == WayPointScanner::Code::Widest && HasAvx2()) {
        return BatchMasksAvx2;
    }
#endif
#ifdef __SSE2__
    if (code != WayPointScanner::Code::Portable) {
        return BatchMasksSse2;
    }
#endif
    return BatchMasksPortable;
}

} // namespace

unsigned WayPointScanner::WordsOf(std::string_view text, Code code) {
    const BatchMasksFunction batchMasks = BatchMasksFor(code);
    constexpr std::size_t BatchSize = BatchBlocks * BlockSize;
    unsigned words = 0;
    for (std::size_t base = 0; base < text.size() && words < Other; base += BatchSize) {
        Masks batch[BatchBlocks];
        const std::size_t left = text.size() - base;
        std::size_t blocks = BatchBlocks;
        if (left >= BatchSize + Overhang) {
            batchMasks(text.data() + base, batch, BatchBlocks);
        } else {
            // The end, from a copy with room behind it: the bytes past the text are zeros, which begin no
            // word.
            char tail[BatchSize + 32] = {};
            std::memcpy(tail, text.data() + base, std::min(left, BatchSize + Overhang));
            blocks = std::min((left + BlockSize - 1) / BlockSize, BatchBlocks);
            batchMasks(tail, batch, blocks);
        }
        for (std::size_t block = 0; block < blocks; ++block) {
            words |= batch[block].bei != 0 ? Bei : 0u;
            for (std::uint64_t found = batch[block].other; found != 0 && words < Other; found &= found - 1) {
                const std::size_t pos =
                    base + block * BlockSize + static_cast<std::size_t>(std::countr_zero(found));
                if (pos < text.size() && OtherWordAt(text, pos)) {
                    words |= Other;
                }
            }
        }
    }
    return words;
}

WayPointScanner::WayPointScanner(std::string_view text, Code code)
    : m_text(text), m_batchMasks(BatchMasksFor(code)) {}

bool WayPointScanner::LoadBlock() {
    if (m_blockBase >= m_text.size()) {
        return false;
    }
    if (m_batchNext == m_batchSize) {
        const std::size_t left = m_text.size() - m_blockBase;
        m_batchNext = 0;
        if (left >= BatchBlocks * BlockSize + Overhang) {
            m_batchSize = BatchBlocks;
            m_batchMasks(m_text.data() + m_blockBase, m_batch, BatchBlocks);
        } else {
            // The end of the text, from a copy with room behind it; the bytes past the text count as nothing.
            char tail[BatchBlocks * BlockSize + 32] = {};
            std::memcpy(tail, m_text.data() + m_blockBase, left);
            // (Up to two bytes may be left for one more round.)
            m_batchSize = std::min((left + BlockSize - 1) / BlockSize, BatchBlocks);
            m_batchMasks(tail, m_batch, m_batchSize);
            const std::size_t inLast = left - (m_batchSize - 1) * BlockSize;
            if (inLast < BlockSize) {
                const std::uint64_t inText = (std::uint64_t{1} << inLast) - 1;
                Masks& last = m_batch[m_batchSize - 1];
                last.breaks &= inText;
                last.lineFeeds &= inText;
                last.bei &= inText;
                last.other &= inText;
            }
        }
    }
    const Masks& masks = m_batch[m_batchNext++];
    // The LF of a CR LF ends no line of its own: it is left out here, and the CR's line end steps over it.
    // (A byte 0 among the breaks does no harm: nothing after it counts.)
    const std::uint64_t afterReturn =
        (masks.breaks << 1) | (m_blockBase != 0 && m_text[m_blockBase - 1] == '\r' ? 1 : 0);
    m_breaks = masks.breaks | (masks.lineFeeds & ~afterReturn);
    m_bei = masks.bei;
    m_other = masks.other;
    m_blockLoaded = true;
    return true;
}

std::size_t WayPointScanner::Scan(WordCandidate* out, std::size_t capacity) {
    // The state is kept in locals while the loop runs: the candidates written could alias the members.
    std::uint64_t breaks = m_breaks, bei = m_bei, other = m_other;
    std::size_t lineStart = m_lineStart, lines = m_lines;
    unsigned words = m_words;
    const std::string_view text = m_text;
    // Notes the words that begin below the mask's bits; once one of the other three is there, nothing more
    // can make the line a way point.
    const auto takeWords = [&](std::uint64_t below) __attribute__((always_inline)) {
        words |= (bei & below) != 0 ? Bei : 0u;
        for (std::uint64_t found = other & below; found != 0 && words < Other; found &= found - 1) {
            if (OtherWordAt(text, m_blockBase + static_cast<std::size_t>(std::countr_zero(found)))) {
                words |= Other;
            }
        }
        bei &= ~below;
        other &= ~below;
    };
    std::size_t count = 0;
    while (count < capacity && !m_done) {
        if (!m_blockLoaded) {
            if (!LoadBlock()) {
                // The end: a last line without a break behind it.
                if (lineStart < text.size()) {
                    if (words == Bei) {
                        out[count++] = {lineStart, text.size(), lines};
                    }
                    ++lines;
                }
                m_done = true;
                break;
            }
            breaks = m_breaks;
            bei = m_bei;
            other = m_other;
        }
        if (breaks == 0) {
            takeWords(~std::uint64_t{0});
            m_blockBase += BlockSize;
            m_blockLoaded = false;
            continue;
        }
        const unsigned bit = static_cast<unsigned>(std::countr_zero(breaks));
        breaks &= breaks - 1;
        takeWords((std::uint64_t{1} << bit) - 1);
        const std::size_t pos = m_blockBase + bit;
        const char breakByte = text[pos];
        if (breakByte == '\0') {
            if (pos > lineStart) {
                if (words == Bei) {
                    out[count++] = {lineStart, pos, lines};
                }
                ++lines;
            }
            m_done = true;
            m_endedByZero = true;
            break;
        }
        if (words == Bei) {
            out[count++] = {lineStart, pos, lines};
        }
        ++lines;
        words = 0;
        lineStart = pos + 1 + (breakByte == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 1 : 0);
    }
    m_breaks = breaks;
    m_bei = bei;
    m_other = other;
    m_lineStart = lineStart;
    m_lines = lines;
    m_words = words;
    return count;
}

} // namespace kalmo
