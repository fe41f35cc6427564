/*
 * Pins down the text of the window title made from a Session and a measured speed, and the two
 * helpers whose results go into it: the count of cells unlike the default cell and the note that a
 * grid was cut. Each test sets up a Session by hand or through its own calls, such as a rule file
 * loading or a reload failing, and then compares the whole title. The order of the parts and the
 * dashes between them are therefore fixed as well as the words.
 */
#include "app/title.hpp"

#include <gtest/gtest.h>

namespace cellsim {
namespace {

TEST(WindowTitle, ShowsTheRuleFileTheGenerationAndWhetherAndHowFastItRuns) {
    Session session;
    EXPECT_EQ(window_title(session, 0), "cellsim") << "no rule file yet";
    session.rules_path = "/home/me/rules/life.xml";
    session.generation = 1234;
    // The directories are dropped from the path. While paused, the measured speed is left out and
    // just the set speed shows.
    EXPECT_EQ(window_title(session, 0), "life.xml - generation 1234 - paused (speed 30/s) - cellsim");
    session.running = true;
    while (!session.speed.fastest()) session.speed.faster();
    session.auto_reload = true;
    // 4321.06 is rounded to one decimal, and at the fastest setting the set speed reads "max" in
    // place of a number.
    EXPECT_EQ(window_title(session, 4321.06),
              "life.xml - generation 1234 - running 4321.1 gen/s (speed max) - auto-reload - cellsim");
    // An automatic reload that failed says so until a rule file loads.
    session.reload_failed("XML Parsing error inside file 'life.xml'.\nAt line 3, column 1.");
    // Just the fixed words appear; the error message, with its line break, stays out of the title.
    EXPECT_EQ(window_title(session, 4321.06),
              "life.xml - generation 1234 - running 4321.1 gen/s (speed max) - auto-reload - "
              "RULES NOT RELOADED - cellsim");
    session.rules_loaded("/home/me/rules/life.xml");
    EXPECT_EQ(window_title(session, 4321.06),
              "life.xml - generation 1234 - running 4321.1 gen/s (speed max) - auto-reload - cellsim");
}

TEST(WindowTitle, GivesThePopulationAfterTheGeneration) {
    Session session;
    session.rules_loaded("life.xml");
    session.generation = 7;
    // The population is handed in as the third argument, not counted here; the titles above leave
    // it out because they pass none.
    EXPECT_EQ(window_title(session, 0, 12),
              "life.xml - generation 7 - population 12 - paused (speed 30/s) - cellsim");
    // Storage for 6 x 4 cells of which 5 x 3 will be used, so some stored cells lie outside the
    // used part.
    Automaton a(6, 4);
    a.cell_types.resize(3);
    a.width = 5;
    a.height = 3;
    a.default_cell = 1;
    a.fill(1);
    a.cells.set_cell(0, 0, 0);
    a.cells.set_cell(4, 2, 2);
    a.cells.set_cell(1, 1, -3);  // a value naming no type counts too
    a.cells.set_cell(5, 3, 0);   // beyond the used part: not counted
    // The 0, the 2 and the -3 differ from the default 1. Counting the whole storage would find the
    // cell at 5,3 too and give 4.
    EXPECT_EQ(non_default_cells(a), 3);
}

// A typed rule string names the rules until a rule file loads again.
TEST(WindowTitle, NamesATypedRuleInPlaceOfTheFile) {
    Session session;
    session.rules_loaded("/home/me/rules/life.xml");
    session.rule_typed("B36/S23");
    EXPECT_EQ(window_title(session, 0), "B36/S23 - generation 0 - paused (speed 30/s) - cellsim");
    EXPECT_TRUE(session.rules_path.empty()) << "Ctrl+R must not bring the old file back";
    session.rules_loaded("/home/me/rules/life.xml");
    EXPECT_EQ(window_title(session, 0), "life.xml - generation 0 - paused (speed 30/s) - cellsim");
}

TEST(WindowTitle, SaysWhileTheGridIsCutToTheWindow) {
    struct Case {
        std::int32_t width, height;
        bool grid_file_cut;
        std::string note;
    };
    const Case cases[] = {
        {40, 30, false, ""},
        {64, 48, false, ""},
        {1000, 20, false, "rule file cut to 64x20"},
        {50, 100, false, "rule file cut to 50x48"},
        {40, 30, true, "grid file cut to 40x30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Automaton automaton(64, 48);
        automaton.width = c.width;
        automaton.height = c.height;
        // On an axis that is too long the note gives the stored size, on the other the declared
        // one: 1000 x 20 in 64 x 48 becomes 64x20. A size that fits exactly gives no note. In the
        // last case the grid fits, so the note can come from the flag alone.
        EXPECT_EQ(cut_note(automaton, c.grid_file_cut), c.note);
    }
    Session session;
    session.rules_path = "big.xml";
    session.cut_note = "rule file cut to 640x480";
    EXPECT_EQ(window_title(session, 0),
              "big.xml - generation 0 - paused (speed 30/s) - rule file cut to 640x480 - cellsim");
}

}  // namespace
}  // namespace cellsim
