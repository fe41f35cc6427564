// A generation that runs out of memory in the desktop program, wherever it is made (Space, a
// paced run, the run on the second thread, undo and redo): an outcome for the box, with the grid,
// the rule set, the history and the generation number as they were.
//
// The step keeps its workspace in the automaton, and a forked child inherits it: it is dropped
// before the child is made, so that the child's first generation needs its memory afresh. The
// allocator is told to give large blocks back at once and to keep one arena: else a thread's
// freed blocks stay mapped, room the limit cannot see.
#include <malloc.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/background_run.hpp"
#include "app/session.hpp"
#include "tests/support/memory_limit.hpp"
#include "tests/support/rule_builder.hpp"

namespace cellsim {
namespace {

using testing::add_type;
using testing::condition;
using testing::rule;

// Life on side x side cells: the history keeps side * side bytes for a run's start, a
// generation needs twice that and more of its own.
constexpr std::int32_t kSide = 3000;
constexpr std::size_t kRoom = 12 << 20;  // a grid's copy fits, a generation does not

Automaton life() {
    Automaton a = testing::whole_window(kSide, kSide);
    a.threads = 1;
    add_type(a, "dead", {rule("live", {condition({"live"}, 3, 3, 1)})});
    add_type(a, "live", {rule("dead", {condition({"live"}, 0, 1, 1)}), rule("dead", {condition({"live"}, 4, 8, 1)})});
    for (std::int32_t x = 0; x < kSide; ++x)
        for (std::int32_t y = 0; y < kSide; ++y) a.cells.set_cell(x, y, static_cast<Cell>((x * 7 + y * 3) % 5 == 0));
    return a;
}

// Another rule set, as a rule file loaded after the generations: one more type.
void other_rules(Automaton& a) {
    add_type(a, "ghost");
}

// What differs between the model and what it should still be, empty when nothing does.
std::string differences(const Automaton& a, const CellGrid& cells, std::size_t types,
                        const Session& session, std::int64_t generation, std::int64_t undoable,
                        std::int64_t redoable) {
    if (a.cell_types.size() != types) return "the rule set was not put back";
    if (session.history.generation() != generation || session.generation != generation)
        return "generation " + std::to_string(session.history.generation());
    if (session.history.undoable() != undoable) return "undoable " + std::to_string(session.history.undoable());
    if (session.history.redoable() != redoable) return "redoable " + std::to_string(session.history.redoable());
    for (std::int32_t x = 0; x < kSide; ++x)
        if (!std::equal(cells.column(x), cells.column(x) + kSide, a.cells.column(x)))
            return "column " + std::to_string(x) + " changed";
    return "";
}

std::string said_out_of_memory(const Outcome& made) {
    if (made.ok || !made.out_of_memory) return "the generation did not run out of memory";
    if (made.message != kGenerationNoMemory) return made.message;
    return "";
}

class OutOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        if (testing::address_sanitizer) GTEST_SKIP() << "no memory limit under AddressSanitizer";
        mallopt(M_ARENA_MAX, 1);
        mallopt(M_MMAP_THRESHOLD, 128 << 10);
    }
    Automaton a{0, 0};
    Session session;
};

TEST_F(OutOfMemory, SpaceAndAPacedRunChangeNothingAndPause) {
    a = life();
    const CellGrid start = a.cells;
    for (const bool paced : {false, true}) {
        SCOPED_TRACE(paced ? "paced run" : "Space");
        const std::string said = testing::run_with_memory_limit(kRoom, [&]() -> std::string {
            Outcome made;
            if (paced) {
                session.run_or_pause();
                session.speed.faster();
                made = session.run_paced(a);
                if (session.running) return "still running";
            } else {
                made = session.step(a);
            }
            if (const std::string s = said_out_of_memory(made); !s.empty()) return s;
            if (session.history.bytes() != 0) return "the history keeps a run of no generation";
            return differences(a, start, 2, session, 0, 0, 0);
        });
        EXPECT_EQ(said, "");
    }
}

TEST_F(OutOfMemory, UndoAndRedoPutBackTheirRuleSetAndChangeNothing) {
    a = life();
    // Two generations under Life in one run, then another rule set: undo replays one with Life.
    HistoryLimits one_run;
    one_run.max_replay = std::chrono::hours(1);
    session.history = History(one_run);
    session.step(a);
    session.step(a);
    other_rules(a);
    session.history.rules_changed();
    const CellGrid after_two = a.cells;
    a.workspace = StepWorkspace();
    std::string said = testing::run_with_memory_limit(kRoom, [&]() -> std::string {
        if (const std::string s = said_out_of_memory(session.undo(a)); !s.empty()) return "undo: " + s;
        return differences(a, after_two, 3, session, 2, 2, 0);
    });
    EXPECT_EQ(said, "");

    // Both taken back: redo makes the first again with Life.
    session.undo(a);
    session.undo(a);
    const CellGrid start = a.cells;
    ASSERT_EQ(session.history.redoable(), 2);
    a.workspace = StepWorkspace();
    said = testing::run_with_memory_limit(kRoom, [&]() -> std::string {
        if (const std::string s = said_out_of_memory(session.redo(a)); !s.empty()) return "redo: " + s;
        if (const std::string s = differences(a, start, 3, session, 0, 0, 2); !s.empty()) return s;
        if (session.history.bytes() == 0) return "the generations to redo were lost";
        return "";
    });
    EXPECT_EQ(said, "");
}

TEST_F(OutOfMemory, TheRunOnTheSecondThreadStopsAndGivesTheModelBack) {
    a = life();
    // A thread's stack and its share of the allocator are address space too.
    const std::string said = testing::run_with_memory_limit(kRoom + (9 << 20), [&]() -> std::string {
        std::int64_t made = 0;
        {
            BackgroundRun run(a, session.history);
            run.release();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!run.out_of_memory() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!run.out_of_memory()) return "no generation ran out of memory";
            // It makes no more once it ran out.
            const std::int64_t before = run.made();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            made = run.reclaim();
            if (made != before) return "generations made after running out of memory";
        }
        session.sync_generation();
        if (session.history.generation() != made || session.history.undoable() != made)
            return "the history does not hold the generations made";
        return "";
    });
    EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace cellsim
