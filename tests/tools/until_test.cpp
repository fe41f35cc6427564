// --until: the conditions as written, and when each holds over a run's grids.
#include "tools/runner/until.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/rule_builder.hpp"

namespace cellsim::runner {
namespace {

using Kind = StopCondition::Kind;

// Fields that a form does not use are 0 or empty. For steady, within is 1, the same reach as
// cycle:1, though the kind differs.
TEST(ParseStopCondition, ReadsEachForm) {
    struct Case {
        std::string text;
        Kind kind;
        std::string type;
        std::int64_t bound;
        std::uint32_t within;
    };
    const Case cases[] = {
        {"extinct:fire", Kind::Extinct, "fire", 0, 0},
        {"extinct:2", Kind::Extinct, "2", 0, 0},
        {"fire<=0", Kind::AtMost, "fire", 0, 0},
        {"tree>=1000", Kind::AtLeast, "tree", 1000, 0},
        // A name may hold the other mark's characters; the first mark found decides.
        {"a>b<=3", Kind::AtMost, "a>b", 3, 0},
        {"steady", Kind::Steady, "", 0, 1},
        {"cycle:1", Kind::Cycle, "", 0, 1},
        {"cycle:12", Kind::Cycle, "", 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_stop_condition(c.text);
        // The streamed message is evaluated only when the assertion fails. That matters, because
        // std::get<std::string> would throw on a condition that parsed.
        ASSERT_TRUE(std::holds_alternative<StopCondition>(parsed)) << std::get<std::string>(parsed);
        const auto& got = std::get<StopCondition>(parsed);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.type, c.type);
        EXPECT_EQ(got.bound, c.bound);
        EXPECT_EQ(got.within, c.within);
        EXPECT_EQ(got.text, c.text);
    }
}

// The whole message is compared, not a part of it. Only the form is judged at this stage: whether
// a type exists is found out later, by StopConditions::make, which has the automaton.
TEST(ParseStopCondition, RefusesWithTheReason) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "extinct:TYPE, TYPE<=N, TYPE>=N, steady or cycle:K"},
        {"fire", "extinct:TYPE, TYPE<=N, TYPE>=N, steady or cycle:K"},
        {"Steady", "extinct:TYPE, TYPE<=N, TYPE>=N, steady or cycle:K"},
        {"extinct:", "extinct: needs a cell type's name or index"},
        {"<=4", "a cell type's name or index before <="},
        {"fire>=", "a whole number of cells from 0 after >="},
        {"fire>=-1", "a whole number of cells from 0 after >="},
        {"fire<=1.5", "a whole number of cells from 0 after <="},
        {"cycle:0", "cycle:K needs K from 1 to 1000000"},
        {"cycle:", "cycle:K needs K from 1 to 1000000"},
        {"cycle:1000001", "cycle:K needs K from 1 to 1000000"},
    };
    for (const auto& [text, reason] : cases) {
        const auto parsed = parse_stop_condition(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
        EXPECT_EQ(std::get<std::string>(parsed), reason) << text;
    }
}

// Two types on a 4 x 3 grid stored larger, whose extra cells change with every grid so that
// reading them would break the cycles.
struct Grids {
    // Stored as 6 x 5, while the constructor sets the used part to 4 x 3. Columns 4 and 5 and rows
    // 3 and 4 are therefore the extra cells.
    Automaton a{6, 5};
    Grids() {
        // The order gives the types their numbers: empty is 0 and tree is 1, the values that show
        // writes and that "extinct:1" refers to.
        testing::add_type(a, "empty");
        testing::add_type(a, "tree");
        a.width = 4;
        a.height = 3;
    }
    void show(const std::vector<std::string>& rows, Cell outside) {
        // The fill covers the whole stored grid, the used part included, so it has to come before
        // the loops that write the rows. Each picture needs 3 rows of 4 characters; '#' is a tree
        // and anything else is empty.
        a.fill(outside);
        for (std::int32_t y = 0; y < 3; ++y)
            for (std::int32_t x = 0; x < 4; ++x)
                a.cells.set_cell(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#' ? 1 : 0);
    }
};

// Builds the conditions for a test from their texts. Both uses of std::get throw if a text does
// not parse or names a type that a lacks, so this is only for conditions meant to be valid. With
// for_hashes the result is the kind fed through check_hash, otherwise the kind fed through check.
StopConditions conditions(const Automaton& a, const std::vector<std::string>& texts, bool for_hashes = false) {
    std::vector<StopCondition> parsed;
    for (const std::string& t : texts) parsed.push_back(std::get<StopCondition>(parse_stop_condition(t)));
    auto made = for_hashes ? StopConditions::make_for_hashes(a, parsed) : StopConditions::make(a, parsed);
    return std::move(std::get<StopConditions>(made));
}

// The four pictures hold 0, 1, 2 and 12 trees, and so 12, 11, 10 and 0 empty cells; the bounds in
// the cases below rest on these counts.
const std::vector<std::string> kEmpty = {"....", "....", "...."};
const std::vector<std::string> kOne = {"....", ".#..", "...."};
const std::vector<std::string> kTwo = {"....", ".##.", "...."};
const std::vector<std::string> kFull = {"####", "####", "####"};

// Feeds each case's grids in order, once as whole grids and once as combined band hashes, and
// expects both ways to stop at the same generation, for the same condition and with the same
// period.
TEST(StopConditions, HoldAtTheFirstGenerationTheyDescribe) {
    struct Case {
        const char* what;
        std::vector<std::string> until;
        std::vector<std::vector<std::string>> grids;  // generation 0, 1, ...
        // When this is false the three fields after it are not compared. Otherwise condition is an
        // index into until, and period is 0 for a condition on counts and the distance back to the
        // equal grid for steady and cycle.
        bool stops;
        std::size_t condition;
        std::uint64_t generation;
        std::uint64_t period;
    };
    // Two cases traced: "the other type" has 0, 10 and then 11 empty cells, so empty>=11 first
    // holds at generation 2. In "the shortest period back" generation 2 equals generation 1, so
    // the period is 1, although cycle:3 would allow up to 3.
    const Case cases[] = {
        {"extinct at the start", {"extinct:tree"}, {kEmpty, kOne}, true, 0, 0, 0},
        {"extinct later", {"extinct:1"}, {kTwo, kOne, kEmpty}, true, 0, 2, 0},
        {"never extinct", {"extinct:tree"}, {kTwo, kOne, kTwo}, false, 0, 0, 0},
        {"at most a bound", {"tree<=1"}, {kFull, kTwo, kOne}, true, 0, 2, 0},
        {"at least a bound", {"tree>=2"}, {kOne, kOne, kTwo}, true, 0, 2, 0},
        {"the other type", {"empty>=11"}, {kFull, kTwo, kOne}, true, 0, 2, 0},
        // Generation 0 has no grid before it, so it is never steady.
        {"steady", {"steady"}, {kOne, kTwo, kTwo}, true, 0, 2, 1},
        {"not steady when only the cells beyond the used part change", {"steady"}, {kOne, kTwo, kOne}, false, 0, 0, 0},
        {"a cycle of two", {"cycle:2"}, {kOne, kTwo, kOne}, true, 0, 2, 2},
        {"a cycle of two is no steady state", {"steady", "cycle:1"}, {kOne, kTwo, kOne, kTwo}, false, 0, 0, 0},
        {"a cycle longer than K", {"cycle:2"}, {kOne, kTwo, kFull, kOne}, false, 0, 0, 0},
        {"a cycle of three within K", {"cycle:5"}, {kOne, kTwo, kFull, kOne}, true, 0, 3, 3},
        {"the shortest period back", {"cycle:3"}, {kOne, kTwo, kTwo}, true, 0, 2, 1},
        {"the first listed of two that hold", {"steady", "tree<=1"}, {kTwo, kOne, kOne}, true, 1, 1, 0},
        {"the second when the first does not hold", {"tree>=4", "steady"}, {kTwo, kOne, kOne}, true, 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grids run;
        // The conditions remember earlier grids from one call to the next, so each case needs
        // fresh ones, and they must be shown every generation in order.
        StopConditions until = conditions(run.a, c.until);
        // The same grids as two bands (row 0, rows 1 and 2) whose hashes are combined, as ranks
        // that each hold a band check them.
        StopConditions banded = conditions(run.a, c.until, true);
        std::optional<Stopped> stopped, stopped_banded;
        // The loop ends at the first stop, so grids listed after it are never shown.
        for (std::size_t g = 0; g < c.grids.size() && !stopped; ++g) {
            // The extra cells alternate between 1 and 0. Two equal pictures in a row, like
            // generations 1 and 2 of the "steady" case, thus differ outside the used part and must
            // still be taken as equal.
            run.show(c.grids[g], static_cast<Cell>(g % 2 == 0 ? 1 : 0));
            const Population population = count_population(run.a);
            // The population is handed over only if some condition needs counts; otherwise the
            // pointer is null, which shows that steady and cycle work without it.
            stopped = until.check(g, run.a, until.counts_population() ? &population : nullptr);
            // The arguments after the automaton are the first row, the number of rows and the
            // number of columns.
            const std::array bands = {band_hash(run.a, 0, 1, 4), band_hash(run.a, 1, 2, 4)};
            stopped_banded = banded.check_hash(g, combined_hash(bands), banded.counts_population() ? &population : nullptr);
            // Compared at every generation, so a banded check that stops too early or too late is
            // reported where it happens.
            EXPECT_EQ(stopped_banded.has_value(), stopped.has_value()) << "generation " << g;
        }
        ASSERT_EQ(stopped.has_value(), c.stops);
        // A case that must not stop has nothing further to compare, and reading stopped would be
        // invalid.
        if (!stopped) continue;
        EXPECT_EQ(stopped->condition, c.condition);
        EXPECT_EQ(stopped->generation, c.generation);
        EXPECT_EQ(stopped->period, c.period);
        ASSERT_TRUE(stopped_banded);
        EXPECT_EQ(stopped_banded->condition, c.condition);
        EXPECT_EQ(stopped_banded->period, c.period);
    }
}

// The types are numbered 0 and 1, so 2 is the first number too many. All four texts parse without
// a problem; make refuses them because it looks the type up in the automaton.
TEST(StopConditions, NameTheTypeTheRuleSetLacks) {
    Grids run;
    for (const std::string text : {"extinct:fire", "fire<=3", "2>=1", "extinct:-1"}) {
        const auto made = StopConditions::make(run.a, {std::get<StopCondition>(parse_stop_condition(text))});
        ASSERT_TRUE(std::holds_alternative<std::string>(made)) << text;
        EXPECT_NE(std::get<std::string>(made).find("--until " + text + ": no cell type is named or numbered"),
                  std::string::npos)
            << std::get<std::string>(made);
    }
}

// The hash stands in for the grid when generations are compared, so it must ignore the extra cells
// and yet depend on position: the moved cells leave every count the same, and a hash of counts
// alone would not notice.
TEST(GridHash, SeesOnlyTheUsedPartAndWhereEachCellIs) {
    Grids run;
    run.show(kOne, 0);
    const std::uint64_t one = grid_hash(run.a);
    run.show(kOne, 1);
    EXPECT_EQ(grid_hash(run.a), one) << "the cells beyond the used part count";
    run.show({"....", "..#.", "...."}, 0);
    EXPECT_NE(grid_hash(run.a), one) << "a cell moved one column along";
    run.show({"....", "....", ".#.."}, 0);
    EXPECT_NE(grid_hash(run.a), one) << "a cell moved one row down";
}

TEST(GridHash, OfBandsSeesWhichBandHoldsEachCell) {
    Grids run;
    // Splits the three used rows into rows 0 to split - 1 and the rest, and combines the two
    // hashes in that order.
    const auto banded = [&](const std::vector<std::string>& rows, std::int32_t split) {
        run.show(rows, 0);
        const std::array bands = {band_hash(run.a, 0, split, 4), band_hash(run.a, split, 3 - split, 4)};
        return combined_hash(bands);
    };
    const std::uint64_t one = banded(kOne, 1);
    EXPECT_EQ(banded(kOne, 1), one);
    EXPECT_NE(banded({"....", "..#.", "...."}, 1), one) << "a cell moved one column along";
    // The tree goes from the first row of the lower band to the first row of the upper one, at the
    // same column. Each band's hash sees only its own rows, so the combination has to tell which
    // band a hash came from.
    EXPECT_NE(banded({".#..", "....", "...."}, 1), one) << "a cell moved into the band above";
    EXPECT_NE(banded(kTwo, 1), one);
    // Only the band's own rows and columns count.
    run.show(kOne, 0);
    // A band of row 1 alone. Showing the same picture with other extra cells changes columns 4 and
    // 5 of that very row, which lie beyond the 4 columns asked for.
    const std::uint64_t band = band_hash(run.a, 1, 1, 4);
    run.show(kOne, 1);
    EXPECT_EQ(band_hash(run.a, 1, 1, 4), band) << "the cells beyond the band count";
}

}  // namespace
}  // namespace cellsim::runner
