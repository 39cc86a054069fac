#include "conversion/RouteSource.h"

#include "tests/support/FedText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kalmo {
namespace {

using test::Source;

struct Pieces {
    std::vector<SourcePiece> pieces;
    std::string joined;
    bool utf8 = false;
};

Pieces Read(const std::string& text, Source source, bool askUtf8) {
    test::Fed fed = test::Open(text, source);
    RouteSource routeSource(fed.fd);
    Pieces read;
    if (askUtf8) {
        read.utf8 = routeSource.IsUtf8();
    }
    for (;;) {
        SourcePiece& piece = read.pieces.emplace_back();
        if (!routeSource.Next(piece)) {
            ADD_FAILURE() << "read failed";
            break;
        }
        read.joined.append(piece.text);
        if (piece.last) {
            break;
        }
    }
    ::close(fed.fd);
    if (fed.feeder.joinable()) {
        fed.feeder.join();
    }
    return read;
}

bool IsBreak(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

// However a text is cut, the pieces are the text up to its first byte 0, each at most a piece long: whole
// lines, cut after a line break and never inside a CR LF; and for a line longer than a piece, fragments of
// that line alone, none cut inside a UTF-8 sequence, the last one ending with the line's break.
TEST(RouteSourceTest, PiecesAreWholeLinesOrFragmentsOfOneLongLine) {
    constexpr std::size_t Piece = RouteSource::PieceSize;
    const std::string ae = "\xc3\xa4"; // two bytes of UTF-8
    std::string longUtf8;
    while (longUtf8.size() < 3 * Piece) {
        longUtf8 += ae + "\xe2\x82\xac"; // and three
    }
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"short lines", std::string(3 * Piece / 40, 'x').append("\r\n").append(std::string(Piece, 'y'))},
        {"a CR LF at a piece's end",
         std::string(Piece - 1, 'x') + "\r\n" + std::string(Piece, 'y') + "\r\nz"},
        {"a long line ending in a CR LF at a fragment's end", std::string(2 * Piece - 1, 'x') + "\r\nz"},
        {"a long line of UTF-8", "a\n" + longUtf8 + "\nb"},
        {"a long line ended by a byte 0",
         "a\r\n" + std::string(Piece + 7, 'x') + std::string(1, '\0') + "gone"},
        {"a long line at the end", "a\r" + std::string(2 * Piece + 3, 'x')},
        {"lines of every length",
         [] {
             std::string text;
             for (std::size_t length = 1; text.size() < 5 * Piece; length = length * 3 + 1) {
                 text += std::string(length % (3 * Piece), 'x') + (length % 2 ? "\r\n" : "\n");
             }
             return text;
         }()},
    };
    for (const Source source : {Source::File, Source::Pipe}) {
        for (const auto& [name, text] : texts) {
            SCOPED_TRACE(std::string(name) + (source == Source::File ? " (file)" : " (pipe)"));
            const Pieces read = Read(text, source, false);
            const std::size_t zero = text.find('\0');
            ASSERT_TRUE(read.joined == text.substr(0, zero == std::string::npos ? text.size() : zero + 1));
            bool inLine = false;
            std::size_t offset = 0;
            for (const SourcePiece& piece : read.pieces) {
                const std::string_view t = piece.text;
                EXPECT_LE(t.size(), Piece);
                EXPECT_EQ(piece.offset, offset);
                offset += t.size();
                EXPECT_EQ(piece.continued, inLine);
                if (!t.empty() && !piece.last) {
                    EXPECT_FALSE(t.back() == '\r' && text[offset] == '\n') << "a CR LF cut at " << offset;
                }
                if (piece.Fragment()) {
                    // One line only: no break before the end, and the end only where the line ends.
                    const std::size_t firstBreak = t.find_first_of(std::string_view("\r\n\0", 3));
                    EXPECT_TRUE(firstBreak == std::string_view::npos || t.size() - firstBreak <= 2)
                        << firstBreak;
                    EXPECT_EQ(piece.unfinished, firstBreak == std::string_view::npos && !piece.last);
                    if (piece.unfinished) {
                        EXPECT_NE(static_cast<unsigned char>(text[offset]) & 0xC0, 0x80)
                            << "a UTF-8 sequence cut at " << offset;
                    }
                } else if (!piece.last) {
                    EXPECT_TRUE(IsBreak(t.back())) << "a line cut at " << offset;
                }
                inLine = piece.unfinished;
            }
            EXPECT_TRUE(read.pieces.back().last);
        }
    }
}

// Whether the text is UTF-8 is told before the first piece, from a file read twice and from a pipe read
// ahead; long lines of UTF-8 cut into fragments stay UTF-8, and the pieces are the same either way.
TEST(RouteSourceTest, TellsUtf8FromTheWholeText) {
    std::string utf8 = "bei (1,2) M\xc3\xbcller.\r\n";
    while (utf8.size() < 3 * RouteSource::PieceSize) {
        utf8 += "\xe2\x82\xac";
    }
    utf8 += "\r\nEnde";
    for (const Source source : {Source::File, Source::Pipe}) {
        SCOPED_TRACE(source == Source::File ? "file" : "pipe");
        const Pieces read = Read(utf8, source, true);
        EXPECT_TRUE(read.utf8);
        EXPECT_TRUE(read.joined == utf8);
        EXPECT_FALSE(Read(utf8 + "\xfc", source, true).utf8);
        EXPECT_TRUE(Read(utf8 + std::string(1, '\0') + "\xfc", source, true).utf8)
            << "nothing after a byte 0 counts";
    }
}

} // namespace
} // namespace kalmo
