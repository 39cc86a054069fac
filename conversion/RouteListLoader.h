#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// The first CR, LF or byte 0 in [p, end), or end.
const char* FindRouteLineBreak(const char* p, const char* end);

// Calls onLine(std::string_view) for each line of a whole text, as the splitter below would: a line ends at
// CR LF, at a lone CR or at a lone LF; a final break yields no empty last line; a byte 0 ends the text.
// Returns false when a byte 0 ended it. For texts held whole, without the cost of a function object per line.
template <typename OnLine> bool ForEachRouteLine(std::string_view text, OnLine&& onLine) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const char* q = FindRouteLineBreak(p, end);
        const std::string_view line(p, static_cast<std::size_t>(q - p));
        if (q == end) {
            onLine(line);
            return true;
        }
        if (*q == '\0') {
            if (!line.empty()) {
                onLine(line);
            }
            return false;
        }
        onLine(line);
        if (*q == '\r' && q + 1 != end && q[1] == '\n') {
            ++q;
        }
        p = q + 1;
    }
    return true;
}

// Splits route list bytes into lines as they arrive, piece by piece: a line ends at CR LF, at a lone CR or at
// a lone LF, even when the CR and the LF arrive in different pieces; a final break yields no empty last line;
// a byte 0 ends the text. The bytes themselves are passed on unchanged.
class RouteLineSplitter {
public:
    using LineHandler = std::function<void(std::string_view)>;

    explicit RouteLineSplitter(LineHandler onLine) : m_onLine(std::move(onLine)) {}

    // Returns false once a byte 0 has ended the text; later pieces are then ignored.
    bool Feed(std::string_view piece);
    // Hands over the last line if it has no break behind it.
    void Finish();

private:
    void Emit(std::string_view tail);

    LineHandler m_onLine;
    std::string m_partial;
    bool m_skipLineFeed = false;
    bool m_ended = false;
};

std::vector<std::string> SplitRouteLines(std::string_view text);

// Reads the route list at path as lines. On failure, lines is left empty and errorMessage holds the text the
// user sees: "Datei <path> kann nicht geöffnet werden. <reason>".
bool LoadRouteList(const std::string& path, std::vector<std::string>& lines, std::string& errorMessage);

// "Datei %s kann nicht geöffnet werden. %s", filled in.
std::string CannotOpenMessage(const std::string& path, int error);

} // namespace kalmo
