// Random starts: the shares as written, the types they name, and the fill as documented, drawn
// from a generator of its own.
#include "tools/runner/fill.hpp"

#include <gtest/gtest.h>

#include <random>

#include "automaton/random.hpp"
#include "tests/support/rule_builder.hpp"

namespace cellsim::runner {
namespace {

using testing::add_type;

TEST(ParseFill, ReadsShares) {
    const std::vector<std::pair<std::string, std::vector<FillShare>>> cases = {
        {"a=0.5", {{"a", 0.5}}},
        {"a=0.25,b=0.75", {{"a", 0.25}, {"b", 0.75}}},
        {"a=0,b=1", {{"a", 0.0}, {"b", 1.0}}},
        // 0.1 + 0.2 + 0.7 is a hair above 1 in binary: still at most 1.
        {"a=0.1,b=0.2,c=0.7", {{"a", 0.1}, {"b", 0.2}, {"c", 0.7}}},
        {"x=y=1e-3", {{"x=y", 0.001}}},
        {"3=.5", {{"3", 0.5}}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = parse_fill(text);
        ASSERT_TRUE(std::holds_alternative<std::vector<FillShare>>(parsed)) << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<std::vector<FillShare>>(parsed), expected);
    }
}

TEST(ParseFill, RefusesWithTheReason) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "'' is no TYPE=FRACTION"},
        {"a", "'a' is no TYPE=FRACTION"},
        {"=0.5", "'=0.5' is no TYPE=FRACTION"},
        {"a=0.5,", "'' is no TYPE=FRACTION"},
        {"a=", "the share of a is no number from 0 to 1"},
        {"a=half", "the share of a is no number from 0 to 1"},
        {"a=0.5x", "the share of a is no number from 0 to 1"},
        {"a=1.01", "the share of a is no number from 0 to 1"},
        {"a=-0.1", "the share of a is no number from 0 to 1"},
        {"a=nan", "the share of a is no number from 0 to 1"},
        {"a=inf", "the share of a is no number from 0 to 1"},
        {"a=0.2,a=0.3", "a is listed twice"},
        {"a=0.5,b=0.5,c=0.001", "the shares add up to more than 1"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = parse_fill(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), expected);
    }
}

// Types named "2", "x" and "y", at indices 0, 1 and 2.
Automaton three_types() {
    Automaton a = testing::whole_window(4, 3);
    add_type(a, "2");
    add_type(a, "x");
    add_type(a, "y");
    return a;
}

TEST(ResolveFill, NamesThenIndices) {
    const Automaton a = three_types();
    const auto resolved = resolve_fill(a, {{"y", 0.1}, {"2", 0.2}, {"1", 0.3}});
    ASSERT_TRUE(std::holds_alternative<std::vector<TypeShare>>(resolved));
    // "2" is a name here, so it is type 0, not index 2.
    EXPECT_EQ(std::get<std::vector<TypeShare>>(resolved),
              (std::vector<TypeShare>{{2, 0.1}, {0, 0.2}, {1, 0.3}}));
}

TEST(ResolveFill, RefusesUnknownAndRepeatedTypes) {
    const Automaton a = three_types();
    const std::vector<std::pair<std::vector<FillShare>, std::string>> cases = {
        {{{"z", 0.5}}, "no cell type is named or numbered z"},
        {{{"3", 0.5}}, "no cell type is named or numbered 3"},
        {{{"-1", 0.5}}, "no cell type is named or numbered -1"},
        {{{"x", 0.2}, {"1", 0.2}}, "1 names a cell type listed before"},
    };
    for (const auto& [shares, expected] : cases) {
        SCOPED_TRACE(expected);
        const auto resolved = resolve_fill(a, shares);
        ASSERT_TRUE(std::holds_alternative<std::string>(resolved));
        EXPECT_EQ(std::get<std::string>(resolved), expected);
    }
}

TEST(RandomFill, DrawsAsDocumented) {
    // A used part of 7 x 5 in a window of 9 x 6, default cell 3, every cell 1 before the fill.
    Automaton a(9, 6);
    a.width = 7;
    a.height = 5;
    for (const char* name : {"a", "b", "c", "d"}) add_type(a, name);
    a.default_cell = 3;
    a.fill(1);
    const std::vector<TypeShare> shares = {{2, 0.3}, {0, 0.5}};
    random_fill(a, shares, 99);

    // Row by row from the top; u from the top 53 bits of one output; the first running total
    // above u, else the default cell.
    std::mt19937_64 generator(99);
    int drawn[3] = {};
    for (std::int32_t y = 0; y < 6; ++y) {
        for (std::int32_t x = 0; x < 9; ++x) {
            Cell expected = 3;
            if (x < 7 && y < 5) {
                const double u = static_cast<double>(generator() >> 11) / 9007199254740992.0;
                expected = u < 0.3 ? 2 : u < 0.8 ? 0 : 3;
                ++drawn[expected == 2 ? 0 : expected == 0 ? 1 : 2];
            }
            EXPECT_EQ(a.cells.get_cell(x, y), expected) << x << "," << y;
        }
    }
    // The seed and grid give every outcome, so the case shows each branch.
    EXPECT_GT(drawn[0] * drawn[1] * drawn[2], 0);
}

TEST(RandomFill, LeavesTheStepsGeneratorAlone) {
    Automaton a = three_types();
    a.seed(5);
    RandomState untouched = a.random_state;
    random_fill(a, {{1, 0.5}}, 5);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.random_state.next(), untouched.next());
}

}  // namespace
}  // namespace cellsim::runner
