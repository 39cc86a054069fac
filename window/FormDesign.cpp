/*
 * Derives every layout fact from one compile-time table of controls. Design looks a row up by the
 * control's enum value, which a static_assert ties to the row's place. The tab order is gathered
 * from the rows at compile time. MinimumClientSize and ColonColumnEnd scan the rows, and Place
 * grows a designed rectangle by the window's extra room.
 */
#include "window/FormDesign.h"

#include <algorithm>

namespace kalmo::FormDesign {

namespace {

using enum Control;
using enum ControlKind;

// clang-format off
constexpr std::array<ControlDesign, ControlCount> Table = {{
    {Lbl_TomTomTPfad,   "Lbl_TomTomTPfad",   Label,        114,  96,   3,  13, "",                         -1},
    {Lbl_PDAConnect,    "Lbl_PDAConnect",    Label,        114,  72,   3,  13, "",                         -1},
    {Label3,            "Label3",            Label,         24,  72,  82,  13, "Pocket PC          :",     -1},
    {Label4,            "Label4",            Label,         24,  96,  83,  13, "Pocket PC Pfad  :",        -1},
    {Label5,            "Label5",            Label,         24,  40,  82,  13, "Weglistenpfad   :",        -1},
    {Lbl_DirChange,     "Lbl_DirChange",     Label,        112,  16, 360,  13,
     "Nach einem Verzeichnisswechsel muss das Programm neu gestartet werden",                             -1},
    {Label7,            "Label7",            Label,         24, 120,  81,  13, "Letzte Route     :",       -1},
    {Lbl_LastRoute,     "Lbl_LastRoute",     Label,        114, 120,   3,  13, "",                         -1},
    {Label9,            "Label9",            Label,         24, 168, 122,  13, "Reiserouten im Pocket PC", -1},
    {Label10,           "Label10",           Label,        296, 168,  79,  13, "Weglisten im  PC",         -1},
    {CB_DaveruroroPfad, "CB_DaveruroroPfad", FolderEdit,   112,  40, 305,  21, DesignedFolder,              0},
    {PDAFileCLB,        "PDAFileCLB",        CheckListBox,  24, 192, 233, 305, "",                          1},
    {PCFilesCLB,        "PCFilesCLB",        CheckListBox, 288, 192, 241, 305, "",                          2},
    {Bt_ClrFiles,       "Bt_ClrFiles",       Button,        32, 528, 497,  25, "Markierte Dateien löschen", 3},
}};
// clang-format on

constexpr bool InControlOrder() {
    for (std::size_t i = 0; i < Table.size(); ++i) {
        if (static_cast<std::size_t>(Table[i].control) != i) {
            return false;
        }
    }
    return true;
}
static_assert(InControlOrder(), "Design(control) looks a control up by its place in the table");

// Evaluated at compile time: a tab place of 4 or more makes at() throw, and a number of stops
// other than four reaches the throw; either one stops the build.
constexpr std::array<Control, 4> Tabs = [] {
    std::array<Control, 4> order{};
    std::size_t stops = 0;
    for (const ControlDesign& design : Table) {
        if (design.tabOrder >= 0) {
            order.at(static_cast<std::size_t>(design.tabOrder)) = design.control;
            ++stops;
        }
    }
    return stops == order.size() ? order : throw "every place in the tab order is taken once";
}();

} // namespace

const std::array<ControlDesign, ControlCount>& Controls() {
    return Table;
}

const ControlDesign& Design(Control control) {
    return Table[static_cast<std::size_t>(control)];
}

const std::array<Control, 4>& TabOrder() {
    return Tabs;
}

// The margin is the smallest left edge, 24 in this table, and is added on the right and below: the
// farthest right edge 529 and bottom edge 553 give 553 by 577.
Size MinimumClientSize() {
    int margin = Width;
    Size size{0, 0};
    for (const ControlDesign& design : Table) {
        margin = std::min(margin, design.left);
        size.width = std::max(size.width, design.left + design.width);
        size.height = std::max(size.height, design.top + design.height);
    }
    return {size.width + margin, size.height + margin};
}

Rect DesignedPlace(Control control) {
    const ControlDesign& design = Design(control);
    return {design.left, design.top, design.width, design.height};
}

Rect Place(Control control, Rect designed, Size extra) {
    // Negative growth counts as none, so a window smaller than the design keeps the designed
    // places.
    const int wider = std::max(0, extra.width);
    const int higher = std::max(0, extra.height);
    // The left list takes the first half of the extra width, the right list the rest.
    const int leftShare = wider / 2;
    // With 101 pixels more width, the left list grows by 50, and the right list moves right by 50
    // and grows by 51, so the two still meet.
    switch (control) {
    case PDAFileCLB:
        return {designed.left, designed.top, designed.width + leftShare, designed.height + higher};
    case PCFilesCLB:
        return {designed.left + leftShare, designed.top, designed.width + wider - leftShare,
                designed.height + higher};
    case Label10:
        return {designed.left + leftShare, designed.top, designed.width, designed.height};
    case Bt_ClrFiles:
        return {designed.left, designed.top + higher, designed.width + wider, designed.height};
    default:
        return designed;
    }
}

bool IsColonCaption(std::string_view caption) {
    // The size test keeps a bare " :" out; among the labels, Label3, Label4, Label5 and Label7
    // qualify.
    return caption.size() > 2 && caption.ends_with(" :");
}

int ColonColumnEnd() {
    // From the four colon captions' right edges, 106, 107, 106 and 105, the column ends at 107.
    int end = 0;
    for (const ControlDesign& design : Table) {
        if (design.kind == Label && IsColonCaption(design.caption)) {
            end = std::max(end, design.left + design.width);
        }
    }
    return end;
}

Control LabelBound(Control label) {
    // Label9 maps to the left list; every other control given maps to the right list.
    return label == Label9 ? PDAFileCLB : PCFilesCLB;
}

std::string LabelToolTip(std::string_view caption, bool cut, std::string_view given) {
    // The caption counts only when cut: cut with a given text yields the caption, a line break and
    // the given text, while uncut with none given yields an empty text.
    std::string tip(cut ? caption : std::string_view());
    if (!tip.empty() && !given.empty()) {
        tip += '\n';
    }
    tip += given;
    return tip;
}

} // namespace kalmo::FormDesign
