// Drawing the grid and the status line into a bitmap, through a viewport.
#pragma once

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

// The grid alone, laid out by the viewport.
void draw_cells(const Automaton& automaton, const Viewport& viewport, BITMAP* bitmap,
                CellFill fill = CellFill::Fastest);

// "Current Cell-Type: N" at the window's bottom-left, in the paint type's colour on black (grey
// when N names no type).
void draw_status_line(const Automaton& automaton, std::int32_t paint_type, BITMAP* bitmap);

}  // namespace cellsim
