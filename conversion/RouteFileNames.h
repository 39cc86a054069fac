#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// The stems of the files a route file's routes become (without extension), in the system's narrow text: the
// route file's own stem for one route; for several, "stem - route name" for each ("Urlaub - Tag 1"), a route
// without a name numbered by its place ("Urlaub - 2"). A route's name (UTF-8) loses what no file name may
// hold
// (\ / : * ? " < > |, control characters: "_" for each; blanks and dots at its ends) and is cut to a length
// that leaves room on a card. The names of all the files differ from each other also where the card ignores
// letter case ("Urlaub - Tag 1 (2)"), parts included: a route of partCounts[i] > 1 parts is written as
// "stem-1", "stem-2", ..., and no other route's file takes one of those names.
std::vector<std::string> RouteFileStems(std::string_view fileStem, const std::vector<std::string>& routeNames,
                                        const std::vector<std::size_t>& partCounts = {});

} // namespace kalmo
