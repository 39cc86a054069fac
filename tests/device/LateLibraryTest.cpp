// A load that failed is tried again by the next call: the library put beside the program later is found.
#include "device/RApi.h"
#include "tests/support/Standin.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kalmo {
namespace {

namespace fs = std::filesystem;

TEST(LateLibraryTest, FailedLoadIsRetried) {
    // This program's folder holds nothing but itself; the stand-in is built one folder up.
    const fs::path folder = test::ProgramFolder();
    const fs::path library = folder / "RAPI.DLL";
    fs::remove(library);
    ASSERT_TRUE(fs::exists(folder.parent_path() / "RAPI.DLL"));

    EXPECT_FALSE(LoadRapi());
    EXPECT_EQ(CeRapiUninit(), 0xFFFF);

    fs::copy_file(folder.parent_path() / "RAPI.DLL", library);
    // Windows cannot remove a library that the process has loaded (and the binding never unloads it): there
    // the copy stays until the next run removes it above.
    struct RemoveCopy {
        fs::path path;
        ~RemoveCopy() {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } removeCopy{library};

    EXPECT_TRUE(LoadRapi());
    const HRESULT result = CeRapiUninit();
    EXPECT_NE(result, 0xFFFF) << "the library answered, not the fallback";
    EXPECT_NE(result, 0) << "no connection was open";
}

} // namespace
} // namespace kalmo
