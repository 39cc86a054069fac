/*
 * Checks route-list bytes for well-formed UTF-8 and copies names into XML character data, decoding
 * them as either UTF-8 or Windows-1252. Both loops skip quickly over bytes that need no work:
 * blocks of sixteen ASCII bytes under SSE2, or runs of printable ASCII without markup characters.
 * Everything else goes through utf8::Decode one sequence at a time.
 */
#include "conversion/TextEncoding.h"

#include "platform/Utf8.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kalmo {
namespace {

// Windows-1252's characters for the bytes 0x80 to 0x9F; the unassigned five stand for themselves.
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Where the next byte that is not plain printable ASCII stands (from 0x20 to 0x7E, apart from "&", "<", ">"),
// or the size: runs of such bytes are copied whole.
std::size_t PlainRun(std::string_view text) {
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Tab, CR and LF end the run as well, and AppendXmlText's switch then passes them through
        // on its own.
        if (byte < 0x20 || byte > 0x7E || byte == '&' || byte == '<' || byte == '>') {
            break;
        }
    }
    return i;
}

} // namespace

bool IsUtf8UpToZero(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t size = bytes.size();
    while (i < size) {
#ifdef __SSE2__
        // Sixteen bytes at a time while they are ASCII without a zero: the common case.
        while (size - i >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
            // OR-ing each byte with its comparison to zero sets the top bit wherever a byte is
            // non-ASCII or zero, so any bit in the mask ends the block loop and leaves that byte
            // to the loop below.
            if (_mm_movemask_epi8(_mm_or_si128(block, _mm_cmpeq_epi8(block, _mm_setzero_si128()))) != 0) {
                break;
            }
            i += 16;
        }
        // When the blocks cover the whole text (32 ASCII bytes, say), bytes[i] below would
        // otherwise be read at the end.
        if (i == size) {
            break;
        }
#endif
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // A zero ends the check: the bytes after it are never looked at.
        if (byte == 0) {
            return true;
        }
        if (byte < 0x80) {
            ++i;
            continue;
        }
        char32_t ignored = 0;
        const std::size_t length = utf8::Decode(bytes.substr(i), ignored);
        // A length of 0 marks a sequence that is not well-formed, and one such sequence rejects
        // the whole text.
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

void AppendXmlText(std::string& out, std::string_view bytes, TextEncoding encoding) {
    while (!bytes.empty()) {
        if (const std::size_t plain = PlainRun(bytes); plain != 0) {
            out.append(bytes.data(), plain);
            bytes.remove_prefix(plain);
            continue;
        }
        const auto byte = static_cast<unsigned char>(bytes[0]);
        std::size_t length = 1;
        char32_t codePoint = byte;
        if (byte >= 0x80) {
            if (encoding == TextEncoding::Windows1252) {
                // Windows-1252 bytes from 0xA0 up are their own code points, each one byte long.
                codePoint = byte < 0xA0 ? Cp1252High[byte - 0x80] : byte;
            } else if (length = utf8::Decode(bytes, codePoint); length == 0) {
                // Stepping over just one byte lets the next byte start afresh, so a lone
                // continuation byte between ASCII letters costs one U+FFFD and nothing more.
                length = 1;
                codePoint = 0xFFFD;
            }
        }
        bytes.remove_prefix(length);
        switch (codePoint) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '\t':
        case '\n':
        case '\r':
            out.push_back(static_cast<char>(codePoint));
            break;
        default:
            // Every other character below 0x20 is dropped here, a byte 0 included, and so are
            // U+FFFE and U+FFFF; the U+FFFD from a bad sequence passes and is written.
            if (codePoint >= 0x20 && codePoint != 0xFFFE && codePoint != 0xFFFF) {
                utf8::Append(out, codePoint);
            }
        }
    }
}

} // namespace kalmo
