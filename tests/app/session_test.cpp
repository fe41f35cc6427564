#include "app/session.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/rule_builder.hpp"

namespace cellsim {
namespace {

TEST(PaintType, IsBroughtBackIntoRange) {
    struct Case {
        std::int32_t paint_type, default_cell;
        std::int64_t types;
        std::int32_t want;
    };
    const std::vector<Case> cases = {
        {0, 0, 3, 1},   // the default cell is skipped upwards
        {3, 0, 3, 0},   // past the last type wraps to 0 (skipped only on the next frame)
        {-1, 0, 3, 2},  // below 0 wraps to the last type
        {1, 0, 3, 1},
        {2, 0, 3, 2},
        {2, 2, 3, 0},  // skipping the default cell may wrap
        {-5, 0, 3, 2},
        {1000, 0, 3, 0},
        {0, 0, 1, 0},  // a single type that is also the default stays 0
        {-1, 1, 3, 2},
        {1, 1, 3, 2},
        {INT32_MIN, 0, 3, 2},
        {INT32_MAX, 0, 3, 0},
        {INT32_MAX, INT32_MAX, 3, 0},
        // no types at all: nothing to paint with
        {1, 0, 0, 0},
        {-1, 0, 0, 0},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalise_paint_type(c.paint_type, c.default_cell, c.types), c.want)
            << "paint_type " << c.paint_type << ", default " << c.default_cell << ", " << c.types
            << " types";
}

TEST(PaintType, TwoFramesAfterAWheelStep) {
    // Types 0, 1, 2 with default 0: one step down from 1 gives 0, which the next frame turns back
    // into 1; two steps down give -1, which turns into 2.
    EXPECT_EQ(normalise_paint_type(1 - 1, 0, 3), 1);
    EXPECT_EQ(normalise_paint_type(1 - 2, 0, 3), 2);
    // From 2 one step up gives 3: that frame shows 0, the next one 1.
    const std::int32_t shown = normalise_paint_type(2 + 1, 0, 3);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(normalise_paint_type(shown, 0, 3), 1);
}

// 32x20 cells of 20x24 pixels; types 0 (default), 1, 2; a dead cell with a live neighbour
// comes alive.
Automaton three_types() {
    Automaton a(640, 480);
    a.width = 32;
    a.height = 20;
    testing::add_type(a, "dead", {testing::rule("live", {testing::condition({"live"}, 1, 8, 1)})});
    testing::add_type(a, "live");
    testing::add_type(a, "other");
    return a;
}

TEST(SessionEdits, OnlyCellsChangedByHandMakeUnsavedChanges) {
    Automaton a = three_types();
    Session session;
    session.paint(a, fitted_view(a), true, false, 30, 36);  // cell (1,1)
    session.paint(a, fitted_view(a), false, false, 30, 36);
    EXPECT_EQ(a.cells.get_cell(1, 1), 1);
    EXPECT_TRUE(session.unsaved_changes);
    session.grid_saved(a);
    EXPECT_FALSE(session.unsaved_changes);

    session.step(a);
    session.step(a);
    EXPECT_EQ(session.generation, 2);
    session.undo(a);
    EXPECT_EQ(session.generation, 1);
    EXPECT_FALSE(session.unsaved_changes) << "generations are no changes by hand";
    session.undo(a);
    session.undo(a);  // the stroke
    EXPECT_EQ(a.cells.get_cell(1, 1), 0);
    EXPECT_TRUE(session.unsaved_changes);

    session.grid_saved(a);
    session.clear(a);
    EXPECT_FALSE(session.unsaved_changes) << "clearing a clear grid changes nothing";
    session.random_fill(a, -1);
    EXPECT_EQ(session.fill.percent(), 25);
    EXPECT_TRUE(session.unsaved_changes);
}

// Undoing back to the cells last saved or loaded leaves nothing to ask about on Esc; redoing
// brings the question back, and so do cells that still differ from the saved ones.
TEST(SessionEdits, UndoingBackToTheSavedGridLeavesNothingUnsaved) {
    Automaton a = three_types();
    Session session;
    const auto stroke = [&](std::int64_t px, std::int64_t py) {
        session.paint(a, fitted_view(a), true, false, px, py);
        session.paint(a, fitted_view(a), false, false, px, py);
    };
    stroke(30, 36);  // cell (1,1)
    session.grid_saved(a);
    stroke(50, 36);  // cell (2,1)
    session.undo(a);
    EXPECT_FALSE(session.unsaved_changes) << "back at the saved grid";
    session.redo(a);
    EXPECT_TRUE(session.unsaved_changes) << "the stroke made again";

    stroke(70, 36);  // cell (3,1)
    session.undo(a);
    EXPECT_TRUE(session.unsaved_changes) << "cell (2,1) is still painted";
    session.undo(a);
    EXPECT_FALSE(session.unsaved_changes);
    session.undo(a);  // the stroke before the save
    EXPECT_TRUE(session.unsaved_changes) << "cell (1,1) as saved is gone";
    session.redo(a);
    EXPECT_FALSE(session.unsaved_changes);

    session.random_fill(a);
    session.step(a);
    session.undo(a);
    EXPECT_TRUE(session.unsaved_changes) << "the fill is still there";
    session.undo(a);
    EXPECT_FALSE(session.unsaved_changes) << "a fill and a generation undone";
}

TEST(SessionEdits, BothButtonsLeaveTheCellErasedInOneStroke) {
    Automaton a = three_types();
    Session session;
    session.paint_type = 2;
    session.paint(a, fitted_view(a), true, false, 10, 12);   // (0,0) painted
    session.paint(a, fitted_view(a), true, true, 70, 12);    // (0..3,0) painted, (3,0) erased
    session.paint(a, fitted_view(a), false, false, 70, 12);
    EXPECT_EQ(a.cells.get_cell(0, 0), 2);
    EXPECT_EQ(a.cells.get_cell(2, 0), 2);
    EXPECT_EQ(a.cells.get_cell(3, 0), 0);
    EXPECT_EQ(session.history.undoable(), 1);
}

TEST(SessionRunning, SpaceStepsAndPausesTicksMakeTheirSpeedsGenerations) {
    Automaton a = three_types();
    Session session;
    session.run_or_pause();
    EXPECT_TRUE(session.running);
    for (int tick = 0; tick < 30; ++tick) session.run_paced(a);
    EXPECT_EQ(session.generation, 30) << "30 a second: one a tick";
    EXPECT_EQ(session.totals.generations, 30);
    session.step(a);
    EXPECT_FALSE(session.running);
    EXPECT_EQ(session.generation, 31);
    session.run_or_pause();
    session.run_or_pause();
    EXPECT_FALSE(session.running);
}

}  // namespace
}  // namespace cellsim
