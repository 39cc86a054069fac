#include "tests/device/FatDrive.h"

#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

// The drives the tests plug in are mounted in this program's own mount namespace: other programs, tests
// running beside this one among them, neither see them nor show theirs to this program's monitors.
int main(int argc, char** argv) {
    kalmo::test::PrivateMounts();
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
        std::fprintf(stderr, "the locale C.UTF-8 is not available\n");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
