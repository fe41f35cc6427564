#include "app/edits.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/rule_builder.hpp"

namespace cellsim {
namespace {

using testing::add_type;
using testing::condition;
using testing::rule;

// Rows of the used part, '.' for 0 and digits for the rest.
std::vector<std::string> rows_of(const Automaton& a) {
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < a.height; ++y) {
        std::string row;
        for (std::int32_t x = 0; x < a.width; ++x) {
            const Cell c = a.cells.get_cell(x, y);
            row += c == 0 ? '.' : static_cast<char>('0' + c);
        }
        rows.push_back(row);
    }
    return rows;
}

void set_rows(Automaton& a, const std::vector<std::string>& rows) {
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(rows.size()); ++y)
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(rows[0].size()); ++x) {
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            a.cells.set_cell(x, y, static_cast<Cell>(c == '.' ? 0 : c - '0'));
        }
}

// Life, dead 0 (the default cell) and live 1, in a window larger than the used part.
Automaton life(std::int32_t used_width, std::int32_t used_height) {
    Automaton a(used_width + 2, used_height + 2);
    a.width = used_width;
    a.height = used_height;
    add_type(a, "dead", {rule("live", {condition({"live"}, 3, 3, 1)})});
    add_type(a, "live", {rule("dead", {condition({"live"}, 0, 1, 1)}),
                         rule("dead", {condition({"live"}, 4, 8, 1)})});
    return a;
}

// Cells flicker at random: a run replayed with another generator state differs.
Automaton flicker() {
    Automaton a = testing::whole_window(12, 10);
    add_type(a, "off", {rule("on", {condition({"on"}, 1, 8, 1)}, 60), rule("on", {}, 5)});
    add_type(a, "on", {rule("off", {}, 40)});
    a.seed(7);
    return a;
}

const std::vector<std::string> kStart = {
    "......",
    ".12...",
    ".1....",
    "......",
};

TEST(Edits, EachIsOneUndoableChange) {
    struct Case {
        const char* name;
        std::function<void(Session&, Automaton&)> edit;
        std::vector<std::string> after;
    };
    const CellBox box{1, 1, 2, 2};  // the 12 / 1. block
    const std::vector<Case> cases = {
        {"clear", [](Session& s, Automaton& a) { clear_selection(s, a); },
         {"......", "......", "......", "......"}},
        {"cut", [](Session& s, Automaton& a) { cut_selection(s, a); },
         {"......", "......", "......", "......"}},
        {"clockwise", [](Session& s, Automaton& a) { transform(s, a, Transform::Clockwise); },
         {"......", ".11...", "..2...", "......"}},
        {"anticlockwise",
         [](Session& s, Automaton& a) { transform(s, a, Transform::Anticlockwise); },
         {"......", ".2....", ".11...", "......"}},
        {"left-right", [](Session& s, Automaton& a) { transform(s, a, Transform::LeftRight); },
         {"......", ".21...", "..1...", "......"}},
        {"top-bottom", [](Session& s, Automaton& a) { transform(s, a, Transform::TopBottom); },
         {"......", ".1....", ".12...", "......"}},
        {"paste over the bottom-right edge",
         [](Session& s, Automaton& a) {
             copy_selection(s, a);
             start_paste(s, s.edit.clipboard);
             place_paste(s, a, {5, 3});
         },
         {"......", ".12...", ".1....", ".....1"}},
    };
    for (const Case& c : cases) {
        Automaton a = life(6, 4);
        add_type(a, "two");
        set_rows(a, kStart);
        Session s;
        s.edit.selection = box;
        c.edit(s, a);
        EXPECT_EQ(rows_of(a), c.after) << c.name;
        EXPECT_TRUE(s.unsaved_changes) << c.name;
        ASSERT_TRUE(s.undo(a)) << c.name;
        EXPECT_EQ(rows_of(a), kStart) << c.name << ": undone";
        ASSERT_TRUE(s.redo(a)) << c.name;
        EXPECT_EQ(rows_of(a), c.after) << c.name << ": redone";
    }
}

TEST(Edits, TurnInPlaceMovesTheSelectionAboutItsCentre) {
    Automaton a = life(6, 5);
    set_rows(a, {"......", ".111..", "......", "......", "......"});
    Session s;
    s.edit.selection = CellBox{1, 1, 3, 1};
    ASSERT_TRUE(transform(s, a, Transform::Clockwise));
    EXPECT_EQ(rows_of(a), (std::vector<std::string>{"..1...", "..1...", "..1...", "......", "......"}));
    EXPECT_EQ(*s.edit.selection, (CellBox{2, 0, 1, 3}));
    EXPECT_EQ(edit_note(s), "selection 1x3");
    // Turned back: the same cells and the same selection.
    ASSERT_TRUE(transform(s, a, Transform::Anticlockwise));
    EXPECT_EQ(rows_of(a), (std::vector<std::string>{"......", ".111..", "......", "......", "......"}));
    EXPECT_EQ(*s.edit.selection, (CellBox{1, 1, 3, 1}));
}

TEST(Edits, NothingToDoWithoutASelection) {
    Automaton a = life(6, 4);
    set_rows(a, kStart);
    Session s;
    EXPECT_FALSE(copy_selection(s, a));
    EXPECT_FALSE(cut_selection(s, a));
    EXPECT_FALSE(clear_selection(s, a));
    EXPECT_FALSE(fill_selection(s, a));
    EXPECT_FALSE(transform(s, a, Transform::Clockwise));
    EXPECT_EQ(rows_of(a), kStart);
    EXPECT_EQ(s.history.undoable(), 0);
    EXPECT_EQ(edit_note(s), "");
}

TEST(Edits, FillOfASelectionLeavesTheRestAlone) {
    Automaton a = life(8, 6);
    Session s;
    s.fill.denser();
    s.fill.denser();  // 100%
    s.edit.selection = CellBox{2, 1, 3, 2};
    ASSERT_TRUE(fill_selection(s, a));
    EXPECT_EQ(rows_of(a), (std::vector<std::string>{"........", "..111...", "..111...", "........",
                                                     "........", "........"}));
    ASSERT_TRUE(s.undo(a));
    EXPECT_EQ(rows_of(a), std::vector<std::string>(6, "........"));
}

TEST(Edits, FillOfASelectionTakesTheFillShares) {
    Automaton a = life(8, 6);
    Session s;
    s.fill.choose_shares("1=1");
    s.edit.selection = CellBox{5, 4, 6, 6};  // beyond the used part: cut at its edge
    const std::optional<Outcome> filled = fill_selection(s, a);
    ASSERT_TRUE(filled.has_value());
    EXPECT_TRUE(filled->ok);
    EXPECT_EQ(rows_of(a), (std::vector<std::string>{"........", "........", "........", "........",
                                                     ".....111", ".....111"}));
    // Shares the rule set cannot take fill nothing and say why.
    s.fill.choose_shares("wolf=0.5");
    const std::optional<Outcome> refused = fill_selection(s, a);
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->ok);
    EXPECT_NE(refused->message.find("wolf"), std::string::npos);
    EXPECT_EQ(rows_of(a)[4], ".....111");
}

TEST(Edits, LeftButton) {
    Automaton a = life(10, 8);
    Session s;
    // Shift+drag from (2, 1) to (5, 3): the box between, whichever way it is dragged.
    EXPECT_TRUE(edit_with_left(s, a, true, true, CellPosition{5, 3}));
    EXPECT_TRUE(edit_with_left(s, a, true, true, CellPosition{2, 1}));
    EXPECT_EQ(*s.edit.selection, (CellBox{2, 1, 4, 3}));
    // The drag goes on when Shift is let go, and is cut at the used part.
    EXPECT_TRUE(edit_with_left(s, a, true, false, CellPosition{12, 9}));
    EXPECT_EQ(*s.edit.selection, (CellBox{5, 3, 5, 5}));
    EXPECT_FALSE(edit_with_left(s, a, false, false, CellPosition{12, 9}));
    // A plain press inside the selection paints; outside it deselects and paints nothing, also
    // while held.
    EXPECT_FALSE(edit_with_left(s, a, true, false, CellPosition{6, 4}));
    EXPECT_FALSE(edit_with_left(s, a, false, false, CellPosition{6, 4}));
    EXPECT_TRUE(edit_with_left(s, a, true, false, CellPosition{0, 0}));
    EXPECT_FALSE(s.edit.selection);
    EXPECT_TRUE(edit_with_left(s, a, true, false, CellPosition{1, 0}));
    EXPECT_FALSE(edit_with_left(s, a, false, false, CellPosition{1, 0}));
    // Without a selection a plain press paints.
    EXPECT_FALSE(edit_with_left(s, a, true, false, CellPosition{1, 0}));
    EXPECT_FALSE(edit_with_left(s, a, false, false, CellPosition{1, 0}));
}

TEST(Edits, PasteFollowsUntilAPressPlacesIt) {
    Automaton a = life(6, 4);
    set_rows(a, kStart);
    Session s;
    s.edit.selection = CellBox{1, 1, 2, 2};
    ASSERT_TRUE(copy_selection(s, a));
    start_paste(s, s.edit.clipboard);
    EXPECT_EQ(edit_note(s), "pasting 2x2");
    // Turned while it floats: the grid is untouched.
    ASSERT_TRUE(transform(s, a, Transform::LeftRight));
    EXPECT_EQ(rows_of(a), kStart);
    EXPECT_TRUE(edit_with_left(s, a, true, false, CellPosition{3, 0}));
    EXPECT_EQ(rows_of(a), (std::vector<std::string>{"...21.", ".12.1.", ".1....", "......"}));
    EXPECT_EQ(*s.edit.selection, (CellBox{3, 0, 2, 2}));
    EXPECT_EQ(s.history.undoable(), 1);
    // Esc while pasting places nothing.
    start_paste(s, s.edit.clipboard);
    EXPECT_TRUE(cancel_paste(s));
    EXPECT_FALSE(cancel_paste(s));
    EXPECT_EQ(s.history.undoable(), 1);
}

TEST(Edits, ASelectionBeyondASmallerUsedPartKeepsToIt) {
    // Selected in a 6x4 used part, which a rule file then made 3x2: only the part left counts.
    Automaton a = life(6, 4);
    set_rows(a, {"111111", "111111", "111111", "111111"});
    Session s;
    s.edit.selection = CellBox{1, 1, 5, 3};
    a.width = 3;
    a.height = 2;
    ASSERT_TRUE(clear_selection(s, a));
    a.width = 6;
    a.height = 4;
    EXPECT_EQ(rows_of(a), (std::vector<std::string>{"111111", "1..111", "111111", "111111"}));
    EXPECT_EQ(*s.edit.selection, (CellBox{1, 1, 2, 1}));
    // Wholly outside it: no selection.
    s.edit.selection = CellBox{4, 3, 2, 1};
    a.width = 3;
    EXPECT_FALSE(copy_selection(s, a));
    EXPECT_FALSE(s.edit.selection);
}

TEST(Edits, SelectAllTakesTheUsedPart) {
    Automaton a = life(6, 4);  // in an 8x6 window
    Session s;
    select_all(s, a);
    EXPECT_EQ(*s.edit.selection, (CellBox{0, 0, 6, 4}));
}

TEST(RunStart, HomeGoesBackToTheGridAndGeneratorBeforeTheRun) {
    Automaton a = flicker();
    Session s;
    s.random_fill(a);
    const std::vector<std::string> filled = rows_of(a);
    ASSERT_TRUE(step_generations(s, a, 5));
    EXPECT_EQ(s.generation, 5);
    const std::vector<std::string> fifth = rows_of(a);
    ASSERT_TRUE(reset_to_run_start(s, a));
    EXPECT_EQ(rows_of(a), filled);
    EXPECT_EQ(s.generation, 0);
    // The same generator: the run is made again the same.
    ASSERT_TRUE(step_generations(s, a, 5));
    EXPECT_EQ(rows_of(a), fifth);
    // A paint after the run starts the next one.
    ASSERT_TRUE(reset_to_run_start(s, a));
    s.paint(a, fitted_view(a), true, false, 0, 0);
    s.paint(a, fitted_view(a), false, false, 0, 0);
    const std::vector<std::string> painted = rows_of(a);
    ASSERT_TRUE(s.step(a));
    ASSERT_TRUE(reset_to_run_start(s, a));
    EXPECT_EQ(rows_of(a), painted);
    // Undone: the generation it went back from.
    ASSERT_TRUE(s.undo(a));
    EXPECT_EQ(s.generation, 1);
    EXPECT_NE(rows_of(a), painted);
}

TEST(RunStart, UndoingHomeGivesBackTheGeneratorToo) {
    // Home moves the generator back with the cells: undone, the run goes on with the numbers it
    // would have drawn had Home never been pressed; redone, it starts over as Home does.
    Automaton reference = flicker();
    Session r;
    r.random_fill(reference);
    const std::vector<std::string> filled = rows_of(reference);
    ASSERT_TRUE(step_generations(r, reference, 6));
    const std::vector<std::string> sixth = rows_of(reference);
    for (const bool redo : {false, true}) {
        Automaton a = flicker();
        Session s;
        s.random_fill(a);
        ASSERT_TRUE(step_generations(s, a, 3));
        ASSERT_TRUE(reset_to_run_start(s, a));
        ASSERT_TRUE(s.undo(a));
        if (redo) {
            ASSERT_TRUE(s.redo(a));
            EXPECT_EQ(rows_of(a), filled);
        }
        ASSERT_TRUE(step_generations(s, a, redo ? 6 : 3));
        EXPECT_EQ(rows_of(a), sixth) << (redo ? "redone" : "undone");
        EXPECT_EQ(a.generation, reference.generation) << (redo ? "redone" : "undone");
    }
}

TEST(RunStart, NothingToGoBackToBeforeAnyGeneration) {
    Automaton a = flicker();
    Session s;
    EXPECT_FALSE(reset_to_run_start(s, a));
}

TEST(GoToGeneration, ForwardByComputingBackwardThroughTheHistory) {
    Automaton a = flicker();
    Automaton reference = flicker();
    Session s, r;
    s.random_fill(a);
    r.random_fill(reference);
    std::vector<std::vector<std::string>> seen;
    for (int g = 0; g <= 9; ++g) {
        seen.push_back(rows_of(reference));
        ASSERT_TRUE(r.step(reference));
    }
    Outcome made;
    EXPECT_EQ(go_to_generation(s, a, 9, made), "");
    EXPECT_EQ(rows_of(a), seen[9]);
    EXPECT_EQ(go_to_generation(s, a, 3, made), "");
    EXPECT_EQ(s.generation, 3);
    EXPECT_EQ(rows_of(a), seen[3]);
    // What was taken back is redone one by one.
    ASSERT_TRUE(s.redo(a));
    EXPECT_EQ(rows_of(a), seen[4]);
    EXPECT_EQ(go_to_generation(s, a, 7, made), "");
    EXPECT_EQ(rows_of(a), seen[7]);
    // A fill stands in the way back: it stops there and says so.
    s.random_fill(a);
    ASSERT_TRUE(step_generations(s, a, 2));
    EXPECT_EQ(go_to_generation(s, a, 1, made),
              "Generation 1 is further back than the history reaches: this is generation 7.");
}

}  // namespace
}  // namespace cellsim
