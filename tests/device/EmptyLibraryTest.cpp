// A RAPI.DLL that exports none of the names still counts as loaded; every wrapper falls back.
#include "device/RApi.h"
#include "tests/device/Fallbacks.h"

#include <gtest/gtest.h>

namespace kalmo {
namespace {

TEST(EmptyLibraryTest, LoadedButEveryWrapperFallsBack) {
    EXPECT_TRUE(LoadRapi());
    test::ExpectEveryWrapperFallsBack();
    EXPECT_TRUE(LoadRapi());
}

} // namespace
} // namespace kalmo
