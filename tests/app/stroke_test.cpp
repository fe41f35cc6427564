// A stroke paints the cells between two successive pointer positions: a line without gaps.
#include "app/stroke.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/paint.hpp"

namespace cellsim {
namespace {

// The pairs cover a single cell, straight and diagonal lines, both directions, steep and flat
// slopes, and negative coordinates.
TEST(LineOfCells, RunsFromEndToEndWithoutGapsCloseToTheTrueLine) {
    const std::vector<std::pair<CellPosition, CellPosition>> lines = {
        {{3, 3}, {3, 3}},    {{0, 0}, {7, 0}},     {{0, 0}, {0, -5}},  {{2, 2}, {6, 6}},
        {{0, 0}, {7, 3}},    {{7, 3}, {0, 0}},     {{0, 0}, {2, 9}},   {{5, 1}, {-4, 4}},
        {{0, 0}, {-1, 100}}, {{10, 10}, {-20, 3}}, {{0, 0}, {1, 1}},
    };
    for (const auto& [a, b] : lines) {
        const auto name = std::to_string(a.x) + "," + std::to_string(a.y) + " to " +
                          std::to_string(b.x) + "," + std::to_string(b.y);
        const std::vector<CellPosition> cells = cells_on_line(a, b);
        const int dx = b.x - a.x, dy = b.y - a.y;
        // The longer axis sets the length: from (0,0) to (7,3) there are 7 + 1 = 8 cells.
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(std::max(std::abs(dx), std::abs(dy)) + 1)) << name;
        EXPECT_TRUE(cells.front().x == a.x && cells.front().y == a.y) << name;
        EXPECT_TRUE(cells.back().x == b.x && cells.back().y == b.y) << name;
        // Neighbours may touch at a corner, so a diagonal step counts as no gap.
        for (std::size_t i = 1; i < cells.size(); ++i) {
            EXPECT_LE(std::abs(cells[i].x - cells[i - 1].x), 1) << name;
            EXPECT_LE(std::abs(cells[i].y - cells[i - 1].y), 1) << name;
        }
        // Along the longer axis one cell per step, the other within half a cell of the line.
        for (const CellPosition c : cells) {
            if (std::abs(dx) >= std::abs(dy)) {
                // A single cell also lands in this branch with dx 0, hence the guard against
                // dividing by zero. For (0,0) to (7,3) the true y at x = 3 is 9 / 7, about 1.29,
                // so only y = 1 is near enough.
                const double y = a.y + (dx == 0 ? 0.0 : double(c.x - a.x) * dy / dx);
                EXPECT_LE(std::abs(c.y - y), 0.5 + 1e-9) << name;
            } else {
                // Here dy is longer than dx and so cannot be 0.
                const double x = a.x + double(c.y - a.y) * dx / dy;
                EXPECT_LE(std::abs(c.x - x), 0.5 + 1e-9) << name;
            }
        }
    }
}

TEST(StrokeMoves, JoinStoredCellsAndStartAfreshElsewhere) {
    const CellGrid grid(10, 10);
    Stroke stroke;
    EXPECT_EQ(stroke.move_to(CellPosition{2, 2}, grid).size(), 1u) << "the press: one cell";
    EXPECT_EQ(stroke.move_to(CellPosition{6, 2}, grid).size(), 5u) << "2..6";
    EXPECT_EQ(stroke.move_to(CellPosition{6, 2}, grid).size(), 1u) << "held still";
    // Off the stored grid: no line (it could be billions of cells long), just the cell.
    EXPECT_EQ(stroke.move_to(CellPosition{60, 2}, grid).size(), 1u);
    // The last position was off the grid, so coming back starts afresh as well.
    EXPECT_EQ(stroke.move_to(CellPosition{6, 2}, grid).size(), 1u);
    // No cell under the pointer paints nothing and also forgets the last position, or the next
    // move would draw a line from (6,2) to (1,1).
    EXPECT_TRUE(stroke.move_to(std::nullopt, grid).empty());
    EXPECT_EQ(stroke.move_to(CellPosition{1, 1}, grid).size(), 1u);
    // Without the lift the move from (1,1) to (9,9) would give nine cells.
    stroke.lift();
    EXPECT_EQ(stroke.move_to(CellPosition{9, 9}, grid).size(), 1u) << "a new stroke";
}

TEST(PaintStroke, AFastMoveThroughTheViewportPaintsEveryCellBetween) {
    // 80x60 cells of 8x8 pixels; the pointer jumps 600 pixels between two ticks.
    Automaton a(640, 480);
    a.width = 80;
    a.height = 60;
    History history;
    Stroke stroke;
    const Viewport view = fitted_view(a);
    EXPECT_TRUE(paint_stroke(a, history, view, stroke, 4, 4, 3));
    // Pixel (604,84) is cell (75,10) and the press at (4,4) was cell (0,0), so the line is 76
    // cells long.
    EXPECT_TRUE(paint_stroke(a, history, view, stroke, 604, 84, 3));
    // Adding 37 before dividing by 75 rounds x * 10 / 75 to the nearest row: x = 3 gives 67 / 75 =
    // 0 and x = 4 gives 77 / 75 = 1.
    for (std::int32_t x = 0; x < 80; ++x)
        for (std::int32_t y = 0; y < 60; ++y)
            EXPECT_EQ(a.cells.get_cell(x, y) == 3, x <= 75 && y == (x * 10 + 37) / 75)
                << x << "," << y;
    // Ending the stroke closes it as one change, so a single undo takes back both calls.
    history.end_stroke();
    EXPECT_EQ(history.undo(a), ChangeKind::Stroke);
    for (std::int32_t x = 0; x < 80; ++x)
        for (std::int32_t y = 0; y < 60; ++y) ASSERT_EQ(a.cells.get_cell(x, y), 0);

    // Erasing paints default_cell.
    a.default_cell = 2;
    Stroke eraser;
    // Pixel 100 lies in cell 100 / 8 = 12 on both axes.
    EXPECT_TRUE(paint_stroke(a, history, view, eraser, 100, 100, kErase));
    EXPECT_EQ(a.cells.get_cell(12, 12), 2);
}

}  // namespace
}  // namespace cellsim
