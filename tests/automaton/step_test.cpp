// The generation step: synchronous update, rule order, chances and exactly where random numbers
// are drawn.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "automaton/automaton.hpp"
#include "automaton/random.hpp"
#include "tests/support/rule_builder.hpp"

namespace cellsim {
namespace {

using testing::add_type;
using testing::condition;
using testing::rule;

using Cells = std::set<std::pair<int, int>>;

// The blinker rules: dead with exactly three live neighbours is born; live with 0-1 or 4-8 dies.
Automaton blinker_world(int w = 5, int h = 5) {
    Automaton a = testing::whole_window(w, h);
    add_type(a, "dead", {rule("alive", {condition({"alive"}, 3, 3, 1)})});
    add_type(a, "alive", {rule("dead", {condition({"alive"}, 0, 1, 1)}),
                          rule("dead", {condition({"alive"}, 4, 8, 1)})});
    return a;
}

Cells cells_of(const Automaton& a, int value) {
    Cells out;
    for (int x = 0; x < a.window_width(); ++x)
        for (int y = 0; y < a.window_height(); ++y)
            if (a.cells.get_cell(x, y) == value) out.insert({x, y});
    return out;
}

void set_all(Automaton& a, const Cells& cells, int value) {
    for (auto [x, y] : cells) a.cells.set_cell(x, y, to_cell(value));
}

// The (k+1)-th number of the sequence seeded with `seed`.
int draw_after(unsigned seed, int k) {
    RandomState numbers(seed);
    numbers.skip(static_cast<std::uint64_t>(k));
    return numbers.next();
}

// Runs one step from seed and tells whether exactly `draws` numbers were taken.
::testing::AssertionResult step_draws(Automaton& a, unsigned seed, int draws) {
    a.random_state.seed_with(seed);
    a.step();
    const int next = a.random_state.next();
    if (next == draw_after(seed, draws)) return ::testing::AssertionSuccess();
    for (int k = 0; k < 10000; ++k)
        if (draw_after(seed, k) == next)
            return ::testing::AssertionFailure() << "drew " << k << ", expected " << draws;
    return ::testing::AssertionFailure() << "drew an unknown number of times";
}

TEST(Step, BlinkerOscillates) {
    Automaton a = blinker_world();
    const Cells vertical{{2, 1}, {2, 2}, {2, 3}}, horizontal{{1, 2}, {2, 2}, {3, 2}};
    set_all(a, vertical, 1);
    a.step();
    EXPECT_EQ(cells_of(a, 1), horizontal);
    a.step();
    EXPECT_EQ(cells_of(a, 1), vertical);
}

TEST(Step, BarsInRowZeroOrColumnZeroVanishBecauseTheBorderReadsAsOutside) {
    const Cells bars[] = {{{1, 0}, {2, 0}, {3, 0}}, {{0, 1}, {0, 2}, {0, 3}}};
    for (const Cells& bar : bars) {
        Automaton a = blinker_world();
        set_all(a, bar, 1);
        a.step();
        EXPECT_TRUE(cells_of(a, 1).empty());
    }
}

TEST(Step, ReadsOnlyThePreviousGeneration) {
    // Dead cells with a live horizontal neighbour come alive: the wave moves one cell per step.
    Automaton a = testing::whole_window(8, 3);
    add_type(a, "dead", {rule("alive", {condition({"alive"}, 1, 2, 1, PatternHorizontal)})});
    add_type(a, "alive");
    a.cells.set_cell(2, 1, 1);
    a.step();
    EXPECT_EQ(cells_of(a, 1), (Cells{{1, 1}, {2, 1}, {3, 1}}));
    a.step();
    // Column 0 is stepped like any cell; only as a neighbour does it read as outside.
    EXPECT_EQ(cells_of(a, 1), (Cells{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
}

TEST(Step, FirstRuleWithoutConditionsConvertsEveryCellOfItsType) {
    Automaton a = testing::whole_window(6, 4);
    add_type(a, "a", {rule("b"), rule("c")});
    add_type(a, "b");
    add_type(a, "c");
    a.fill(0);
    EXPECT_TRUE(step_draws(a, 7, 24));  // one draw per cell: the first rule fires
    EXPECT_EQ(cells_of(a, 1).size(), 24u);
}

TEST(Step, ChanceZeroNeverFiresButStillDraws) {
    Automaton a = testing::whole_window(6, 4);
    add_type(a, "a", {rule("b", {}, 0), rule("c", {}, 100)});
    add_type(a, "b");
    add_type(a, "c");
    EXPECT_TRUE(step_draws(a, 11, 48));  // two draws per cell
    EXPECT_EQ(cells_of(a, 2).size(), 24u);
}

TEST(Step, ChanceFiresWhenTheRemainderIsStrictlyLess) {
    for (unsigned seed : {1u, 2u, 99u}) {
        const int remainder = draw_after(seed, 0) % 100;
        const std::pair<int, bool> cases[] = {{-5, false},           {0, false},
                                              {remainder, false},    {remainder + 1, true},
                                              {100, true},           {250, true}};
        for (auto [chance, fires] : cases) {
            Automaton a(2, 2);
            a.width = 1;
            a.height = 1;
            add_type(a, "a", {rule("b", {}, chance)});
            add_type(a, "b");
            EXPECT_TRUE(step_draws(a, seed, 1));
            EXPECT_EQ(a.cells.get_cell(0, 0), fires ? 1 : 0)
                << "seed " << seed << " chance " << chance << " remainder " << remainder;
        }
    }
}

TEST(Step, NoDrawWhenConditionsFail) {
    Automaton a = blinker_world();
    EXPECT_TRUE(step_draws(a, 5, 0));  // all dead, nobody has three live neighbours
    a.cells.set_cell(2, 2, 1);         // one lonely live cell: its first rule fires
    EXPECT_TRUE(step_draws(a, 5, 1));
}

TEST(Step, CellsHoldingNoTypeIndexAreLeftAlone) {
    Automaton a = testing::whole_window(4, 4);
    add_type(a, "a", {rule("b")});
    add_type(a, "b", {rule("a")});
    add_type(a, "c", {rule("a")});
    a.cells.set_cell(1, 1, 5);
    a.cells.set_cell(2, 2, -2);
    a.cells.set_cell(3, 3, 3);
    a.step();
    EXPECT_EQ(a.cells.get_cell(1, 1), 5);
    EXPECT_EQ(a.cells.get_cell(2, 2), -2);
    EXPECT_EQ(a.cells.get_cell(3, 3), 3);
}

TEST(Step, TargetNamingNoTypeFiresAndKeepsTheCell) {
    Automaton a = testing::whole_window(3, 3);
    add_type(a, "a", {rule("nowhere"), rule("b")});
    add_type(a, "b");
    EXPECT_TRUE(step_draws(a, 3, 9));  // the first rule fires at every cell
    EXPECT_EQ(cells_of(a, 0).size(), 9u);
}

TEST(Step, CellsOutsideTheUsedPartAreNeverChanged) {
    Automaton a(10, 10);
    a.width = 6;
    a.height = 4;
    add_type(a, "a", {rule("b")});
    add_type(a, "b");
    a.step();
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            EXPECT_EQ(a.cells.get_cell(x, y), x < 6 && y < 4 ? 1 : 0) << x << "," << y;
}

TEST(Step, EmptyUsedPartOrNoTypesChangesNothing) {
    const std::pair<int, int> sizes[] = {{0, 5}, {5, 0}, {-3, 5}, {5, INT32_MIN}};
    for (auto [w, h] : sizes) {
        Automaton a(5, 5);
        a.width = w;
        a.height = h;
        add_type(a, "a", {rule("b")});
        add_type(a, "b");
        EXPECT_TRUE(step_draws(a, 4, 0));
        EXPECT_EQ(cells_of(a, 0).size(), 25u);
    }
    Automaton untyped = testing::whole_window(5, 5);
    EXPECT_TRUE(step_draws(untyped, 4, 0));
}

TEST(Step, SnapshotCopiesOnlyTheUsedPart) {
    Automaton a(6, 6);
    a.width = 3;
    a.height = 3;
    a.fill(2);
    a.snapshot();
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y)
            EXPECT_EQ(a.previous_cells.get_cell(x, y), x < 3 && y < 3 ? 2 : 0);
}

TEST(ConditionHolds, BoundsAreInclusiveAndUnknownNamesCountNothing) {
    Automaton a = blinker_world(6, 6);
    for (auto [x, y] : {std::pair{1, 1}, {2, 1}, {3, 1}}) a.previous_cells.set_cell(x, y, 1);
    struct Case {
        Condition c;
        bool holds;
    } cases[] = {
        {condition({"alive"}, 3, 3, 1), true},          // centre (2, 2) sees three
        {condition({"alive"}, 0, 2, 1), false},
        {condition({"alive"}, 4, 2, 1), false},         // min above max never holds
        {condition({"alive", "alive"}, 6, 6, 1), true},  // a repeated name counts again
        {condition({"ghost"}, 0, 0, 1), true},          // an unknown name counts nothing
        {condition({"ghost"}, 1, 8, 1), false},
        {condition({"ghost", "alive"}, 3, 3, 1), true},
        {condition({}, 0, 0, 1), true},
    };
    for (const Case& c : cases) EXPECT_EQ(a.condition_holds(c.c, 2, 2), c.holds);
}

TEST(Step, HugeRadiusAndUsedPartFinish) {
    Automaton a(32, 24);
    a.width = 2'000'000'000;
    a.height = 2'000'000'000;
    add_type(a, "a", {rule("b", {condition({"a"}, 1, INT32_MAX, 2'000'000'000, PatternCircle)})});
    add_type(a, "b");
    a.step();  // every visited cell sees billions of zeros beyond the allocation
    EXPECT_EQ(cells_of(a, 1).size(), 32u * 24u);
}

}  // namespace
}  // namespace cellsim
