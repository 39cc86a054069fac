#include "conversion/RouteFileNames.h"

#include "platform/TextCompare.h"
#include "platform/Utf8.h"
#include "platform/WideText.h"

#include <unordered_set>

namespace kalmo {
namespace {

// Bytes of a route's name in a file name: with the file's stem and the extension it stays well within the 255
// characters a FAT name holds, and the path within what Windows' calls take.
constexpr std::size_t LongestRouteName = 80;

std::string FileNamePart(std::string_view name) {
    std::string part;
    while (!name.empty() && part.size() < LongestRouteName) {
        char32_t c = 0;
        std::size_t length = utf8::Decode(name, c);
        if (length == 0) {
            length = 1;
            c = '_';
        }
        if (part.size() + length > LongestRouteName) {
            break;
        }
        if (c < 0x20 || c == 0x7F ||
            std::u32string_view(U"\\/:*?\"<>|").find(c) != std::u32string_view::npos) {
            part.push_back('_');
        } else {
            part.append(name.substr(0, length));
        }
        name.remove_prefix(length);
    }
    const std::size_t first = part.find_first_not_of(" .");
    const std::size_t last = part.find_last_not_of(" .");
    return first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
}

} // namespace

std::vector<std::string> RouteFileStems(std::string_view fileStem,
                                        const std::vector<std::string>& routeNames) {
    if (routeNames.size() <= 1) {
        return std::vector<std::string>(routeNames.size(), std::string(fileStem));
    }
    std::vector<std::string> stems;
    std::unordered_set<std::string> taken;
    for (std::size_t i = 0; i < routeNames.size(); ++i) {
        std::string part = Utf8ToNarrow(FileNamePart(routeNames[i]));
        if (part.empty()) {
            part = std::to_string(i + 1);
        }
        const std::string stem = std::string(fileStem) + " - " + part;
        std::string unique = stem;
        for (int copy = 2; !taken.insert(FoldCase(unique)).second; ++copy) {
            unique = stem + " (" + std::to_string(copy) + ")";
        }
        stems.push_back(std::move(unique));
    }
    return stems;
}

} // namespace kalmo
