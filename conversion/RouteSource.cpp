#include "conversion/RouteSource.h"

#include "conversion/TextEncoding.h"
#include "platform/SystemError.h"
#include "platform/Utf8.h"

#include <array>
#include <cerrno>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kalmo {
namespace {

constexpr std::array<bool, 256> MakeBreakTable() {
    std::array<bool, 256> table{};
    table['\r'] = true;
    table['\n'] = true;
    table[0] = true;
    return table;
}
constexpr std::array<bool, 256> IsBreak = MakeBreakTable();

// The first CR, LF or byte 0 in [p, end), or end. A line of hundreds of megabytes is searched sixteen bytes
// at a time where the processor allows it.
const char* FindLineBreak(const char* p, const char* end) {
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
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
    }
#endif
    while (p != end && !IsBreak[static_cast<unsigned char>(*p)]) {
        ++p;
    }
    return p;
}

// Where a piece may end so that no line, and no CR LF pair, is cut: after the last LF, or after the last CR
// that is not the final byte (a final CR may be the first half of a CR LF). npos when there is no such place.
std::size_t LastCut(std::string_view bytes) {
    for (std::size_t i = bytes.size(); i-- > 0;) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && i + 1 < bytes.size())) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// Where a fragment of a long line may end: not after a CR that may be the first half of a CR LF, and not
// inside a UTF-8 sequence, so that every piece can be checked for UTF-8 on its own.
std::size_t FragmentEnd(std::string_view bytes) {
    std::size_t end = bytes.size();
    if (end > 0 && bytes[end - 1] == '\r') {
        --end;
    }
    std::size_t lead = end;
    while (lead > 0 && end - lead < 3 && utf8::IsContinuation(static_cast<unsigned char>(bytes[lead - 1]))) {
        --lead;
    }
    if (lead > 0) {
        if (utf8::SequenceLength(static_cast<unsigned char>(bytes[lead - 1])) > end - lead + 1) {
            end = lead - 1; // the sequence goes on in the next fragment
        }
    }
    return end == 0 ? bytes.size() : end;
}

} // namespace

std::string CannotOpenMessage(const std::string& path, int error) {
    return "Datei " + path + " kann nicht geöffnet werden. " + SystemErrorText(error);
}

RouteSource::~RouteSource() {
    if (m_kept >= 0) {
        CloseFile(m_kept);
    }
}

bool RouteSource::Next(SourcePiece& piece) {
    if (!m_ahead.empty()) {
        std::swap(piece, m_ahead.front());
        m_ahead.pop_front();
        return true;
    }
    if (m_aheadError != 0) {
        errno = m_aheadError;
        return false;
    }
    return Read(piece);
}

bool RouteSource::IsUtf8() {
    const std::int64_t start = RegularFileOffset(m_fd);
    if (start >= 0) {
        // A file is read through once for the answer and then again from where it began: nothing is held.
        SourcePiece scratch;
        bool utf8 = true;
        while (Read(scratch)) { // a failure is told when the conversion reads again
            utf8 = IsUtf8UpToZero(scratch.text);
            if (!utf8 || scratch.last) {
                break;
            }
        }
        if (SeekTo(m_fd, start)) {
            m_carry.clear();
            m_offset = 0;
            m_ended = false;
            m_inLongLine = false;
            return utf8;
        }
        m_aheadError = errno;
        return utf8;
    }
    return IsUtf8FromPipe();
}

// A pipe can be read once only: what is read for the answer is kept for the conversion, in a temporary file,
// so that a route list of gigabytes does not come to lie in memory; in memory only where no such file can be
// made.
bool RouteSource::IsUtf8FromPipe() {
    const int kept = OpenAnonymousTemporaryFile();
    if (kept >= 0) {
        SourcePiece piece;
        bool utf8 = true;
        while (utf8) {
            if (!Read(piece)) {
                m_aheadError = errno; // told when the conversion comes to it
                break;
            }
            if (!WriteAll(kept, piece.text)) {
                m_aheadError = errno;
                break;
            }
            utf8 = IsUtf8UpToZero(piece.text);
            if (piece.last) {
                break;
            }
        }
        // The bytes read past the last piece belong in front of the rest of the pipe.
        if (m_aheadError == 0 && !WriteAll(kept, m_carry)) {
            m_aheadError = errno;
        }
        if (m_aheadError == 0 && !SeekTo(kept, 0)) {
            m_aheadError = errno;
        }
        // From now on the pieces come from the file first, then from the rest of the pipe.
        m_kept = kept;
        m_pipeDone = m_ended;
        m_carry.clear();
        m_offset = 0;
        m_ended = false;
        m_inLongLine = false;
        return utf8;
    }
    for (;;) {
        SourcePiece& piece = m_ahead.emplace_back();
        if (!Read(piece)) {
            // Told at the piece's turn; until then the pieces before it are converted as they are.
            m_aheadError = errno;
            m_ahead.pop_back();
            return true;
        }
        // Pieces end after line breaks or between two characters, so no sequence spans two of them.
        if (!IsUtf8UpToZero(piece.text)) {
            return false;
        }
        if (piece.last) {
            return true;
        }
    }
}

ssize_t RouteSource::ReadMore(ReadBuffer& input, std::size_t count) {
    if (m_kept >= 0) {
        const ssize_t read = input.ReadMore(m_kept, count);
        if (read != 0) {
            return read;
        }
        // The read-ahead is used up: on with the pipe, unless it had ended.
        CloseFile(m_kept);
        m_kept = -1;
        if (m_pipeDone) {
            return 0;
        }
    }
    return input.ReadMore(m_fd, count);
}

bool RouteSource::Read(SourcePiece& piece) {
    ReadBuffer& input = piece.buffer;
    input.Assign(m_carry);
    m_carry.clear();
    piece.offset = m_offset;
    piece.continued = m_inLongLine;
    piece.unfinished = false;
    piece.last = false;
    // Where the piece ends: after its last whole line, or, inside a long line, after that line's break. Only
    // the bytes a read brings are searched, and the last byte before them (a final CR is no place to cut
    // until the next byte is known): a line of many megabytes is searched once, not after every read.
    std::size_t cut = std::string::npos;
    std::size_t searched = 0;
    const auto search = [&] {
        const std::string_view bytes = input.View();
        if (m_inLongLine) {
            const char* const begin = bytes.data();
            const char* const end = begin + bytes.size();
            const char* const found = FindLineBreak(begin + searched, end);
            searched = bytes.size();
            if (found == end) {
                return;
            }
            std::size_t at = static_cast<std::size_t>(found - begin);
            if (*found == '\r') {
                if (at + 1 == bytes.size() && !m_ended) {
                    searched = at; // a LF may follow
                    return;
                }
                if (at + 1 < bytes.size() && bytes[at + 1] == '\n') {
                    ++at;
                }
            }
            cut = at + 1;
            return;
        }
        const std::size_t from = searched == 0 ? 0 : searched - 1;
        if (const std::size_t found = LastCut(bytes.substr(from)); found != std::string_view::npos) {
            cut = from + found;
        }
        searched = bytes.size();
    };
    search();
    while (!m_ended && input.View().size() < PieceSize && !(m_inLongLine && cut != std::string::npos)) {
        const ssize_t count = ReadMore(input, PieceSize - input.View().size());
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            m_ended = true;
        } else if (const std::string_view fresh =
                       input.View().substr(input.View().size() - static_cast<std::size_t>(count));
                   fresh.find('\0') != std::string_view::npos) {
            // Nothing after a byte 0 counts: stop reading there, or an endless input without line breaks (a
            // device, a binary file) would be read without end.
            input.Truncate(input.View().size() - fresh.size() + fresh.find('\0') + 1);
            m_ended = true;
        }
        search();
    }

    std::size_t end = input.View().size();
    if (m_inLongLine) {
        if (cut != std::string::npos) {
            end = cut;
            m_inLongLine = false;
        } else if (m_ended) {
            m_inLongLine = false; // the text's end ends the line
        } else {
            end = FragmentEnd(input.View());
            piece.unfinished = true;
        }
    } else if (!m_ended) {
        if (cut != std::string::npos) {
            end = cut;
        } else {
            // No break in a whole piece: a line longer than a piece, handed out in fragments.
            end = FragmentEnd(input.View());
            piece.unfinished = true;
            m_inLongLine = true;
        }
    }
    m_carry.assign(input.View().substr(end));
    input.Truncate(end);
    piece.text = input.View();
    piece.last = m_ended && m_carry.empty();
    m_offset += piece.text.size();
    return true;
}

} // namespace kalmo
