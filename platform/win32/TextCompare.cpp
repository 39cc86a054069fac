#include "platform/TextCompare.h"

#include "platform/Utf8.h"
#include "platform/WideText.h"

#include <cstdint>
#include <vector>
#include <windows.h>

namespace kalmo {

namespace {

constexpr DWORD CompareFlags = NORM_IGNORECASE;

// A text cut into what the system compares and what compares as itself. The system's comparison is given
// the runs of text between single bytes that stand for themselves: a zero byte (which the system's tables
// would ignore, so that "a\0" would equal "a"), and, when the ANSI code page is UTF-8, every byte that does
// not begin a well-formed sequence (which the system would turn into U+FFFD, so that any two of them would be
// equal).
struct Piece {
    std::string_view run; // when empty: the single byte below
    char byte;
    bool isByte;
};

std::vector<Piece> SplitText(std::string_view text) {
    const bool utf8Code = ::GetACP() == CP_UTF8;
    std::vector<Piece> pieces;
    std::size_t runStart = 0;
    std::size_t pos = 0;
    const auto endRun = [&](std::size_t end) {
        if (end > runStart) {
            pieces.push_back({text.substr(runStart, end - runStart), 0, false});
        }
    };
    while (pos < text.size()) {
        std::size_t length = 1;
        bool alone = text[pos] == '\0';
        if (!alone && utf8Code) {
            char32_t codePoint = 0;
            length = utf8::Decode(text.substr(pos), codePoint);
            alone = length == 0;
        }
        if (alone) {
            endRun(pos);
            pieces.push_back({{}, text[pos], true});
            runStart = ++pos;
        } else {
            pos += length;
        }
    }
    endRun(pos);
    return pieces;
}

bool SameRun(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    const std::wstring wideA = AnsiToUtf16(a);
    const std::wstring wideB = AnsiToUtf16(b);
    return ::CompareStringW(LOCALE_USER_DEFAULT, CompareFlags, wideA.data(), static_cast<int>(wideA.size()),
                            wideB.data(), static_cast<int>(wideB.size())) == CSTR_EQUAL;
}

// The system's sort key of the run under the comparison's flags: keys are equal exactly when the comparison
// finds the runs equal.
std::string SortKey(std::string_view run) {
    const std::wstring wide = AnsiToUtf16(run);
    const int size = static_cast<int>(wide.size());
    const int bytes =
        ::LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | CompareFlags, wide.data(), size, nullptr, 0);
    if (bytes <= 0) {
        return std::string(run); // no key to be had: the run stands for itself
    }
    std::string key(static_cast<std::size_t>(bytes), '\0');
    // With LCMAP_SORTKEY the output is bytes, passed through the wide pointer.
    ::LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | CompareFlags, wide.data(), size,
                   reinterpret_cast<LPWSTR>(key.data()), bytes);
    return key;
}

} // namespace

std::string FoldCase(std::string_view text) {
    // Each piece tagged, a key with its length in front, so that different cuttings never give one form.
    std::string folded;
    for (const Piece& piece : SplitText(text)) {
        if (piece.isByte) {
            folded.push_back('B');
            folded.push_back(piece.byte);
            continue;
        }
        const std::string key = SortKey(piece.run);
        const auto length = static_cast<std::uint32_t>(key.size());
        folded.push_back('K');
        for (int shift = 24; shift >= 0; shift -= 8) {
            folded.push_back(static_cast<char>((length >> shift) & 0xFF));
        }
        folded += key;
    }
    return folded;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    const std::vector<Piece> piecesA = SplitText(a);
    const std::vector<Piece> piecesB = SplitText(b);
    if (piecesA.size() != piecesB.size()) {
        return false;
    }
    for (std::size_t i = 0; i < piecesA.size(); ++i) {
        const Piece& pa = piecesA[i];
        const Piece& pb = piecesB[i];
        if (pa.isByte != pb.isByte || (pa.isByte ? pa.byte != pb.byte : !SameRun(pa.run, pb.run))) {
            return false;
        }
    }
    return true;
}

} // namespace kalmo
