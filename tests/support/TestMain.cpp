// The main of the test programs that need no window toolkit.
//
// Names are compared with letter case ignored under the user's locale: the tests fix it to C.UTF-8, so that
// umlauts take part whatever the environment says. (On Windows the narrow texts are in the ANSI code page,
// which a program cannot choose: the tests that need UTF-8 say so where it is another.)
//
// On Linux, run as root, the program gets a mount namespace of its own first, while it has one thread: the
// drives a test plugs in meet no other test program's monitor, and no other test program's drives meet this
// one's.
#include "tests/support/PrivateTrash.h"
#ifndef _WIN32
#include "tests/support/FatDrive.h"
#endif

#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
#ifndef _WIN32
    kalmo::test::PrivateMounts();
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
        std::fprintf(stderr, "the locale C.UTF-8 is not available\n");
        return 1;
    }
#endif
    const kalmo::test::PrivateTrash trash;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
