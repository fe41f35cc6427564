/*
 * Lifts rectangles of cells out of a grid into free-standing patterns, turns, mirrors and crops
 * them, writes them back, and converts them to and from RLE text. Pasting, filling and cropping
 * first cut their box with clip_box, so their loops index without checks of their own; copy_box
 * asks the grid about each cell instead. The transforms return a new pattern and leave their
 * argument as it was. RLE text is written from a temporary Automaton and read through the pattern
 * files' parser.
 */
#include "app/pattern.hpp"

#include <algorithm>

#include "files/rle.hpp"

namespace cellsim {

// The + 1 counts both corners: columns 5 and 2 give x = 2 and width 4, columns 2 to 5.
CellBox box_between(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0) + 1, std::abs(y1 - y0) + 1};
}

// The far edges are summed in 64 bits, since x + width may pass the 32-bit range. A box at x = -2
// of width 5 in 10 columns keeps columns 0 to 2: left 0, right 3. With nothing left the result is
// all zeros, so a caller's loops do not run.
CellBox clip_box(const CellBox& box, std::int32_t columns, std::int32_t rows) {
    const std::int64_t left = std::max<std::int64_t>(box.x, 0);
    const std::int64_t top = std::max<std::int64_t>(box.y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{box.x} + box.width, columns);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{box.y} + box.height, rows);
    if (right <= left || bottom <= top) return {};
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
            static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

// Negative sizes become 0. The members are initialised in the order they are declared, so `cells`
// is sized from the width and height already cut to 0; moving it before them would break that.
Pattern::Pattern(std::int32_t w, std::int32_t h, Cell blank)
    : width(std::max(w, 0)), height(std::max(h, 0)),
      cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), blank) {}

// The box may hang over the grid's edge: the pattern keeps the full size of the box, and what is
// not stored stays `blank`.
Pattern copy_box(const CellGrid& grid, const CellBox& box, Cell blank) {
    Pattern pattern(box.width, box.height, blank);
    for (std::int32_t y = 0; y < pattern.height; ++y)
        for (std::int32_t x = 0; x < pattern.width; ++x)
            if (grid.is_stored(box.x + x, box.y + y))
                pattern.at(x, y) = grid.get_cell(box.x + x, box.y + y);
    return pattern;
}

// In a pattern 3 wide and 2 high, the bottom-left cell (0, 1) goes to (2 - 1 - 1, 0), the top-left
// of a result 2 wide and 3 high.
Pattern rotated_clockwise(const Pattern& pattern) {
    Pattern turned(pattern.height, pattern.width);
    // The left column becomes the top row, read from the bottom up.
    for (std::int32_t y = 0; y < pattern.height; ++y)
        for (std::int32_t x = 0; x < pattern.width; ++x)
            turned.at(pattern.height - 1 - y, x) = pattern.at(x, y);
    return turned;
}

// Undoes rotated_clockwise: with width 3, the top-right cell (2, 0) goes to (0, 3 - 1 - 2), the
// top-left.
Pattern rotated_anticlockwise(const Pattern& pattern) {
    Pattern turned(pattern.height, pattern.width);
    for (std::int32_t y = 0; y < pattern.height; ++y)
        for (std::int32_t x = 0; x < pattern.width; ++x)
            turned.at(y, pattern.width - 1 - x) = pattern.at(x, y);
    return turned;
}

// The copy only supplies the size: each cell is overwritten, read from the untouched original, so
// no pair needs swapping.
Pattern flipped_left_right(const Pattern& pattern) {
    Pattern flipped = pattern;
    for (std::int32_t y = 0; y < pattern.height; ++y)
        for (std::int32_t x = 0; x < pattern.width; ++x)
            flipped.at(pattern.width - 1 - x, y) = pattern.at(x, y);
    return flipped;
}

Pattern flipped_top_bottom(const Pattern& pattern) {
    Pattern flipped = pattern;
    for (std::int32_t y = 0; y < pattern.height; ++y)
        for (std::int32_t x = 0; x < pattern.width; ++x)
            flipped.at(x, pattern.height - 1 - y) = pattern.at(x, y);
    return flipped;
}

void paste_pattern(CellGrid& grid, const Pattern& pattern, std::int32_t x, std::int32_t y,
                   std::int32_t columns, std::int32_t rows) {
    // The used part may differ from what the grid stores. The smaller of the two is the limit,
    // because the writes below go through a bare column pointer.
    const CellBox inside = clip_box({x, y, pattern.width, pattern.height},
                                    std::min(columns, grid.columns()), std::min(rows, grid.rows()));
    for (std::int32_t gx = inside.x; gx < inside.x + inside.width; ++gx) {
        Cell* column = grid.column(gx);
        // Subtracting the corner gives the pattern's own cell: pasted at x = -2, grid column 0
        // takes pattern column 2.
        for (std::int32_t gy = inside.y; gy < inside.y + inside.height; ++gy)
            column[gy] = pattern.at(gx - x, gy - y);
    }
}

// Bounded by the stored grid alone, not by a used part as paste_pattern is. A column's cells are
// adjacent in memory, so each column is one run.
void fill_box(CellGrid& grid, const CellBox& box, Cell value) {
    const CellBox inside = clip_box(box, grid.columns(), grid.rows());
    for (std::int32_t x = inside.x; x < inside.x + inside.width; ++x)
        std::fill_n(grid.column(x) + inside.y, inside.height, value);
}

CellBox turned_box(const CellBox& box) {
    // A box at (10, 10), 5 wide and 2 high, lands at (11, 9), 2 wide and 5 high: 3 / 2 is 1 and -3
    // / 2 is -1. As division rounds towards zero, a second turn brings the box back to (10, 10).
    return {box.x + (box.width - box.height) / 2, box.y + (box.height - box.width) / 2, box.height,
            box.width};
}

CellBox bounding_box(const Pattern& pattern, Cell blank) {
    // The edges start inside out, so the first cell that is not blank sets all four; `right` still
    // at -1 means none was found.
    std::int32_t left = pattern.width, top = pattern.height, right = -1, bottom = -1;
    for (std::int32_t y = 0; y < pattern.height; ++y)
        for (std::int32_t x = 0; x < pattern.width; ++x)
            if (pattern.at(x, y) != blank) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

Pattern crop(const Pattern& pattern, const CellBox& box) {
    const CellBox inside = clip_box(box, pattern.width, pattern.height);
    Pattern cropped(inside.width, inside.height);
    for (std::int32_t y = 0; y < inside.height; ++y)
        for (std::int32_t x = 0; x < inside.width; ++x)
            cropped.at(x, y) = pattern.at(inside.x + x, inside.y + y);
    return cropped;
}

std::string pattern_rle(const Pattern& pattern, std::size_t types) {
    // The writer takes a model: one just the pattern's size, with as many types as the rules.
    Automaton holder(pattern.width, pattern.height);
    holder.width = pattern.width;
    holder.height = pattern.height;
    // Only the number of types is set; the types themselves keep their default members.
    holder.cell_types.resize(types);
    for (std::int32_t y = 0; y < pattern.height; ++y)
        for (std::int32_t x = 0; x < pattern.width; ++x)
            holder.cells.set_cell(x, y, pattern.at(x, y));
    return rle_text(holder);
}

std::optional<Pattern> rle_pattern(std::string_view text, std::int32_t max_columns,
                                   std::int32_t max_rows, std::string& problem) {
    // The reader centres a pattern in the space it is given: read once for the pattern's size,
    // then again into exactly that space.
    const RleResult sized = parse_rle(text, "clipboard", max_columns, max_rows, 0);
    if (!sized.outcome) {
        problem = sized.outcome.message;
        return std::nullopt;
    }
    // The size the text states is cut to the limit in 64 bits before it is narrowed, so a huge one
    // cannot wrap round.
    const auto columns = static_cast<std::int32_t>(
        std::min<std::int64_t>(sized.cells.file_columns, max_columns));
    const auto rows =
        static_cast<std::int32_t>(std::min<std::int64_t>(sized.cells.file_rows, max_rows));
    if (columns <= 0 || rows <= 0) {
        problem = "the pattern has no cells";
        return std::nullopt;
    }
    const RleResult read = parse_rle(text, "clipboard", columns, rows, 0);
    if (!read.outcome) {
        problem = read.outcome.message;
        return std::nullopt;
    }
    Pattern pattern(columns, rows);
    // Cells the second reading does not supply stay 0, the pattern's default blank.
    for (std::int32_t y = 0; y < std::min(rows, read.cells.rows); ++y)
        for (std::int32_t x = 0; x < std::min(columns, read.cells.columns); ++x)
            pattern.at(x, y) = read.cells.at(x, y);
    return pattern;
}

}  // namespace cellsim
