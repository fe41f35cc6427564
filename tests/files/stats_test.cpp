// Population statistics: the series of each type's cells and its CSV table as spreadsheets
// read it.
#include "files/stats.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/chart_svg.hpp"
#include "tests/support/temp_dir.hpp"

namespace cellsim {
namespace {

Population population(std::vector<std::int64_t> of_type, std::int64_t no_type = 0) {
    return Population{std::move(of_type), no_type};
}

TEST(Stats, TypesWithoutANameAreNumbered) {
    Automaton a(4, 4);
    a.cell_types.resize(4);
    a.type_by_name = {{"dead", 0}, {"live", 1}, {"", 3}};
    EXPECT_EQ(type_names(a), (std::vector<std::string>{"dead", "live", "type 2", "type 3"}));
}

TEST(Stats, CsvQuotesNamesAsSpreadsheetsExpect) {
    PopulationSeries series({"plain", "a,b", "say \"hi\"", " padded", "two\nlines"},
                            std::vector<Rgb>(5));
    series.add(0, population({1, 2, 3, 4, 5}));
    series.add(10, population({6, 7, 8, 9, 10, 99}));  // a type the series does not know
    EXPECT_EQ(stats_csv(series),
              "generation,plain,\"a,b\",\"say \"\"hi\"\"\",\" padded\",\"two\nlines\"\n"
              "0,1,2,3,4,5\n"
              "10,6,7,8,9,10\n");

    PopulationSeries stray({"dead", "live"}, std::vector<Rgb>(2));
    stray.add(0, population({5, 4}));
    stray.add(1, population({5}, 4));  // a type missing from a sample counts 0
    EXPECT_EQ(stats_csv(stray), "generation,dead,live,(no type)\n0,5,4,0\n1,5,0,4\n");
}

// Lines in the types' own colours: fire and its near twin are no longer one entry of the
// default palette, and 48 states of a Generations rule keep 48 colours.
TEST(Stats, TypesKeepTheirExactColours) {
    Automaton a(4, 4);
    for (int t = 0; t < 48; ++t) {
        a.cell_types.push_back(CellType{255, static_cast<std::uint8_t>(96 + t), 0, {}});
    }
    const PopulationSeries series(a);
    const std::vector<Rgb>& colours = series.colours();
    ASSERT_EQ(colours.size(), 48u);
    for (std::size_t t = 0; t < 48; ++t) EXPECT_EQ(colours[t], (Rgb{255, std::uint8_t(96 + t), 0}));
}

class StatsFiles : public testing::TempDir {};

TEST_F(StatsFiles, FailedSavesLeaveNothing) {
    PopulationSeries series({"a"}, std::vector<Rgb>(1));
    EXPECT_EQ(save_stats_csv(series, path("no/dir/s.csv")).message,
              "FILE NOT SAVED: " + path("no/dir/s.csv") + " (No such file or directory)");
    EXPECT_EQ(save_stats_svg(series, path("no/dir/s.svg")).message,
              "FILE NOT SAVED: " + path("no/dir/s.svg") + " (No such file or directory)");
    ASSERT_TRUE(save_stats_csv(series, path("s.csv")).ok);
    EXPECT_EQ(read(path("s.csv")), "generation,a\n");
}

}  // namespace
}  // namespace cellsim
