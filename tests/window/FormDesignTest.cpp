// The design both faces draw: the Tab key reaches each input control once, the smallest window still shows
// every control while the designed window is not below it, a larger window gives its room to the lists and
// the captions, and a cut caption is shown whole in its label's tooltip.

#include "window/FormDesign.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace kalmo::test {
namespace {

using namespace FormDesign;

TEST(FormDesignTest, TheTabKeyReachesEveryInputControlOnceAndNoLabel) {
    const auto& order = TabOrder();
    for (const ControlDesign& design : Controls()) {
        SCOPED_TRACE(design.name);
        EXPECT_EQ(&Design(design.control), &design);
        const auto place = std::find(order.begin(), order.end(), design.control);
        if (design.kind == ControlKind::Label) {
            EXPECT_EQ(design.tabOrder, -1);
            EXPECT_EQ(place, order.end());
        } else {
            ASSERT_NE(place, order.end());
            EXPECT_EQ(place - order.begin(), design.tabOrder);
        }
    }
    EXPECT_EQ(order.front(), Control::CB_DaveruroroPfad);
}

TEST(FormDesignTest, TheSmallestWindowShowsEveryControlAndTheDesignedOneIsNotSmaller) {
    const Size minimum = MinimumClientSize();
    for (const ControlDesign& design : Controls()) {
        SCOPED_TRACE(design.name);
        EXPECT_LE(design.left + design.width, minimum.width);
        EXPECT_LE(design.top + design.height, minimum.height);
    }
    // The client area of the designed window, inside a sizeable frame and a title bar.
    EXPECT_LE(minimum.width, Width - 2 * 8);
    EXPECT_LE(minimum.height, Height - 31 - 8);
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.left < b.Right() && b.left < a.Right() && a.top < b.top + b.height && b.top < a.top + a.height;
}

TEST(FormDesignTest, AtTheDesignedSizeAndBelowEveryControlKeepsItsDesignedPlace) {
    const Size minimum = MinimumClientSize();
    // The designed client area (576 x 620 less the frame), and the smallest one.
    for (const Size extra : {Size{0, 0}, Size{minimum.width - 560, minimum.height - 581}}) {
        for (const ControlDesign& design : Controls()) {
            SCOPED_TRACE(design.name);
            const Rect designed{design.left, design.top, design.width, design.height};
            EXPECT_EQ(DesignedPlace(design.control), designed);
            EXPECT_EQ(Place(design.control, designed, extra), designed);
        }
    }
}

// The lists share the extra width, an odd pixel too, and take the extra height; what lies between, beside and
// below them keeps its distance, and nothing runs into anything else.
TEST(FormDesignTest, ALargerWindowGivesItsRoomToTheListsAndTheButtonStaysBelowThem) {
    const Rect left = DesignedPlace(Control::PDAFileCLB);
    const Rect right = DesignedPlace(Control::PCFilesCLB);
    const Rect button = DesignedPlace(Control::Bt_ClrFiles);
    const Rect caption = DesignedPlace(Control::Label10);
    for (const Size extra : {Size{1, 1}, Size{101, 0}, Size{0, 200}, Size{640, 421}}) {
        SCOPED_TRACE(std::to_string(extra.width) + " x " + std::to_string(extra.height));
        const auto place = [&](Control control) { return Place(control, DesignedPlace(control), extra); };
        const Rect grownLeft = place(Control::PDAFileCLB);
        const Rect grownRight = place(Control::PCFilesCLB);
        const Rect grownButton = place(Control::Bt_ClrFiles);
        EXPECT_EQ(grownLeft.width + grownRight.width, left.width + right.width + extra.width);
        EXPECT_LE(std::abs(grownLeft.width - left.width - (grownRight.width - right.width)), 1);
        EXPECT_EQ(grownRight.left - grownLeft.Right(), right.left - left.Right());
        EXPECT_EQ(grownRight.Right(), right.Right() + extra.width);
        EXPECT_EQ(grownLeft.height, left.height + extra.height);
        EXPECT_EQ(grownRight.height, right.height + extra.height);
        EXPECT_EQ(grownButton.top - (grownLeft.top + grownLeft.height),
                  button.top - (left.top + left.height));
        EXPECT_EQ(grownButton.left, button.left);
        EXPECT_EQ(grownButton.Right(), button.Right() + extra.width);
        EXPECT_EQ(place(Control::Label10).left - grownRight.left, caption.left - right.left);
        for (const ControlDesign& a : Controls()) {
            EXPECT_EQ(place(a.control).top,
                      a.control == Control::Bt_ClrFiles ? button.top + extra.height : a.top);
            for (const ControlDesign& b : Controls()) {
                EXPECT_TRUE(&a == &b || !Overlap(place(a.control), place(b.control)))
                    << a.name << " runs into " << b.name;
            }
        }
    }
}

// The room of each caption ends at the list below it: every caption as designed fits, and the two above the
// lists end before the next one begins.
TEST(FormDesignTest, EveryDesignedCaptionFitsTheRoomUpToTheListBelowIt) {
    for (const ControlDesign& design : Controls()) {
        if (design.kind != ControlKind::Label) {
            continue;
        }
        SCOPED_TRACE(design.name);
        const Control bound = LabelBound(design.control);
        EXPECT_EQ(Design(bound).kind, ControlKind::CheckListBox);
        EXPECT_LE(design.left + design.width, DesignedPlace(bound).Right());
    }
    EXPECT_LT(DesignedPlace(LabelBound(Control::Label9)).Right(), Design(Control::Label10).left);
}

// The four captions that name a value end in a colon, in a column left of the values.
TEST(FormDesignTest, TheColonsOfTheCaptionsThatNameAValueEndInOneColumnBeforeTheValues) {
    std::vector<std::string_view> named;
    for (const ControlDesign& design : Controls()) {
        if (design.kind == ControlKind::Label && IsColonCaption(design.caption)) {
            named.push_back(design.name);
            EXPECT_LE(design.left + design.width, ColonColumnEnd());
        }
    }
    EXPECT_EQ(named, (std::vector<std::string_view>{"Label3", "Label4", "Label5", "Label7"}));
    EXPECT_EQ(ColonColumnEnd(), 107);
    EXPECT_LT(ColonColumnEnd(), Design(Control::CB_DaveruroroPfad).left);
    EXPECT_LT(ColonColumnEnd(), Design(Control::Lbl_LastRoute).left);
}

TEST(FormDesignTest, ALabelsTooltipShowsACutCaptionWholeAndTheLogicsOwnTooltip) {
    struct Case {
        const char* caption;
        bool cut;
        const char* given;
        const char* tip;
    };
    for (const Case& c :
         {Case{"\\SD CARD\\ITN\\Route.itn", false, "", ""},
          Case{"/media/anna/TOMTOM/ITN/Lange Tour.itn", true, "", "/media/anna/TOMTOM/ITN/Lange Tour.itn"},
          Case{"Route.itn", false, "wartet auf den Navigator", "wartet auf den Navigator"},
          Case{"/a/Lange Tour.itn", true, "wartet", "/a/Lange Tour.itn\nwartet"}, Case{"", true, "", ""}}) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(LabelToolTip(c.caption, c.cut, c.given), c.tip);
    }
}

} // namespace
} // namespace kalmo::test
