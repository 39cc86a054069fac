// The settings file's name for the one Kalmo that may use it: every spelling of one file gives the same,
// another file another.
#include "window/win32/SingleInstance.h"

#include "tests/support/WineDriveLetter.h"
#include "tests/window/win32/WindowDriver.h"

#include <filesystem>
#include <fstream>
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

// The program's folder reached another way as well, here by a drive letter that Wine leads to it through a
// link (a link or junction to the folder does the same on Windows): its settings file is one, and the same
// before it is written and after.
TEST(SingleInstanceTest, TheSettingsFileReachedThroughALinkIsOne) {
    test::WineDriveLetter letter;
    if (const std::string reason = letter.Unavailable(); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    test::TempFolder folder;
    const fs::path program = folder.Path() / "Kalmo";
    fs::create_directories(program);
    ASSERT_NO_FATAL_FAILURE(letter.Plug(program));
    const std::string direct = Narrow((program / "Kalmo.ini").wstring());
    const std::string linked = Narrow(letter.Root() + L"Kalmo.ini");

    const std::wstring mark = SingleInstance(direct).WindowMark();
    EXPECT_EQ(SingleInstance(linked).WindowMark(), mark) << "not written yet";
    std::ofstream(program / "Kalmo.ini") << "[Mainform]\r\n";
    EXPECT_EQ(SingleInstance(direct).WindowMark(), mark) << "written";
    EXPECT_EQ(SingleInstance(linked).WindowMark(), mark) << "written";
}

} // namespace
} // namespace kalmo::win32
