// Editing with the selection and the clipboard, going back to the run's start, stepping by N:
// each edit is one undoable change. No window: the main loop calls these with the pointer's cell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/session.hpp"
#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"

namespace cellsim {

// The whole used part, as far as the grid stores it.
void select_all(Session& session, const Automaton& automaton);
void deselect(Session& session);
// The left button on one tick, with Shift as it is and the cell under the pointer (none off
// the grid). Shift+drag selects; while pasting a press places the pattern; a plain press outside
// the selection deselects. True when the button was taken for that, so it paints nothing.
bool edit_with_left(Session& session, Automaton& automaton, bool left, bool shift,
                    std::optional<CellPosition> cell);

// Copy and cut need a selection; cut leaves its cells the default cell. True when something
// went into the clipboard.
bool copy_selection(Session& session, const Automaton& automaton);
bool cut_selection(Session& session, Automaton& automaton);
// The clipboard (or `pattern`) follows the pointer from now on; a left press places it.
void start_paste(Session& session, const Pattern& pattern);
// The floating pattern written with its top-left cell at `at`; it becomes the selection.
void place_paste(Session& session, Automaton& automaton, CellPosition at);
// Esc while pasting: nothing is placed. True when a paste was under way.
bool cancel_paste(Session& session);

enum class Transform { Clockwise, Anticlockwise, LeftRight, TopBottom };
// On the floating pattern while pasting, else on the selection's cells in place (a turn keeps
// the selection's centre; cells it leaves become the default cell). False with neither.
bool transform(Session& session, Automaton& automaton, Transform how);

// Delete and 5 with a selection: only its cells. False (or nothing) without one; the fill says
// how it went, since fill shares the rule set no longer has fill nothing.
bool clear_selection(Session& session, Automaton& automaton);
std::optional<Outcome> fill_selection(Session& session, Automaton& automaton, int density = 0);

// "selection 12x7" or "pasting 12x7" for the title; empty with neither.
std::string edit_note(const Session& session);

// Home: the grid, the generator and the generation number as the current run started, as one
// undoable change. False when there is nothing to go back to.
bool reset_to_run_start(Session& session, Automaton& automaton);
// N: `count` generations at once, recorded as single ones.
Outcome step_generations(Session& session, Automaton& automaton, std::int64_t count);
// Ctrl+G: forward by computing, backward through the history as far as it reaches. Empty when
// the generation was reached, else what to tell the user.
std::string go_to_generation(Session& session, Automaton& automaton, std::int64_t target,
                             Outcome& made);

}  // namespace cellsim
