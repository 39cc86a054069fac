// The Windows window's tests: COM for the shell's folder browser and the common controls, then the tests.
#include "tests/window/win32/WindowDriver.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    kalmo::test::PrepareWindows();
    return RUN_ALL_TESTS();
}
