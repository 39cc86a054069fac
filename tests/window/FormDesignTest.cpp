// The design both faces draw: the Tab key reaches each input control once, and the smallest window still
// shows every control while the designed window is not below it.

#include "window/FormDesign.h"

#include <algorithm>
#include <gtest/gtest.h>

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

} // namespace
} // namespace kalmo::test
