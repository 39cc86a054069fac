#pragma once

#include <string>
#include <windows.h>

namespace kalmo::win32 {

// One Kalmo per settings file. A second Kalmo with the same Kalmo.ini would convert and upload beside the
// first, and whichever ended last would write its folder over one the user picked in the other: a second
// start brings the running window to the front instead and ends without writing anything.
//
// The running one holds a named mutex whose name is made from the settings file's path as the system names it
// at the end of the way there (links and junctions followed, long names rather than short 8.3 ones, letter
// case evened out), so that two spellings of one file, and two links to it, are one. The system removes the
// mutex with the last process that has it, however that process ended. Its main window carries a property of
// the same name, by which a later start finds it and asks it to come to the front.
class SingleInstance {
public:
    // settingsFile: the path of Kalmo.ini, in the program's narrow text.
    explicit SingleInstance(const std::string& settingsFile);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Start {
        First,     // this is the one Kalmo with the settings file: it goes on
        Activated, // another one runs and brought its window to the front: this one ends
        NoAnswer,  // another one holds the settings file but its window did not answer: this one ends too
    };
    // Claims the settings file, or asks the Kalmo that holds it to come to the front. Waits a few seconds at
    // most: for one that is still starting to show its window, or for one that is just ending to let go.
    Start Claim();

    // The name of the property that marks the main window of the Kalmo that claimed the settings file.
    const std::wstring& WindowMark() const { return m_key; }
    // The message a later start sends the marked window: it is restored if minimised and comes to the front,
    // and answers 1.
    static UINT ActivateMessage();

private:
    bool AskToActivate() const;

    std::wstring m_key;
    HANDLE m_mutex = nullptr;
};

} // namespace kalmo::win32
