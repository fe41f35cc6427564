#include "app/edits.hpp"

#include <algorithm>
#include <new>
#include <utility>

#include "app/fill.hpp"

namespace cellsim {

namespace {

Cell blank_of(const Automaton& automaton) { return to_cell(automaton.default_cell); }

// The used part as far as the grid stores it: the only cells an edit may change.
CellBox used_part(const Automaton& automaton) {
    return clip_box({0, 0, automaton.width, automaton.height}, automaton.cells.columns(),
                    automaton.cells.rows());
}

CellBox in_used_part(const CellBox& box, const Automaton& automaton) {
    const CellBox used = used_part(automaton);
    return clip_box(box, used.width, used.height);
}

// One undoable change of the cells.
bool edit(Session& session, Automaton& automaton, const std::function<void()>& change) {
    const bool changed = session.history.record(ChangeKind::Edit, automaton, [&] {
        change();
        return true;
    });
    if (changed) session.changed_by_hand();
    return changed;
}

// A rule file may have made the used part smaller since the selection was made: the part still
// inside it is the selection; none when nothing is.
bool fit_selection(Session& session, const Automaton& automaton) {
    if (!session.edit.selection) return false;
    const CellBox kept = in_used_part(*session.edit.selection, automaton);
    if (kept.empty()) {
        session.edit.selection.reset();
        return false;
    }
    session.edit.selection = kept;
    return true;
}

Pattern transformed(const Pattern& pattern, Transform how) {
    switch (how) {
        case Transform::Clockwise:
            return rotated_clockwise(pattern);
        case Transform::Anticlockwise:
            return rotated_anticlockwise(pattern);
        case Transform::LeftRight:
            return flipped_left_right(pattern);
        case Transform::TopBottom:
            return flipped_top_bottom(pattern);
    }
    return pattern;
}

}  // namespace

void select_all(Session& session, const Automaton& automaton) {
    const CellBox used = used_part(automaton);
    if (used.empty()) return;
    session.edit.selection = used;
}

void deselect(Session& session) { session.edit.selection.reset(); }

bool edit_with_left(Session& session, Automaton& automaton, bool left, bool shift,
                    std::optional<CellPosition> cell) {
    EditState& state = session.edit;
    const bool pressed = left && !state.left_was_down;
    state.left_was_down = left;
    if (!left) {
        state.anchor.reset();
        state.left_taken = false;
        return false;
    }
    if (state.anchor && cell) {
        const CellBox box = in_used_part(
            box_between(state.anchor->x, state.anchor->y, cell->x, cell->y), automaton);
        if (!box.empty()) state.selection = box;
        return true;
    }
    if (!pressed) return state.left_taken;
    state.left_taken = false;
    if (state.floating) {
        if (cell) place_paste(session, automaton, *cell);
        state.left_taken = true;
    } else if (shift) {
        if (cell && used_part(automaton).contains(cell->x, cell->y)) {
            state.anchor = cell;
            state.selection = CellBox{cell->x, cell->y, 1, 1};
        }
        state.left_taken = true;
    } else if (state.selection && !(cell && state.selection->contains(cell->x, cell->y))) {
        deselect(session);
        state.left_taken = true;
    }
    return state.left_taken;
}

bool copy_selection(Session& session, const Automaton& automaton) {
    if (!fit_selection(session, automaton)) return false;
    session.edit.clipboard = copy_box(automaton.cells, *session.edit.selection, blank_of(automaton));
    return true;
}

bool cut_selection(Session& session, Automaton& automaton) {
    if (!copy_selection(session, automaton)) return false;
    clear_selection(session, automaton);
    return true;
}

void start_paste(Session& session, const Pattern& pattern) {
    if (pattern.empty()) return;
    session.edit.floating = pattern;
}

void place_paste(Session& session, Automaton& automaton, CellPosition at) {
    if (!session.edit.floating) return;
    const Pattern pattern = std::move(*session.edit.floating);
    session.edit.floating.reset();
    const CellBox used = used_part(automaton);
    edit(session, automaton, [&] {
        paste_pattern(automaton.cells, pattern, at.x, at.y, used.width, used.height);
    });
    const CellBox placed = in_used_part({at.x, at.y, pattern.width, pattern.height}, automaton);
    if (placed.empty()) {
        session.edit.selection.reset();
    } else {
        session.edit.selection = placed;
    }
}

bool cancel_paste(Session& session) {
    if (!session.edit.floating) return false;
    session.edit.floating.reset();
    return true;
}

bool transform(Session& session, Automaton& automaton, Transform how) {
    EditState& state = session.edit;
    if (state.floating) {
        state.floating = transformed(*state.floating, how);
        return true;
    }
    if (!fit_selection(session, automaton)) return false;
    const CellBox from = *state.selection;
    const bool turn = how == Transform::Clockwise || how == Transform::Anticlockwise;
    const CellBox to = turn ? turned_box(from) : from;
    const Pattern pattern = transformed(copy_box(automaton.cells, from, blank_of(automaton)), how);
    const CellBox used = used_part(automaton);
    edit(session, automaton, [&] {
        fill_box(automaton.cells, from, blank_of(automaton));
        paste_pattern(automaton.cells, pattern, to.x, to.y, used.width, used.height);
    });
    const CellBox kept = in_used_part(to, automaton);
    if (kept.empty()) {
        state.selection.reset();
    } else {
        state.selection = kept;
    }
    return true;
}

bool clear_selection(Session& session, Automaton& automaton) {
    if (!fit_selection(session, automaton)) return false;
    const CellBox box = *session.edit.selection;
    edit(session, automaton, [&] { fill_box(automaton.cells, box, blank_of(automaton)); });
    return true;
}

std::optional<Outcome> fill_selection(Session& session, Automaton& automaton, int density) {
    if (!fit_selection(session, automaton)) return std::nullopt;
    const CellBox box = *session.edit.selection;
    return session.random_fill(automaton, density, &box);
}

std::string edit_note(const Session& session) {
    const auto size = [](std::int32_t w, std::int32_t h) {
        return std::to_string(w) + "x" + std::to_string(h);
    };
    if (session.edit.floating)
        return "pasting " + size(session.edit.floating->width, session.edit.floating->height);
    if (session.edit.selection)
        return "selection " + size(session.edit.selection->width, session.edit.selection->height);
    return {};
}

bool reset_to_run_start(Session& session, Automaton& automaton) {
    session.pause();
    if (!session.run_start) return false;
    const RunStart& start = *session.run_start;
    if (start.cells.columns() != automaton.cells.columns() ||
        start.cells.rows() != automaton.cells.rows())
        return false;
    session.history.record(ChangeKind::Reset, automaton, [&] {
        automaton.cells = start.cells;
        automaton.random_state = start.random;
        automaton.generation = start.automaton_generation;
        return true;
    }, start.generation);
    session.sync_generation();
    // The run starts here again: the next generations make the same run.
    session.run_start_due = false;
    return true;
}

namespace {

template <typename F>
Outcome generations(Session& session, F&& f) {
    session.pause();
    const Outcome made = making_generations(std::forward<F>(f));
    session.sync_generation();
    return made;
}

}  // namespace

Outcome step_generations(Session& session, Automaton& automaton, std::int64_t count) {
    return generations(session, [&] {
        session.mark_run_start(automaton);
        for (std::int64_t i = 0; i < count; ++i) session.history.step(automaton);
    });
}

std::string go_to_generation(Session& session, Automaton& automaton, std::int64_t target,
                             Outcome& made) {
    const std::int64_t now = session.history.generation();
    if (target >= now) {
        made = step_generations(session, automaton, target - now);
        return {};
    }
    made = generations(session,
                       [&] { session.history.undo_generations(automaton, now - target); });
    if (!made || session.generation == target) return {};
    return "Generation " + std::to_string(target) +
           " is further back than the history reaches: this is generation " +
           std::to_string(session.generation) + ".";
}

}  // namespace cellsim
