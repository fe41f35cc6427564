// The step against the straightforward algorithm on random worlds: the same seed must give the
// same grid after every generation, and the same number of random draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/tallies.hpp"
#include "automaton/count_rows.hpp"
#include "automaton/random.hpp"
#include "automaton/rule_passes.hpp"
#include "automaton/shapes.hpp"
#include "automaton/step_plan.hpp"
#include "tests/support/reference_step.hpp"
#include "tests/support/rule_builder.hpp"

namespace cellsim {
namespace {

// Picks from fixed tables with a fixed generator, so that every run sees the same worlds.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : engine_(seed) {}
    std::int32_t below(std::int32_t n) { return static_cast<std::int32_t>(engine_() % static_cast<std::uint32_t>(n)); }
    std::int32_t between(std::int32_t lo, std::int32_t hi) { return lo + below(hi - lo + 1); }
    bool one_in(std::int32_t n) { return below(n) == 0; }
    template <typename T, std::size_t N>
    T pick(const T (&table)[N]) { return table[below(static_cast<std::int32_t>(N))]; }

private:
    std::mt19937 engine_;
};

struct Shape {
    std::int32_t columns, rows;  // the allocation
    std::int32_t width, height;  // the used part
};

Shape pick_shape(Dice& d, std::int32_t largest) {
    Shape s{d.between(1, largest), d.between(1, largest), 0, 0};
    auto used = [&](std::int32_t allocated) {
        switch (d.below(6)) {
            case 0: return d.between(-1, allocated);                // smaller, or nothing
            case 1: return allocated + d.between(1, 6);             // beyond the allocation
            case 2: return d.one_in(2) ? 2'000'000'000 : INT32_MAX; // far beyond
            default: return allocated;
        }
    };
    s.width = used(s.columns);
    s.height = used(s.rows);
    return s;
}

std::string name_of(std::int32_t type) { return "t" + std::to_string(type); }

Condition random_condition(Dice& d, std::int32_t types, std::int32_t extent) {
    Condition c;
    const std::int32_t names = d.between(0, 3);
    for (std::int32_t i = 0; i < names; ++i)
        c.check_for.push_back(d.one_in(6) ? "ghost" : name_of(d.below(types)));
    if (!c.check_for.empty() && d.one_in(4)) c.check_for.push_back(c.check_for.front());  // twice
    c.pattern = d.one_in(20) ? static_cast<NeighbourhoodPattern>(d.pick({-1, kShapeCount, 100}))
                             : kShapes[static_cast<std::size_t>(d.below(kShapeCount))].pattern;
    switch (d.below(8)) {
        case 0: c.radius = d.between(-2, 0); break;
        case 1: c.radius = extent + d.between(0, 3); break;       // beyond the grid
        case 2: c.radius = d.pick({2'000'000'000, INT32_MAX}); break;
        default: c.radius = d.between(1, 4); break;
    }
    // Bounds beyond 16 bits too, where small counts are kept in 16 bits.
    const std::int32_t low[] = {INT32_MIN, -40000, -1, 0, 1, 2, 3, 5, 10, 40000};
    const std::int32_t high[] = {-40000, 0, 1, 2, 3, 4, 8, 12, 40, 40000, INT32_MAX - 1, INT32_MAX};
    c.min = d.one_in(3) ? d.pick(low) : d.between(0, 6);
    c.max = d.one_in(3) ? d.pick(high)
                        : static_cast<std::int32_t>(std::max<std::int64_t>(INT32_MIN, std::int64_t{c.min} + d.between(-1, 6)));
    return c;
}

// shape: the allocation and used part to take instead of a random one.
Automaton random_world(Dice& d, std::int32_t largest, std::optional<Shape> shape = {}) {
    const Shape s = shape ? *shape : pick_shape(d, largest);
    Automaton a(s.columns, s.rows);
    a.width = s.width;
    a.height = s.height;
    const std::int32_t types = d.between(1, 5);
    const std::int32_t extent = std::max(s.columns, s.rows);
    for (std::int32_t t = 0; t < types; ++t) a.type_by_name[name_of(t)] = t;
    a.cell_types.resize(static_cast<std::size_t>(types));
    for (CellType& type : a.cell_types) {
        const std::int32_t rules = d.between(0, 3);
        for (std::int32_t i = 0; i < rules; ++i) {
            Rule r;
            r.change_to = d.one_in(8) ? "ghost" : name_of(d.below(types));
            r.chance = d.one_in(3) ? d.pick({-5, 0, 1, 99, 100, 150}) : d.between(1, 99);
            const std::int32_t conditions = d.between(0, 3);
            for (std::int32_t k = 0; k < conditions; ++k)
                r.conditions.push_back(random_condition(d, types, extent));
            type.rules.push_back(std::move(r));
        }
    }
    a.outside_cell = d.one_in(2) ? d.below(types) : d.pick({-1, 0, 7, 127, -128, 300});
    const std::int32_t strays[] = {-3, -128, 7, 100, 127};  // values that name no type
    for (std::int32_t x = 0; x < s.columns; ++x)
        for (std::int32_t y = 0; y < s.rows; ++y)
            a.cells.set_cell(x, y, to_cell(d.one_in(12) ? d.pick(strays) : d.below(types)));
    return a;
}

// First cell where the grids differ, as text; empty when they are equal everywhere.
std::string first_difference(const Automaton& fast, const Automaton& slow) {
    for (std::int32_t x = 0; x < fast.window_width(); ++x)
        for (std::int32_t y = 0; y < fast.window_height(); ++y)
            if (fast.cells.get_cell(x, y) != slow.cells.get_cell(x, y))
                return "cell " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(fast.cells.get_cell(x, y)) + " instead of " +
                       std::to_string(slow.cells.get_cell(x, y));
    return {};
}

// Runs `generations` steps both ways from the same seed; true when grids and draws agree.
void expect_same_generations(Automaton world, unsigned seed, int generations, const std::string& what) {
    Automaton slow = world;
    for (int g = 0; g < generations; ++g) {
        world.random_state.seed_with(seed + static_cast<unsigned>(g));
        world.step();
        const int fast_next = world.random_state.next();
        slow.random_state.seed_with(seed + static_cast<unsigned>(g));
        testing::reference_step(slow);
        const int slow_next = slow.random_state.next();
        ASSERT_EQ(first_difference(world, slow), "") << what << ", generation " << g;
        ASSERT_EQ(fast_next, slow_next) << what << ", generation " << g << ": not the same draws";
    }
}

TEST(FastStep, MatchesTheReferenceOnRandomSmallWorlds) {
    for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
        Dice d(seed);
        expect_same_generations(random_world(d, 14), seed, 3, "world " + std::to_string(seed));
    }
}

TEST(FastStep, MatchesTheReferenceOnLargerWorlds) {
    for (std::uint32_t seed = 1000; seed < 1030; ++seed) {
        Dice d(seed);
        Automaton world = random_world(d, 60);
        expect_same_generations(std::move(world), seed, 2, "world " + std::to_string(seed));
    }
}

// A used part wider or taller than the allocation: positions it holds but no cell is stored for
// read 0, and are counted without the exact counter when they are few.
TEST(FastStep, MatchesTheReferenceWhereTheUsedPartOutgrowsTheAllocation) {
    struct Case {
        std::int32_t extra_columns, extra_rows;
    };
    const Case cases[] = {{1, 0}, {0, 1}, {1, 1}, {7, 3}, {40, 0}, {0, 2'000'000'000}};
    std::uint32_t seed = 6000;
    for (const Case& c : cases) {
        for (const ShapeInfo& row : kShapes) {
            const NeighbourhoodPattern pattern = row.pattern;
            for (const std::int32_t radius : {1, 3, 20, 20'000}) {
                Dice d(++seed);
                Automaton world = testing::whole_window(d.between(8, 30), d.between(5, 20));
                world.width += c.extra_columns;
                world.height += c.extra_rows;
                for (std::int32_t t = 0; t < 3; ++t) world.type_by_name[name_of(t)] = t;
                world.cell_types.resize(3);
                for (CellType& type : world.cell_types) {
                    const std::int32_t min = d.between(0, 4);
                    type.rules.push_back(Rule{name_of(d.below(3)),
                                              {Condition{{name_of(d.below(3)), name_of(d.below(3))}, min,
                                                         min + d.between(0, radius > 3 ? 400 : 6), radius, pattern}},
                                              d.between(30, 100)});
                }
                world.outside_cell = d.pick({-1, 0, 1, 2});
                for (std::int32_t x = 0; x < world.window_width(); ++x)
                    for (std::int32_t y = 0; y < world.window_height(); ++y)
                        world.cells.set_cell(x, y, to_cell(d.below(3)));
                expect_same_generations(std::move(world), seed, 2,
                                        "extra " + std::to_string(c.extra_columns) + "x" + std::to_string(c.extra_rows) +
                                            ", " + std::string(shape(pattern).name) + " of radius " + std::to_string(radius));
            }
        }
    }
}

// Under a memory budget too small for every tally at once, the grid is counted in bands of rows
// and the tallies in groups: from one row and one tally at a time up to bands of a few rows.
Automaton with_budget(Automaton world, std::int64_t bytes) {
    world.counting_budget = bytes;
    return world;
}

TEST(FastStep, MatchesTheReferenceInBandsUnderASmallBudget) {
    for (const std::int64_t bytes : {std::int64_t{1}, std::int64_t{20'000}, std::int64_t{200'000}}) {
        for (std::uint32_t seed = 5000; seed < 5300; ++seed) {
            Dice d(seed);
            expect_same_generations(with_budget(random_world(d, seed < 5030 ? 60 : 14), bytes), seed, 2,
                                    "budget " + std::to_string(bytes) + ", world " + std::to_string(seed));
        }
    }
}

// Rule sets whose chances are all certain only move the generator on; over a grid this large a
// generation moves it by tens of thousands of numbers at once.
TEST(FastStep, MatchesTheReferenceWhenEveryChanceIsCertain) {
    for (std::uint32_t seed = 2000; seed < 2006; ++seed) {
        Dice d(seed);
        Automaton world = testing::whole_window(200, 100);  // 20000 cells, each drawing at least once
        const std::int32_t types = d.between(2, 4);
        for (std::int32_t t = 0; t < types; ++t) world.type_by_name[name_of(t)] = t;
        world.cell_types.resize(static_cast<std::size_t>(types));
        for (CellType& type : world.cell_types) {
            // Every cell draws at least once: a rule that always holds and never fires.
            type.rules.push_back(Rule{name_of(0), {}, 0});
            for (std::int32_t i = d.between(1, 3); i > 0; --i) {
                Rule r{name_of(d.below(types)), {}, d.pick({-5, 0, 100, 150})};
                for (std::int32_t k = d.between(0, 2); k > 0; --k)
                    r.conditions.push_back(random_condition(d, types, 6));
                type.rules.push_back(std::move(r));
            }
        }
        world.outside_cell = d.below(types);
        for (std::int32_t x = 0; x < 200; ++x)
            for (std::int32_t y = 0; y < 100; ++y) world.cells.set_cell(x, y, to_cell(d.below(types)));
        expect_same_generations(std::move(world), seed, 2, "world " + std::to_string(seed));
    }
}

// A few certain rules of at most one condition each are tried in a single pass over a row: one
// to four of them, some that never fire, some that name no type, on both count widths.
TEST(FastStep, MatchesTheReferenceForAFewCertainRules) {
    for (std::uint32_t seed = 3000; seed < 3300; ++seed) {
        Dice d(seed);
        Automaton world(d.between(1, 40), d.between(1, 30));
        world.width = world.window_width();
        world.height = world.window_height();
        const std::int32_t types = d.between(1, 3);
        for (std::int32_t t = 0; t < types; ++t) world.type_by_name[name_of(t)] = t;
        world.cell_types.resize(static_cast<std::size_t>(types));
        for (std::int32_t i = d.between(1, 4); i > 0; --i) {
            Rule r{d.one_in(6) ? "ghost" : name_of(d.below(types)), {}, d.pick({-5, 0, 100, 150})};
            if (!d.one_in(4)) r.conditions.push_back(random_condition(d, types, 40));
            world.cell_types[static_cast<std::size_t>(d.below(types))].rules.push_back(std::move(r));
        }
        world.outside_cell = d.one_in(2) ? d.below(types) : -1;
        for (std::int32_t x = 0; x < world.window_width(); ++x)
            for (std::int32_t y = 0; y < world.window_height(); ++y)
                world.cells.set_cell(x, y, to_cell(d.below(types)));
        expect_same_generations(std::move(world), seed, 3, "world " + std::to_string(seed));
    }
}

// Rule sets beyond what random_world makes: types with more rules than a mask holds (each
// cell's rules tried one at a time), cells that draw so many numbers that a row needs more than
// the generator shows at once, and type lists of more than four types (whose image is made
// through a table rather than by comparisons).
// Both random modes on threads 1 and each of thread_counts: the same grids and draws, and per
// cell the per-cell reference's grids (defined with the thread tests below).
void expect_same_for_any_threads(const Automaton& world, std::uint32_t seed, int generations,
                                 const std::string& what,
                                 std::initializer_list<std::int32_t> thread_counts = {2, 3, 7});

TEST(FastStep, MatchesTheReferenceForManyRulesAndLongLists) {
    enum class Pass { Masks, CellByCell, Any };  // the one the case is for
    struct Case {
        const char* what;
        Pass pass;
        std::int32_t types;
        std::int32_t fewest_rules, most_rules;  // per type
        std::int32_t lowest_chance, highest_chance;
        std::int32_t most_conditions;  // per rule
        std::int32_t listed;           // distinct types in every check_for list; 0: random_condition's
        std::int32_t columns;
    };
    const Case cases[] = {
        {"more rules than a mask holds", Pass::CellByCell, 3, 80, 90, 1, 99, 2, 0, 24},
        {"rows that draw more than the window", Pass::Masks, 2, 28, 31, 1, 6, 1, 0, 100},
        {"lists of more than four types", Pass::Any, 8, 1, 3, 1, 99, 3, 6, 30},
    };
    for (const Case& c : cases) {
        for (std::uint32_t seed = 4000; seed < 4012; ++seed) {
            Dice d(seed);
            Automaton world = testing::whole_window(c.columns, d.between(6, 14));
            for (std::int32_t t = 0; t < c.types; ++t) world.type_by_name[name_of(t)] = t;
            world.cell_types.resize(static_cast<std::size_t>(c.types));
            for (CellType& type : world.cell_types) {
                for (std::int32_t i = d.between(c.fewest_rules, c.most_rules); i > 0; --i) {
                    Rule r{d.one_in(8) ? "ghost" : name_of(d.below(c.types)), {},
                           d.between(c.lowest_chance, c.highest_chance)};
                    for (std::int32_t k = d.between(0, c.most_conditions); k > 0; --k) {
                        Condition condition = random_condition(d, c.types, c.columns);
                        if (c.listed > 0) {
                            condition.check_for.clear();
                            const std::int32_t first = d.below(c.types);
                            for (std::int32_t n = 0; n < c.listed; ++n)
                                condition.check_for.push_back(name_of((first + n) % c.types));
                        }
                        r.conditions.push_back(std::move(condition));
                    }
                    type.rules.push_back(std::move(r));
                }
            }
            world.outside_cell = d.one_in(2) ? d.below(c.types) : -1;
            for (std::int32_t x = 0; x < world.window_width(); ++x)
                for (std::int32_t y = 0; y < world.window_height(); ++y)
                    world.cells.set_cell(x, y, to_cell(d.one_in(12) ? -3 : d.below(c.types)));
            const std::string what = std::string(c.what) + ", world " + std::to_string(seed);
            // Rules that can never hold are left out of the plan: the case must still have the
            // rules it is for.
            const plan::StepPlan plan = plan::StepPlan::of(world);
            if (c.pass == Pass::CellByCell) {
                ASSERT_GT(plan.most_rules(), passes::kMaskRules) << what;
            } else if (c.pass == Pass::Masks) {
                ASSERT_LE(plan.most_rules(), passes::kMaskRules) << what;
            }
            // Per cell too: a type of more rules than a mask holds goes cell by cell there as well.
            expect_same_for_any_threads(world, seed, 2, what, {2});
            expect_same_generations(std::move(world), seed, 2, what);
        }
    }
}

// Counts just below and just above the 32-bit range, where positions beyond the grid are
// counted arithmetically and must saturate exactly where the exact counter does.
TEST(FastStep, MatchesTheReferenceAtTheThirtyTwoBitLimit) {
    struct Case {
        NeighbourhoodPattern pattern;
        std::int32_t radius;
    };
    const Case cases[] = {
        {PatternSquare, 23170},  {PatternSquare, 23171},   // (2r+1)^2 - 1 either side of 2^31
        {PatternDiamond, 32767}, {PatternDiamond, 32768},  // 2r(r+1)
        {PatternCircle, 26000},  {PatternCircle, 26200},   // about pi r^2
        {PatternCircle, 70000},
    };
    for (const Case& c : cases) {
        Automaton a = testing::whole_window(6, 5);
        a.type_by_name = {{"a", 0}, {"b", 1}};
        a.outside_cell = 0;
        for (std::int32_t x = 0; x < 6; ++x)
            for (std::int32_t y = 0; y < 5; ++y) a.cells.set_cell(x, y, to_cell((x * y) % 3 == 0));
        a.previous_cells = a.cells;
        const std::int32_t n = a.count_matches({0}, 3, 2, c.pattern, c.radius);
        const std::string what = "pattern " + std::to_string(c.pattern) + " radius " + std::to_string(c.radius);
        // Cells whose counts differ by one from the centre's fall either side of the ranges.
        const Condition near{{"a"}, n - 1, n, c.radius, c.pattern};
        const Condition below_top{{"a"}, 0, INT32_MAX - 1, c.radius, c.pattern};
        a.cell_types.resize(2);
        for (CellType& t : a.cell_types)
            t.rules = {Rule{"b", {near}, 60}, Rule{"a", {below_top}, 50}};
        expect_same_generations(a, 5, 2, what);
    }
}

// Sums are kept in 16 bits where every count of a shape fits them: a type listed so often
// that the largest count lies just below that limit, and just above it, in grids where whole
// shapes fit and the largest counts occur.
TEST(FastStep, MatchesTheReferenceEitherSideOfSixteenBitSums) {
    struct Case {
        NeighbourhoodPattern pattern;
        std::int32_t radius;
        std::int32_t listed;  // times the counted type is listed
    };
    std::vector<Case> cases;
    const std::pair<NeighbourhoodPattern, std::int32_t> shapes[] = {
        {PatternSquare, 10}, {PatternDiamond, 10}, {PatternCircle, 10}, {PatternCross, 20},
        {PatternX, 20},      {PatternHorizontal, 80}, {PatternVertical, 80}};
    for (const auto& [pattern, radius] : shapes) {
        const auto most = static_cast<std::int32_t>(INT16_MAX / rows::shape_positions(pattern, radius));
        cases.push_back({pattern, radius, most});
        cases.push_back({pattern, radius, most + 1});
    }
    for (const Case& c : cases) {
        // Wide and high enough for whole shapes, no more.
        const std::int32_t side = 2 * c.radius + 12;
        const std::int32_t columns = c.pattern == PatternVertical ? 9 : side;
        const std::int32_t rows = c.pattern == PatternHorizontal ? 9 : side;
        Automaton a = testing::whole_window(columns, rows);
        a.type_by_name = {{"a", 0}, {"b", 1}};
        a.outside_cell = 1;
        // All of the counted type but one cell: whole shapes reach the largest count.
        a.cells.set_cell(columns / 3, rows / 4, 1);
        a.previous_cells = a.cells;
        const std::vector<std::string> list(static_cast<std::size_t>(c.listed), "a");
        const std::int32_t n = a.count_matches(std::vector<std::int32_t>(list.size(), 0), columns / 2, rows / 2,
                                               c.pattern, c.radius);
        const std::string what = "pattern " + std::to_string(c.pattern) + " radius " + std::to_string(c.radius);
        // Counts near the centre's and near the largest decide the rules.
        const Condition near{list, n - c.listed, n, c.radius, c.pattern};
        const Condition high{list, n + 1, INT32_MAX, c.radius, c.pattern};
        a.cell_types.resize(2);
        for (CellType& t : a.cell_types) t.rules = {Rule{"b", {near}, 60}, Rule{"a", {high}, 50}};
        expect_same_generations(a, 9, 1, what);
    }
}

// Diamonds are summed row by row from the rows above up to a radius, by diagonal windows
// beyond it: both ways, with narrow and wide sums.
TEST(FastStep, MatchesTheReferenceForDiamondsEitherWay) {
    for (const std::int32_t radius : {2, 63, 64, 65, 100}) {
        for (const std::int32_t listed : {1, 3}) {
            Dice d(static_cast<std::uint32_t>(radius * 10 + listed));
            Automaton a = testing::whole_window(96, 48);
            a.type_by_name = {{"a", 0}, {"b", 1}, {"c", 2}};
            a.outside_cell = d.below(3);
            for (std::int32_t x = 0; x < 96; ++x)
                for (std::int32_t y = 0; y < 48; ++y) a.cells.set_cell(x, y, to_cell(d.below(3)));
            const std::vector<std::string> list(static_cast<std::size_t>(listed), "a");
            const std::int32_t middle = a.count_matches(std::vector<std::int32_t>(list.size(), 0), 48, 24,
                                                        PatternDiamond, radius);
            a.cell_types.resize(3);
            a.cell_types[0].rules = {Rule{"b", {Condition{list, 0, middle, radius, PatternDiamond}}, 70}};
            a.cell_types[1].rules = {Rule{"c", {Condition{list, middle / 2, INT32_MAX, radius, PatternDiamond}}, 100}};
            a.cell_types[2].rules = {Rule{"a", {Condition{{"b"}, 3, 2 * radius, radius, PatternDiamond}}, 100}};
            expect_same_generations(a, 3, 2, "radius " + std::to_string(radius) + ", listed " + std::to_string(listed));
        }
    }
}

// Sums of the image fit 16 bits, the counts do not: the type listed three times counts three
// per position, the outside cell (listed once) one, so the image holds only -1, 0 and 2.
TEST(FastStep, MatchesTheReferenceWhereCountsOutgrowTheirSums) {
    const std::int32_t radius = 53, side = 2 * radius + 12;  // 11448 positions: counts to 34344
    Automaton a = testing::whole_window(side, side);
    a.type_by_name = {{"a", 0}, {"b", 1}, {"c", 2}};
    a.outside_cell = 0;
    a.fill(1);
    a.cells.set_cell(5, 7, 2);
    a.previous_cells = a.cells;
    const std::vector<std::string> list = {"a", "b", "b", "b"};
    const std::int32_t n = a.count_matches({0, 1, 1, 1}, side / 2, side / 2, PatternSquare, radius);
    ASSERT_GT(n, INT16_MAX);
    a.cell_types.resize(3);
    for (CellType& t : a.cell_types)
        t.rules = {Rule{"c", {Condition{list, n - 1, n, radius, PatternSquare}}, 100},
                   Rule{"a", {Condition{list, INT16_MAX - 5, INT16_MAX + 5, radius, PatternSquare}}, 100}};
    expect_same_generations(a, 4, 1, "counts beyond 16 bits");
}


// Per-cell random mode: the step against the per-cell reference, which visits column by column
// where the step goes row by row. Each generation starts from a different state of the C
// library's sequence: per cell, it must make no difference, and must not be moved.
void expect_same_per_cell_generations(Automaton world, std::uint64_t seed, int generations,
                                      const std::string& what) {
    world.random_mode = RandomMode::PerCell;
    world.random_seed = seed;
    world.generation = static_cast<std::uint32_t>(seed % 7);
    Automaton slow = world;
    for (int g = 0; g < generations; ++g) {
        RandomState untouched = world.random_state;
        world.step();
        const int after_step = world.random_state.next();
        const int untouched_next = untouched.next();
        testing::reference_step_per_cell(slow);
        ASSERT_EQ(first_difference(world, slow), "") << what << ", generation " << g;
        ASSERT_EQ(world.generation, slow.generation) << what;
        ASSERT_EQ(after_step, untouched_next) << what << ", generation " << g << ": drew from the sequence";
    }
}

// Types no cell holds have no rules in the plan until a rule makes one: the same grids and draws
// either way, in both modes.
TEST(FastStep, MatchesTheReferenceWhereSomeTypesHoldNoCell) {
    for (std::uint32_t seed = 7000; seed < 7300; ++seed) {
        Dice d(seed);
        Automaton world = random_world(d, 14);
        const auto types = static_cast<std::int32_t>(world.cell_types.size());
        const std::int32_t kept = d.below(types);  // the one type the cells start with
        for (std::int32_t x = 0; x < world.cells.columns(); ++x)
            for (std::int32_t y = 0; y < world.cells.rows(); ++y)
                if (world.cells.get_cell(x, y) >= 0 && world.cells.get_cell(x, y) < types)
                    world.cells.set_cell(x, y, to_cell(kept));
        const std::string what = "world " + std::to_string(seed);
        expect_same_generations(world, seed, 3, what);
        expect_same_per_cell_generations(world, seed, 3, what + " per cell");
    }
}

TEST(StepPlan, CountsOnlyForTypesACellHolds) {
    // "b" alone counts "c" in a radius of 3: with no cell of "b" there is nothing to count.
    Automaton a = testing::whole_window(8, 8);
    testing::add_type(a, "a", {testing::rule("b", {testing::condition({"a"}, 2, 3, 1)})});
    testing::add_type(a, "b", {testing::rule("c", {testing::condition({"c"}, 1, 9, 3)})});
    testing::add_type(a, "c", {testing::rule("a", {testing::condition({"a"}, 2, 3, 1)})});
    const auto keys_for = [&](std::initializer_list<Cell> values) {
        std::size_t i = 0;
        for (std::int32_t x = 0; x < 8; ++x)
            for (std::int32_t y = 0; y < 8; ++y) a.cells.set_cell(x, y, *(values.begin() + (i++ % values.size())));
        return plan::StepPlan::of(a).tallies.size();
    };
    EXPECT_EQ(keys_for({0, 2}), 1u) << "a and c share their one count";
    EXPECT_EQ(keys_for({0, 1}), 2u);
    EXPECT_EQ(keys_for({1}), 1u);
    EXPECT_EQ(keys_for({2, -5, 100}), 1u) << "values that name no type";
}

TEST(FastStepPerCell, MatchesTheReferenceOnRandomWorlds) {
    struct Case {
        std::uint32_t first_world, worlds;
        std::int32_t largest;
        int generations;
    };
    // Small worlds for every corner of the rule sets, larger ones for rows longer than 64 cells.
    for (const Case& c : {Case{1, 1500, 14, 3}, Case{1000, 30, 90, 2}}) {
        for (std::uint32_t seed = c.first_world; seed < c.first_world + c.worlds; ++seed) {
            Dice d(seed);
            // Seeds beyond 32 bits, so that both words of the key matter.
            const std::uint64_t key = seed % 2 ? seed : (std::uint64_t{seed} << 32) | 0x9e37u;
            expect_same_per_cell_generations(random_world(d, c.largest), key, c.generations,
                                             "world " + std::to_string(seed));
        }
    }
}

// Rules given as probabilities, mixed with percent chances: the ends (0 and 1) as the certain
// chances, bounds below one step of either generator, and rates in between; in both modes, with
// few rules to a type (masks) and with more than a mask holds (cell by cell).
void give_probabilities(Dice& d, Automaton& world) {
    const double rates[] = {0.0, 1e-12, 3e-10, 1e-3, 0.25, 0.5, 0.9, 0.9999999999, 1.0};
    for (CellType& type : world.cell_types)
        for (Rule& r : type.rules)
            if (!d.one_in(3)) r.probability = d.pick(rates);
}

TEST(FastStep, MatchesTheReferenceWithProbabilities) {
    for (std::uint32_t seed = 8000; seed < 8400; ++seed) {
        Dice d(seed);
        Automaton world = random_world(d, seed < 8300 ? 14 : 70);
        if (seed % 10 == 0) {
            // More rules than a mask holds.
            for (CellType& type : world.cell_types)
                for (std::int32_t i = 40; i > 0; --i)
                    type.rules.push_back(Rule{name_of(d.below(static_cast<std::int32_t>(world.cell_types.size()))), {}, 50});
        }
        give_probabilities(d, world);
        const std::string what = "world " + std::to_string(seed);
        expect_same_generations(world, seed, 3, what);
        expect_same_per_cell_generations(world, seed, 3, what + " per cell");
    }
}

// A type of more rules than a mask holds takes the cell-by-cell way.
TEST(FastStepPerCell, MatchesTheReferenceWithManyRulesToAType) {
    for (std::uint32_t seed = 4000; seed < 4020; ++seed) {
        Dice d(seed);
        Automaton world = testing::whole_window(40, 30);
        const std::int32_t types = 3;
        for (std::int32_t t = 0; t < types; ++t) world.type_by_name[name_of(t)] = t;
        world.cell_types.resize(types);
        for (CellType& type : world.cell_types) {
            for (std::int32_t i = d.between(20, 40); i > 0; --i) {
                Rule r{name_of(d.below(types)), {}, d.between(-2, 101)};
                if (!d.one_in(3)) r.conditions.push_back(random_condition(d, types, 6));
                type.rules.push_back(std::move(r));
            }
        }
        for (std::int32_t x = 0; x < 40; ++x)
            for (std::int32_t y = 0; y < 30; ++y) world.cells.set_cell(x, y, to_cell(d.below(types)));
        expect_same_per_cell_generations(std::move(world), seed, 3, "world " + std::to_string(seed));
    }
}

// The draws are a function of (seed, generation, cell, rule): another seed or generation gives
// other draws, so a grid of coin flips comes out different.
TEST(FastStepPerCell, DependsOnTheSeedAndTheGeneration) {
    auto coin_flips = [](std::uint64_t seed, std::uint32_t generation) {
        Automaton a = testing::whole_window(64, 64);
        a.type_by_name = {{"a", 0}, {"b", 1}};
        a.cell_types.resize(2);
        a.cell_types[0].rules = {Rule{"b", {}, 50}};
        a.random_mode = RandomMode::PerCell;
        a.random_seed = seed;
        a.generation = generation;
        a.step();
        return a;
    };
    const Automaton base = coin_flips(1, 0);
    std::int32_t flipped = 0;
    for (std::int32_t x = 0; x < 64; ++x)
        for (std::int32_t y = 0; y < 64; ++y) flipped += base.cells.get_cell(x, y);
    EXPECT_GT(flipped, 4096 * 45 / 100);
    EXPECT_LT(flipped, 4096 * 55 / 100);
    EXPECT_EQ(first_difference(coin_flips(1, 0), base), "");
    EXPECT_NE(first_difference(coin_flips(2, 0), base), "");
    EXPECT_NE(first_difference(coin_flips(std::uint64_t{1} | (std::uint64_t{1} << 32), 0), base), "");
    EXPECT_NE(first_difference(coin_flips(1, 1), base), "");
}

// Threads: the rows shared out among any number of them give the grid and the draws one thread
// gives (in visiting order), and the per-cell reference's grid (per cell).
void expect_same_for_any_threads(const Automaton& world, std::uint32_t seed, int generations,
                                 const std::string& what, std::initializer_list<std::int32_t> thread_counts) {
    for (const RandomMode mode : {RandomMode::Sequential, RandomMode::PerCell}) {
        Automaton one = world;
        one.random_mode = mode;
        one.random_seed = seed;
        one.threads = 1;
        Automaton slow = one;
        std::vector<Automaton> many;
        for (const std::int32_t threads : thread_counts) {
            many.push_back(one);
            many.back().threads = threads;
        }
        const std::string in_mode = what + (mode == RandomMode::PerCell ? ", per cell" : ", in visiting order");
        for (int g = 0; g < generations; ++g) {
            one.random_state.seed_with(seed + static_cast<unsigned>(g));
            one.step();
            const int one_next = one.random_state.next();
            if (mode == RandomMode::PerCell) {
                testing::reference_step_per_cell(slow);
                ASSERT_EQ(first_difference(one, slow), "") << in_mode << ", 1 thread, generation " << g;
            }
            for (Automaton& a : many) {
                a.random_state.seed_with(seed + static_cast<unsigned>(g));
                a.step();
                const int next = a.random_state.next();
                ASSERT_EQ(first_difference(a, one), "") << in_mode << ", " << a.threads << " threads, generation " << g;
                ASSERT_EQ(next, one_next) << in_mode << ", " << a.threads << " threads, generation " << g
                                          << ": not the same draws";
            }
        }
    }
}

TEST(FastStepThreads, GiveWhatOneThreadGivesOnRandomWorlds) {
    struct Case {
        std::uint32_t first_world, worlds;
        std::int32_t largest;
        std::int64_t budget;
    };
    // Small worlds for every corner of the rule sets (and more threads than rows), larger ones for
    // bands of many rows, and a budget that makes each thread count in bands of its own.
    for (const Case& c : {Case{1, 400, 14, kDefaultCountingBudget}, Case{1000, 20, 90, kDefaultCountingBudget},
                          Case{5000, 60, 40, 20'000}}) {
        for (std::uint32_t seed = c.first_world; seed < c.first_world + c.worlds; ++seed) {
            Dice d(seed);
            expect_same_for_any_threads(with_budget(random_world(d, c.largest), c.budget), seed, 2,
                                        "budget " + std::to_string(c.budget) + ", world " + std::to_string(seed));
        }
    }
}

TEST(FastStepThreads, LeftToChooseGivesWhatOneThreadGives) {
    // Threads 0: the step times one thread against all and switches between them; 300
    // generations span its trials and two rounds of 128.
    for (std::uint32_t seed = 8000; seed < 8004; ++seed) {
        Dice d(seed);
        expect_same_for_any_threads(random_world(d, 30), seed, 300, "world " + std::to_string(seed), {0});
    }
}

TEST(FastStepThreads, GiveWhatOneThreadGivesOnEveryShapeOfGrid) {
    const Shape shapes[] = {
        {40, 1, 40, 1},                  // one row
        {1, 40, 1, 40},                  // one column
        {50, 5, 50, 5},                  // fewer rows than threads
        {60, 45, 20, 12},                // used part smaller than the window
        {60, 45, 90, 70},                // larger, within the images
        {60, 45, INT32_MAX, INT32_MAX},  // far larger: the exact counter
    };
    for (const Shape& shape : shapes) {
        for (std::uint32_t seed = 7000; seed < 7030; ++seed) {
            Dice d(seed);
            expect_same_for_any_threads(random_world(d, 0, shape), seed, 2,
                                        std::to_string(shape.columns) + "x" + std::to_string(shape.rows) +
                                            " using " + std::to_string(shape.width) + "x" +
                                            std::to_string(shape.height) + ", world " + std::to_string(seed));
        }
    }
}


// Wrapping boundaries: the torus and both cylinders, against the reference, which counts their
// neighbourhoods position by position. Radii reach a few turns of the torus, where a shape takes
// a cell once for each of its offsets that lands there.
Automaton wrapping_world(Dice& d, std::int32_t largest, Boundary boundary, std::optional<Shape> shape = {}) {
    Automaton a = random_world(d, largest, shape);
    a.boundary = boundary;
    const std::int32_t extent = std::max(a.window_width(), a.window_height());
    for (CellType& type : a.cell_types)
        for (Rule& rule : type.rules)
            for (Condition& c : rule.conditions)
                if (c.radius > 2 * extent + 2) c.radius = d.between(extent / 2, 2 * extent + 2);
    return a;
}

constexpr Boundary kWrapping[] = {Boundary::Periodic, Boundary::PeriodicX, Boundary::PeriodicY};

TEST(FastStepWrapping, MatchesTheReferenceOnRandomWorlds) {
    struct Case {
        std::uint32_t first_world, worlds;
        std::int32_t largest;
        std::int64_t budget;
    };
    // Small worlds for every corner of the rule sets, larger ones, and budgets that count in bands.
    for (const Case& c : {Case{1, 500, 14, kDefaultCountingBudget}, Case{1000, 15, 50, kDefaultCountingBudget},
                          Case{5000, 150, 14, 1}, Case{5200, 150, 20, 20'000}}) {
        for (const Boundary boundary : kWrapping) {
            for (std::uint32_t seed = c.first_world; seed < c.first_world + c.worlds; ++seed) {
                Dice d(seed);
                expect_same_generations(with_budget(wrapping_world(d, c.largest, boundary), c.budget), seed, 2,
                                        std::string(boundary_name(boundary)) + ", budget " + std::to_string(c.budget) +
                                            ", world " + std::to_string(seed));
            }
        }
    }
}

TEST(FastStepWrapping, MatchesTheReferenceOnEveryShapeAndRadius) {
    std::uint32_t seed = 9000;
    for (const Boundary boundary : kWrapping) {
        for (const ShapeInfo& row : kShapes) {
            const NeighbourhoodPattern pattern = row.pattern;
            // Within the torus, half of it, more than half (a cell counted twice), several turns.
            for (const std::int32_t radius : {1, 2, 5, 9, 10, 23}) {
                Dice d(++seed);
                Automaton world = testing::whole_window(20, 17);
                for (std::int32_t t = 0; t < 3; ++t) world.type_by_name[name_of(t)] = t;
                world.cell_types.resize(3);
                world.boundary = boundary;
                const std::int64_t positions = shape_positions(pattern, radius);
                for (CellType& type : world.cell_types) {
                    const auto min = static_cast<std::int32_t>(d.between(0, 4) * positions / 10);
                    type.rules.push_back(Rule{name_of(d.below(3)),
                                              {Condition{{name_of(d.below(3)), name_of(d.below(3))}, min,
                                                         min + static_cast<std::int32_t>(positions / 3), radius, pattern}},
                                              d.between(30, 100)});
                }
                world.outside_cell = d.pick({-1, 0, 1, 2});
                for (std::int32_t x = 0; x < world.window_width(); ++x)
                    for (std::int32_t y = 0; y < world.window_height(); ++y)
                        world.cells.set_cell(x, y, to_cell(d.below(3)));
                const std::string what = std::string(boundary_name(boundary)) + ", " + std::string(shape(pattern).name) +
                                         " of radius " + std::to_string(radius);
                expect_same_generations(world, seed, 2, what);
                world.random_mode = RandomMode::PerCell;
                expect_same_per_cell_generations(world, seed, 2, what + ", per cell");
            }
        }
    }
}

// Radii the running sums do not pad for, and lists whose counts pass their sums, take the exact
// counter, which wraps too.
TEST(FastStepWrapping, MatchesTheReferenceOnTheExactCounter) {
    for (const Boundary boundary : kWrapping) {
        for (const ShapeInfo& row : kShapes) {
            const NeighbourhoodPattern pattern = row.pattern;
            Automaton world = testing::whole_window(3, 2);
            world.boundary = boundary;
            world.type_by_name = {{"a", 0}, {"b", 1}};
            world.cell_types.resize(2);
            const std::int32_t radius = kMaxWrappingRadius + 1;
            const std::int64_t positions = shape_positions(pattern, radius);
            world.cell_types[0].rules = {Rule{"b", {Condition{{"a"}, 0, static_cast<std::int32_t>(positions / 2), radius, pattern}}, 100}};
            world.cell_types[1].rules = {Rule{"a", {Condition{{"b"}, static_cast<std::int32_t>(positions / 3), INT32_MAX, radius, pattern}}, 100}};
            world.cells.set_cell(1, 0, 1);
            world.cells.set_cell(2, 1, 1);
            expect_same_generations(std::move(world), 1, 2, std::string(boundary_name(boundary)) + ", " + std::string(shape(pattern).name));
        }
    }
}

TEST(FastStepWrapping, ThreadsGiveWhatOneThreadGives) {
    const Shape shapes[] = {
        {40, 1, 40, 1},                  // one row: every neighbour above and below is that row
        {1, 40, 1, 40},                  // one column
        {50, 5, 50, 5},                  // fewer rows than threads
        {60, 45, 20, 12},                // used part smaller than the window: the torus is it
        {60, 45, INT32_MAX, INT32_MAX},  // far larger: the torus is the window
    };
    for (const Boundary boundary : kWrapping) {
        for (const Shape& shape : shapes) {
            for (std::uint32_t seed = 7000; seed < 7006; ++seed) {
                Dice d(seed);
                expect_same_for_any_threads(wrapping_world(d, 0, boundary, shape), seed, 2,
                                            std::string(boundary_name(boundary)) + ", " + std::to_string(shape.columns) + "x" +
                                                std::to_string(shape.rows) + ", world " + std::to_string(seed));
            }
        }
    }
}

}  // namespace
}  // namespace cellsim
