#include "conversion/RouteKinds.h"

#include "conversion/RouteListReader.h"
#include "platform/FileSearch.h"

namespace kalmo {
namespace {

std::unique_ptr<RouteReader> MakeRouteListReader(unsigned threads) {
    return std::make_unique<RouteListReader>(threads);
}

constexpr RouteKind Kinds[] = {
    {".txt", MakeRouteListReader}, // route lists, as the planner writes them
};

} // namespace

std::span<const RouteKind> RouteKinds() {
    return Kinds;
}

const RouteKind* RouteKindOf(std::string_view fileName) {
    for (const RouteKind& kind : Kinds) {
        if (HasExtension(fileName, kind.extension)) {
            return &kind;
        }
    }
    return nullptr;
}

const RouteKind& RouteListKind() {
    return Kinds[0];
}

} // namespace kalmo
