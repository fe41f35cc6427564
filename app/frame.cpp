#include "app/frame.hpp"

#include <allegro.h>

#include <algorithm>

#include "view/render.hpp"

namespace cellsim {

Viewport current_view(const Automaton& automaton, Session& session) {
    return view_for(session.view, automaton);
}

void draw_frame_contents(const Automaton& automaton, Session& session, const Viewport& viewport,
                         BITMAP* bitmap) {
    clear_to_color(bitmap, makecol(255, 255, 255));
    draw_cells(automaton, viewport, bitmap);
    if (session.view.grid_lines) {
        draw_grid_lines(viewport, bitmap);
        outline_cell_at(viewport, session.view.last.mouse_x, session.view.last.mouse_y, bitmap);
    }
    session.normalise_paint_type(automaton);
    draw_status_line(automaton, session.paint_type, bitmap);
}

namespace {

// Window pixels [x1, x2) x [y1, y2) of a box of cells, which may reach beyond the grid.
CellRect box_pixels(const Viewport& viewport, const CellBox& box) {
    const CellRect first = viewport.cell_rect(box.x, box.y);
    const CellRect last = viewport.cell_rect(box.x + box.width - 1, box.y + box.height - 1);
    return {first.x1, first.y1, std::max(last.x2, first.x1 + 1), std::max(last.y2, first.y1 + 1)};
}

void outline(BITMAP* bitmap, const CellRect& r, int colour) {
    // One pixel outside the cells, so that the outline hides none of them.
    const auto clamp = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, -2, 1 << 20));
    };
    rect(bitmap, clamp(r.x1 - 1), clamp(r.y1 - 1), clamp(r.x2), clamp(r.y2), colour);
}

}  // namespace

void draw_edit_overlay(const Automaton& automaton, const Session& session,
                       const Viewport& viewport, BITMAP* bitmap) {
    if (!viewport.drawable()) return;
    // Magenta: no colour of the bundled rule sets.
    const int colour = makecol(255, 0, 255);
    const EditState& edit = session.edit;
    if (edit.floating && edit.pointer) {
        const Pattern& pattern = *edit.floating;
        const CellColours colours = cell_colour_indices(automaton);
        const CellBox box{edit.pointer->x, edit.pointer->y, pattern.width, pattern.height};
        for (std::int32_t y = 0; y < pattern.height; ++y) {
            const CellRect row = viewport.cell_rect(box.x, box.y + y);
            if (row.y2 <= 0 || row.y1 >= bitmap->h) continue;
            for (std::int32_t x = 0; x < pattern.width; ++x) {
                const CellRect r = viewport.cell_rect(box.x + x, box.y + y);
                if (r.x1 >= bitmap->w) break;
                if (r.x2 <= 0 || r.x2 <= r.x1 || r.y2 <= r.y1) continue;
                rectfill(bitmap, static_cast<int>(r.x1), static_cast<int>(r.y1),
                         static_cast<int>(r.x2 - 1), static_cast<int>(r.y2 - 1),
                         colours[static_cast<std::uint8_t>(pattern.at(x, y))]);
            }
        }
        outline(bitmap, box_pixels(viewport, box), colour);
        return;
    }
    if (edit.selection) outline(bitmap, box_pixels(viewport, *edit.selection), colour);
}

}  // namespace cellsim
