#include "conversion/RouteFileNames.h"

#include "platform/TextCompare.h"
#include "platform/Utf8.h"
#include "platform/WideText.h"

#include <algorithm>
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

std::vector<std::string> RouteFileStems(std::string_view fileStem, const std::vector<std::string>& routeNames,
                                        const std::vector<std::size_t>& partCounts) {
    if (routeNames.size() <= 1) {
        return std::vector<std::string>(routeNames.size(), std::string(fileStem));
    }
    // The names of the files a stem gives: itself, or its parts "stem-1", "stem-2", ...
    const auto namesOf = [&](const std::string& stem, std::size_t route) {
        const std::size_t parts = route < partCounts.size() ? partCounts[route] : 1;
        std::vector<std::string> names;
        if (parts <= 1) {
            names.push_back(FoldCase(stem));
        }
        for (std::size_t part = 1; parts > 1 && part <= parts; ++part) {
            names.push_back(FoldCase(stem + "-" + std::to_string(part)));
        }
        return names;
    };
    std::vector<std::string> stems;
    std::unordered_set<std::string> taken;
    for (std::size_t i = 0; i < routeNames.size(); ++i) {
        std::string part = Utf8ToNarrow(FileNamePart(routeNames[i]));
        if (part.empty()) {
            part = std::to_string(i + 1);
        }
        const std::string stem = std::string(fileStem) + " - " + part;
        // Unique among the files of all routes, parts included: a route "A-1" beside a route "A" in two parts
        // would replace its first part.
        std::string unique = stem;
        std::vector<std::string> names = namesOf(unique, i);
        for (int copy = 2; std::any_of(names.begin(), names.end(),
                                       [&](const std::string& name) { return taken.contains(name); });
             ++copy) {
            unique = stem + " (" + std::to_string(copy) + ")";
            names = namesOf(unique, i);
        }
        taken.insert(names.begin(), names.end());
        stems.push_back(std::move(unique));
    }
    return stems;
}

} // namespace kalmo
