// The error window's lines, the same in both faces: repeats count up, the oldest go, closing forgets.

#include "window/ErrorLog.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace kalmo::test {
namespace {

// Each entry has its time and stands apart from the next; a repeat counts up on its entry, with its last
// time.
TEST(ErrorLogTest, ARepeatCountsOnItsEntryOnlyRightAfterItself) {
    ErrorLog log;
    log.Add("Datei a.txt kann nicht geöffnet werden. Zugriff verweigert", "10:00:01");
    log.Add("Datei a.txt kann nicht geöffnet werden. Zugriff verweigert", "10:00:02");
    log.Add("Unbekannter Fehler", "10:00:03");
    log.Add("Datei a.txt kann nicht geöffnet werden. Zugriff verweigert", "10:00:04");
    log.Add("Datei a.txt kann nicht geöffnet werden. Zugriff verweigert", "10:00:05");
    log.Add("Datei a.txt kann nicht geöffnet werden. Zugriff verweigert", "10:00:06");
    EXPECT_EQ(
        log.Text("\r\n"),
        "[10:00:01] Datei a.txt kann nicht geöffnet werden. Zugriff verweigert (2×, zuletzt 10:00:02)\r\n"
        "\r\n"
        "[10:00:03] Unbekannter Fehler\r\n"
        "\r\n"
        "[10:00:04] Datei a.txt kann nicht geöffnet werden. Zugriff verweigert (3×, zuletzt 10:00:06)");

    // Closed by the user: the next error stands alone.
    log.Clear();
    EXPECT_TRUE(log.Empty());
    log.Add("Unbekannter Fehler", "11:00:00");
    EXPECT_EQ(log.Text("\n"), "[11:00:00] Unbekannter Fehler");
}

TEST(ErrorLogTest, AnErrorThatNeverStopsChangingKeepsTheLastHundredLines) {
    ErrorLog log;
    for (int i = 1; i <= 250; ++i) {
        log.Add("Fehler " + std::to_string(i), "10:00:00");
    }
    const std::string text = log.Text("\n");
    EXPECT_EQ(text.rfind("[10:00:00] Fehler 151\n", 0), 0u) << text.substr(0, 40);
    EXPECT_EQ(text.substr(text.size() - 22), "\n[10:00:00] Fehler 250");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 * 99);
}

} // namespace
} // namespace kalmo::test
