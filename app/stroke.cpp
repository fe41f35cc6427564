/*
 * Turns pointer positions into cells and paints them through the history. paint_stroke asks the
 * viewport for the cell under the pixel, Stroke::move_to joins it to the cell of the call before,
 * and cells_on_line fills the gap.
 */
#include "app/stroke.hpp"

#include <cstdlib>

#include "app/paint.hpp"

namespace cellsim {

std::vector<CellPosition> cells_on_line(CellPosition a, CellPosition b) {
    const std::int64_t dx = std::llabs(std::int64_t{b.x} - a.x);
    // Kept negative, so that error weighs one axis against the other. From (0,0) to (3,1) error
    // starts at 3 - 1 = 2 and the cells are (0,0), (1,0), (2,1), (3,1).
    const std::int64_t dy = -std::llabs(std::int64_t{b.y} - a.y);
    const std::int32_t sx = a.x < b.x ? 1 : -1;
    const std::int32_t sy = a.y < b.y ? 1 : -1;
    std::vector<CellPosition> cells;
    cells.reserve(static_cast<std::size_t>(std::max(dx, -dy)) + 1);
    std::int64_t error = dx + dy;
    CellPosition p = a;
    for (;;) {
        cells.push_back(p);
        if (p.x == b.x && p.y == b.y) break;
        const std::int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            p.x += sx;
        }
        if (twice <= dx) {
            error += dx;
            p.y += sy;
        }
    }
    return cells;
}

std::vector<CellPosition> Stroke::move_to(std::optional<CellPosition> now, const CellGrid& grid) {
    const std::optional<CellPosition> last = last_;
    last_ = now;
    if (!now) return {};
    // Both ends stored: the line stays within the grid, however far the pointer jumped.
    if (last && grid.is_stored(last->x, last->y) && grid.is_stored(now->x, now->y))
        return cells_on_line(*last, *now);
    return {*now};
}

bool paint_stroke(Automaton& automaton, History& history, const Viewport& viewport,
                  Stroke& stroke, std::int64_t px, std::int64_t py, Cell value) {
    const Cell v = paint_value(automaton, value);
    bool changed = false;
    // The paint call stands left of ||, so it still runs for the cells after the first that
    // changed.
    for (const CellPosition c : stroke.move_to(viewport.cell_at(px, py), automaton.cells))
        changed = history.paint(automaton, c.x, c.y, v) || changed;
    return changed;
}

}  // namespace cellsim
