#include "conversion/ItineraryName.h"

namespace kalmo {

std::string ItineraryFileName(std::string_view routePath) {
    const std::size_t slash = routePath.rfind('/');
    std::string_view name = slash == std::string_view::npos ? routePath : routePath.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    std::string result(name);
    result.append(".itn");
    return result;
}

} // namespace kalmo
