// Rules given as a probability rather than a whole percent: the rate a rule fires at over
// millions of cells, in both random modes, and the one number each holding rule draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "automaton/automaton.hpp"
#include "automaton/population.hpp"
#include "tests/support/rule_builder.hpp"

namespace cellsim {
namespace {

// One generation of "a" cells that each turn "b" with probability p; the cells that turned.
std::int64_t turned(double p, RandomMode mode, std::int32_t width, std::int32_t height, unsigned seed) {
    Automaton a = testing::whole_window(width, height);
    Rule r = testing::rule("b");
    r.probability = p;
    testing::add_type(a, "a", {r});
    testing::add_type(a, "b");
    a.random_mode = mode;
    a.seed(seed);
    a.step();
    return count_population(a).of_type[1];
}

TEST(Probability, FiresAtItsRateInBothModes) {
    struct Case {
        double p;
        std::int32_t width, height;
    };
    // Rates far below a percent need more cells to be seen at all: 4M cells at 1e-5 are 40 expected.
    const Case cases[] = {{1e-5, 2000, 2000}, {1e-4, 2000, 1000}, {1e-3, 1000, 1000},
                          {0.0137, 1000, 1000}, {0.5, 1000, 1000}, {0.999, 1000, 1000}};
    for (const RandomMode mode : {RandomMode::Sequential, RandomMode::PerCell}) {
        for (const Case& c : cases) {
            const double n = double(c.width) * double(c.height);
            const double mean = n * c.p;
            // Six standard deviations of the binomial either side: a fault that shifts the rate by
            // a whole step of a percent, or reads the bound in the wrong number of bits, lies far beyond.
            const double spread = 6 * std::sqrt(n * c.p * (1 - c.p)) + 1;
            const std::int64_t got = turned(c.p, mode, c.width, c.height, 12345);
            EXPECT_NEAR(double(got), mean, spread)
                << "p = " << c.p << (mode == RandomMode::PerCell ? " per cell" : " sequential");
        }
    }
}

// The rates a percent cannot say are not rounded to one: 0.004 is neither 0 nor 1%.
TEST(Probability, BelowAPercentIsNeitherNoneNorOnePercent) {
    for (const RandomMode mode : {RandomMode::Sequential, RandomMode::PerCell}) {
        const std::int64_t got = turned(0.004, mode, 1000, 1000, 7);
        EXPECT_GT(got, 3000);
        EXPECT_LT(got, 5000);
    }
}

// Whatever it says, a probability draws one number where the rule holds, as a chance does: the
// sequence after a generation is where the same rule with a chance leaves it. The second rule
// holds nowhere and so draws nothing either way.
TEST(Probability, DrawsOneNumberPerHoldingRuleAsAChanceDoes) {
    for (const double p : {0.0, 1e-4, 0.5, 1.0}) {
        const auto world = [&](bool as_probability) {
            Automaton a = testing::whole_window(50, 40);
            Rule first = testing::rule("b", {}, 37);
            if (as_probability) first.probability = p;
            testing::add_type(a, "a", {first, testing::rule("c", {testing::condition({"c"}, 1, 8, 1)}, 60)});
            testing::add_type(a, "b");
            testing::add_type(a, "c");
            a.seed(99);
            a.step();
            return a;
        };
        Automaton with_chance = world(false);
        Automaton with_probability = world(true);
        EXPECT_EQ(with_chance.random_state.next(), with_probability.random_state.next()) << "p = " << p;
    }
}

// The ends are exact: 1 always fires, 0 never does.
TEST(Probability, OneAlwaysFiresAndZeroNever) {
    for (const RandomMode mode : {RandomMode::Sequential, RandomMode::PerCell}) {
        EXPECT_EQ(turned(1.0, mode, 300, 200, 3), 300 * 200);
        EXPECT_EQ(turned(0.0, mode, 300, 200, 3), 0);
    }
}

TEST(Probability, BoundIsTheRateInStepsOfTheNumbers) {
    EXPECT_EQ(probability_bound(0.0, 31), 0u);
    EXPECT_EQ(probability_bound(1.0, 31), std::uint64_t{1} << 31);
    EXPECT_EQ(probability_bound(1.0, 32), std::uint64_t{1} << 32);
    EXPECT_EQ(probability_bound(0.5, 32), std::uint64_t{1} << 31);
    EXPECT_EQ(probability_bound(1e-4, 31), 214748u);  // 214748.3648
    EXPECT_EQ(probability_bound(1e-4, 32), 429497u);  // 429496.7296
    EXPECT_EQ(probability_bound(1e-10, 32), 0u);      // below half a step
}

}  // namespace
}  // namespace cellsim
