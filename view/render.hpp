// Drawing the grid and the status line into a bitmap, through a viewport.
#pragma once

#include <array>
#include <cstdint>

#include "automaton/automaton.hpp"
#include "view/viewport.hpp"

struct BITMAP;

namespace cellsim {

// How the cells reach the bitmap. Both give the same pixels: a 640x480-cell grid must draw well
// within a frame, which one rectangle fill per cell does not always manage.
enum class CellFill {
    Fastest,     // direct writes into 8-bit memory bitmaps, rectangles elsewhere
    Rectangles,  // one rectangle fill per visible cell
};

// Palette index for each of the 256 values a cell can hold: a type's colour, grey for a value
// that names no type.
using CellColours = std::array<int, 256>;
CellColours cell_colour_indices(const Automaton& automaton);

// The grid alone, laid out by the viewport.
void draw_cells(const Automaton& automaton, const Viewport& viewport, BITMAP* bitmap,
                CellFill fill = CellFill::Fastest);

// Cells narrower (or lower) than this get no lines between them: the lines would hide them.
inline constexpr std::int64_t kGridLineMinCell = 4;

// A grey line along the first pixel column of every visible column of cells, and the first
// pixel row of every row, along each axis whose cells are at least kGridLineMinCell pixels.
void draw_grid_lines(const Viewport& viewport, BITMAP* bitmap);

// The cell under window pixel (px, py), outlined, where cells are at least kGridLineMinCell
// pixels both ways: a white frame with a black one inside, seen on any cell colour.
void outline_cell_at(const Viewport& viewport, std::int64_t px, std::int64_t py, BITMAP* bitmap);

// "Current Cell-Type: N" at the window's bottom-left, in the paint type's colour on black (grey
// when N names no type).
void draw_status_line(const Automaton& automaton, std::int32_t paint_type, BITMAP* bitmap);

}  // namespace cellsim
