// Writes generated route lists for the benchmark scripts.
//   kalmo_route_gen route MEGABYTES FILE        a route list of about that size
//   kalmo_route_gen waypoints COUNT FILE CSV    a route list of COUNT way points, and the same points as CSV
//   kalmo_route_gen line MEGABYTES FILE         one way point whose name fills a line of that size, no break
#include "bench/RouteGenerator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!(((mode == "route" || mode == "line") && argc == 4) || (mode == "waypoints" && argc == 5))) {
        std::fprintf(
            stderr,
            "usage: kalmo_route_gen route MEGABYTES FILE | waypoints COUNT FILE CSV | line MEGABYTES FILE\n");
        return 2;
    }
    kalmo::bench::RouteGenerator generator(42);
    const long amount = std::strtol(argv[2], nullptr, 10);
    std::ofstream route(argv[3], std::ios::binary);
    std::string chunk;
    if (mode == "line") {
        const std::size_t total = static_cast<std::size_t>(amount) << 20;
        const std::string lead = "Ziel bei Ort (840305,4812345) ";
        route << lead;
        const std::string filler(1 << 20, 'x');
        for (std::size_t written = lead.size(); written < total; written += filler.size()) {
            route.write(filler.data(),
                        static_cast<std::streamsize>(std::min(filler.size(), total - written)));
        }
        return route ? 0 : 1;
    }
    if (mode == "route") {
        const std::size_t total = static_cast<std::size_t>(amount) << 20;
        for (std::size_t written = 0; written < total; written += chunk.size()) {
            chunk.clear();
            generator.AppendLines(chunk, std::min<std::size_t>(1 << 20, total - written));
            route << chunk;
        }
        return route ? 0 : 1;
    }
    // The CSV carries the same points in decimal degrees, for converters that read plain way points.
    std::ofstream csv(argv[4], std::ios::binary);
    csv << "lat,lon,name\n";
    for (long i = 0; i < amount; ++i) {
        const std::int32_t lon = generator.Coordinate(6, 13);
        const std::int32_t lat = generator.Coordinate(47, 54);
        const std::string name = "WP" + std::to_string(i);
        route << "bei Punkt (" << lon << ',' << lat << ") " << name << ".\r\n";
        auto degrees = [](std::int32_t v) {
            return v / 100000 + (v / 1000 % 100) / 60.0 + (v % 1000) / 36000.0;
        };
        char line[96];
        std::snprintf(line, sizeof line, "%.6f,%.6f,%s\n", degrees(lat), degrees(lon), name.c_str());
        csv << line;
    }
    return route && csv ? 0 : 1;
}
