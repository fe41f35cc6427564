#include "app/frame.hpp"

#include <allegro.h>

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

}  // namespace cellsim
