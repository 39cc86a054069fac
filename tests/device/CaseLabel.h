#pragma once

#include <gtest/gtest.h>
#include <string>

namespace kalmo::test {

// Names a table's test cases after their label field.
struct CaseLabel {
    template <typename Case> std::string operator()(const testing::TestParamInfo<Case>& testCase) const {
        return testCase.param.label;
    }
};

} // namespace kalmo::test
