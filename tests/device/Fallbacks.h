#pragma once

#include "device/RApi.h"

#include <gtest/gtest.h>

namespace kalmo::test {

// Every wrapper of the binding answers with its fallback and touches nothing it was handed: what a program
// folder without a usable RAPI.DLL sees, whether the library is missing or exports none of the names.
inline void ExpectEveryWrapperFallsBack() {
    RAPIINIT init{sizeof(RAPIINIT), 0, 0};
    EXPECT_EQ(CeRapiInitEx(&init), 0xFFFF);
    EXPECT_EQ(RapiInitEvent(init), WaitHandle{}) << "the record is left alone";
    EXPECT_EQ(CeRapiUninit(), 0xFFFF);
    DWORD count = 7;
    CE_FIND_DATA* found = nullptr;
    EXPECT_EQ(CeFindAllFiles(u"\\SD CARD\\ITN\\*.*", FAF_NAME, &count, &found), 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(count, 7u);
    CE_FIND_DATA notFromTheLibrary{};
    RapiFreeBuffer(&notFromTheLibrary); // does nothing
    RapiFreeBuffer(nullptr);
    EXPECT_EQ(CeCreateFile(u"\\SD CARD\\ITN\\a.itn", GENERIC_WRITE, 3, nullptr, CREATE_ALWAYS, 0, 0),
              INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_EQ(CeWriteFile(3, "abc", 3, &written, nullptr), 0);
    EXPECT_EQ(CeCloseHandle(3), 0);
    EXPECT_EQ(CeDeleteFile(u"\\SD CARD\\ITN\\a.itn"), 0);
}

} // namespace kalmo::test
