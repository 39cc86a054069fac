#include "conversion/ItineraryName.h"

#include <gtest/gtest.h>

namespace kalmo {
namespace {

struct NameCase {
    const char* routePath;
    const char* itineraryName;
};

TEST(ItineraryNameTest, TakesTheLastComponentAndReplacesItsExtension) {
    const NameCase cases[] = {
        {"Tour.txt", "Tour.itn"},
        {"/home/anna/Routen/Tour.TXT", "Tour.itn"},
        {"Routen/Tour.2024.txt", "Tour.2024.itn"},
        {"Routen.alt/Tour", "Tour.itn"},
        {"Routen/.txt", ".itn"},
#ifdef _WIN32
        // Both separators separate on Windows.
        {"C:\\Routen\\Tour.txt", "Tour.itn"},
        {"C:\\Routen/Heim\\Tour.txt", "Tour.itn"},
        {"\\\\server\\share\\Tour.txt", "Tour.itn"},
        {"C:Tour.txt", "Tour.itn"}, // in the current folder of drive C
        // Any other colon is part of the name, which the handheld then refuses, rather than a cut.
        {"C:\\Routen\\c:d.txt", "c:d.itn"},
        {"\\\\server\\share\\c:d.txt", "c:d.itn"},
#else
        // A backslash is an ordinary letter of a name here.
        {"Routen/Heim\\Tour.txt", "Heim\\Tour.itn"},
        {"Routen/c:d.txt", "c:d.itn"},
#endif
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(ItineraryFileName(c.routePath), c.itineraryName) << c.routePath;
    }
}

} // namespace
} // namespace kalmo
