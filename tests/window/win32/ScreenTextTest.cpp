// Where the program's narrow texts meet the wide calls: messages mix the program's UTF-8 with names in the
// ANSI code page; paths from the shell come back exactly or not at all.
#include "window/win32/ScreenText.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace kalmo::win32 {
namespace {

TEST(ScreenTextTest, MessagesShowBothEncodingsAndPathsComeBackExactly) {
    if (::GetACP() != 1252) {
        GTEST_SKIP() << "the cases are written for code page 1252 (Wine's)";
    }
    struct Case {
        const char* narrow;
        const wchar_t* screen;
    };
    const Case cases[] = {
        {"connected", L"connected"},
        // The program's own text in UTF-8, a name in the ANSI code page, in one message.
        {"\xc3\x9c"
         "bertragung fehlgeschlagen: \\SD CARD\\ITN\\M\xfcll.itn",
         L"\u00dcbertragung fehlgeschlagen: \\SD CARD\\ITN\\M\u00fcll.itn"},
        // A lone lead byte and a cut sequence are ANSI characters.
        {"\xc3 x \xe2\x82", L"\u00c3 x \u00e2\u201a"},
        {"\xf0\x9f\x9a\x97", L"\U0001f697"},
        {"", L""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.narrow);
        EXPECT_EQ(ToScreenText(item.narrow), item.screen);
    }
    EXPECT_EQ(ToSystemText("C:\\M\xfcll\\Touren"), L"C:\\M\u00fcll\\Touren");
    EXPECT_EQ(ToProgramText(L"C:\\M\u00fcll\\Touren"), "C:\\M\xfcll\\Touren");
    // A look-alike ("O" for omega, "r" for a full-width r) would name another folder.
    EXPECT_EQ(ToProgramText(L"C:\\\u03a9"), std::nullopt);
    EXPECT_EQ(ToProgramText(L"C:\\\uff52oute"), std::nullopt);
}

} // namespace
} // namespace kalmo::win32
