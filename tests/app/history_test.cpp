// Undo and redo of every kind of change, the generator put back with the generations, and the
// memory bound.
#include "app/history.hpp"

#include <gtest/gtest.h>

#include <malloc.h>

#include <vector>

#include "app/fill.hpp"
#include "automaton/random.hpp"
#include "tests/support/memory_limit.hpp"
#include "tests/support/rule_builder.hpp"

namespace cellsim {
namespace {

using testing::add_type;
using testing::condition;
using testing::rule;

std::vector<Cell> cells_of(const Automaton& a) {
    std::vector<Cell> v;
    for (std::int32_t x = 0; x < a.cells.columns(); ++x)
        v.insert(v.end(), a.cells.column(x), a.cells.column(x) + a.cells.rows());
    return v;
}

// Two types that turn into each other by chance, more often next to the other type: every
// generation draws numbers and changes cells.
Automaton flicker(std::int32_t window = 24, std::int32_t used = 20) {
    Automaton a(window, window);
    a.width = used;
    a.height = used;
    add_type(a, "off", {rule("on", {condition({"on"}, 1, 8, 1)}, 60), rule("on", {}, 5)});
    add_type(a, "on", {rule("off", {}, 40)});
    random_fill(a, 3, 30);
    return a;
}

// Another rule set for the same cells: "on" spreads for certain, nothing dies.
void spread_rules(Automaton& a) {
    a.cell_types.clear();
    a.type_by_name.clear();
    add_type(a, "off", {rule("on", {condition({"on"}, 1, 8, 1)})});
    add_type(a, "on");
    a.width = 16;  // a rule file may change the used part too
}

HistoryLimits runs_of(std::int64_t generations) {
    HistoryLimits limits;
    limits.max_run_generations = generations;
    return limits;
}

TEST(HistoryGenerations, UndoGivesBackEveryGridAndSteppingAgainMakesTheSameOnes) {
    // Runs of one, three and many generations: the start put back alone, and replays. Per cell,
    // the generation counter the draws are keyed by goes back with the grid.
    for (const RandomMode mode : {RandomMode::Sequential, RandomMode::PerCell})
    for (const std::int64_t run : {1, 3, 4096}) {
        SCOPED_TRACE((mode == RandomMode::PerCell ? "per cell, runs of " : "runs of ") + std::to_string(run));
        Automaton a = flicker();
        a.random_mode = mode;
        a.seed(11);
        History history(runs_of(run));
        std::vector<std::vector<Cell>> grids = {cells_of(a)};
        for (int g = 1; g <= 10; ++g) {
            history.step(a);
            grids.push_back(cells_of(a));
            ASSERT_NE(grids[g], grids[g - 1]) << "the fixture changes cells every generation";
        }
        EXPECT_EQ(history.generation(), 10);
        for (int g = 9; g >= 0; --g) {
            EXPECT_EQ(history.undo(a), ChangeKind::Generation);
            ASSERT_EQ(cells_of(a), grids[g]) << "after taking back generation " << g + 1;
            EXPECT_EQ(history.generation(), g);
        }
        EXPECT_EQ(history.undo(a), std::nullopt);
        for (int g = 1; g <= 10; ++g) {
            history.step(a);
            ASSERT_EQ(cells_of(a), grids[g]) << "generation " << g << " made again";
        }
    }
}

TEST(HistoryGenerations, RedoMakesThemAgainAndTheRunGoesOnAsIfNeverUndone) {
    Automaton reference = flicker();
    reference.seed(5);
    for (int g = 0; g < 8; ++g) reference.step();

    Automaton a = flicker();
    a.seed(5);
    History history(runs_of(3));
    for (int g = 0; g < 6; ++g) history.step(a);
    for (int g = 0; g < 4; ++g) history.undo(a);
    EXPECT_EQ(history.redoable(), 4);
    for (int g = 0; g < 4; ++g) EXPECT_EQ(history.redo(a), ChangeKind::Generation);
    EXPECT_EQ(history.redo(a), std::nullopt);
    history.step(a);
    history.step(a);
    EXPECT_EQ(cells_of(a), cells_of(reference));
    EXPECT_EQ(history.generation(), 8);
}

TEST(HistoryGenerations, TakenBackAndRedoneWithTheRuleSetTheyWereMadeWith) {
    Automaton a = flicker();
    History history(runs_of(2));
    a.seed(8);
    std::vector<std::vector<Cell>> grids = {cells_of(a)};
    for (int g = 0; g < 3; ++g) {
        history.step(a);
        grids.push_back(cells_of(a));
    }
    history.undo(a);  // the third generation waits to be redone
    spread_rules(a);
    history.rules_changed();
    EXPECT_EQ(history.redo(a), ChangeKind::Generation);
    EXPECT_EQ(cells_of(a), grids[3]) << "redone with the first rule set";
    EXPECT_EQ(a.width, 16) << "the automaton keeps its own rule set";
    EXPECT_EQ(a.cell_types[1].rules.size(), 0u);

    history.step(a);  // with the new rules
    const std::vector<Cell> spread = cells_of(a);
    EXPECT_NE(spread, grids[3]);
    for (int g = 3; g >= 0; --g) {
        history.undo(a);
        ASSERT_EQ(cells_of(a), grids[static_cast<std::size_t>(g)]) << g;
    }
    for (int g = 0; g < 4; ++g) history.redo(a);
    EXPECT_EQ(cells_of(a), spread);
}

TEST(HistoryEdits, EachKindIsOneChangeBackAndForth) {
    Automaton a = flicker();
    History history;
    const std::vector<Cell> start = cells_of(a);

    // A stroke from press to release, over a cell twice: back to what it held before the stroke.
    history.paint(a, 1, 1, 1);
    history.paint(a, 2, 1, 1);
    history.paint(a, 1, 1, 0);
    history.paint(a, 23, 23, 1);   // stored, beyond the used part
    history.paint(a, 24, 0, 1);    // not stored: nothing
    history.end_stroke();
    const std::vector<Cell> stroke = cells_of(a);
    EXPECT_EQ(a.cells.get_cell(23, 23), 1);

    EXPECT_TRUE(history.record(ChangeKind::Clear, a, [&] { a.fill(0); return true; }));
    const std::vector<Cell> cleared = cells_of(a);
    EXPECT_TRUE(history.record(ChangeKind::Fill, a, [&] { random_fill(a, 9, 50); return true; }));
    const std::vector<Cell> filled = cells_of(a);
    history.step(a);
    history.step(a);
    EXPECT_TRUE(history.record(ChangeKind::Load, a, [&] { a.fill(1); return true; }, 0));
    const std::vector<Cell> loaded = cells_of(a);
    EXPECT_EQ(history.generation(), 0);

    EXPECT_EQ(history.undo(a), ChangeKind::Load);
    EXPECT_EQ(history.generation(), 2);
    history.undo(a);
    history.undo(a);
    EXPECT_EQ(cells_of(a), filled);
    EXPECT_EQ(history.undo(a), ChangeKind::Fill);
    EXPECT_EQ(cells_of(a), cleared);
    EXPECT_EQ(history.undo(a), ChangeKind::Clear);
    EXPECT_EQ(cells_of(a), stroke);
    EXPECT_EQ(history.undo(a), ChangeKind::Stroke);
    EXPECT_EQ(cells_of(a), start);
    EXPECT_EQ(history.undo(a), std::nullopt);

    EXPECT_EQ(history.redo(a), ChangeKind::Stroke);
    EXPECT_EQ(cells_of(a), stroke);
    EXPECT_EQ(history.redo(a), ChangeKind::Clear);
    EXPECT_EQ(history.redo(a), ChangeKind::Fill);
    EXPECT_EQ(cells_of(a), filled);
    history.redo(a);
    history.redo(a);
    EXPECT_EQ(history.redo(a), ChangeKind::Load);
    EXPECT_EQ(cells_of(a), loaded);
    EXPECT_EQ(history.generation(), 0);
}

TEST(HistoryEdits, WhatChangesNothingIsNoChange) {
    Automaton a = flicker();
    History history;
    history.paint(a, 0, 0, a.cells.get_cell(0, 0));
    history.paint(a, 1, 0, 1);
    history.paint(a, 1, 0, a.cells.get_cell(1, 0) == 1 ? 0 : 1);
    history.paint(a, 1, 0, 1);
    history.end_stroke();
    EXPECT_FALSE(history.record(ChangeKind::Clear, a, [] { return true; }));
    EXPECT_FALSE(history.record(ChangeKind::Load, a, [] { return false; }, 0)) << "a failed load";
    EXPECT_EQ(history.undoable(), a.cells.get_cell(1, 0) == 1 ? 1 : 0);
}

TEST(HistoryEdits, GenerationsSplitAStrokeAndANewChangeDropsTheRedo) {
    Automaton a = flicker();
    History history;
    a.seed(2);
    history.paint(a, 0, 0, 1);
    const std::vector<Cell> first_part = cells_of(a);
    history.step(a);
    const std::vector<Cell> generation = cells_of(a);
    history.paint(a, 5, 5, a.cells.get_cell(5, 5) == 1 ? 0 : 1);
    history.end_stroke();
    EXPECT_EQ(history.undo(a), ChangeKind::Stroke);
    EXPECT_EQ(cells_of(a), generation);
    EXPECT_EQ(history.undo(a), ChangeKind::Generation);
    EXPECT_EQ(cells_of(a), first_part);
    EXPECT_EQ(history.redoable(), 2);
    history.paint(a, 3, 3, a.cells.get_cell(3, 3) == 1 ? 0 : 1);
    history.end_stroke();
    EXPECT_EQ(history.redoable(), 0);
    EXPECT_EQ(history.redo(a), std::nullopt);
}

TEST(HistoryMemory, StaysWithinItsBudgetKeepingTheNewestChanges) {
    // 64x64 cells: a run keeps 4 KiB of cells and the 4 KiB generator, a fill up to 8 KiB.
    HistoryLimits limits;
    limits.max_bytes = 100'000;
    limits.max_run_generations = 5;
    Automaton a = flicker(64, 64);
    History history(limits);
    a.seed(4);
    std::vector<std::vector<Cell>> grids = {cells_of(a)};
    for (int i = 0; i < 150; ++i) {
        if (i % 10 == 3) {
            history.record(ChangeKind::Fill, a, [&] { random_fill(a, static_cast<std::uint32_t>(i), 40); return true; });
        } else if (i % 10 == 7) {
            history.paint(a, i % 64, 7, a.cells.get_cell(i % 64, 7) == 1 ? 0 : 1);
            history.end_stroke();
        } else {
            history.step(a);
        }
        grids.push_back(cells_of(a));
        ASSERT_LE(history.bytes(), limits.max_bytes) << "after change " << i;
    }
    const std::int64_t kept = history.undoable();
    EXPECT_GT(kept, 10);
    EXPECT_LT(kept, 150) << "the oldest changes were dropped";
    for (std::int64_t i = 1; i <= kept; ++i) {
        ASSERT_TRUE(history.undo(a).has_value());
        ASSERT_EQ(cells_of(a), grids[grids.size() - 1 - static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(history.undo(a), std::nullopt);
}

TEST(HistoryMemory, KeepsAtMostItsNumberOfChangesAndNothingLargerThanItsBudget) {
    HistoryLimits limits;
    limits.max_changes = 10;
    limits.max_run_generations = 4;
    Automaton a = flicker();
    History history(limits);
    for (int i = 0; i < 50; ++i) history.step(a);
    EXPECT_LE(history.undoable(), 10);
    EXPECT_GE(history.undoable(), 10 - 4) << "whole runs are dropped, the newest kept";

    limits.max_bytes = 100;  // less than any change
    History tiny(limits);
    EXPECT_TRUE(tiny.record(ChangeKind::Fill, a, [&] { random_fill(a, 1, 90); return true; }));
    EXPECT_EQ(tiny.undo(a), std::nullopt);
    EXPECT_EQ(tiny.bytes(), 0u);
}

TEST(HistoryMemory, RuleSetsItsRunsKeepCountAgainstTheBudget) {
    if (testing::address_sanitizer) GTEST_SKIP() << "the allocator's figures are AddressSanitizer's";
    // A rule file of about 2 MB, loaded again after every generation (Space, then Ctrl+R): each
    // load is a rule set of its own, kept by the run made with it.
    Automaton a = flicker(16, 16);
    for (int t = 0; t < 50; ++t) {
        std::vector<Rule> rules;
        for (int r = 0; r < 100; ++r)
            rules.push_back(rule("on", {condition({"a name longer than the short-string buffer"}, 9, 9, 1)}));
        add_type(a, "padding " + std::to_string(t), std::move(rules));
    }
    HistoryLimits limits;
    limits.max_bytes = 4 << 20;
    History history(limits);
    const auto heap = [] { return mallinfo2().uordblks; };
    const std::size_t before = heap();
    for (int round = 0; round < 20; ++round) {
        history.step(a);
        const std::vector<CellType> loaded = a.cell_types;
        a.cell_types = loaded;
        history.rules_changed();
        ASSERT_LE(history.bytes(), limits.max_bytes) << "round " << round;
    }
    const std::size_t grown = heap() - before;
    EXPECT_LE(grown, limits.max_bytes) << "the history kept " << grown << " bytes";
    EXPECT_GT(history.undoable(), 0) << "the newest runs are kept";
}

TEST(HistoryMemory, ARunStopsAtItsLongestReplay) {
    // Runs end at 4096 generations however fast they are, so that undo never replays more; the
    // whole-run trimming shows where they end: with room for 4150 changes, the run of 4096 goes
    // once the next reaches 55, and after 4196 generations the newest 100 are kept. One run
    // without that end would be dropped whole at 4151, leaving 45.
    HistoryLimits limits;
    limits.max_replay = std::chrono::hours(1);
    limits.max_changes = 4150;
    Automaton a = flicker(4, 4);
    History history(limits);
    for (int g = 0; g < 4196; ++g) history.step(a);
    EXPECT_EQ(history.undoable(), 100);
}

}  // namespace
}  // namespace cellsim
