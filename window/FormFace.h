#pragma once

#include <string_view>

namespace kalmo {

// The window's logic talks to the window through this interface, in the program's own terms; a face (the Qt
// window on Linux, the Win32 window on Windows, a recording fake in the tests) draws what it is told and
// hands the user's input to the logic (FormLogic). Every text is narrow bytes in the program's encoding (the
// locale's on Linux, the ANSI code page on Windows), passed unchanged: a face may decode them leniently for
// the screen, but never hands back anything but the bytes it was given or the bytes of a path the system gave
// it.
//
// All calls come on the window's thread, and only between the logic's construction and the end of its
// FormDestroy: neither the logic's constructor nor its destructor calls the face, which may be half built or
// half destroyed then.
class FormFace {
public:
    // The labels whose captions change while the program runs.
    enum class Caption {
        DevicePath, // Lbl_TomTomTPfad: the handheld's itinerary folder
        Connection, // Lbl_PDAConnect: "connected" / "not connected"
        LastRoute,  // Lbl_LastRoute: the last itinerary written
    };
    // The two check list boxes.
    enum class FileList {
        Device, // PDAFileCLB: itineraries on the handheld
        Pc,     // PCFilesCLB: route lists in the route folder
    };
    // How the window is to be shown; minimised is the whole program going to the task bar once the window has
    // been shown, the window itself stays normal underneath.
    enum class WindowState { Normal, Maximized, Minimized };

    struct Point {
        int x = 0;
        int y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    struct Rect {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    // The window's placement in the form of the Windows placement record: the show command (1 normal,
    // 2 minimised, 3 maximised), the placement flags, the minimised and maximised positions (-1,-1 when
    // unset) and the outer rectangle of the normal (restored) window in work-area coordinates.
    struct Placement {
        int showCmd = 1;
        int flags = 0;
        Point minPosition{-1, -1};
        Point maxPosition{-1, -1};
        Rect normalPosition;
        friend bool operator==(const Placement&, const Placement&) = default;
    };
    // The primary screen: its size in pixels (for the keys "NormPos(1024x768)") and its resolution.
    struct Screen {
        int width = 0;
        int height = 0;
        int pixelsPerInch = 96;
    };

    virtual ~FormFace() = default;

    // A face shows the designed values of its layout until told otherwise: empty captions, the notice
    // visible, the folder "Eigene Dateien", both lists empty.
    // A caption that does not fit the window ends in "…", and the label's tooltip shows it whole.
    virtual void SetCaption(Caption label, std::string_view text) = 0;
    // A tooltip of the logic's own for a label (why the route waits, say), shown below the whole caption
    // where that is cut; empty: the label's tooltip shows only the whole caption, and only where it is cut.
    virtual void SetCaptionToolTip(Caption label, std::string_view text) = 0;
    // Lbl_DirChange, the notice that a new route folder takes effect at the next start.
    virtual void SetNoticeVisible(bool visible) = 0;
    // The route folder field shows text; the logic keeps the bytes.
    virtual void ShowFolder(std::string_view text) = 0;

    // Check list boxes: the logic alone adds and removes entries and keeps what each entry stands for, so a
    // face's entries are always the logic's, in the same order; the face keeps the check marks the user sets.
    virtual bool ItemChecked(FileList list, int index) const = 0;
    // Puts an unchecked entry at index (0 to the number of entries): the entries from there on move down one,
    // their check marks with them.
    virtual void InsertItem(FileList list, int index, std::string_view name) = 0;
    virtual void RemoveItem(FileList list, int index) = 0;
    virtual void ClearItems(FileList list) = 0;

    // The error window: it does not block, and the program goes on behind it.
    virtual void ShowError(std::string_view message) = 0;

    // Starts the 1000 ms timer, whose every tick calls the logic's Ti_AuswertungTimer.
    virtual void StartTimer() = 0;

    // The window's placement as the system keeps it; the show command is 2 while the program is minimised.
    virtual Placement GetPlacement() const = 0;
    // Moves and sizes the window, not yet visible, to the placement's normal rectangle (a face may keep it on
    // the screens, as Windows does); its show command is not used (SetWindowState decides the state).
    virtual void SetPlacement(const Placement& placement) = 0;
    virtual void SetWindowState(WindowState state) = 0;
    virtual Screen PrimaryScreen() const = 0;
};

} // namespace kalmo
