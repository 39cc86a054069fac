#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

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
