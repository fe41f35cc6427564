// Rectangles of cells lifted out of the grid and put back: the selection's and the clipboard's
// operations, with no window, so that every edge case is tested headless.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automaton/automaton.hpp"

namespace cellsim {

// A rectangle of cells, half-open: columns x .. x + width - 1, rows y .. y + height - 1.
struct CellBox {
    std::int32_t x = 0, y = 0, width = 0, height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    bool contains(std::int32_t cx, std::int32_t cy) const {
        return cx >= x && cx < x + width && cy >= y && cy < y + height;
    }
    bool operator==(const CellBox&) const = default;
};

// The box with two opposite corner cells (both inside it), in either order.
CellBox box_between(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

// The part of `box` inside columns 0..columns-1 and rows 0..rows-1; empty when none is.
CellBox clip_box(const CellBox& box, std::int32_t columns, std::int32_t rows);

// The cells of a box, row by row from the top.
struct Pattern {
    std::int32_t width = 0, height = 0;
    std::vector<Cell> cells;  // cell (x, y) at y * width + x

    Pattern() = default;
    Pattern(std::int32_t w, std::int32_t h, Cell blank = 0);
    bool empty() const { return width <= 0 || height <= 0; }
    Cell at(std::int32_t x, std::int32_t y) const { return cells[index(x, y)]; }
    Cell& at(std::int32_t x, std::int32_t y) { return cells[index(x, y)]; }
    bool operator==(const Pattern&) const = default;

private:
    std::size_t index(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x);
    }
};

// The cells of `box`; positions the grid does not store read as `blank`.
Pattern copy_box(const CellGrid& grid, const CellBox& box, Cell blank);

// A quarter turn clockwise or anticlockwise (width and height swap), and mirror images.
Pattern rotated_clockwise(const Pattern& pattern);
Pattern rotated_anticlockwise(const Pattern& pattern);
Pattern flipped_left_right(const Pattern& pattern);
Pattern flipped_top_bottom(const Pattern& pattern);

// Every cell of the pattern written with its top-left corner at (x, y), including its blank
// cells, as far as it falls inside columns 0..columns-1 and rows 0..rows-1 (the used part):
// the rest is cut off.
void paste_pattern(CellGrid& grid, const Pattern& pattern, std::int32_t x, std::int32_t y,
                   std::int32_t columns, std::int32_t rows);

// Every cell of the box (as far as the grid stores it) set to `value`.
void fill_box(CellGrid& grid, const CellBox& box, Cell value);

// Where a pattern turned a quarter about the centre of `box` lands: the same centre, width and
// height swapped (an odd difference of the sides rounds towards the top-left).
CellBox turned_box(const CellBox& box);

// The smallest box holding every cell that is not `blank`; empty when there is none.
CellBox bounding_box(const Pattern& pattern, Cell blank);
Pattern crop(const Pattern& pattern, const CellBox& box);

// A pattern as RLE text (the pattern files' format, x and y its width and height), `types` the
// number of cell types (b/o letters with two).
std::string pattern_rle(const Pattern& pattern, std::size_t types);

// RLE text back into a pattern of at most max_columns x max_rows (cut beyond); nothing when the
// text is no pattern, with the reason in `problem`.
std::optional<Pattern> rle_pattern(std::string_view text, std::int32_t max_columns,
                                   std::int32_t max_rows, std::string& problem);

}  // namespace cellsim
