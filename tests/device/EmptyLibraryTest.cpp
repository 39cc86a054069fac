// A RAPI.DLL that exports none of the names still counts as loaded; every wrapper falls back.
#include "device/RApi.h"

#include <gtest/gtest.h>

namespace kalmo {
namespace {

TEST(EmptyLibraryTest, LoadedButEveryWrapperFallsBack) {
    EXPECT_TRUE(LoadRapi());
    RAPIINIT init{sizeof(RAPIINIT), 0, 0};
    EXPECT_EQ(CeRapiInitEx(&init), 0xFFFF);
    EXPECT_EQ(CeRapiUninit(), 0xFFFF);
    DWORD count = 0;
    CE_FIND_DATA* found = nullptr;
    EXPECT_EQ(CeFindAllFiles(u"\\SD CARD\\ITN\\*.*", FAF_NAME, &count, &found), 0);
    RapiFreeBuffer(nullptr);
    EXPECT_EQ(CeCreateFile(u"\\SD CARD\\ITN\\a.itn", GENERIC_WRITE, 3, nullptr, CREATE_ALWAYS, 0, 0),
              INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_EQ(CeWriteFile(3, "abc", 3, &written, nullptr), 0);
    EXPECT_EQ(CeCloseHandle(3), 0);
    EXPECT_EQ(CeDeleteFile(u"\\SD CARD\\ITN\\a.itn"), 0);
    EXPECT_TRUE(LoadRapi());
}

} // namespace
} // namespace kalmo
