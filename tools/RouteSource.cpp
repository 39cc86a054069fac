#include "tools/RouteSource.h"

#include "conversion/RouteListLoader.h"
#include "platform/MappedFile.h"
#include "tools/TextEncoding.h"

#include <cerrno>
#include <deque>
#include <string>
#include <utility>

namespace kalmo {
namespace {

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

class MappedSource : public RouteSource {
public:
    explicit MappedSource(std::unique_ptr<MappedFile> file) : m_file(std::move(file)) {}

    bool Next(SourcePiece& piece) override {
        const std::string_view all = m_file->Bytes();
        piece.offset = m_position;
        std::size_t end = all.size();
        if (all.size() - m_position > PieceSize) {
            // After the first break from the piece's size on; a byte 0 ends the text there.
            const char* const begin = all.data();
            const char* q = FindRouteLineBreak(begin + m_position + PieceSize, begin + all.size());
            if (q != begin + all.size()) {
                if (*q == '\r' && q + 1 != begin + all.size() && q[1] == '\n') {
                    ++q;
                }
                end = static_cast<std::size_t>(q - begin) + 1;
            }
        }
        piece.text = all.substr(m_position, end - m_position);
        m_position = end;
        piece.last = end == all.size() || all[end - 1] == '\0';
        return true;
    }

    void Done(const SourcePiece& piece) override { m_file->Release(piece.offset, piece.text.size()); }

    bool IsUtf8() override {
        const bool utf8 = IsUtf8UpToZero(m_file->Bytes());
        // The check brought every page in; the pieces bring them in again as they go.
        m_file->Release(0, m_file->Bytes().size());
        return utf8;
    }

    bool Damaged() const override { return m_file->Damaged(); }

private:
    std::unique_ptr<MappedFile> m_file;
    std::size_t m_position = 0;
};

class ReadSource : public RouteSource {
public:
    explicit ReadSource(int fd) : m_fd(fd) {}

    bool Next(SourcePiece& piece) override {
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

    bool IsUtf8() override {
        const std::int64_t start = RegularFileOffset(m_fd);
        if (start >= 0) {
            // A file is read through once for the answer and then again from where it began: nothing is held.
            SourcePiece scratch;
            bool utf8 = true;
            while (!m_ended && utf8) {
                if (!Read(scratch)) {
                    break; // the conversion reads it again and reports the failure in its turn
                }
                utf8 = IsUtf8UpToZero(scratch.text);
            }
            if (SeekTo(m_fd, start)) {
                m_carry.clear();
                m_offset = 0;
                m_ended = false;
                return utf8;
            }
            m_aheadError = errno;
            return utf8;
        }
        // A pipe can be read once only: what is read for the answer is kept for the conversion.
        while (!m_ended) {
            SourcePiece& piece = m_ahead.emplace_back();
            if (!Read(piece)) {
                // Told at the piece's turn; until then the pieces before it are converted as they are.
                m_aheadError = errno;
                m_ahead.pop_back();
                return true;
            }
            // Pieces end after line breaks, so no sequence spans two of them.
            if (!IsUtf8UpToZero(piece.text)) {
                return false;
            }
        }
        return true;
    }

private:
    // Reads the next piece: false on a read error.
    bool Read(SourcePiece& piece) {
        ReadBuffer& input = piece.buffer;
        input.Assign(m_carry);
        m_carry.clear();
        piece.offset = m_offset;
        piece.last = false;
        // Read until the piece holds a whole line at least, so that a line longer than a piece is not cut.
        // Only the bytes that a read brings are searched for a place to cut, and the last byte before them (a
        // final CR is no place to cut until the next byte is known): a line of many megabytes is searched
        // once, not after every read.
        std::size_t cut = std::string::npos;
        while (!m_ended && (cut == std::string::npos || input.View().size() < PieceSize)) {
            const std::size_t searchFrom = input.View().empty() ? 0 : input.View().size() - 1;
            // Up to a piece's size; past it (a long line) a piece at a time.
            const std::size_t held = input.View().size();
            const ssize_t count = input.ReadMore(m_fd, held < PieceSize ? PieceSize - held : PieceSize);
            if (count < 0) {
                return false;
            }
            if (count == 0) {
                m_ended = true;
                break;
            }
            // Nothing after a byte 0 counts: stop reading there, or an endless input without line breaks (a
            // device, a binary file) would be read without end.
            const std::string_view fresh =
                input.View().substr(input.View().size() - static_cast<std::size_t>(count));
            if (const std::size_t zero = fresh.find('\0'); zero != std::string_view::npos) {
                input.Truncate(input.View().size() - fresh.size() + zero + 1);
                m_ended = true;
                break;
            }
            if (const std::size_t found = LastCut(input.View().substr(searchFrom));
                found != std::string_view::npos) {
                cut = searchFrom + found;
            }
        }
        if (!m_ended && cut != std::string::npos) {
            m_carry.assign(input.View().substr(cut));
            input.Truncate(cut);
        }
        piece.text = input.View();
        piece.last = m_ended;
        m_offset += piece.text.size();
        return true;
    }

    int m_fd;
    std::string m_carry; // bytes read after the last line break of a piece
    std::size_t m_offset = 0;
    bool m_ended = false;
    std::deque<SourcePiece> m_ahead; // read by IsUtf8, not handed out yet
    int m_aheadError = 0;
};

} // namespace

std::unique_ptr<RouteSource> RouteSource::Open(int fd) {
    return Read(fd);
}

std::unique_ptr<RouteSource> RouteSource::Read(int fd) {
    return std::make_unique<ReadSource>(fd);
}

std::unique_ptr<RouteSource> RouteSource::Map(int fd) {
    std::unique_ptr<MappedFile> file = MappedFile::Map(fd);
    if (!file) {
        return nullptr;
    }
    return std::make_unique<MappedSource>(std::move(file));
}

} // namespace kalmo
