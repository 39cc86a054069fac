#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

// The program runs under the user's locale; these tests fix it to C.UTF-8, so that the case-insensitive
// look-ups are tested with non-ASCII letters whatever the environment says. On Windows the narrow encoding is
// the ANSI code page, which a program cannot choose: the tests that need UTF-8 say so where it is another.
int main(int argc, char** argv) {
#ifndef _WIN32
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
        std::fprintf(stderr, "the locale C.UTF-8 is not available\n");
        return 1;
    }
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
