// A 64-bit program beside a 32-bit RAPI.DLL: it cannot load it, says why, and stays without the library. The
// 32-bit library is the stand-in of the 32-bit build (preset windows32); the 32-bit folder of the system
// (SysWOW64) is shared by every program of the Wine prefix, so that case is tried where nothing else runs, in
// the installer's test.
#include "device/RApi.h"
#include "device/TPDAConnectThread.h"
#include "tests/support/Standin.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace kalmo {
namespace {

namespace fs = std::filesystem;

TEST(Only32BitLibraryTest, ToldOnlyForA32BitLibrary) {
    ASSERT_TRUE(fs::exists(KALMO_RAPI_32BIT))
        << KALMO_RAPI_32BIT << " is missing: build the preset windows32 first";
    const fs::path folder = test::ProgramFolder();
    const fs::path library = folder / "RAPI.DLL";
    fs::remove(library);

    // Nothing there, or a file of that name that is no library at all: not a 32-bit library.
    EXPECT_FALSE(LoadRapi());
    EXPECT_FALSE(RapiOnly32Bit());
    { std::ofstream(library) << "no library"; }
    EXPECT_FALSE(LoadRapi());
    EXPECT_FALSE(RapiOnly32Bit());

    fs::remove(library);
    fs::copy_file(KALMO_RAPI_32BIT, library);
    EXPECT_FALSE(LoadRapi());
    EXPECT_TRUE(RapiOnly32Bit());
    // Every call tries again and falls back; the monitor stays "not connected".
    EXPECT_EQ(CeRapiUninit(), 0xFFFF);
    EXPECT_TRUE(RapiOnly32Bit());
    {
        TPDAConnectThread monitor;
        monitor.Start();
        monitor.Terminate();
        monitor.WaitFor();
        EXPECT_FALSE(monitor.Connected());
    }

    // The 64-bit library in its place is loaded, and the 32-bit one is no longer a reason. Windows cannot
    // remove a loaded library: the copy stays until the next run removes it above.
    fs::remove(library);
    fs::copy_file(folder.parent_path() / "RAPI.DLL", library);
    EXPECT_TRUE(LoadRapi());
    EXPECT_FALSE(RapiOnly32Bit());
}

} // namespace
} // namespace kalmo
