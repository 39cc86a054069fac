#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The main window as designed, once for every face: its size, its font, every control with its place at 96
// dots per inch, its caption and its place in the tab order, and the few texts the faces show around them.
// Captions are UTF-8. A face scales the places to its screen and adds what only its toolkit needs (the Win32
// folder button, a frame around the client area).
namespace kalmo::FormDesign {

inline constexpr std::string_view Caption = "Kalmo";
inline constexpr int Dpi = 96;
// The outer size of the window: a sizeable frame of 8 pixels and a title bar of 31 around the client area.
inline constexpr int Width = 576;
inline constexpr int Height = 620;
inline constexpr std::string_view FontName = "Tahoma";
inline constexpr int FontPoints = 8; // 11 pixels at 96 dots per inch
inline constexpr int FontPixels = 11;
inline constexpr int LabelHeight = 13;
// A label is as wide as its caption; an empty one keeps a sliver.
inline constexpr int EmptyLabelWidth = 3;
// The route folder before anything is applied: a name relative to the current folder.
inline constexpr std::string_view DesignedFolder = "Eigene Dateien";
// The entries of the check list boxes.
inline constexpr int ItemHeight = 13;

enum class ControlKind { Label, FolderEdit, CheckListBox, Button };

// The controls, in creation order; the names are the components' names.
enum class Control {
    Lbl_TomTomTPfad,
    Lbl_PDAConnect,
    Label3,
    Label4,
    Label5,
    Lbl_DirChange,
    Label7,
    Lbl_LastRoute,
    Label9,
    Label10,
    CB_DaveruroroPfad,
    PDAFileCLB,
    PCFilesCLB,
    Bt_ClrFiles,
};
inline constexpr std::size_t ControlCount = 14;

struct ControlDesign {
    Control control;
    std::string_view name;
    ControlKind kind;
    // In the client area. A label's width is the one for the caption designed: it follows its caption.
    int left;
    int top;
    int width;
    int height;
    std::string_view caption;
    // The place in the order of the Tab key, from 0; -1 for a control the Tab key passes by.
    int tabOrder;
};

struct Size {
    int width;
    int height;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left;
    int top;
    int width;
    int height;
    int Right() const { return left + width; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Every control, in creation order (which is also the order in which they lie above each other).
const std::array<ControlDesign, ControlCount>& Controls();
const ControlDesign& Design(Control control);
// The controls the Tab key reaches, in its order.
const std::array<Control, 4>& TabOrder();
// The smallest client area that shows every control whole, with the margin the design leaves at the left.
Size MinimumClientSize();

// The designed place of a control, at 96 dots per inch.
Rect DesignedPlace(Control control);
// Where a control lies in a window whose client area is `extra` larger than designed. A larger window gives
// its room to the two lists, which share the extra width half and half and take the extra height; the
// captions above the right list move with it, and the delete button stays below the lists, as wide as both. A
// window smaller than designed (down to MinimumClientSize) keeps the designed places. `designed` is the
// control's designed place and `extra` the growth, both in the face's units (pixels scaled for the screen,
// say), so that every face lays out the same without rounding apart.
Rect Place(Control control, Rect designed, Size extra);
// The control whose right edge ends the room of a label's caption: the list below it. A caption longer than
// that room is cut and ends in "…"; a label is never wider than its caption.
Control LabelBound(Control label);
// The captions that name the value beside them end in a colon after blanks, which bring the colons into one
// column in the design's font at 96 dots per inch ("Pocket PC          :"). Where blanks are measured
// otherwise (another resolution, another Tahoma), a face may draw the name and the colon apart, the colon
// ending at ColonColumnEnd: the rightmost of their designed right edges.
bool IsColonCaption(std::string_view caption);
int ColonColumnEnd();
// What a label's tooltip shows: its whole caption where it is cut, and the tooltip the window's logic gave it
// (FormFace::SetCaptionToolTip), each on a line of its own. Empty: no tooltip.
std::string LabelToolTip(std::string_view caption, bool cut, std::string_view given);

// The route folder field's button (or the icon inside it): its tooltip.
inline constexpr std::string_view FolderButtonHint = "Ordner wählen (Alt+Unten)";
// The route folder field's own tooltip: it takes no typing.
inline constexpr std::string_view FolderFieldHint =
    "Ordner mit der Schaltfläche rechts wählen (oder Alt+Unten)";
// The end of a caption that is cut.
inline constexpr std::string_view Ellipsis = "…";
// The line above the folder browser's tree, where the system's browser has one.
inline constexpr std::string_view BrowseInstruction =
    "Bitte den Ordner wählen, in den der Routenplaner die Weglisten schreibt.";
inline constexpr std::string_view ErrorWindowCaption = "Kalmo - Fehler";
inline constexpr std::string_view ErrorCloseCaption = "Schließen";

} // namespace kalmo::FormDesign
