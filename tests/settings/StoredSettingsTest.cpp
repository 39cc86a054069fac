// The main window with its settings file: what a stored file makes of the window at the start, and what the
// window leaves in the file at the end.

#include "tests/window/WindowFixture.h"
#include "window/DirectoryEdit.h"
#include "window/ErrorReporter.h"
#include "settings/IniContent.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

namespace kalmo::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// The outer rectangle left,top,right,bottom that a first run writes.
constexpr const char* Designed = "0,0,576,620";

void Replace(std::string& text, const std::string& placeholder, const std::string& value) {
    // The search goes on behind the inserted value, so a value that holds the placeholder is not
    // replaced again.
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
        text.replace(at, placeholder.size(), value);
        at += value.size();
    }
}

// Fills in the facts of this screen: {W} and {H} its size, {DPI} its resolution, {DPI2} another resolution,
// {W-576} and {H-620} the place of a designed window in its bottom right corner.
std::string Fill(std::string text) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Rounded, since the file holds PixelsPerInch as a whole number.
    const int dpi = static_cast<int>(std::lround(screen->logicalDotsPerInch()));
    Replace(text, "{W}", std::to_string(screen->geometry().width()));
    Replace(text, "{H}", std::to_string(screen->geometry().height()));
    Replace(text, "{DPI}", std::to_string(dpi));
    // A resolution that surely differs from this screen's, such as 144 beside 96.
    Replace(text, "{DPI2}", std::to_string(dpi + 48));
    // The available area, not the whole screen: with 1920x1040 available, a designed window in the
    // corner starts at 1344,420.
    Replace(text, "{W-576}", std::to_string(screen->availableGeometry().width() - 576));
    Replace(text, "{H-620}", std::to_string(screen->availableGeometry().height() - 620));
    return text;
}

// The lines the program writes into "Mainform" after the folder line, in their order.
std::string PlacementLines(const std::string& normPos, int showCmd) {
    return Fill(
        "FormVersion=0\r\nShowCmd=" + std::to_string(showCmd) +
        "\r\nFlags=0\r\nPixelsPerInch={DPI}\r\nMinMaxPos({W}x{H})=-1,-1,-1,-1\r\nMinMaxPos=-1,-1,-1,-1\r\n"
        "NormPos({W}x{H})=" +
        normPos + "\r\nNormPos=" + normPos + "\r\n");
}

// Parses "l,t,r,b"; once a field fails, it and all later ones stay 0.
std::array<int, 4> Numbers(const std::string& text) {
    std::array<int, 4> numbers{};
    char comma = 0;
    std::istringstream(text) >> numbers[0] >> comma >> numbers[1] >> comma >> numbers[2] >> comma >>
        numbers[3];
    return numbers;
}

// Each test gets its own settings and routes folders; m_form owns the window, and destroying it
// ends the run.
class StoredSettingsTest : public testing::Test {
protected:
    fs::path IniPath() const { return m_settings.Path() / "Kalmo.ini"; }

    // Creates the window on this test's settings folder and shows it: the stored settings are applied.
    void Start() {
        m_form = std::make_unique<TForm1>(m_settings.Path().string());
        m_form->show();
    }
    // Closes the window as the user does; the program ends and the file is written.
    void Close() {
        // Resetting destroys the window after it is closed; a window destroyed without closing
        // also writes the file, as a test below shows.
        m_form->close();
        m_form.reset();
    }
    QString Routes() const { return QString::fromStdString(m_routes.Path().string()); }

    TempFolder m_settings{"kalmo-settings"};
    TempFolder m_routes{"kalmo-routes"};
    std::unique_ptr<TForm1> m_form;
};

TEST_F(StoredSettingsTest, FirstRunWritesTheDesignedSettings) {
    Start();
    EXPECT_EQ(m_form->CB_DaveruroroPfad->text(), "Eigene Dateien");
    EXPECT_FALSE(m_form->Lbl_DirChange->isVisible());
    // The file is written only at the end of the run.
    EXPECT_FALSE(fs::exists(IniPath())) << "nothing is written before the end";
    Close();
    EXPECT_EQ(ReadFile(IniPath()), "[Mainform]\r\n" + PlacementLines(Designed, 1) +
                                       "CB_DaveruroroPfad_Text=Eigene Dateien\r\n\r\n");
}

struct ApplyCase {
    const char* name;
    std::string stored;  // the lines of "Mainform", with the screen's facts to fill in
    std::string normPos; // the outer rectangle of the window after the start
    int showCmd;         // its state after the start: 1 normal, 2 minimised, 3 maximised
    std::string folder;
    std::string error; // the end of the message in the error window, or empty for none
};

// gtest then names a failing case by its name rather than dumping its bytes.
void PrintTo(const ApplyCase& c, std::ostream* os) {
    *os << c.name;
}

class ApplyTest : public StoredSettingsTest, public testing::WithParamInterface<ApplyCase> {};

// After the start the window shows what was applied, FormShow has run with the folder now in the field, and
// the end stores the window as it is.
TEST_P(ApplyTest, AppliesWhatIsStoredBeforeFormShow) {
    const ApplyCase& c = GetParam();
    WriteFile(IniPath(), Fill("[Mainform]\r\n" + c.stored));
    Start();
    // Minimising happens after the show and not at once, so it is waited for.
    if (c.showCmd == 2) {
        EXPECT_TRUE(WaitUntil([this] { return m_form->isMinimized(); }));
    }
    EXPECT_EQ(m_form->isMaximized(), c.showCmd == 3);
    const std::string normPos = Fill(c.normPos);
    if (c.showCmd == 1) {
        const std::array<int, 4> rect = Numbers(normPos);
        EXPECT_EQ(m_form->pos(), QPoint(rect[0], rect[1]));
        // The stored rectangle is the outer frame; the client size is 16 narrower and 39 lower, so
        // 100,50,700,650 gives a window of 584x561 at 100,50.
        EXPECT_EQ(m_form->size(), QSize(rect[2] - rect[0] - 16, rect[3] - rect[1] - 39));
    }
    EXPECT_EQ(m_form->CB_DaveruroroPfad->text().toStdString(), c.folder);
    // The watcher is started with the folder now in the field.
    EXPECT_EQ(m_form->FFileThread->WatchPath(), c.folder);
    EXPECT_FALSE(m_form->Lbl_DirChange->isVisible());
    // The active timer stands for FormShow having run.
    EXPECT_TRUE(m_form->Ti_Auswertung->isActive());
    if (c.error.empty()) {
        EXPECT_EQ(m_form->Errors().Text(), "");
    } else {
        EXPECT_EQ(m_form->Errors().Text().toStdString(),
                  "Einstellungsdatei " + IniPath().string() + ", " + c.error);
        EXPECT_TRUE(m_form->Errors().isVisible());
    }

    Close();
    const IniContent written = IniContent::Parse(ReadFile(IniPath()));
    EXPECT_EQ(written.Value("Mainform", "FormVersion"), "0");
    // At the end the window is stored as it stands, so the expected NormPos also covers cases
    // where the stored one was not applied.
    EXPECT_EQ(written.Value("Mainform", "NormPos"), normPos);
    EXPECT_EQ(written.Value("Mainform", "ShowCmd"), std::to_string(c.showCmd));
    EXPECT_EQ(written.Value("Mainform", "CB_DaveruroroPfad_Text"), c.folder);
}

// A FormVersion below 0 or any bad integer applies nothing, yet a bad ShowCmd keeps the placement
// and drops only the folder; another resolution applies only state and folder; a rectangle wholly
// off the screens lands in the bottom right corner, huge numbers shrink to the screen, and left
// not less than right is ignored; ShowCmd 2 and 7 minimise, 3 maximises, others open normal.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyTest,
    testing::Values(
        ApplyCase{"placement_and_folder",
                  "NormPos({W}x{H})=100,50,700,650\r\nPixelsPerInch={DPI}\r\nShowCmd=1\r\n"
                  "CB_DaveruroroPfad_Text=/routen\r\n",
                  "100,50,700,650", 1, "/routen", ""},
        ApplyCase{"folder_key_in_small_letters", "cb_daveruroropfad_text=/routen\r\n", Designed, 1, "/routen",
                  ""},
        ApplyCase{
            "form_version_below_zero_applies_nothing",
            "FormVersion=-1\r\nNormPos=100,50,700,650\r\nShowCmd=3\r\nCB_DaveruroroPfad_Text=/routen\r\n",
            Designed, 1, "Eigene Dateien", ""},
        ApplyCase{"another_screen_size_uses_the_plain_keys",
                  "NormPos(1x1)=300,300,900,900\r\nNormPos=200,100,800,700\r\n", "200,100,800,700", 1,
                  "Eigene Dateien", ""},
        ApplyCase{"this_screen_size_wins_over_the_plain_keys",
                  "NormPos=200,100,800,700\r\nNormPos({W}x{H})=10,20,600,640\r\n", "10,20,600,640", 1,
                  "Eigene Dateien", ""},
        ApplyCase{"another_resolution_applies_state_and_folder_only",
                  "PixelsPerInch={DPI2}\r\nNormPos=100,50,700,650\r\nShowCmd=3\r\nCB_DaveruroroPfad_Text=/"
                  "routen\r\n",
                  Designed, 3, "/routen", ""},
        ApplyCase{"no_stored_position_reads_no_resolution",
                  "PixelsPerInch=x\r\nCB_DaveruroroPfad_Text=/routen\r\n", Designed, 1, "/routen", ""},
        ApplyCase{"bad_numbers_in_the_rectangle_keep_the_current_ones", "NormPos=100 x,,\r\n",
                  "100,0,576,620", 1, "Eigene Dateien", ""},
        ApplyCase{"wholly_off_the_screens_comes_back", "NormPos=5000,5000,5576,5620\r\n",
                  "{W-576},{H-620},{W},{H}", 1, "Eigene Dateien", ""},
        ApplyCase{"huge_numbers_fit_the_screens", "NormPos=-2147483648,-2147483648,2147483647,2147483647\r\n",
                  "0,0,{W},{H}", 1, "Eigene Dateien", ""},
        ApplyCase{"left_not_less_than_right_is_ignored", "NormPos=600,0,600,620\r\n", Designed, 1,
                  "Eigene Dateien", ""},
        ApplyCase{"empty_folder", "CB_DaveruroroPfad_Text=\r\n", Designed, 1, "", ""},
        ApplyCase{"show_command_2_minimises_after_the_show", "ShowCmd=2\r\n", Designed, 2, "Eigene Dateien",
                  ""},
        ApplyCase{"show_command_7_minimises_too", "ShowCmd=7\r\n", Designed, 2, "Eigene Dateien", ""},
        ApplyCase{"show_command_3_maximises", "ShowCmd=3\r\nNormPos=100,50,700,650\r\n", "100,50,700,650", 3,
                  "Eigene Dateien", ""},
        ApplyCase{"other_show_commands_open_normal", "ShowCmd=4\r\n", Designed, 1, "Eigene Dateien", ""},
        ApplyCase{"empty_numbers_read_as_0", "FormVersion=\r\nShowCmd=\r\nFlags=\r\n", Designed, 1,
                  "Eigene Dateien", ""},
        ApplyCase{
            "bad_form_version_applies_nothing",
            "FormVersion=x\r\nNormPos=100,50,700,650\r\nShowCmd=3\r\nCB_DaveruroroPfad_Text=/routen\r\n",
            Designed, 1, "Eigene Dateien",
            "Abschnitt Mainform, Schlüssel FormVersion: 'x' ist kein gültiger Integerwert"},
        ApplyCase{"bad_flags_applies_nothing",
                  "Flags=1.5\r\nNormPos=100,50,700,650\r\nShowCmd=3\r\nCB_DaveruroroPfad_Text=/routen\r\n",
                  Designed, 1, "Eigene Dateien",
                  "Abschnitt Mainform, Schlüssel Flags: '1.5' ist kein gültiger Integerwert"},
        ApplyCase{"bad_resolution_applies_nothing",
                  "PixelsPerInch=96dpi\r\nNormPos=100,50,700,650\r\nShowCmd=3\r\nCB_DaveruroroPfad_Text=/"
                  "routen\r\n",
                  Designed, 1, "Eigene Dateien",
                  "Abschnitt Mainform, Schlüssel PixelsPerInch: '96dpi' ist kein gültiger Integerwert"},
        ApplyCase{"bad_show_command_keeps_the_placement_but_not_the_folder",
                  "ShowCmd=max\r\nNormPos=100,50,700,650\r\nCB_DaveruroroPfad_Text=/routen\r\n",
                  "100,50,700,650", 1, "Eigene Dateien",
                  "Abschnitt Mainform, Schlüssel ShowCmd: 'max' ist kein gültiger Integerwert"}),
    [](const testing::TestParamInfo<ApplyCase>& param) { return std::string(param.param.name); });

TEST_F(StoredSettingsTest, AKeyInOtherLettersKeepsItsLineOtherSectionsStayAndCommentsGo) {
    // Comments go, "x = 1" comes back as "x=1", the lowercase key is written in the canonical
    // spelling at its old place with the placement lines after it, and each section ends with a
    // blank line.
    WriteFile(IniPath(), "; von Hand\r\n[Other]\r\nx = 1\r\n\r\n[Mainform]\r\ncb_daveruroropfad_text=/alt\r\n"
                         "FormVersion=0\r\n[Zuletzt]\r\ny=2\r\n");
    Start();
    EXPECT_EQ(m_form->CB_DaveruroroPfad->text(), "/alt");
    m_form->CB_DaveruroroPfad->setText(Routes());
    // A folder in the field that differs from the stored one shows the notice.
    EXPECT_TRUE(m_form->Lbl_DirChange->isVisible());
    Close();
    EXPECT_EQ(ReadFile(IniPath()),
              "[Other]\r\nx=1\r\n\r\n[Mainform]\r\nCB_DaveruroroPfad_Text=" + m_routes.Path().string() +
                  "\r\n" + PlacementLines(Designed, 1) + "\r\n[Zuletzt]\r\ny=2\r\n\r\n");
}

TEST_F(StoredSettingsTest, ADoubledSectionIsReadInItsFirstCopyAndBothAreWrittenBack) {
    // Section names match without regard to case; only the first copy is read and updated, the
    // second is written back unchanged and its ShowCmd=3 never applied.
    WriteFile(IniPath(), "[Mainform]\r\nCB_DaveruroroPfad_Text=/erste\r\n"
                         "[MAINFORM]\r\nCB_DaveruroroPfad_Text=/zweite\r\nShowCmd=3\r\n");
    Start();
    EXPECT_EQ(m_form->CB_DaveruroroPfad->text(), "/erste");
    EXPECT_FALSE(m_form->isMaximized());
    Close();
    EXPECT_EQ(ReadFile(IniPath()),
              "[Mainform]\r\nCB_DaveruroroPfad_Text=/erste\r\n" + PlacementLines(Designed, 1) +
                  "\r\n[MAINFORM]\r\nCB_DaveruroroPfad_Text=/zweite\r\nShowCmd=3\r\n\r\n");
}

TEST_F(StoredSettingsTest, TheNextStartWatchesTheStoredFolderWithoutTheBlanksAtItsEnd) {
    Start();
    // The blanks are stored as typed but dropped when the next start reads the folder.
    m_form->CB_DaveruroroPfad->setText(Routes() + "  ");
    Close();
    EXPECT_THAT(ReadFile(IniPath()),
                HasSubstr("\r\nCB_DaveruroroPfad_Text=" + m_routes.Path().string() + "  \r\n"));

    Start();
    EXPECT_EQ(m_form->CB_DaveruroroPfad->text(), Routes());
    EXPECT_FALSE(m_form->Lbl_DirChange->isVisible());
    EXPECT_EQ(m_form->FFileThread->WatchPath(), m_routes.Path().string());
    // The watcher's queue exists only once it has opened the folder.
    EXPECT_TRUE(WaitUntil([this] { return m_form->FFileThread->RouteQueue() != nullptr; }))
        << "the watcher did not open the stored folder";
}

TEST_F(StoredSettingsTest, TheNextStartRestoresPlaceSizeAndState) {
    Start();
    m_form->move(123, 45);
    m_form->resize(400, 300);
    m_form->showMaximized();
    ASSERT_TRUE(WaitUntil([this] { return m_form->isMaximized(); }));
    Close();
    const IniContent written = IniContent::Parse(ReadFile(IniPath()));
    // 400x300 at 123,45 stored as the outer frame: 123+400+16 gives 539 and 45+300+39 gives 384.
    EXPECT_EQ(written.Value("Mainform", "NormPos"), "123,45,539,384");
    EXPECT_EQ(written.Value("Mainform", "ShowCmd"), "3");

    Start();
    EXPECT_TRUE(m_form->isMaximized());
    // Leaving the maximised state brings back the stored normal place and size.
    m_form->showNormal();
    ASSERT_TRUE(WaitUntil([this] { return !m_form->isMaximized(); }));
    EXPECT_EQ(m_form->pos(), QPoint(123, 45));
    EXPECT_EQ(m_form->size(), QSize(400, 300));
}

TEST_F(StoredSettingsTest, AWindowDestroyedWithoutClosingStoresToo) {
    Start();
    m_form->CB_DaveruroroPfad->setText(Routes());
    // Destroyed without close, the window still writes the file.
    m_form.reset();
    EXPECT_THAT(ReadFile(IniPath()),
                HasSubstr("\r\nCB_DaveruroroPfad_Text=" + m_routes.Path().string() + "\r\n"));
}

// The program starts with the designed values, tells why, and the user's file is not replaced by them.
TEST_F(StoredSettingsTest, AFileThatCannotBeReadIsReportedAndLeftAlone) {
    // A folder in place of the file makes reading fail.
    fs::create_directory(IniPath());
    WriteFile(IniPath() / "inside", "x");
    Start();
    EXPECT_TRUE(m_form->Errors().isVisible());
    EXPECT_THAT(m_form->Errors().Text().toStdString(),
                HasSubstr("Einstellungsdatei " + IniPath().string() + " kann nicht gelesen werden. "));
    EXPECT_EQ(m_form->CB_DaveruroroPfad->text(), "Eigene Dateien");
    EXPECT_TRUE(m_form->Ti_Auswertung->isActive());
    Close();
    // The unreadable file is left as it was; the designed values of this run are not written over
    // it.
    EXPECT_EQ(ReadFile(IniPath() / "inside"), "x");
}

} // namespace
} // namespace kalmo::test
