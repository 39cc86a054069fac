#pragma once

#include <array>
#include <cstddef>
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
};

// Every control, in creation order (which is also the order in which they lie above each other).
const std::array<ControlDesign, ControlCount>& Controls();
const ControlDesign& Design(Control control);
// The controls the Tab key reaches, in its order.
const std::array<Control, 4>& TabOrder();
// The smallest client area that shows every control whole, with the margin the design leaves at the left.
Size MinimumClientSize();

// The route folder field's button (or the icon inside it): its tooltip.
inline constexpr std::string_view FolderButtonHint = "Ordner wählen (Alt+Unten)";
// The line above the folder browser's tree, where the system's browser has one.
inline constexpr std::string_view BrowseInstruction =
    "Bitte den Ordner wählen, in den der Routenplaner die Weglisten schreibt.";
inline constexpr std::string_view ErrorWindowCaption = "Kalmo - Fehler";
inline constexpr std::string_view ErrorCloseCaption = "Schließen";

} // namespace kalmo::FormDesign
