// What the selection, the clipboard and a paste under way hold between ticks.
#pragma once

#include <cstdint>
#include <optional>

#include "app/pattern.hpp"
#include "automaton/automaton.hpp"
#include "automaton/random.hpp"
#include "view/viewport.hpp"

namespace cellsim {

struct EditState {
    std::optional<CellBox> selection;
    Pattern clipboard;
    std::optional<Pattern> floating;        // a paste that follows the pointer until placed
    std::optional<CellPosition> anchor;     // the corner a Shift+drag started from
    std::optional<CellPosition> pointer;    // the cell under the pointer on the last tick
    bool left_was_down = false;
    // A press of the left button that selected, placed or deselected paints nothing until it
    // is let go.
    bool left_taken = false;
    // Esc that cancelled a paste is no Esc to quit until it is let go.
    bool escape_taken = false;
};

// The grid and generator the current run started from, for Home.
struct RunStart {
    CellGrid cells;
    RandomState random;
    std::uint32_t automaton_generation = 0;
    std::int64_t generation = 0;  // as the history counts
};

}  // namespace cellsim
