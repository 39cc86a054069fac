#pragma once

#include "window/FormFace.h"

#include <array>
#include <string>
#include <vector>

namespace kalmo::test {

// A face that keeps what the window's logic tells it, as a window would show it, and answers as a window at
// its designed place on a 1024 x 768 screen at 96 dots per inch would. Tests tick entries as a user does and
// move the window by changing `placement`.
class RecordingFace : public FormFace {
public:
    struct Entry {
        std::string name;
        bool checked = false;
    };

    // The designed values of the layout.
    std::array<std::string, 3> captions;
    std::array<std::string, 3> captionToolTips;
    bool noticeVisible = true;
    std::string folder = "Eigene Dateien";
    std::vector<Entry> deviceEntries;
    std::vector<Entry> pcEntries;
    std::vector<std::string> errors;
    bool timerStarted = false;
    Placement placement{1, 0, {-1, -1}, {-1, -1}, {0, 0, 576, 620}};
    WindowState state = WindowState::Normal;
    Screen screen{1024, 768, 96};
    // Every call the logic made, by name, in order.
    std::vector<std::string> calls;

    const std::string& CaptionOf(Caption label) const { return captions[static_cast<std::size_t>(label)]; }
    // The entries of a list, with "[x] " before each ticked one.
    std::vector<std::string> Entries(FileList list) const;
    void Tick(FileList list, int index);

    void SetCaption(Caption label, std::string_view text) override;
    void SetCaptionToolTip(Caption label, std::string_view text) override;
    void SetNoticeVisible(bool visible) override;
    void ShowFolder(std::string_view text) override;
    bool ItemChecked(FileList list, int index) const override;
    void InsertItem(FileList list, int index, std::string_view name) override;
    void RemoveItem(FileList list, int index) override;
    void ClearItems(FileList list) override;
    void ShowError(std::string_view message) override;
    void StartTimer() override;
    Placement GetPlacement() const override;
    void SetPlacement(const Placement& placement) override;
    void SetWindowState(WindowState state) override;
    Screen PrimaryScreen() const override;

private:
    std::vector<Entry>& List(FileList list) { return list == FileList::Device ? deviceEntries : pcEntries; }
    const std::vector<Entry>& List(FileList list) const {
        return list == FileList::Device ? deviceEntries : pcEntries;
    }
};

} // namespace kalmo::test
