// The stored settings: what a stored file makes of the window at the first show, and what the end of the run
// leaves in the file. The face is a window at 0,0,576,620 on a 1024 x 768 screen at 96 dots per inch.

#include "settings/IniContent.h"
#include "tests/window/LogicFixture.h"

#include <optional>

namespace kalmo::test {
namespace {

using State = FormFace::WindowState;

// The normal rectangle the window keeps when nothing stored is applied: 576 wide, 620 high.
constexpr const char* Designed = "0,0,576,620";

// The lines the program writes into "Mainform" after the folder line, in their order.
std::string PlacementLines(const std::string& normPos, int showCmd) {
    // The same rectangle goes under the key for the 1024 x 768 test screen and under the plain
    // key, and both MinMaxPos keys hold -1s. PlacementLines(Designed, 1) gives ShowCmd=1,
    // NormPos(1024x768)=0,0,576,620 and NormPos=0,0,576,620.
    return "FormVersion=0\r\nShowCmd=" + std::to_string(showCmd) +
           "\r\nFlags=0\r\nPixelsPerInch=96\r\nMinMaxPos(1024x768)=-1,-1,-1,-1\r\nMinMaxPos=-1,-1,-1,-1\r\n"
           "NormPos(1024x768)=" +
           normPos + "\r\nNormPos=" + normPos + "\r\n";
}

class StoredSettingsTest : public LogicTest {
protected:
    // The first show with this content stored in Kalmo.ini.
    void Start(const std::string& stored) {
        // The file is written before Create, so the stored content is already there when the
        // window is created and first shown.
        WriteFile(IniPath(), stored);
        Create();
        Logic().Show();
    }
    std::optional<std::string> Written(const char* key) const {
        // Reads the file on disk, so it only shows what has been stored, here after CloseWindow or
        // an explicit write.
        const IniContent content = IniContent::Parse(ReadFile(IniPath()));
        const std::optional<std::string_view> value = content.Value("Mainform", key);
        // An absent key yields nullopt, which compares unequal to every expected string, so a
        // missing line fails the check.
        return value ? std::optional<std::string>(*value) : std::nullopt;
    }
};

TEST_F(StoredSettingsTest, FirstRunWritesTheDesignedSettings) {
    Create();
    Logic().Show();
    // With no file at all, the folder field shows the designed default and no error is reported.
    EXPECT_EQ(m_face.folder, "Eigene Dateien");
    EXPECT_FALSE(m_face.noticeVisible);
    EXPECT_TRUE(m_face.errors.empty());
    CloseWindow();
    // The folder line comes after the placement lines, and the section ends with an empty line.
    EXPECT_EQ(ReadFile(IniPath()), "[Mainform]\r\n" + PlacementLines(Designed, 1) +
                                       "CB_DaveruroroPfad_Text=Eigene Dateien\r\n\r\n");
}

// One row of the table: the stored section, what the first show must make of it, and what the end
// must write.
struct ApplyCase {
    const char* name;
    std::string stored;    // the lines of "Mainform"
    std::string placement; // the normal rectangle given to the window, or empty for none
    // The state the window is shown in.
    State state;
    std::string folder;
    std::string error; // the message in the error window after "Einstellungsdatei <file>, ", or empty
    // At the end, with the window as it was shown:
    std::string normPos; // NormPos written
    std::string showCmd; // ShowCmd written
    // The folder line written at the end.
    std::string storedFolder;
};

// GoogleTest prints a parameter with this in failure messages, so only the row's name appears.
void PrintTo(const ApplyCase& c, std::ostream* os) {
    *os << c.name;
}

class ApplyTest : public StoredSettingsTest, public testing::WithParamInterface<ApplyCase> {};

// The window shows what was applied, FormShow has run with the folder now in the field, and the end stores
// the window as it is, apart from what a bad number kept from being applied.
TEST_P(ApplyTest, AppliesWhatIsStoredBeforeFormShow) {
    const ApplyCase& c = GetParam();
    Start("[Mainform]\r\n" + c.stored);
    // An empty placement means SetPlacement must not have been called on the face at all.
    // Otherwise the rectangle it got is compared as "left,top,right,bottom".
    if (c.placement.empty()) {
        EXPECT_EQ(std::count(m_face.calls.begin(), m_face.calls.end(), "SetPlacement"), 0);
    } else {
        const FormFace::Rect& rect = m_face.placement.normalPosition;
        EXPECT_EQ(std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                      std::to_string(rect.right) + "," + std::to_string(rect.bottom),
                  c.placement);
    }
    EXPECT_EQ(m_face.state, c.state);
    EXPECT_EQ(m_face.folder, c.folder);
    // The watcher must be set to the same folder the field shows, even where that is the default
    // or empty.
    EXPECT_EQ(Watcher().WatchPath(), c.folder);
    EXPECT_FALSE(m_face.noticeVisible);
    // The timer starts even after a bad number has stopped the applying.
    EXPECT_TRUE(m_face.timerStarted);
    if (c.error.empty()) {
        // The streamed message is only evaluated when the check fails, that is when errors is not
        // empty.
        EXPECT_TRUE(m_face.errors.empty()) << m_face.errors.front();
    } else {
        EXPECT_EQ(m_face.errors, Names{"Einstellungsdatei " + Text(IniPath()) + ", " + c.error});
    }

    CloseWindow();
    // FormVersion is written as 0 whatever was stored, even -1 or x.
    EXPECT_EQ(Written("FormVersion"), "0");
    EXPECT_EQ(Written("NormPos"), c.normPos);
    EXPECT_EQ(Written("ShowCmd"), c.showCmd);
    EXPECT_EQ(Written("CB_DaveruroroPfad_Text"), c.storedFolder);
}

// A maximised window at 100,50,700,650 on /routen. Several rows put a limiting or bad key before
// these lines to show what is then applied and what is written back.
const std::string Stored = "NormPos=100,50,700,650\r\nShowCmd=3\r\nCB_DaveruroroPfad_Text=/routen\r\n";

// In bad_form_version_applies_nothing_and_keeps_it, FormVersion=x stops everything, so the window
// shows Normal on the default folder. Even so, the end writes NormPos=100,50,700,650, ShowCmd=3
// and /routen as stored. In bad_show_command_keeps_the_placement_and_the_stored_folder, the
// rectangle is applied but the folder is not. ShowCmd is then written anew as 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyTest,
    testing::Values(
        ApplyCase{"placement_and_folder",
                  "NormPos(1024x768)=100,50,700,650\r\nPixelsPerInch=96\r\nShowCmd=1\r\n"
                  "CB_DaveruroroPfad_Text=/routen\r\n",
                  "100,50,700,650", State::Normal, "/routen", "", "100,50,700,650", "1", "/routen"},
        ApplyCase{"folder_key_in_small_letters", "cb_daveruroropfad_text=/routen\r\n", "", State::Normal,
                  "/routen", "", Designed, "1", "/routen"},
        ApplyCase{"form_version_below_zero_applies_nothing", "FormVersion=-1\r\n" + Stored, "", State::Normal,
                  "Eigene Dateien", "", Designed, "1", "Eigene Dateien"},
        ApplyCase{"another_screen_size_uses_the_plain_keys",
                  "NormPos(1x1)=300,300,900,900\r\nNormPos=200,100,800,700\r\n", "200,100,800,700",
                  State::Normal, "Eigene Dateien", "", "200,100,800,700", "1", "Eigene Dateien"},
        ApplyCase{"this_screen_size_wins_over_the_plain_keys",
                  "NormPos=200,100,800,700\r\nNormPos(1024x768)=10,20,600,640\r\n", "10,20,600,640",
                  State::Normal, "Eigene Dateien", "", "10,20,600,640", "1", "Eigene Dateien"},
        ApplyCase{"another_resolution_applies_state_and_folder_only", "PixelsPerInch=144\r\n" + Stored, "",
                  State::Maximized, "/routen", "", Designed, "3", "/routen"},
        ApplyCase{"no_stored_position_reads_no_resolution",
                  "PixelsPerInch=x\r\nCB_DaveruroroPfad_Text=/routen\r\n", "", State::Normal, "/routen", "",
                  Designed, "1", "/routen"},
        ApplyCase{"bad_numbers_in_the_rectangle_keep_the_current_ones", "NormPos=100 x,,\r\n",
                  "100,0,576,620", State::Normal, "Eigene Dateien", "", "100,0,576,620", "1",
                  "Eigene Dateien"},
        ApplyCase{"left_not_less_than_right_is_ignored", "NormPos=600,0,600,620\r\n", "", State::Normal,
                  "Eigene Dateien", "", Designed, "1", "Eigene Dateien"},
        ApplyCase{"empty_folder", "CB_DaveruroroPfad_Text=\r\n", "", State::Normal, "", "", Designed, "1",
                  ""},
        ApplyCase{"show_command_2_minimises", "ShowCmd=2\r\n", "", State::Minimized, "Eigene Dateien", "",
                  Designed, "2", "Eigene Dateien"},
        ApplyCase{"show_command_7_minimises_too", "ShowCmd=7\r\n", "", State::Minimized, "Eigene Dateien", "",
                  Designed, "2", "Eigene Dateien"},
        ApplyCase{"show_command_3_maximises", "ShowCmd=3\r\nNormPos=100,50,700,650\r\n", "100,50,700,650",
                  State::Maximized, "Eigene Dateien", "", "100,50,700,650", "3", "Eigene Dateien"},
        ApplyCase{"other_show_commands_open_normal", "ShowCmd=4\r\n", "", State::Normal, "Eigene Dateien", "",
                  Designed, "1", "Eigene Dateien"},
        ApplyCase{"empty_numbers_read_as_0", "FormVersion=\r\nShowCmd=\r\nFlags=\r\n", "", State::Normal,
                  "Eigene Dateien", "", Designed, "1", "Eigene Dateien"},
        // A bad number stops the applying, as it always has; what it kept from being applied is written back
        // as it was stored, the bad key itself anew.
        ApplyCase{"bad_form_version_applies_nothing_and_keeps_it", "FormVersion=x\r\n" + Stored, "",
                  State::Normal, "Eigene Dateien",
                  "Abschnitt Mainform, Schlüssel FormVersion: 'x' ist kein gültiger Integerwert",
                  "100,50,700,650", "3", "/routen"},
        ApplyCase{"bad_flags_applies_nothing_and_keeps_it", "Flags=1.5\r\n" + Stored, "", State::Normal,
                  "Eigene Dateien",
                  "Abschnitt Mainform, Schlüssel Flags: '1.5' ist kein gültiger Integerwert",
                  "100,50,700,650", "3", "/routen"},
        ApplyCase{"bad_resolution_applies_nothing_and_keeps_it", "PixelsPerInch=96dpi\r\n" + Stored, "",
                  State::Normal, "Eigene Dateien",
                  "Abschnitt Mainform, Schlüssel PixelsPerInch: '96dpi' ist kein gültiger Integerwert",
                  "100,50,700,650", "3", "/routen"},
        ApplyCase{"bad_show_command_keeps_the_placement_and_the_stored_folder",
                  "ShowCmd=max\r\nNormPos=100,50,700,650\r\nCB_DaveruroroPfad_Text=/routen\r\n",
                  "100,50,700,650", State::Normal, "Eigene Dateien",
                  "Abschnitt Mainform, Schlüssel ShowCmd: 'max' ist kein gültiger Integerwert",
                  "100,50,700,650", "1", "/routen"}),
    [](const testing::TestParamInfo<ApplyCase>& param) { return std::string(param.param.name); });

// What the user changes after a bad number is stored: a folder picked, a window moved or maximised.
TEST_F(StoredSettingsTest, WhatTheUserChangesAfterABadNumberIsStored) {
    // Flags=x stops the applying. Everything the user changes afterwards must be stored rather
    // than the held-back stored values.
    Start("[Mainform]\r\nFlags=x\r\n" + Stored);
    ASSERT_EQ(m_face.errors.size(), 1u);
    Logic().FolderChosen(Text(RouteFolder()));
    // Sets the face's placement and state directly, as a move and a maximise would.
    m_face.placement.normalPosition = {10, 20, 586, 640};
    m_face.state = State::Maximized;
    CloseWindow();
    EXPECT_EQ(Written("CB_DaveruroroPfad_Text"), Text(RouteFolder()));
    EXPECT_EQ(Written("NormPos"), "10,20,586,640");
    EXPECT_EQ(Written("ShowCmd"), "3");
    // The bad key itself is written anew, as 0.
    EXPECT_EQ(Written("Flags"), "0");
}

TEST_F(StoredSettingsTest, AKeyInOtherLettersKeepsItsLineOtherSectionsStayAndCommentsGo) {
    // A leading comment, a section before Mainform, a key in small letters and a section after it.
    Start("; von Hand\r\n[Other]\r\nx = 1\r\n\r\n[Mainform]\r\ncb_daveruroropfad_text=/alt\r\n"
          "FormVersion=0\r\n[Zuletzt]\r\ny=2\r\n");
    EXPECT_EQ(m_face.folder, "/alt");
    Logic().FolderChosen(Text(RouteFolder()));
    EXPECT_TRUE(m_face.noticeVisible);
    CloseWindow();
    // The comment line is gone, and "x = 1" comes back as "x=1". The small-letter key keeps its
    // place as the first line but is written in its own spelling with the new folder. The
    // placement lines follow it, and every section ends with an empty line.
    EXPECT_EQ(ReadFile(IniPath()),
              "[Other]\r\nx=1\r\n\r\n[Mainform]\r\nCB_DaveruroroPfad_Text=" + Text(RouteFolder()) + "\r\n" +
                  PlacementLines(Designed, 1) + "\r\n[Zuletzt]\r\ny=2\r\n\r\n");
}

TEST_F(StoredSettingsTest, ADoubledSectionIsReadInItsFirstCopyAndBothAreWrittenBack) {
    // The second copy differs only in the case of its name and also holds ShowCmd=3.
    Start("[Mainform]\r\nCB_DaveruroroPfad_Text=/erste\r\n"
          "[MAINFORM]\r\nCB_DaveruroroPfad_Text=/zweite\r\nShowCmd=3\r\n");
    EXPECT_EQ(m_face.folder, "/erste");
    // ShowCmd=3 from the second copy is not applied.
    EXPECT_EQ(m_face.state, State::Normal);
    CloseWindow();
    // Only the first copy is rewritten. The second comes back unchanged after it.
    EXPECT_EQ(ReadFile(IniPath()),
              "[Mainform]\r\nCB_DaveruroroPfad_Text=/erste\r\n" + PlacementLines(Designed, 1) +
                  "\r\n[MAINFORM]\r\nCB_DaveruroroPfad_Text=/zweite\r\nShowCmd=3\r\n\r\n");
}

TEST_F(StoredSettingsTest, TheNextStartWatchesTheStoredFolderWithoutTheBlanksAtItsEnd) {
    Create();
    Logic().Show();
    // Two blanks are added after the folder the user chose.
    Logic().FolderChosen(Text(RouteFolder()) + "  ");
    CloseWindow();
    EXPECT_EQ(Written("CB_DaveruroroPfad_Text"), Text(RouteFolder()));
    // The raw file keeps the blanks, while the parsed value above has none.
    EXPECT_NE(ReadFile(IniPath()).find("\r\nCB_DaveruroroPfad_Text=" + Text(RouteFolder()) + "  \r\n"),
              std::string::npos);

    // A second window on the same settings file must show and watch the folder without the blanks.
    Create();
    Logic().Show();
    EXPECT_EQ(m_face.folder, Text(RouteFolder()));
    EXPECT_FALSE(m_face.noticeVisible);
    EXPECT_TRUE(WaitUntil([this] { return Watcher().Watching(); }))
        << "the watcher did not open the stored folder";
}

TEST_F(StoredSettingsTest, AWindowDestroyedWithoutClosingStoresToo) {
    Create();
    Logic().Show();
    Logic().FolderChosen(Text(RouteFolder()));
    // FormDestroy runs without the window being closed, and the logic is dropped before the
    // settings are written.
    Logic().FormDestroy();
    m_logic.reset();
    ASSERT_TRUE(m_settings->Write());
    EXPECT_EQ(Written("CB_DaveruroroPfad_Text"), Text(RouteFolder()));
}

// The program starts with the designed values, tells why, and the user's file is not replaced by them.
TEST_F(StoredSettingsTest, AFileThatCannotBeReadIsReportedAndLeftAlone) {
    // A folder in the ini file's place makes reading fail. The file inside it shows afterwards
    // that nothing was written over it.
    std::filesystem::create_directory(IniPath());
    WriteFile(IniPath() / "inside", "x");
    Create();
    Logic().Show();
    ASSERT_EQ(m_face.errors.size(), 1u);
    // rfind with position 0 only finds a match at the start, so this checks that the message
    // begins with this text.
    EXPECT_EQ(
        m_face.errors[0].rfind("Einstellungsdatei " + Text(IniPath()) + " kann nicht gelesen werden. ", 0),
        0u);
    EXPECT_EQ(m_face.folder, "Eigene Dateien");
    EXPECT_TRUE(m_face.timerStarted);
    CloseWindow();
    // The content placed inside must still be there after the close.
    EXPECT_EQ(ReadFile(IniPath() / "inside"), "x");
}

} // namespace
} // namespace kalmo::test
