#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// The stems of the files a route file's routes become (without extension), in the system's narrow text: the
// route file's own stem for one route; for several, "stem - route name" for each ("Urlaub - Tag 1"), a route
// without a name numbered by its place ("Urlaub - 2"). A route's name (UTF-8) loses what no file name may
// hold
// (\ / : * ? " < > |, control characters: "_" for each; blanks and dots at its ends) and is cut to a length
// that leaves room on a card; the stems differ from each other also where the card ignores letter case
// ("Urlaub - Tag 1 (2)").
std::vector<std::string> RouteFileStems(std::string_view fileStem,
                                        const std::vector<std::string>& routeNames);

} // namespace kalmo
