/*
 * Checks the watch that notices when a rule file was changed on disk. Each call of changed() looks
 * at the file once, and a change is reported only after two looks in a row find the same new
 * state. It stays reported until loaded() is called, either plainly or with the state seen by
 * look() when the file was read.
 */
#include "app/rule_watch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/support/temp_dir.hpp"

namespace cellsim {
namespace {

class RuleWatch : public testing::TempDir {
protected:
    // A write with its own time stamp, as a second later.
    void rewrite(const std::string& text, int second) {
        // The time stamp is set by hand because two writes in quick succession could otherwise
        // carry the same one.
        const std::string p = write("rules.xml", text);
        std::filesystem::last_write_time(
            p, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(second));
    }
};

TEST_F(RuleWatch, ReportsAChangeOnceTheFileHasSettled) {
    rewrite("<automaton/>", 0);
    RuleFileWatch watch;
    watch.watch(path("rules.xml"));
    EXPECT_FALSE(watch.changed());

    rewrite("<automaton></automaton>", 1);
    EXPECT_FALSE(watch.changed()) << "first seen: it may still be written";
    rewrite("<automaton><width>5</width></automaton>", 2);
    EXPECT_FALSE(watch.changed()) << "still being written";
    EXPECT_TRUE(watch.changed());
    EXPECT_TRUE(watch.changed()) << "until it is loaded";
    watch.loaded();
    EXPECT_FALSE(watch.changed());
    EXPECT_FALSE(watch.changed());

    // Gone (an editor replacing it), then back with other contents.
    std::filesystem::remove(path("rules.xml"));
    // A missing file is not reported as a change, however often it is looked at.
    EXPECT_FALSE(watch.changed());
    EXPECT_FALSE(watch.changed());
    rewrite("<automaton><width>6</width></automaton>", 3);
    EXPECT_FALSE(watch.changed());
    EXPECT_TRUE(watch.changed());
}

TEST_F(RuleWatch, AChangeAfterTheFileWasReadIsStillToBeLoaded) {
    rewrite("<automaton/>", 0);
    RuleFileWatch watch;
    watch.watch(path("rules.xml"));
    rewrite("<broken", 1);
    const RuleFileWatch::State as_read = watch.look();
    rewrite("<automaton><width>5</width></automaton>", 2);  // fixed while the box was open
    // Passing the state taken at the read keeps the later write visible. Marking the file's
    // present state as loaded would lose the corrected rules.
    watch.loaded(as_read);
    EXPECT_FALSE(watch.changed()) << "first seen: it may still be written";
    EXPECT_TRUE(watch.changed());
    watch.loaded(watch.look());
    EXPECT_FALSE(watch.changed());
    EXPECT_FALSE(watch.changed());
}

}  // namespace
}  // namespace cellsim
