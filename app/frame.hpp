// What one frame of the desktop program shows.
#pragma once

#include "app/session.hpp"
#include "automaton/automaton.hpp"
#include "view/viewport.hpp"

struct BITMAP;

namespace cellsim {

// The one mapping between the window and the cells that drawing and painting share.
Viewport current_view(const Automaton& automaton, Session& session);

// Drawn into `bitmap`: a white background, the cells through the viewport, the grid lines and
// the cell under the pointer outlined when G has them on, then the status line
// with the paint type brought back into range first.
void draw_frame_contents(const Automaton& automaton, Session& session, const Viewport& viewport,
                         BITMAP* bitmap);

// Over the cells: the selection's outline, or the pattern being pasted at the pointer.
void draw_edit_overlay(const Automaton& automaton, const Session& session,
                       const Viewport& viewport, BITMAP* bitmap);

}  // namespace cellsim
