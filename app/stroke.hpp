// Painting with a button held down: the cells between two successive pointer positions of one
// stroke are painted too, so that a fast stroke is a continuous line.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/history.hpp"
#include "automaton/automaton.hpp"
#include "view/viewport.hpp"

namespace cellsim {

// The cells of the straight line from a to b, both ends included, in order from a; each touches
// the one before by a side or a corner (Bresenham).
std::vector<CellPosition> cells_on_line(CellPosition a, CellPosition b);

// One button's stroke: where the pointer was on the last tick the button was held.
class Stroke {
public:
    // The cells to paint for a pointer now on `now`: the line from the last position when both
    // are stored cells of `grid`, else `now` alone (or nothing where the pointer picks no cell).
    std::vector<CellPosition> move_to(std::optional<CellPosition> now, const CellGrid& grid);
    // The button was let go: the next press starts a new stroke.
    void lift() { last_.reset(); }

private:
    std::optional<CellPosition> last_;
};

// Moves a stroke to window pixel (px, py) through the viewport and paints the cells it passed
// with `value` (kErase paints default_cell), recorded in the history. True when a cell changed.
bool paint_stroke(Automaton& automaton, History& history, const Viewport& viewport,
                  Stroke& stroke, std::int64_t px, std::int64_t py, Cell value);

}  // namespace cellsim
