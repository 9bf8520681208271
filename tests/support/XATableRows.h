// Tables of test cases: each row is a struct whose first field, name, names its test.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace xatest {

// The name generator of INSTANTIATE_TEST_SUITE_P for any table whose rows have a name field
// (letters, digits and underscores, as gtest requires).
struct RowNamer {
    template <typename Row> std::string operator()(const testing::TestParamInfo<Row> &info) const {
        return info.param.name;
    }
};
inline constexpr RowNamer RowName{};

} // namespace xatest
