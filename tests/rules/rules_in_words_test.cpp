/*
 * Checks the English that rule_in_words and rules_in_words give for rules and cell types. The
 * first test builds single rules and compares whole sentences; the others put types into a small
 * Automaton and look at the names, colours and rules reported for each type index. The label of a
 * type also depends on the automaton's default cell, outside cell and boundary.
 */
#include "rules/rules_in_words.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "../support/rule_builder.hpp"

namespace cellsim {
namespace {

using testing::condition;
using testing::rule;

TEST(RuleInWords, OneSentenceARule) {
    struct Case {
        Rule rule;
        std::string words;
    };
    const auto with_probability = [](Rule r, double p) {
        r.probability = p;
        return r;
    };
    // A range with equal ends is said as one number, 3..3 as 3. A chance of 100 is left out, a
    // rule without conditions ends in "always", and several conditions are joined by "and". A
    // pattern value that is no shape, 9 here, is printed as a number rather than refused.
    const std::vector<Case> cases = {
        {rule("live", {condition({"live"}, 3, 3, 1)}), "becomes live when 3 of [live] within radius 1 (square)"},
        {rule("fire", {condition({"fire"}, 1, 8, 1)}, 50),
         "becomes fire with chance 50% when 1..8 of [fire] within radius 1 (square)"},
        {rule("tree", {}, 1), "becomes tree with chance 1% always"},
        {rule("dead"), "becomes dead always"},
        {with_probability(rule("tree"), 0.001), "becomes tree with probability 0.001 always"},
        // The probability decides in place of the chance, so the chance is not said.
        {with_probability(rule("fire", {condition({"fire"}, 1, 8, 1)}, 50), 1e-4),
         "becomes fire with probability 0.0001 when 1..8 of [fire] within radius 1 (square)"},
        {rule("wire", {condition({"head", "head"}, 1, 2, 2, PatternDiamond),
                       condition({"tail"}, 0, 0, 5, PatternVertical)}),
         "becomes wire when 1..2 of [head, head] within radius 2 (diamond) and 0 of [tail] "
         "within radius 5 (vertical line)"},
        {rule("x", {condition({}, 0, 4, 1, static_cast<NeighbourhoodPattern>(9))}),
         "becomes x when 0..4 of [] within radius 1 (no shape (9))"},
    };
    for (const Case& c : cases) EXPECT_EQ(rule_in_words(c.rule), c.words);
}

TEST(RulesInWords, EachTypeWithItsColourNameAndRulesInOrder) {
    Automaton a = testing::whole_window(4, 4);
    testing::add_type(a, "dead", {rule("live", {condition({"live"}, 3, 3, 1)})});
    testing::add_type(a, "live", {rule("dead", {condition({"live"}, 0, 1, 1)}),
                                  rule("dead", {condition({"live"}, 4, 8, 1)})});
    a.cell_types.push_back(CellType{1, 2, 3, {}});  // a type no name reaches
    a.cell_types[1].r = 255;
    a.default_cell = 0;
    // The outside cell is the nameless type, so its label must fall back on the index and still
    // carry the remark.
    a.outside_cell = 2;
    const std::vector<TypeInWords> words = rules_in_words(a);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].name, "dead (default cell)");
    EXPECT_EQ(words[1].name, "live");
    EXPECT_EQ(words[1].r, 255);
    EXPECT_EQ(words[1].rules, (std::vector<std::string>{
                                  "becomes dead when 0..1 of [live] within radius 1 (square)",
                                  "becomes dead when 4..8 of [live] within radius 1 (square)"}));
    EXPECT_EQ(words[2].name, "type 2 (outside the grid)");
    EXPECT_EQ(words[2].g, 2);
    EXPECT_TRUE(words[2].rules.empty());
}

TEST(RulesInWords, TheOutsideTypeIsNamedSoOnlyWhereSomePositionReadsIt) {
    const struct {
        Boundary boundary;
        const char* name;
    } cases[] = {
        {Boundary::Fixed, "edge (outside the grid)"},
        {Boundary::PeriodicX, "edge (outside the grid)"},
        {Boundary::PeriodicY, "edge (outside the grid)"},
        {Boundary::Periodic, "edge"},
    };
    // With PeriodicX or PeriodicY one pair of sides still does not wrap, so positions beyond it
    // read the outside type. Only Periodic leaves none, and the remark disappears.
    for (const auto& c : cases) {
        Automaton a = testing::whole_window(4, 4);
        testing::add_type(a, "dead", {});
        testing::add_type(a, "edge", {});
        a.default_cell = 0;
        a.outside_cell = 1;
        a.boundary = c.boundary;
        EXPECT_EQ(rules_in_words(a)[1].name, c.name) << boundary_name(c.boundary);
    }
}

}  // namespace
}  // namespace cellsim
