#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

// Names from the handheld are compared with letter case ignored under the user's locale; the tests fix it to
// C.UTF-8 so that umlauts take part whatever the environment says. (On Windows the narrow texts are in the
// ANSI code page, which the program cannot choose; the tests expect what that code page makes of them.)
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
