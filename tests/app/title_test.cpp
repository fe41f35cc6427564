#include "app/title.hpp"

#include <gtest/gtest.h>

namespace cellsim {
namespace {

TEST(WindowTitle, ShowsTheRuleFileTheGenerationAndWhetherAndHowFastItRuns) {
    Session session;
    EXPECT_EQ(window_title(session, 0), "cellsim") << "no rule file yet";
    session.rules_path = "/home/me/rules/life.xml";
    session.generation = 1234;
    EXPECT_EQ(window_title(session, 0), "life.xml - generation 1234 - paused (speed 30/s) - cellsim");
    session.running = true;
    session.speed.faster();
    session.speed.faster();
    session.auto_reload = true;
    EXPECT_EQ(window_title(session, 4321.06),
              "life.xml - generation 1234 - running 4321.1 gen/s (speed max) - auto-reload - cellsim");
    // An automatic reload that failed says so until a rule file loads.
    session.reload_failed("XML Parsing error inside file 'life.xml'.\nAt line 3, column 1.");
    EXPECT_EQ(window_title(session, 4321.06),
              "life.xml - generation 1234 - running 4321.1 gen/s (speed max) - auto-reload - "
              "RULES NOT RELOADED - cellsim");
    session.rules_loaded("/home/me/rules/life.xml");
    EXPECT_EQ(window_title(session, 4321.06),
              "life.xml - generation 1234 - running 4321.1 gen/s (speed max) - auto-reload - cellsim");
}

}  // namespace
}  // namespace cellsim
