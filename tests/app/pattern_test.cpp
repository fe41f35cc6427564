/*
 * Checks work on rectangular blocks of cells: turning, mirroring, copying, pasting, filling,
 * cropping and the RLE text form. Patterns are written as rows of digits; from_rows turns them
 * into input, and rows_of and grid_rows turn results back into rows, so a mismatch prints as a
 * small picture. The tests share only the constant kL and build their own grids, so they can run
 * in any order.
 */
#include "app/pattern.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cellsim {
namespace {

// A pattern from rows of digits, '.' for 0: {"12", "3."}.
Pattern from_rows(const std::vector<std::string>& rows) {
    // The first row sets the width, so the other rows must be at least as long; no rows give a 0x0
    // pattern.
    Pattern p(rows.empty() ? 0 : static_cast<std::int32_t>(rows[0].size()),
              static_cast<std::int32_t>(rows.size()));
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.width; ++x) {
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            p.at(x, y) = static_cast<Cell>(c == '.' ? 0 : c - '0');
        }
    return p;
}

std::vector<std::string> rows_of(const Pattern& p) {
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < p.height; ++y) {
        std::string row;
        for (std::int32_t x = 0; x < p.width; ++x)
            row += p.at(x, y) == 0 ? '.' : static_cast<char>('0' + p.at(x, y));
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> grid_rows(const CellGrid& grid) {
    // The box is the whole stored grid, so the blank value 0 is never used, and cells outside the
    // used part show too.
    Pattern p = copy_box(grid, {0, 0, grid.columns(), grid.rows()}, 0);
    return rows_of(p);
}

// An L of three cells in a 2x3 box, so that every turn and mirror image differs.
const std::vector<std::string> kL = {"1.", "1.", "12"};

TEST(PatternTest, TurnsAndMirrorImages) {
    struct Case {
        const char* name;
        Pattern (*op)(const Pattern&);
        std::vector<std::string> expected;
    };
    // Clockwise, the left column read from the bottom up becomes the top row: 1, 1, 1, then 2 and
    // two blanks from the right column.
    const Case cases[] = {
        {"clockwise", rotated_clockwise, {"111", "2.."}},
        {"anticlockwise", rotated_anticlockwise, {"..2", "111"}},
        {"left-right", flipped_left_right, {".1", ".1", "21"}},
        {"top-bottom", flipped_top_bottom, {"12", "1.", "1."}},
    };
    for (const Case& c : cases) EXPECT_EQ(rows_of(c.op(from_rows(kL))), c.expected) << c.name;
}

TEST(PatternTest, TurnsUndoEachOtherAndFourMakeAWhole) {
    const Pattern l = from_rows(kL);
    EXPECT_EQ(rotated_anticlockwise(rotated_clockwise(l)), l);
    EXPECT_EQ(rotated_clockwise(rotated_clockwise(rotated_clockwise(rotated_clockwise(l)))), l);
    EXPECT_EQ(flipped_left_right(flipped_left_right(l)), l);
    // Two mirror images make a half turn.
    EXPECT_EQ(flipped_top_bottom(flipped_left_right(l)), rotated_clockwise(rotated_clockwise(l)));
}

TEST(PatternTest, BoxesBetweenCornersAndClipped) {
    // Corners come in any order and both belong to the box: columns 1 to 5 are 5 wide, rows 2 to 7
    // are 6 high.
    EXPECT_EQ(box_between(5, 2, 1, 7), (CellBox{1, 2, 5, 6}));
    EXPECT_EQ(box_between(3, 3, 3, 3), (CellBox{3, 3, 1, 1}));
    struct Case {
        CellBox box, clipped;
    };
    const Case cases[] = {
        {{1, 1, 2, 2}, {1, 1, 2, 2}},     // inside
        {{-2, -1, 4, 3}, {0, 0, 2, 2}},   // over the top-left corner
        {{8, 4, 5, 5}, {8, 4, 2, 2}},     // over the bottom-right corner
        {{10, 0, 3, 3}, {}},              // beside the grid
        {{-5, -5, 3, 3}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(clip_box(c.box, 10, 6), c.clipped) << c.box.x;
}

TEST(PatternTest, CopyReadsBlankBeyondTheGrid) {
    CellGrid grid(3, 2);
    grid.set_cell(0, 0, 1);
    grid.set_cell(2, 1, 2);
    // The box covers columns 1 to 3 and rows 0 to 2 of a 3x2 grid, so its last column and last row
    // lie outside and read 7.
    EXPECT_EQ(rows_of(copy_box(grid, {1, 0, 3, 3}, 7)), (std::vector<std::string>{"..7", ".27", "777"}));
}

TEST(PatternTest, PasteIsCutAtTheUsedPartsEdges) {
    struct Case {
        const char* name;
        std::int32_t x, y;
        std::vector<std::string> expected;
    };
    // A 5x4 grid whose used part is 4x3: the fifth column and fourth row are never written.
    const Case cases[] = {
        {"inside", 1, 0, {".1..", ".1..", ".12.", "...."}},
        {"over the right and bottom", 3, 1, {"....", "...1", "...1", "...."}},
        {"over the left and top", -1, -2, {"2...", "....", "....", "...."}},
        {"wholly outside", 4, 0, {"....", "....", "....", "...."}},
    };
    for (const Case& c : cases) {
        CellGrid grid(5, 4);
        paste_pattern(grid, from_rows(kL), c.x, c.y, 4, 3);
        std::vector<std::string> rows = grid_rows(grid);
        // The expected rows show the four used columns only, so the fifth is dropped here and
        // checked below. In the last case a paste cut at the stored grid instead of the used part
        // would put a 1 at (4, 0).
        for (std::string& row : rows) row.pop_back();
        EXPECT_EQ(rows, c.expected) << c.name;
        EXPECT_EQ(grid.get_cell(4, 0) + grid.get_cell(4, 3), 0) << c.name;
    }
}

TEST(PatternTest, PasteWritesBlankCellsToo) {
    CellGrid grid(2, 3);
    // Without the 3s underneath, a paste that skipped the pattern's 0 cells would look the same.
    fill_box(grid, {0, 0, 2, 3}, 3);
    paste_pattern(grid, from_rows(kL), 0, 0, 2, 3);
    EXPECT_EQ(grid_rows(grid), kL);
}

TEST(PatternTest, FillStaysInTheBoxAndTheGrid) {
    CellGrid grid(4, 3);
    fill_box(grid, {2, 1, 5, 5}, 4);
    EXPECT_EQ(grid_rows(grid), (std::vector<std::string>{"....", "..44", "..44"}));
}

TEST(PatternTest, TurnedBoxKeepsItsCentre) {
    // The centre cell is (12, 11), so the 3x5 box starts one column left of it and two rows above.
    EXPECT_EQ(turned_box({10, 10, 5, 3}), (CellBox{11, 9, 3, 5}));
    EXPECT_EQ(turned_box(turned_box({10, 10, 5, 3})), (CellBox{10, 10, 5, 3}));
    EXPECT_EQ(turned_box({0, 0, 4, 4}), (CellBox{0, 0, 4, 4}));
}

TEST(PatternTest, BoundingBoxAndCrop) {
    const Pattern p = from_rows({"....", ".1..", "..2.", "...."});
    const CellBox box = bounding_box(p, 0);
    EXPECT_EQ(box, (CellBox{1, 1, 2, 2}));
    EXPECT_EQ(rows_of(crop(p, box)), (std::vector<std::string>{"1.", ".2"}));
    EXPECT_TRUE(bounding_box(from_rows({"..", ".."}), 0).empty());
    // The default cell need not be 0.
    EXPECT_EQ(bounding_box(from_rows({"33", "13"}), 3), (CellBox{0, 1, 1, 1}));
}

TEST(PatternTest, RleTextRoundTrip) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::size_t types;
    };
    const Case cases[] = {
        {"two types", {".1.", "..1", "111"}, 2},
        {"many types", {"12", "3.", ".4"}, 5},
        {"blank rows and columns at the end", {"1..", "...", "..."}, 2},
    };
    for (const Case& c : cases) {
        const Pattern p = from_rows(c.rows);
        std::string problem;
        // The limits of 100 exceed every case, so nothing is cut and even trailing blank rows and
        // columns must come back.
        const auto back = rle_pattern(pattern_rle(p, c.types), 100, 100, problem);
        ASSERT_TRUE(back) << c.name << ": " << problem;
        EXPECT_EQ(*back, p) << c.name;
    }
}

TEST(PatternTest, RleTextFromOtherPrograms) {
    std::string problem;
    // A glider as other programs copy it: comment, rule, no trailing newline.
    const auto glider = rle_pattern("#N Glider\nx = 3, y = 3, rule = B3/S23\nbob$2bo$3o!", 100,
                                    100, problem);
    ASSERT_TRUE(glider) << problem;
    // In the text, b is a blank cell, o a live one and $ ends a row, so "2bo" reads "..1".
    EXPECT_EQ(rows_of(*glider), (std::vector<std::string>{".1.", "..1", "111"}));
    // Larger than the grid: cut at the right and bottom.
    const auto cut = rle_pattern("x = 4, y = 2\n4o$o!\n", 2, 1, problem);
    ASSERT_TRUE(cut) << problem;
    EXPECT_EQ(rows_of(*cut), (std::vector<std::string>{"11"}));
}

TEST(PatternTest, TextThatIsNoPattern) {
    for (const char* text : {"hello world", "", "x = 0, y = 0\n!"}) {
        // A fresh string for each text, so a message left by an earlier one cannot satisfy the
        // check.
        std::string problem;
        EXPECT_FALSE(rle_pattern(text, 50, 50, problem)) << text;
        EXPECT_FALSE(problem.empty()) << text;
    }
}

}  // namespace
}  // namespace cellsim
