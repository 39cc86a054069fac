// The error window's lines, the same in both faces: repeats count up, the oldest go, closing forgets.

#include "window/ErrorLog.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace kalmo::test {
namespace {

TEST(ErrorLogTest, ARepeatCountsOnItsLineOnlyRightAfterItself) {
    ErrorLog log;
    log.Add("Datei a.txt kann nicht geöffnet werden. Zugriff verweigert");
    log.Add("Datei a.txt kann nicht geöffnet werden. Zugriff verweigert");
    log.Add("Unbekannter Fehler");
    log.Add("Datei a.txt kann nicht geöffnet werden. Zugriff verweigert");
    log.Add("Datei a.txt kann nicht geöffnet werden. Zugriff verweigert");
    log.Add("Datei a.txt kann nicht geöffnet werden. Zugriff verweigert");
    EXPECT_EQ(log.Text("\r\n"), "Datei a.txt kann nicht geöffnet werden. Zugriff verweigert (2×)\r\n"
                                "Unbekannter Fehler\r\n"
                                "Datei a.txt kann nicht geöffnet werden. Zugriff verweigert (3×)");

    // Closed by the user: the next error stands alone.
    log.Clear();
    EXPECT_TRUE(log.Empty());
    log.Add("Unbekannter Fehler");
    EXPECT_EQ(log.Text("\n"), "Unbekannter Fehler");
}

TEST(ErrorLogTest, AnErrorThatNeverStopsChangingKeepsTheLastHundredLines) {
    ErrorLog log;
    for (int i = 1; i <= 250; ++i) {
        log.Add("Fehler " + std::to_string(i));
    }
    const std::string text = log.Text("\n");
    EXPECT_EQ(text.rfind("Fehler 151\n", 0), 0u) << text.substr(0, 40);
    EXPECT_EQ(text.substr(text.size() - 11), "\nFehler 250");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 99);
}

} // namespace
} // namespace kalmo::test
