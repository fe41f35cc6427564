/*
 * Checks the way from a sweep's text to the options of a single run. read_sweep turns the text
 * into a name and its values, sweep_points crosses several sweeps into points, with_point writes a
 * point's values into a file name, and point_options builds the options for one point. Each test
 * calls its step directly on input written by hand, and the tests share no state.
 */
#include "tools/runner/sweep.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/runner/options.hpp"

namespace cellsim::runner {
namespace {

using Values = std::vector<std::string>;

TEST(Sweep, ReadsListsAndRangesWithTheirStopIncluded) {
    struct Case {
        const char* text;
        Values values;
    };
    // The values are compared as text, because they end up in names and parameters. Range values
    // come out in plain short form: 1e-4 becomes 0.0001. A range whose step misses the stop ends
    // before it, as 0:1:0.3 ends at 0.9.
    const Case cases[] = {
        {"p=0.001,0.002,0.005", {"0.001", "0.002", "0.005"}},
        {"p=7", {"7"}},
        {"p=1:3:1", {"1", "2", "3"}},
        // Sums of 0.1 fall short of 0.3 and 1 by a few bits: the stop is still reached.
        {"p=0.1:0.3:0.1", {"0.1", "0.2", "0.3"}},
        {"p=0:1:0.1", {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}},
        {"p=0:1:0.3", {"0", "0.3", "0.6", "0.9"}},
        {"p=-1:1:1", {"-1", "0", "1"}},
        {"p=1e-4:3e-4:1e-4", {"0.0001", "0.0002", "0.0003"}},
        {"p=2:2:1", {"2"}},
    };
    for (const Case& c : cases) {
        std::string why;
        const std::optional<Sweep> sweep = read_sweep(c.text, why);
        ASSERT_TRUE(sweep) << c.text << ": " << why;
        EXPECT_EQ(sweep->name, "p");
        EXPECT_EQ(sweep->values, c.values) << c.text;
    }
    // Besides malformed text, this list has ranges that could not be walked: a step of 0, or one
    // leading away from the stop. The last would give about a billion values.
    for (const char* bad : {"p", "=1,2", "1p=1", "p=", "p=1,,2", "p=a,b", "p=1:2", "p=1:2:0", "p=2:1:1",
                            "p=1:2:-1", "p=1:2:3:4", "p=0:1:1e-9"}) {
        std::string why;
        EXPECT_FALSE(read_sweep(bad, why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

TEST(Sweep, PointsAreTheProductFirstSweepSlowest) {
    // The last sweep changes fastest, so a point's index is 3 times the index in a plus the index
    // in b: 2 is a=1, b=z, and 3 is a=2, b=x.
    const std::vector<SweepPoint> points = sweep_points({{"a", {"1", "2"}}, {"b", {"x", "y", "z"}}});
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(points[0], (SweepPoint{{"a", "1"}, {"b", "x"}}));
    EXPECT_EQ(points[2], (SweepPoint{{"a", "1"}, {"b", "z"}}));
    EXPECT_EQ(points[3], (SweepPoint{{"a", "2"}, {"b", "x"}}));
    // With nothing to sweep there is still one point, an empty one, and not an empty list.
    EXPECT_EQ(sweep_points({}), std::vector<SweepPoint>{SweepPoint{}});
}

TEST(Sweep, NamesTakeEveryParameterOfTheirPoint) {
    const SweepPoint point{{"beta", "0.3"}, {"g", "2"}};
    // A mark that names no parameter of the point stays, so {seed} is still there for with_seed to
    // replace.
    EXPECT_EQ(with_point("run_{beta}_{g}_{seed}_{beta}.csv", point), "run_0.3_2_{seed}_0.3.csv");
    EXPECT_EQ(with_point("plain.csv", point), "plain.csv");
}

TEST(Sweep, APointsOptionsHaveItsValuesAndItsNames) {
    Options o;
    o.parameters = {{"side", "40"}};
    o.save_text = "end_{p}_{seed}.txt";
    o.report = "report.txt";
    // The share is not known until p has a value, so the fill is kept as text and becomes b=0.5
    // for this point.
    o.fill_text = "b=${p}";
    o.sweeps = {{"p", {"0.25", "0.5"}}};
    std::string why;
    const std::optional<Options> point = point_options(o, {{"p", "0.5"}}, why);
    ASSERT_TRUE(point) << why;
    EXPECT_EQ(point->parameters, (std::vector<std::pair<std::string, std::string>>{{"side", "40"}, {"p", "0.5"}}));
    EXPECT_EQ(point->save_text, "end_0.5_{seed}.txt");
    EXPECT_EQ(point->report, std::nullopt) << "written once, by the parent";
    ASSERT_TRUE(point->fill);
    EXPECT_EQ(*point->fill, (std::vector<FillShare>{{"b", 0.5}}));
    // The result stands for one point and must not be swept again.
    EXPECT_TRUE(point->sweeps.empty());
}

}  // namespace
}  // namespace cellsim::runner
