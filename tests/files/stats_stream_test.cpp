// Statistics of long runs: the streamed table is the table stats_csv makes, and the chart keeps
// a bounded number of samples that still hold every pixel's lowest and highest count per line.
#include "files/stats_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include "tests/support/rule_builder.hpp"
#include "tests/support/temp_dir.hpp"

namespace cellsim {
namespace {

class StatsStream : public testing::TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        for (const char* name : {"dead", "live", "a,b"}) testing::add_type(automaton, name);
    }
    Automaton automaton{4, 4};
};

// A random walk per type: long runs with ties, rises and falls; cells of no type only from
// `stray_from` on (never when negative).
std::vector<std::pair<std::int64_t, Population>> walk(std::size_t samples, std::int64_t stray_from) {
    std::mt19937_64 random(7);
    std::vector<std::int64_t> counts(3, 500);
    std::vector<std::pair<std::int64_t, Population>> out;
    for (std::size_t s = 0; s < samples; ++s) {
        for (std::int64_t& c : counts) c = std::max<std::int64_t>(0, c + static_cast<std::int64_t>(random() % 5) - 2);
        const auto g = static_cast<std::int64_t>(s);
        const std::int64_t stray = stray_from >= 0 && g >= stray_from ? static_cast<std::int64_t>(random() % 3) : 0;
        out.push_back({g, Population{counts, stray}});
    }
    return out;
}

TEST_F(StatsStream, WritesTheTableStatsCsvMakes) {
    // More rows than one buffer holds; without, then with cells of no type late in the run.
    for (const std::int64_t stray_from : {std::int64_t{-1}, std::int64_t{149999}}) {
        SCOPED_TRACE(stray_from);
        const auto samples = walk(150000, stray_from);
        PopulationSeries whole(automaton);
        StatsCsvStream stream(automaton, path("s.csv"));
        for (const auto& [g, p] : samples) {
            whole.add(g, p);
            ASSERT_TRUE(stream.add(g, p));
        }
        ASSERT_TRUE(stream.finish()) << stream.finish().message;
        EXPECT_EQ(read(path("s.csv")), stats_csv(whole));
        // The scratch file has no name: only the table is left in the folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
    }
}

TEST_F(StatsStream, FailsWithTheReason) {
    StatsCsvStream stream(automaton, path("no/s.csv"));
    stream.add(0, Population{{1, 2, 3}, 0});
    EXPECT_EQ(stream.finish().message, "FILE NOT SAVED: " + path("no/s.csv") + " (No such file or directory)");
}

TEST_F(StatsStream, ChartKeepsEveryPixelsExtremesAndNoMore) {
    constexpr std::int64_t last = 199999;
    const auto samples = walk(static_cast<std::size_t>(last) + 1, 150000);
    ChartSamples chart(automaton, 0, last);
    for (const auto& [g, p] : samples) chart.add(g, p);
    const PopulationSeries kept = chart.series();
    constexpr std::size_t lines = 4, pixels = 560;
    EXPECT_LE(kept.samples(), 2 * lines * pixels + 2);
    ASSERT_GT(kept.samples(), 0u);
    EXPECT_EQ(kept.generation(0), 0);
    EXPECT_EQ(kept.generation(kept.samples() - 1), last);
    // Per pixel and line, the lowest and highest count of all samples and of the kept ones.
    using Extremes = std::map<std::pair<std::int64_t, std::size_t>, std::pair<std::int64_t, std::int64_t>>;
    const auto extremes = [&](std::size_t n, auto generation, auto count) {
        Extremes found;
        for (std::size_t s = 0; s < n; ++s) {
            for (std::size_t line = 0; line < lines; ++line) {
                const auto key = std::pair(chart_column(0, last, generation(s)), line);
                const std::int64_t c = count(s, line);
                const auto [at, fresh] = found.emplace(key, std::pair(c, c));
                at->second = {std::min(at->second.first, c), std::max(at->second.second, c)};
            }
        }
        return found;
    };
    const Extremes all = extremes(
        samples.size(), [&](std::size_t s) { return samples[s].first; },
        [&](std::size_t s, std::size_t line) {
            return line < 3 ? samples[s].second.of_type[line] : samples[s].second.no_type;
        });
    const Extremes from_kept = extremes(
        kept.samples(), [&](std::size_t s) { return kept.generation(s); },
        [&](std::size_t s, std::size_t line) { return line < 3 ? kept.count(s, line) : kept.no_type(s); });
    EXPECT_EQ(all.size(), pixels * lines);
    EXPECT_TRUE(all == from_kept);
    for (std::size_t s = 1; s < kept.samples(); ++s) ASSERT_LT(kept.generation(s - 1), kept.generation(s));
}

// A short run keeps every sample: the chart is the one drawn from all of them.
TEST_F(StatsStream, ChartOfAShortRunIsTheWholeSeries) {
    const auto samples = walk(300, 100);
    ChartSamples chart(automaton, 0, 299);
    PopulationSeries whole(automaton);
    for (const auto& [g, p] : samples) {
        chart.add(g, p);
        whole.add(g, p);
    }
    EXPECT_EQ(stats_svg(chart.series()), stats_svg(whole));
}

}  // namespace
}  // namespace cellsim
