// The stand-in handheld, reached through the program's own binding: what its searches answer, that no path
// leaves its folder, and that its connection event costs no descriptors (handles) however many passes run.
#include "device/RApi.h"
#include "platform/Event.h"
#include "platform/WideText.h"
#include "tests/device/DeviceTest.h"
#include "tests/support/TestWait.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif

namespace kalmo {
namespace {

using Names = std::vector<std::string>;

// The name as the program's narrow texts hold it (on the PC the file is "W\xc3\xbcrzburg.itn" in UTF-8).
const std::string Wurzburg = test::Narrow(u"W\u00fcrzburg.itn");

// The names a search finds, or nothing when it fails; the array is released as the program does.
std::optional<Names> Search(const char16_t* pattern) {
    DWORD count = 0;
    CE_FIND_DATA* found = nullptr;
    if (CeFindAllFiles(pattern, FAF_NAME, &count, &found) == 0) {
        return std::nullopt;
    }
    EXPECT_NE(found, nullptr) << "a successful search hands out an array, also an empty one";
    Names names;
    for (DWORD i = 0; i < count; ++i) {
        names.push_back(FromUtf16(found[i].cFileName, 260));
    }
    RapiFreeBuffer(found);
    return names;
}

// Each path is refused by every call that takes one.
void ExpectRefused(const std::u16string& path) {
    SCOPED_TRACE(FromUtf16(path.c_str(), 400));
    const HANDLE file = CeCreateFile(path.c_str(), GENERIC_WRITE, 3, nullptr, CREATE_ALWAYS, 0, 0);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    if (file != INVALID_HANDLE_VALUE) {
        CeCloseHandle(file);
    }
    EXPECT_EQ(CeDeleteFile(path.c_str()), 0);
    if (path.find(u'*') == std::u16string::npos) {
        EXPECT_EQ(Search(path.c_str()), std::nullopt);
    }
}

class StandinTest : public test::DeviceTest {
protected:
    StandinTest() {
        m_device.MakeFolder("SD CARD/ITN/Sub");
        m_device.MakeFolder("SD CARD/Leer");
        m_device.WriteFile("SD CARD/ITN/b.txt", "");
        m_device.WriteFile("SD CARD/ITN/a.itn", "a");
        m_device.WriteFile("SD CARD/ITN/W\xc3\xbcrzburg.itn", "");
    }
};

TEST_F(StandinTest, SearchesAnswerAsTheHandheld) {
    struct Row {
        const char16_t* pattern;
        std::optional<Names> names;
    };
    const Row rows[] = {
        {u"\\SD CARD\\ITN\\*.*", Names{"Sub", Wurzburg, "a.itn", "b.txt"}},
        // Without a wildcard a pattern names one entry: the folder itself when it ends in "\".
        {u"\\SD CARD\\ITN\\", Names{"ITN"}},
        {u"\\SD CARD\\ITN", Names{"ITN"}},
        {u"\\SD CARD\\ITN\\a.itn", Names{"a.itn"}},
        {u"\\sd card\\itn\\*.ITN", Names{Wurzburg, "a.itn"}},
        {u"\\SD CARD\\ITN\\w\u00dcRZBURG.ITN", Names{Wurzburg}},
        {u"\\SD CARD\\ITN\\?.*", Names{"a.itn", "b.txt"}},
        {u"\\SD CARD\\Leer\\*.*", Names{}},
        {u"\\SD CARD\\ITN\\*.", Names{}}, // a pattern, not a name that ends in "."
        {u"\\CF CARD\\ITN\\*.*", std::nullopt},
        {u"\\CF CARD\\ITN\\", std::nullopt},
        {u"\\SD CARD\\ITN\\c.itn", std::nullopt},
        {u"\\", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(FromUtf16(row.pattern, 260));
        EXPECT_EQ(Search(row.pattern), row.names);
    }
}

TEST_F(StandinTest, NoPathLeavesTheDeviceFolder) {
    // A file beside the device folder.
    const auto outside = m_device.Outside() / "outside";
    std::filesystem::create_directories(outside);
    { std::ofstream(outside / "victim.itn") << "keep"; }
    const std::u16string outsideText = outside.u16string(); // "/tmp/...", on Windows "C:\..."

    const char16_t loneSurrogate[] = {u'\\', u'a', 0xD800, u'.', u'i', u't', u'n', 0};
    const std::u16string paths[] = {
        u"\\..\\outside\\victim.itn",
        u"\\SD CARD\\..\\..\\outside\\victim.itn",
        u"\\SD CARD\\ITN\\..\\..\\..\\outside\\victim.itn",
        u"\\SD CARD\\ITN\\a/../../../outside/victim.itn",
        outsideText + u"/victim.itn",
        outsideText + u"\\victim.itn",
        u"\\" + outsideText + u"\\victim.itn", // a drive letter behind the root
        u"\\\\?\\" + outsideText + u"\\victim.itn",
        u"\\\\.\\" + outsideText + u"\\victim.itn",
        u"\\\\localhost\\C$\\victim.itn", // a share
        u"\\C:victim.itn",
        u"SD CARD\\ITN\\victim.itn",
        u"\\SD CARD\\.\\ITN\\a.itn",
        u"\\SD CARD\\\\ITN\\a.itn",
        u"\\SD CARD\\ITN\\a.itn:stream",
        u"\\SD CARD\\ITN\\a.itn::$DATA",
        u"\\SD CARD\\ITN:stream\\a.itn",
        u"\\SD CARD\\ITN\\*.itn",
        loneSurrogate,
        u"",
    };
    for (const std::u16string& path : paths) {
        ExpectRefused(path);
    }
    EXPECT_EQ(m_device.ReadFile("../outside/victim.itn"), "keep");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), {}), 1) << "nothing new beside it";
    EXPECT_EQ(Search(u"\\SD CARD\\ITN\\*.*"), (Names{"Sub", Wurzburg, "a.itn", "b.txt"}))
        << "nothing new inside";
}

#ifdef _WIN32
// Names that Windows would read as a device or as another name ("a.itn." is "a.itn") name no file here.
TEST_F(StandinTest, NamesWindowsWouldReadOtherwiseAreRefused) {
    for (const char16_t* path :
         {u"\\SD CARD\\ITN\\CON", u"\\SD CARD\\ITN\\nul.itn", u"\\SD CARD\\ITN\\Com1.txt",
          u"\\SD CARD\\ITN\\LPT\u00b9", u"\\SD CARD\\ITN\\aux .itn", u"\\SD CARD\\CONOUT$",
          u"\\SD CARD\\PRN\\a.itn", u"\\SD CARD\\ITN\\a.itn.", u"\\SD CARD\\ITN\\a.itn ",
          u"\\SD CARD\\...\\a.itn", u"\\SD CARD\\ITN \\a.itn", u"\\SD CARD.\\ITN\\a.itn"}) {
        ExpectRefused(path);
    }
    EXPECT_EQ(m_device.ReadFile("SD CARD/ITN/a.itn"), "a");
    EXPECT_EQ(Search(u"\\SD CARD\\ITN\\*.*"), (Names{"Sub", Wurzburg, "a.itn", "b.txt"}));
    EXPECT_EQ(Search(u"\\SD CARD\\*.*"), (Names{"ITN", "Leer"}));
    // Names that merely begin like a device are plain names.
    const HANDLE file =
        CeCreateFile(u"\\SD CARD\\ITN\\CONSOLE.itn", GENERIC_WRITE, 3, nullptr, CREATE_ALWAYS, 0, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CeCloseHandle(file), 1);
    EXPECT_TRUE(m_device.Exists("SD CARD/ITN/CONSOLE.itn"));
}

// A file's short name (8.3) is no name on the handheld: writing to it makes a file of that name, or fails,
// and never empties the file it is the short name of.
TEST_F(StandinTest, AShortNameReachesNoOtherFile) {
    m_device.WriteFile("SD CARD/ITN/Route list one.itn", "kept");
    const std::wstring longPath = (m_device.Root() / "SD CARD" / "ITN" / "Route list one.itn").wstring();
    wchar_t shortPath[1024];
    const DWORD length = ::GetShortPathNameW(longPath.c_str(), shortPath, 1024);
    const std::wstring shortName =
        std::filesystem::path(std::wstring(shortPath, length)).filename().wstring();
    if (length == 0 || shortName == L"Route list one.itn") {
        GTEST_SKIP() << "this file system makes no short names";
    }
    const std::u16string path = u"\\SD CARD\\ITN\\" + std::u16string(shortName.begin(), shortName.end());
    const HANDLE file = CeCreateFile(path.c_str(), GENERIC_WRITE, 3, nullptr, CREATE_ALWAYS, 0, 0);
    if (file != INVALID_HANDLE_VALUE) {
        EXPECT_EQ(CeCloseHandle(file), 1);
    }
    EXPECT_EQ(m_device.ReadFile("SD CARD/ITN/Route list one.itn"), "kept");
}
#endif

// Links inside the device folder (on Windows any reparse point: a symbolic link or a junction) that lead out
// of it are not part of the handheld: no call goes through them or touches what they lead to.
TEST_F(StandinTest, LinksInsideLeadNowhere) {
    const auto outside = m_device.Outside() / "outside";
    std::filesystem::create_directories(outside);
    { std::ofstream(outside / "victim.itn") << "keep"; }
    const bool folderLink = test::MakeLink(outside, m_device.Root() / "SD CARD" / "link", true);
    const bool fileLink =
        test::MakeLink(outside / "victim.itn", m_device.Root() / "SD CARD" / "ITN" / "victim.itn", false);
    if (!folderLink && !fileLink) {
        GTEST_SKIP() << "this system made neither a symbolic link nor a junction here (Wine 8 makes neither)";
    }
    if (folderLink) {
        ExpectRefused(u"\\SD CARD\\link\\victim.itn");
        ExpectRefused(u"\\SD CARD\\link\\new.itn");
        ExpectRefused(u"\\SD CARD\\link");
        EXPECT_EQ(Search(u"\\SD CARD\\link\\"), std::nullopt);
        EXPECT_EQ(Search(u"\\SD CARD\\link\\*.*"), std::nullopt);
    }
    if (fileLink) {
        ExpectRefused(u"\\SD CARD\\ITN\\victim.itn");
    }
    EXPECT_EQ(m_device.ReadFile("../outside/victim.itn"), "keep");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), {}), 1) << "nothing new beside it";
    EXPECT_EQ(Search(u"\\SD CARD\\*.*"), (Names{"ITN", "Leer"})) << "links are not part of the handheld";
    EXPECT_EQ(Search(u"\\SD CARD\\ITN\\*.*"), (Names{"Sub", Wurzburg, "a.itn", "b.txt"}));
}

TEST_F(StandinTest, ConnectionEventIsOneHandleForEveryRequest) {
    m_standin.SetConnectDelay(0);
    const Event never;
    RAPIINIT first{sizeof(RAPIINIT), 0, 0};
    ASSERT_EQ(CeRapiInitEx(&first), 0);
    ASSERT_EQ(WaitForSignal(RapiInitEvent(first), never, std::chrono::seconds(20)), WaitResult::Signalled);
    CeRapiUninit();
    const int handles = test::OpenHandles();
    for (int pass = 0; pass < 2000; ++pass) {
        RAPIINIT init{sizeof(RAPIINIT), 0, 0};
        ASSERT_EQ(CeRapiInitEx(&init), 0);
        ASSERT_EQ(init.heRapiInit, first.heRapiInit);
        ASSERT_EQ(WaitForSignal(RapiInitEvent(init), never, std::chrono::seconds(20)), WaitResult::Signalled);
        ASSERT_EQ(init.hrRapiInit, 0);
        CeRapiUninit();
    }
    // The helper thread of the last request may still be on its way out (on Windows its thread handle
    // counts).
    EXPECT_TRUE(test::WaitUntil([&] { return test::OpenHandles() <= handles; }))
        << test::OpenHandles() << " open, " << handles << " before";
}

TEST_F(StandinTest, EndingTheConnectionClearsTheEvent) {
    m_standin.SetConnectDelay(0);
    const Event never;
    RAPIINIT init{sizeof(RAPIINIT), 0, 0};
    ASSERT_EQ(CeRapiInitEx(&init), 0);
    ASSERT_EQ(WaitForSignal(RapiInitEvent(init), never, std::chrono::seconds(20)), WaitResult::Signalled);
    EXPECT_EQ(CeRapiUninit(), 0);
    EXPECT_EQ(WaitForSignal(RapiInitEvent(init), never, std::chrono::milliseconds(0)), WaitResult::TimedOut)
        << "a signal of the last connection must not answer the next request";
    EXPECT_NE(CeRapiUninit(), 0) << "no connection left to end";
}

TEST_F(StandinTest, RefusesARequestRecordOfAnotherSize) {
    RAPIINIT init{sizeof(RAPIINIT) + 4, 0, 0};
    EXPECT_NE(CeRapiInitEx(&init), 0);
    EXPECT_NE(CeRapiInitEx(nullptr), 0);
    EXPECT_FALSE(m_standin.ConnectionOpen());
}

TEST_F(StandinTest, FaultListGrammar) {
    for (const char* valid :
         {"", "refuse", "hang,connect-fail", " write=2 , delete ", "write=3*2", "find*1", "detach,create"}) {
        EXPECT_TRUE(m_standin.SetFaults(valid)) << valid;
    }
    for (const char* invalid :
         {"bogus", "write=0", "refuse=2", "create*0", "write=", "refuse,,hang", "*2", "write=2x"}) {
        EXPECT_FALSE(m_standin.SetFaults(invalid)) << invalid;
    }
    // An invalid list injects nothing.
    const HANDLE file =
        CeCreateFile(u"\\SD CARD\\ITN\\x.itn", GENERIC_WRITE, 3, nullptr, CREATE_ALWAYS, 0, 0);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CeCloseHandle(file), 1);
}

TEST_F(StandinTest, CountedFaultIsSpentAfterItsFirings) {
    ASSERT_TRUE(m_standin.SetFaults("create*2"));
    EXPECT_EQ(CeCreateFile(u"\\SD CARD\\ITN\\x.itn", GENERIC_WRITE, 3, nullptr, CREATE_ALWAYS, 0, 0),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(CeCreateFile(u"\\SD CARD\\ITN\\x.itn", GENERIC_WRITE, 3, nullptr, CREATE_ALWAYS, 0, 0),
              INVALID_HANDLE_VALUE);
    const HANDLE file =
        CeCreateFile(u"\\SD CARD\\ITN\\x.itn", GENERIC_WRITE, 3, nullptr, CREATE_ALWAYS, 0, 0);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    CeCloseHandle(file);
}

TEST_F(StandinTest, ReleasesOnlyArraysItHandedOut) {
    DWORD count = 0;
    CE_FIND_DATA* found = nullptr;
    ASSERT_NE(CeFindAllFiles(u"\\SD CARD\\ITN\\*.*", FAF_NAME, &count, &found), 0);
    EXPECT_EQ(m_standin.OpenBuffers(), 1);
    CE_FIND_DATA notFromTheLibrary{};
    RapiFreeBuffer(&notFromTheLibrary);
    RapiFreeBuffer(nullptr);
    EXPECT_EQ(m_standin.OpenBuffers(), 1);
    RapiFreeBuffer(found);
    RapiFreeBuffer(found); // a second release is ignored, not a double free
    EXPECT_EQ(m_standin.OpenBuffers(), 0);
}

} // namespace
} // namespace kalmo
