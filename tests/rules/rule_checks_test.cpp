/*
 * Feeds rule sets to check_rules and compares the whole list of warnings, with line, wording and
 * order. Most sets are XML text that goes through the loader, which also records where things
 * stand in the file; others are built in memory and have no lines to report. Further tests cover
 * load_checked_rules, which loads a file and gathers its warnings in one call. The last two hold
 * count_positions and highest_count to brute-force counts and to the limit of a 32-bit count,
 * since the warnings about ranges quote such numbers.
 */
#include "rules/rule_checks.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rules/rule_loader.hpp"
#include "tests/support/example_parameters.hpp"
#include "tests/support/naive_count.hpp"
#include "tests/support/rule_builder.hpp"
#include "tests/support/temp_dir.hpp"

namespace cellsim {
namespace {

// Two types whose rules are sound; each case adds to them. Lines 1 to 9.
const std::string sound_types =
    "<automaton>\n"
    "<cell_type><name>dead</name>\n"                              // 2
    "  <rule><change_to>live</change_to>\n"                       // 3
    "    <condition><check_for>live</check_for><min>3</min><max>3</max><radius>1</radius></condition>\n"
    "  </rule></cell_type>\n"                                     // 5
    "<cell_type><name>live</name>\n"                              // 6
    "  <rule><change_to>dead</change_to>\n"                       // 7
    "    <condition><check_for>live</check_for><min>4</min><max>8</max><radius>1</radius></condition>\n"
    "  </rule></cell_type>\n";                                    // 9

struct CheckCase {
    std::string name;
    std::string more;  // from line 10 on, before </automaton>
    std::vector<RuleWarning> expected;
};

// A type "t" at line 10 with the given rules, each on lines of its own.
std::string type_t(const std::string& rules) { return "<cell_type><name>t</name>\n" + rules + "</cell_type>\n"; }

const CheckCase check_cases[] = {
    {"sound rules", "", {}},
    {"special cells that name no type",
     "<default_cell>Dead</default_cell>\n<outside_cell>void</outside_cell>\n<default_cell>live</default_cell>\n",
     {{10, "default_cell \"Dead\" names no cell type; blank cells take \"dead\" instead"},
      {11, "outside_cell \"void\" names no cell type; positions beyond the grid match no type"}}},
    {"names that no type bears in rules",
     type_t("<rule><change_to>deed</change_to>\n"
            "<condition>\n<check_for>live</check_for>\n<check_for>Live</check_for><min>1</min><max>9</max>"
            "<radius>1</radius></condition></rule>\n"
            "<rule><condition><min>0</min><max>0</max><radius>1</radius><check_for>dead</check_for></condition>"
            "</rule>\n"),
     {{11, "rule 1 of \"t\": change_to \"deed\" names no cell type; when the rule fires the cell stays as it is"},
      {14, "rule 1 of \"t\", condition 1: check_for \"Live\" names no cell type; it counts no cell"},
      {15, "rule 2 of \"t\" has no change_to; when the rule fires the cell stays as it is"}}},
    {"ranges no count can meet",
     type_t("<rule><change_to>t</change_to>\n"
            "<condition><check_for>live</check_for><min>9</min><max>9</max><radius>1</radius></condition>\n"
            "<condition><check_for>live</check_for><check_for>live</check_for><min>16</min><max>99</max>"
            "<radius>1</radius></condition>\n"
            "<condition><check_for>live</check_for><check_for>dead</check_for><min>17</min><max>99</max>"
            "<radius>1</radius></condition>\n"
            "<condition><check_for>live</check_for><min>5</min><max>4</max><radius>1</radius></condition>\n"
            "<condition><check_for>live</check_for><min>-5</min><max>-1</max><radius>1</radius></condition>\n"
            "<condition><check_for>live</check_for><min>13</min><max>13</max><radius>2</radius>"
            "<pattern_circle/></condition>\n"
            "<condition><check_for>live</check_for><min>3</min><max>3</max><radius>1</radius>"
            "<pattern_horizontal/></condition>\n"
            "</rule>\n"),
     {{12, "rule 1 of \"t\", condition 1: min 9 is more than the 8 a count can reach (square of radius 1: "
           "8 positions, times 1 name); the condition never holds"},
      {14, "rule 1 of \"t\", condition 3: min 17 is more than the 16 a count can reach (square of radius 1: "
           "8 positions, times 2 names); the condition never holds"},
      {15, "rule 1 of \"t\", condition 4: min 5 is above max 4; the condition never holds"},
      {16, "rule 1 of \"t\", condition 5: max -1 is below 0; the condition never holds"},
      {17, "rule 1 of \"t\", condition 6: min 13 is more than the 12 a count can reach (circle of radius 2: "
           "12 positions, times 1 name); the condition never holds"},
      {18, "rule 1 of \"t\", condition 7: min 3 is more than the 2 a count can reach (horizontal line of "
           "radius 1: 2 positions, times 1 name); the condition never holds"}}},
    {"conditions that count nothing",
     type_t("<rule><change_to>t</change_to>\n"
            "<condition><check_for>live</check_for><min>1</min><max>8</max><radius>0</radius></condition>\n"
            "<condition><check_for>live</check_for><min>0</min><max>8</max><radius>-2</radius></condition>\n"
            "<condition><min>1</min><max>8</max><radius>1</radius></condition>\n"
            "<condition><check_for>gone</check_for><min>1</min><max>8</max><radius>1</radius></condition>\n"
            "</rule>\n"),
     {{12, "rule 1 of \"t\", condition 1: radius 0 counts no position; the condition never holds"},
      {13, "rule 1 of \"t\", condition 2: radius -2 counts no position; the condition holds everywhere"},
      {14, "rule 1 of \"t\", condition 3 has no check_for and counts nothing; the condition never holds"},
      {15, "rule 1 of \"t\", condition 4: check_for \"gone\" names no cell type; it counts no cell"}}},
    {"shapes the loader passes over",
     type_t("<rule><change_to>t</change_to><condition><check_for>live</check_for><min>1</min><max>4</max>"
            "<radius>1</radius>\n<pattern_hexagon/>\n<PATTERN_X/>\n<pattern_cross/>\n</condition></rule>\n"
            "<rule><change_to>t</change_to><condition><check_for>live</check_for><min>1</min><max>4</max>"
            "<radius>1</radius>\n<pattern>circle</pattern></condition></rule>\n"),
     {{12, "rule 1 of \"t\", condition 1: <pattern_hexagon> is none of the seven shapes and is passed over; "
           "the condition counts in the cross"},
      {13, "rule 1 of \"t\", condition 1: <PATTERN_X> is passed over; <pattern_cross> comes first"},
      {17, "rule 2 of \"t\", condition 1: <pattern> is none of the seven shapes and is passed over; "
           "the condition counts in the square"}}},
    {"rules that are never tried or never fire",
     type_t("<rule><change_to>t</change_to><chance>0</chance></rule>\n"
            "<rule><change_to>dead</change_to><chance>99</chance></rule>\n"
            "<rule><change_to>dead</change_to>\n"
            "<condition><check_for>live</check_for><check_for>dead</check_for><min>-1</min><max>16</max>"
            "<radius>1</radius></condition>\n"
            "<condition><check_for>live</check_for><min>0</min><max>0</max><radius>0</radius></condition>\n"
            "</rule>\n"
            "<rule><change_to>live</change_to></rule>\n"
            "<rule><change_to>gone</change_to></rule>\n"),
     {{11, "rule 1 of \"t\": chance 0; the rule never fires"},
      {15, "rule 3 of \"t\", condition 2: radius 0 counts no position; the condition holds everywhere"},
      {17, "rule 4 of \"t\" is never tried; rule 3 (line 13) always fires before it"},
      {18, "rule 5 of \"t\" is never tried; rule 3 (line 13) always fires before it"}}},
    {"a condition short of always holding leaves the next rule reachable",
     type_t("<rule><change_to>dead</change_to><condition><check_for>live</check_for><min>0</min><max>7</max>"
            "<radius>1</radius></condition></rule>\n"
            "<rule><change_to>dead</change_to><condition><check_for>live</check_for><min>1</min><max>8</max>"
            "<radius>1</radius></condition></rule>\n"
            "<rule><change_to>live</change_to></rule>\n"),
     {}},
    {"types that no name reaches",
     "<cell_type><name>live</name></cell_type>\n<cell_type>\n</cell_type>\n<cell_type><name> </name></cell_type>\n",
     {{10, "cell type 2 is named \"live\" like cell type 1 (line 6); every use of the name means the first"},
      {11, "cell type 3 has no name; no rule, default_cell or outside_cell can name it"},
      {13, "cell type 4 has no name; no rule, default_cell or outside_cell can name it"}}},
    // A grid of 64 x 48 in the window of 64 x 48: a radius of 30 spans 61 cells, within the
    // columns, past the rows.
    {"a torus: outside_cell is never read, and a shape taller than the torus",
     "<boundary>periodic</boundary><width>64</width><height>48</height>\n<outside_cell>live</outside_cell>\n" +
         type_t("<rule><change_to>dead</change_to><condition><check_for>live</check_for><min>1</min><max>8</max>"
                "<radius>30</radius></condition></rule>\n"),
     {{11, "outside_cell \"live\" is never read: the boundary is periodic, every neighbour is a cell of the grid"},
      {13, "rule 1 of \"t\", condition 1: radius 30 spans 61 cells, more than the 48 rows the boundary wraps at; "
           "a cell is counted once for each position of the shape that lands on it"}}},
    {"a cylinder: rows do not wrap, and outside_cell is read beyond them",
     "<boundary>periodic-x</boundary><width>64</width><height>48</height>\n<outside_cell>live</outside_cell>\n" +
         type_t("<rule><change_to>dead</change_to><condition><check_for>live</check_for><min>1</min><max>8</max>"
                "<radius>30</radius></condition></rule>\n"),
     {}},
    {"chances below a percent",
     type_t("<rule><change_to>dead</change_to><chance>0.5</chance></rule>\n"
            "<rule><change_to>dead</change_to><chance>5</chance>\n<probability>0.001</probability></rule>\n"
            "<rule><change_to>dead</change_to><probability>1e-4x</probability></rule>\n"
            "<rule><change_to>dead</change_to><probability>0</probability></rule>\n"
            "<rule><change_to>dead</change_to><probability>1e-4</probability></rule>\n"),
     {{11, "rule 1 of \"t\": chance \"0.5\" is a whole percent read up to its point, as 0; for a rate below a "
           "percent use <probability>"},
      {13, "rule 2 of \"t\" has both <chance> and <probability>; the probability decides"},
      {14, "rule 3 of \"t\": probability \"1e-4x\" is no decimal from 0 to 1; it reads as 0 and the rule never fires"},
      {15, "rule 4 of \"t\": probability 0; the rule never fires"}}},
};

// The expected lists are complete: a warning too many fails a case just as a missing one does,
// which is how the sound rule sets are tested too.
TEST(RuleChecks, WarnsOfWhatIsLegalButAlmostSurelyAMistake) {
    for (const CheckCase& c : check_cases) {
        SCOPED_TRACE(c.name);
        // The torus cases depend on this window. A radius of 30 spans 2 * 30 + 1 = 61 cells, which
        // fits in 64 columns but not in 48 rows; other sizes here would change which warnings are
        // due.
        Automaton automaton(64, 48);
        RuleFilePlaces places;
        // The loader fills places while it reads, and check_rules needs them to give line numbers,
        // so the two must come from the same load.
        const Outcome loaded = load_rules_from_bytes(automaton, sound_types + c.more + "</automaton>", "t.xml", places);
        ASSERT_TRUE(loaded) << loaded.message;
        EXPECT_EQ(check_rules(automaton, places), c.expected);
    }
}

// Looks at the .xml files directly in the examples folder, so a new example is covered as soon as
// it is put there.
TEST(RuleChecks, TheBundledExamplesAreSound) {
    for (const auto& entry : std::filesystem::directory_iterator(CELLSIM_SOURCE_DIR "/examples")) {
        if (entry.path().extension() != ".xml") continue;
        SCOPED_TRACE(entry.path().string());
        Automaton automaton(640, 480);
        std::vector<RuleWarning> warnings;
        // The file is read once here, to work out values for its placeholders, and again by
        // load_checked_rules below. Without values, a file with a placeholder outside its comments
        // would fail to load with UndefinedParameter.
        const Parameters values = testing::example_parameters(read_rule_file(entry.path().string()).bytes);
        // A failed assertion returns from the test, so the examples after a file that does not
        // load are not looked at in that run.
        ASSERT_TRUE(load_checked_rules(automaton, entry.path().string(), warnings, values));
        EXPECT_EQ(warnings, std::vector<RuleWarning>{});
    }
}

TEST(RuleChecks, ARuleSetWithoutAFileIsJudgedByItsValues) {
    Automaton a = testing::whole_window(8, 8);
    // The condition asks for 1 to 2 cells of "a" within radius 1, which a square could meet.
    // Pattern 9 counts no position, the count stays 0, below min 1, and so the warning ends in
    // "never holds".
    testing::add_type(a, "a", {testing::rule("a", {testing::condition({"a"}, 1, 2, 1, NeighbourhoodPattern{9})})});
    a.default_cell = 3;
    EXPECT_EQ(check_rules(a),
              (std::vector<RuleWarning>{
                  {0, "default_cell is 3, which is no cell type"},
                  {0, "rule 1 of \"a\", condition 1: pattern 9 is none of the seven shapes and counts no position; "
                      "the condition never holds"}}));
    // Starts with a leftover entry to show that load_checked_rules empties the list even when the
    // file cannot be read; a caller may reuse one vector for several loads.
    std::vector<RuleWarning> warnings{{1, "stale"}};
    Automaton unread(8, 8);
    EXPECT_FALSE(load_checked_rules(unread, "/nonexistent/rules.xml", warnings));
    EXPECT_TRUE(warnings.empty());
}

// A suite of its own, since GoogleTest does not allow TEST and TEST_F in the same suite and these
// cases need a folder to write to.
class RuleFileChecks : public testing::TempDir {};

TEST_F(RuleFileChecks, ARuleFileLargerThanTheWindowIsSaidToBeCut) {
    struct Case {
        std::int32_t width, height;
        std::vector<RuleWarning> warnings;
    };
    const Case cases[] = {
        {640, 480, {}},
        {300, 200, {}},
        {1000, 1000,
         {{0, "the grid of 1000 x 1000 cells is larger than the window of 640 x 480: only 640 x 480 cells are used"}}},
        {641, 100,
         {{0, "the grid of 641 x 100 cells is larger than the window of 640 x 480: only 640 x 100 cells are used"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // A fresh automaton for each case, so that the size taken from one file cannot affect the
        // next.
        Automaton automaton(640, 480);
        RuleFilePlaces places;
        const std::string xml = "<automaton><width>" + std::to_string(c.width) + "</width><height>" +
                                std::to_string(c.height) + "</height><cell_type><name>a</name></cell_type></automaton>";
        const std::string file = write("big.xml", xml);
        std::vector<RuleWarning> warnings;
        ASSERT_TRUE(load_checked_rules(automaton, file, warnings));
        EXPECT_EQ(warnings, c.warnings);
    }
}

// Cells hold types 0 to 127, so 129 types are the fewest that give exactly one too many under the
// count from 0: types 0 to 127 fill 128 places and type 128 is left over. The file still loads;
// only the check speaks of it.
TEST(RuleChecks, TypesBeyondWhatACellHoldsAreNamed) {
    std::string xml = "<automaton>";
    for (int i = 0; i < 129; ++i) xml += "<cell_type><name>t" + std::to_string(i) + "</name></cell_type>\n";
    Automaton automaton(8, 8);
    RuleFilePlaces places;
    ASSERT_TRUE(load_rules_from_bytes(automaton, xml + "</automaton>", "t.xml", places));
    EXPECT_EQ(check_rules(automaton, places),
              (std::vector<RuleWarning>{
                  {129, "\"t128\" is cell type 128, which no cell can hold (cells hold types 0 to 127)"}}));
}

// Compares count_positions with a count made offset by offset, for small radii, and then with sums
// and limits where a full walk would take too long.
TEST(RuleChecks, ShapesHaveAsManyPositionsAsTheCountingVisits) {
    // Eight pattern values are tried, one more than the seven shapes the warnings speak of, so the
    // answer for a value that is no shape is compared as well.
    for (std::int32_t p = 0; p <= 7; ++p) {
        const auto pattern = static_cast<NeighbourhoodPattern>(p);
        // Begins below zero on purpose. At -1 the loops under it do not run and brute stays 0; at
        // 0 they visit just the cell itself.
        for (std::int32_t r = -1; r <= 40; ++r) {
            std::int32_t brute = 0;
            // Walks the whole square around the cell and adds one for each offset in the shape.
            // For a square of radius 1 that is 9 offsets less the centre, or 8.
            for (std::int32_t dy = -r; dy <= r; ++dy)
                for (std::int32_t dx = -r; dx <= r; ++dx) brute += testing::in_neighbourhood(pattern, dx, dy, r);
            EXPECT_EQ(count_positions(pattern, r), brute) << "pattern " << p << ", radius " << r;
        }
    }
    // Near the edge of a count: the circle row by row, by the counting's own half-widths.
    for (std::int32_t r : {1000, 26000}) {
        // The middle row gives r cells on either side, without the centre. It is summed in 64 bits
        // so that the expected value cannot itself overflow.
        std::int64_t rows = 2 * std::int64_t{r};
        // Each distance d stands for two rows, one above and one below, of 2 * half-width + 1
        // cells. For radius 2 this gives 4 + 2 * 3 + 2 * 1 = 12, the figure quoted for that circle
        // in the table above.
        for (std::int32_t d = 1; d <= r; ++d) rows += 2 * (2 * circle_half_width(d, r) + 1);
        EXPECT_EQ(count_positions(PatternCircle, r), rows) << "radius " << r;
    }
    // The last square that fits: 46339 * 46339 - 1 is 2147302920, just under INT32_MAX,
    // 2147483647. One radius more makes a side of 46341 and 2147488280 positions, so the next line
    // expects the result to stop at INT32_MAX instead of wrapping.
    EXPECT_EQ(count_positions(PatternSquare, 23169), 46339 * 46339 - 1);
    EXPECT_EQ(count_positions(PatternSquare, 23170), INT32_MAX);
    EXPECT_EQ(count_positions(PatternCircle, 32767), INT32_MAX);
    EXPECT_EQ(count_positions(PatternDiamond, INT32_MAX), INT32_MAX);
    EXPECT_EQ(count_positions(PatternCross, INT32_MAX), INT32_MAX);
    // A line of radius 2^30 has 2 * 2^30 = 2^31 positions, one more than an int32 can hold, so
    // even the thinnest shape must be capped.
    EXPECT_EQ(count_positions(PatternVertical, 1 << 30), INT32_MAX);
}

// The highest count is positions times the names that match a type, with repeats counted each time
// and unknown names left out.
TEST(RuleChecks, TheHighestCountStopsWhereCountsStop) {
    Automaton a = testing::whole_window(8, 8);
    testing::add_type(a, "a");
    testing::add_type(a, "b");
    // A diamond of radius 2 has 12 positions. "a" counts twice, "b" once and "x", which is no
    // type, not at all: 12 * 3 = 36.
    EXPECT_EQ(highest_count(a, testing::condition({"a", "a", "b", "x"}, 0, 0, 2, PatternDiamond)), 36);
    EXPECT_EQ(highest_count(a, testing::condition({"x"}, 0, 0, 2)), 0);
    // The product has to be capped as well as the positions: a square of radius 20000 has 40001 *
    // 40001 - 1 = 1600080000, which fits, but two names double it to 3200160000, which does not.
    EXPECT_EQ(highest_count(a, testing::condition({"a", "b"}, 0, 0, 20000)), INT32_MAX);
}

}  // namespace
}  // namespace cellsim
