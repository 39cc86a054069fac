#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

// Names from the handheld are compared with letter case ignored under the user's locale; the tests fix it to
// C.UTF-8 so that umlauts take part whatever the environment says. On Windows the narrow texts are in the ANSI
// code page, which a program cannot choose: the tests need it to be UTF-8 (under Wine: LC_ALL=C.UTF-8).
int main(int argc, char** argv) {
#ifdef _WIN32
    if (::GetACP() != CP_UTF8) {
        std::fprintf(stderr, "the ANSI code page is %u, not UTF-8 (65001)\n", ::GetACP());
        return 1;
    }
#else
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
        std::fprintf(stderr, "the locale C.UTF-8 is not available\n");
        return 1;
    }
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
