// The binding against the real RAPI.DLL beside the test program, found through the program's run path.
#include "device/RApi.h"

#include "tests/device/DeviceTest.h"

#include <atomic>
#include <thread>
#include <vector>

namespace kalmo {
namespace {

// Several threads make their first call at once. Each must find the library loaded with every slot filled:
// a caller that saw the library before its slots would fall back (0xFFFF, -1) although the library is there.
// (Each test runs in a process of its own, so this is the process's first load.)
TEST(RApiTest, FirstLoadFromSeveralThreadsAtOnce) {
    constexpr int Threads = 8;
    std::atomic<int> ready{0};
    std::vector<int> loaded(Threads, -1);
    std::vector<HRESULT> uninit(Threads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < Threads) {
                std::this_thread::yield();
            }
            loaded[i] = i % 2 == 0 ? LoadRapi() : -2;
            // No request is open: the stand-in answers with its own error, not the binding's fallback.
            uninit[i] = CeRapiUninit();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < Threads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded[i], i % 2 == 0 ? 1 : -2);
        EXPECT_NE(uninit[i], 0xFFFF);
        EXPECT_NE(uninit[i], 0);
    }
}

using RApiWithHandheldTest = test::DeviceTest;

// The wrappers hand their arguments through unchanged and return the library's results unchanged.
TEST_F(RApiWithHandheldTest, WrappersPassArgumentsAndResultsThrough) {
    m_device.MakeFolder("SD CARD/ITN");
    const HANDLE file =
        CeCreateFile(u"\\SD CARD\\ITN\\a.itn", GENERIC_WRITE, 3, nullptr, CREATE_ALWAYS, 0, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_EQ(CeWriteFile(file, "abc", 3, &written, nullptr), 1);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(CeWriteFile(file + 1000, "abc", 3, &written, nullptr), 0) << "no such handle";
    EXPECT_EQ(CeCloseHandle(file), 1);
    EXPECT_EQ(CeCloseHandle(file), 0) << "closed already";
    EXPECT_EQ(m_device.ReadFile("SD CARD/ITN/a.itn"), "abc");

    DWORD count = 0;
    CE_FIND_DATA* found = nullptr;
    ASSERT_EQ(CeFindAllFiles(u"\\SD CARD\\ITN\\*.*", FAF_NAME, &count, &found), 1);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(std::u16string(found[0].cFileName), u"a.itn");
    RapiFreeBuffer(found);

    EXPECT_EQ(CeDeleteFile(u"\\SD CARD\\ITN\\a.itn"), 1);
    EXPECT_EQ(CeDeleteFile(u"\\SD CARD\\ITN\\a.itn"), 0) << "deleted already";
    EXPECT_EQ(m_standin.Trace(),
              "CeCreateFile \\SD CARD\\ITN\\a.itn\nCeWriteFile\nCeWriteFile\nCeCloseHandle\n"
              "CeCloseHandle\nCeFindAllFiles \\SD CARD\\ITN\\*.*\nRapiFreeBuffer\n"
              "CeDeleteFile \\SD CARD\\ITN\\a.itn\nCeDeleteFile \\SD CARD\\ITN\\a.itn\n");
}

} // namespace
} // namespace kalmo
