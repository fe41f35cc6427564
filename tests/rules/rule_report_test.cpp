/*
 * Compares the text that write_rule_report produces with exact expected strings or with a stored
 * fixture. Each test fills the fixture's automaton by hand or from a rule file, calls report to
 * write and read back the file, and checks the result down to tabs and line ends. The automaton
 * and the report path are shared by the calls within a test, so a later report overwrites the
 * earlier one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "automaton/automaton.hpp"
#include "rules/rule_report.hpp"
#include "rules/rule_loader.hpp"

namespace cellsim {
namespace {

class RuleReport : public testing::Test {
protected:
    // Must stay above report_path, whose initialiser uses it: members are initialised in the order
    // they are declared.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("cellsim_report_" + std::to_string(::getpid()));
    std::string report_path = (dir / "debug.txt").string();
    Automaton automaton{64, 48};

    // The size is set by hand, so the expected "Size: 32x20" does not depend on the grid size
    // passed to the constructor.
    void SetUp() override {
        std::filesystem::create_directories(dir);
        automaton.width = 32;
        automaton.height = 20;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Reads in binary so that line ends are compared as written. A file that cannot be opened
    // yields no characters, so a comparison fails instead of throwing.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string report() {
        const Outcome outcome = write_rule_report(automaton, report_path);
        EXPECT_TRUE(outcome) << outcome.message;
        return read(report_path);
    }
};

TEST_F(RuleReport, WritesTheExampleByteForByte) {
    const std::string fixtures = CELLSIM_SOURCE_DIR "/tests/fixtures/rules/";
    ASSERT_TRUE(load_rules(automaton, fixtures + "life_example.xml"));
    // Any change to the report's format also needs a new copy of this stored report.
    EXPECT_EQ(report(), read(fixtures + "life_example_report.txt"));
}

TEST_F(RuleReport, AnEmptyRuleSetIsTheSizeLineAlone) {
    EXPECT_EQ(report(), "Size: 32x20\n");
    // Sizes are written as they stand, without a check, just as the loader stores them.
    automaton.width = -3;
    automaton.height = 0;
    EXPECT_EQ(report(), "Size: -3x0\n");
}

TEST_F(RuleReport, AWrappingBoundaryIsOneLineAfterTheSize) {
    const std::pair<Boundary, std::string> cases[] = {
        {Boundary::Fixed, "Size: 32x20\n"},
        {Boundary::Periodic, "Size: 32x20\nBoundary: periodic\n"},
        {Boundary::PeriodicX, "Size: 32x20\nBoundary: periodic-x\n"},
        {Boundary::PeriodicY, "Size: 32x20\nBoundary: periodic-y\n"},
    };
    for (const auto& [boundary, text] : cases) {
        automaton.boundary = boundary;
        EXPECT_EQ(report(), text);
    }
}

TEST_F(RuleReport, WritesEveryLevelInOrder) {
    // With min 2 and max -1 the line reads "Number: 2--1": a hyphen joins the two values and the
    // second is the minus sign. The pattern is written as its number, 6 for PatternVertical and 0
    // for PatternSquare.
    Condition names{{"live", "live", "dead"}, 2, -1, 3, PatternVertical};
    Condition no_names{{}, 0, 8, 1, PatternSquare};
    // The three types cover one without rules, one with two rules and one with a negative chance.
    // The "Rules:" and "Conditions:" lines are expected even where nothing follows them.
    automaton.cell_types = {
        CellType{0, 128, 255, {}},
        CellType{1, 2, 3, {Rule{"a b", {}, 0}, Rule{"x", {names, no_names}, 100}}},
        CellType{4, 5, 6, {Rule{"", {}, -5}}},
    };
    EXPECT_EQ(report(),
              "Size: 32x20\n"
              "Cell Type 0\n"
              "\tColor: 0,128,255\n"
              "\tRules:\n"
              "Cell Type 1\n"
              "\tColor: 1,2,3\n"
              "\tRules:\n"
              "\t\tChange-To: a b\n"
              "\t\tChance: 0\n"
              "\t\tConditions:\n"
              "\t\tChange-To: x\n"
              "\t\tChance: 100\n"
              "\t\tConditions:\n"
              "\t\t\tCond-Type: live\n"
              "\t\t\tCond-Type: live\n"
              "\t\t\tCond-Type: dead\n"
              "\t\t\tNumber: 2--1\n"
              "\t\t\tRadius: 3\n"
              "\t\t\tPattern: 6\n"
              "\t\t\tNumber: 0-8\n"
              "\t\t\tRadius: 1\n"
              "\t\t\tPattern: 0\n"
              "Cell Type 2\n"
              "\tColor: 4,5,6\n"
              "\tRules:\n"
              "\t\tChange-To: \n"
              "\t\tChance: -5\n"
              "\t\tConditions:\n");
}

// A probability is one more line, only for the rules that have one.
TEST_F(RuleReport, WritesAProbabilityAfterTheChance) {
    // The three initialisers leave the probability unset, so it is assigned separately. The other
    // rule never gets one and must show no such line.
    Rule rare{"b", {}, 100};
    rare.probability = 1e-4;
    automaton.cell_types = {CellType{0, 0, 0, {rare, Rule{"c", {}, 50}}}};
    EXPECT_EQ(report(),
              "Size: 32x20\n"
              "Cell Type 0\n"
              "\tColor: 0,0,0\n"
              "\tRules:\n"
              "\t\tChange-To: b\n"
              "\t\tChance: 100\n"
              "\t\tProbability: 0.0001\n"
              "\t\tConditions:\n"
              "\t\tChange-To: c\n"
              "\t\tChance: 50\n"
              "\t\tConditions:\n");
}

TEST_F(RuleReport, NumbersTypesFromZeroAndWritesNamesAsStored) {
    // The added types are black and without rules. Thirteen of them take the numbering to 12, past
    // one digit.
    automaton.cell_types.resize(13);
    // The name holds a lone 0xE9 byte, a tab and a two-byte UTF-8 character. All must come out
    // unchanged, so the writer may neither validate nor escape names.
    automaton.cell_types[12].rules = {Rule{"caf\xE9\t\xC3\xA9", {Condition{{"Live"}, INT32_MIN, INT32_MAX, 0,
                                                                           static_cast<NeighbourhoodPattern>(9)}}, 7}};
    const std::string text = report();
    EXPECT_NE(text.find("Cell Type 11\n\tColor: 0,0,0\n\tRules:\nCell Type 12\n\tColor: 0,0,0\n\tRules:\n"
                        "\t\tChange-To: caf\xE9\t\xC3\xA9\n\t\tChance: 7\n\t\tConditions:\n"
                        "\t\t\tCond-Type: Live\n\t\t\tNumber: -2147483648-2147483647\n"
                        "\t\t\tRadius: 0\n\t\t\tPattern: 9\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with("Pattern: 9\n"));
}

TEST_F(RuleReport, ReplacesALongerFileAndFollowsReloads) {
    // The old content is far longer than the report, so a writer that did not truncate the file
    // would leave a tail of x characters.
    std::ofstream(report_path) << std::string(10000, 'x');
    EXPECT_EQ(report(), "Size: 32x20\n");
    automaton.cell_types.resize(1);
    EXPECT_EQ(report(), "Size: 32x20\nCell Type 0\n\tColor: 0,0,0\n\tRules:\n");
}

TEST_F(RuleReport, SaysSoWhenTheFileCannotBeWritten) {
    // The first path lies in a directory that does not exist and the second is itself a directory.
    // Neither case relies on permissions, so both also fail for a superuser.
    for (const std::string& path : {(dir / "no" / "such" / "dir.txt").string(), dir.string()}) {
        const Outcome outcome = write_rule_report(automaton, path);
        EXPECT_FALSE(outcome) << path;
        EXPECT_NE(outcome.message.find(path), std::string::npos);
    }
}

}  // namespace
}  // namespace cellsim
