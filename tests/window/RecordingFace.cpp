#include "tests/window/RecordingFace.h"

#include <stdexcept>

namespace kalmo::test {

// For example, entries "A" unticked and "B" ticked give {"A", "[x] B"}. A list with nothing ticked
// reads as plain names.
std::vector<std::string> RecordingFace::Entries(FileList list) const {
    std::vector<std::string> entries;
    for (const Entry& entry : List(list)) {
        entries.push_back((entry.checked ? "[x] " : "") + entry.name);
    }
    return entries;
}

// This is the user's action, so it is not recorded in `calls`. A negative index becomes a huge
// size_t and makes at() throw.
void RecordingFace::Tick(FileList list, int index) {
    List(list).at(static_cast<std::size_t>(index)).checked = true;
}

void RecordingFace::SetCaption(Caption label, std::string_view text) {
    calls.push_back("SetCaption");
    // The label's value indexes the three-slot caption array directly.
    captions[static_cast<std::size_t>(label)] = text;
}

void RecordingFace::SetCaptionToolTip(Caption label, std::string_view text) {
    calls.push_back("SetCaptionToolTip");
    captionToolTips[static_cast<std::size_t>(label)] = text;
}

void RecordingFace::SetNoticeVisible(bool visible) {
    calls.push_back("SetNoticeVisible");
    noticeVisible = visible;
}

void RecordingFace::ShowFolder(std::string_view text) {
    calls.push_back("ShowFolder");
    folder = text;
}

bool RecordingFace::ItemChecked(FileList list, int index) const {
    // A logic that asks for an entry it never added has lost track of the face's entries.
    return List(list).at(static_cast<std::size_t>(index)).checked;
}

void RecordingFace::InsertItem(FileList list, int index, std::string_view name) {
    calls.push_back("InsertItem");
    std::vector<Entry>& entries = List(list);
    // An index equal to the size appends. With two entries, index 2 appends and index 3 throws.
    if (index < 0 || static_cast<std::size_t>(index) > entries.size()) {
        throw std::out_of_range("InsertItem " + std::to_string(index));
    }
    entries.insert(entries.begin() + index, {std::string(name), false});
}

void RecordingFace::RemoveItem(FileList list, int index) {
    calls.push_back("RemoveItem");
    std::vector<Entry>& entries = List(list);
    // Unlike InsertItem, the index must name an existing entry.
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) {
        throw std::out_of_range("RemoveItem " + std::to_string(index));
    }
    entries.erase(entries.begin() + index);
}

void RecordingFace::ClearItems(FileList list) {
    calls.push_back("ClearItems");
    List(list).clear();
}

void RecordingFace::ShowError(std::string_view message) {
    calls.push_back("ShowError");
    errors.emplace_back(message);
}

void RecordingFace::StartTimer() {
    calls.push_back("StartTimer");
    timerStarted = true;
}

FormFace::Placement RecordingFace::GetPlacement() const {
    Placement current = placement;
    // The window state decides showCmd, not the stored placement. A test moves the window through
    // `placement` but changes its state with SetWindowState.
    current.showCmd = state == WindowState::Maximized ? 3 : state == WindowState::Minimized ? 2 : 1;
    return current;
}

void RecordingFace::SetPlacement(const Placement& given) {
    calls.push_back("SetPlacement");
    placement = given;
}

void RecordingFace::SetWindowState(WindowState given) {
    calls.push_back("SetWindowState");
    state = given;
}

FormFace::Screen RecordingFace::PrimaryScreen() const {
    return screen;
}

} // namespace kalmo::test
