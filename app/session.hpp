// The desktop program's own state, apart from the model: what the user holds, picked and asked.
#pragma once

#include <cstdint>

#include "app/view_input.hpp"
#include "automaton/automaton.hpp"

namespace cellsim {

// Ticks Space waits between two generations while it is held (about six a second at 30 Hz).
inline constexpr std::int32_t kStepCooldownTicks = 5;

struct Session {
    // The cell-type index the left button paints. The wheel moves it by one without bounds; it is
    // brought back into range once per frame, before drawing (normalise_paint_type).
    std::int32_t paint_type = 1;
    bool quit = false;               // set by Esc; the loop ends at the top of the next frame
    std::int32_t step_cooldown = 0;  // ticks before Space may compute another generation
    ViewState view;                  // zoom, pan, the information panel and the help screen
    // MERGE: stand-in for the generation counter of the branch that adds running; the panel
    // shows it.
    std::int64_t generation = 0;

    // One tick of the 30 Hz clock has passed.
    void tick() {
        if (step_cooldown > 0) --step_cooldown;
    }
    void normalise_paint_type(const Automaton& automaton);
};

// Brings the paint type back into the range of the loaded cell types. The default cell is
// skipped by moving up one (before the wrap-around), below 0 wraps to the last type and past the
// last type wraps to 0. With no types there is nothing to paint with: the result is 0.
std::int32_t normalise_paint_type(std::int32_t paint_type, std::int32_t default_cell,
                                  std::int64_t type_count);

}  // namespace cellsim
