// A rule file load as both front ends do it: the rules, then the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rules/rule_checks.hpp"
#include "tests/support/temp_dir.hpp"

namespace cellsim {
namespace {

class RuleSetFile : public testing::TempDir {};

// Two types without rules are enough here. The size of 8 by 4 differs from the loader's defaults
// of 32 by 20, so it shows that this document was applied.
constexpr const char* kTwoTypes =
    "<automaton><width>8</width><height>4</height>"
    "<cell_type><name>a</name><color><r>0</r><g>0</g><b>0</b></color></cell_type>"
    "<cell_type><name>b</name><color><r>255</r><g>0</g><b>0</b></color></cell_type>"
    "</automaton>";

TEST_F(RuleSetFile, ALoadedRuleSetIsReported) {
    Automaton a(64, 48);
    std::vector<RuleWarning> warnings;
    const Outcome loaded = load_checked_rules_and_report(a, write("two.xml", kTwoTypes), path("debug.txt"), warnings);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(a.cell_types.size(), 2u);
    // The size line is exactly ten characters with its line end, and the rest of the report is
    // left to its own tests.
    EXPECT_EQ(read(path("debug.txt")).substr(0, 10), "Size: 8x4\n");
}

TEST_F(RuleSetFile, AnUnreadableRuleFileChangesNothingAndIsNotReported) {
    Automaton a(64, 48);
    std::vector<RuleWarning> warnings;
    ASSERT_TRUE(load_checked_rules_and_report(a, write("two.xml", kTwoTypes), "", warnings).ok);
    EXPECT_FALSE(std::filesystem::exists(path("debug.txt"))) << "no report path, no report";
    // Marks one cell, so that the loop can show that a failed load leaves the grid alone as well
    // as the rules.
    a.cells.set_cell(3, 2, 1);
    // The second file breaks off after a width of 3. Had it been applied in part, the width would
    // no longer be 8.
    for (const std::string& bad : {path("missing.xml"), write("open.xml", "<automaton><width>3")}) {
        const Outcome loaded = load_checked_rules_and_report(a, bad, path("debug.txt"), warnings);
        EXPECT_FALSE(loaded.ok);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix; the rest of the message differs between the two files.
        EXPECT_EQ(loaded.message.rfind("XML Parsing error inside file '" + bad + "'.\n", 0), 0u)
            << loaded.message;
        EXPECT_EQ(a.cell_types.size(), 2u);
        EXPECT_EQ(a.width, 8);
        EXPECT_EQ(a.cells.get_cell(3, 2), 1);
        EXPECT_FALSE(std::filesystem::exists(path("debug.txt")));
    }
}

}  // namespace
}  // namespace cellsim
