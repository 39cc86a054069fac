// Writes the settings file in its folder through the storage again and again, one generation after the other,
// until it is killed. It prints each generation once it is written.
#include "settings/IniFileStorage.h"
#include "tests/settings/IniGeneration.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kalmo_ini_writer FOLDER\n");
        return 2;
    }
    for (;;) {
        kalmo::IniFileStorage storage(argv[1]);
        if (!storage.ReadError().empty()) {
            std::fprintf(stderr, "%s\n", storage.ReadError().c_str());
            return 1;
        }
        const long generation = std::stol(storage.ReadString("Mainform\\Generation", "0")) + 1;
        const kalmo::IniContent wanted = kalmo::test::GenerationContent(generation);
        for (const kalmo::IniSection& section : wanted.Sections()) {
            for (const std::string& line : section.Lines) {
                const std::size_t equals = line.find('=');
                storage.WriteString(section.Name + "\\" + line.substr(0, equals), line.substr(equals + 1));
            }
        }
        if (!storage.Write()) {
            std::fprintf(stderr, "%s\n", storage.WriteError().c_str());
            return 1;
        }
        std::printf("%ld\n", generation);
        std::fflush(stdout);
    }
}
