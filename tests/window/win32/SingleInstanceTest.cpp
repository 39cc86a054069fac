// The settings file's name for the one Kalmo that may use it: every spelling of one file gives the same,
// another file another.
#include "window/win32/SingleInstance.h"

#include "tests/window/win32/WindowDriver.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kalmo::win32 {
namespace {

namespace fs = std::filesystem;

std::string Narrow(const std::wstring& text) {
    return fs::path(text).string();
}

TEST(SingleInstanceTest, EverySpellingOfOneSettingsFileIsOneAndAnotherFileIsAnother) {
    test::TempFolder folder;
    const fs::path program = folder.Path() / "Kalmo Programm";
    fs::create_directories(program);
    const std::wstring full = (program / "Kalmo.ini").wstring();
    wchar_t shortFolder[MAX_PATH] = {};
    ASSERT_NE(::GetShortPathNameW(program.c_str(), shortFolder, MAX_PATH), 0u);
    ASSERT_NE(std::wstring(shortFolder), program.wstring()) << "the short name is another spelling";
    std::wstring upper = full;
    ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));

    const std::wstring mark = SingleInstance(Narrow(full)).WindowMark();
    for (const std::wstring& spelling :
         {upper, (program / "." / "Kalmo.ini").wstring(), std::wstring(shortFolder) + L"\\kalmo.INI"}) {
        SCOPED_TRACE(Narrow(spelling));
        EXPECT_EQ(SingleInstance(Narrow(spelling)).WindowMark(), mark);
    }
    EXPECT_NE(SingleInstance(Narrow((folder.Path() / "Kalmo.ini").wstring())).WindowMark(), mark);
}

} // namespace
} // namespace kalmo::win32
