/*
 * Carries out the user's commands on the automaton: running, stepping, undo and redo, clearing,
 * filling, painting and changing rules. Changes to cells go through the history, and edits by hand
 * are then reported through changed_by_hand. Methods that make generations first call
 * mark_run_start, so the grid is kept as it was before the first one, and end with
 * sync_generation, even after a failure. Stepping, undo and redo pause a run first.
 */
#include "app/session.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <new>
#include <string_view>

#include "app/paint.hpp"
#include "files/random_fill.hpp"
#include "files/whole_file.hpp"

namespace cellsim {

// Wraps round at both ends and steps over the default type: with 3 types and default 2, a value of
// 2 becomes 3 and wraps to 0, while -1 becomes 2. Counting in 64 bits keeps the increment from
// overflowing.
std::int32_t normalise_paint_type(std::int32_t paint_type, std::int32_t default_cell,
                                  std::int64_t type_count) {
    if (type_count <= 0) return 0;
    std::int64_t t = paint_type;
    if (t == default_cell) ++t;
    if (t < 0) t = type_count - 1;
    if (t > type_count - 1) t = 0;
    return static_cast<std::int32_t>(t);
}

void Session::normalise_paint_type(const Automaton& automaton) {
    paint_type = cellsim::normalise_paint_type(
        paint_type, automaton.default_cell, static_cast<std::int64_t>(automaton.cell_types.size()));
}

void Session::run_or_pause() {
    if (running) {
        pause();
        return;
    }
    running = true;
    // Credit left from before is dropped, so a new run does not begin by catching up.
    speed.drop_credit();
    running_since_ = std::chrono::steady_clock::now();
}

// The early return makes repeated calls harmless: the time of a run is added to the totals once,
// when it stops.
void Session::pause() {
    if (!running) return;
    running = false;
    if (running_since_) totals.running += std::chrono::steady_clock::now() - *running_since_;
    running_since_.reset();
}

namespace {

// The cells as one string of bytes: a 64-bit hash tells the saved grid from another, and costs
// no copy of a grid that may take hundreds of megabytes.
std::size_t cells_hash(const CellGrid& cells) {
    // An empty grid has no column 0 to point at, so it hashes as the empty string.
    if (cells.columns() == 0 || cells.rows() == 0) return std::hash<std::string_view>{}({});
    const auto bytes = static_cast<std::size_t>(cells.columns()) *
                       static_cast<std::size_t>(cells.rows()) * sizeof(Cell);
    // Relies on the columns following one another in memory without gaps; padding between them
    // would enter the hash or shift the range.
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(cells.column(0)), bytes));
}

}  // namespace

void Session::grid_saved(const Automaton& automaton) {
    unsaved_changes = false;
    saved_cells_ = cells_hash(automaton.cells);
}

// Clears the flag when the cells are again those last saved. The hash reads the whole grid, so it
// is taken only while changes are marked and there was a save.
void Session::compare_with_saved(const Automaton& automaton) {
    if (unsaved_changes && saved_cells_ && *saved_cells_ == cells_hash(automaton.cells))
        unsaved_changes = false;
}

// Copies the whole grid, so it does so only while run_start_due is set, not for each generation.
// It must be called before the step, or the copy would already be a generation late.
void Session::mark_run_start(const Automaton& automaton) {
    if (!run_start_due) return;
    run_start = RunStart{automaton.cells, automaton.random_state, automaton.generation,
                         history.generation()};
    run_start_due = false;
}

Outcome Session::step(Automaton& automaton) {
    pause();
    mark_run_start(automaton);
    const Outcome made = making_generations([&] { history.step(automaton); });
    sync_generation();
    return made;
}

Outcome Session::run_paced(Automaton& automaton) {
    mark_run_start(automaton);
    // A tick spends at most its own time on generations: where they are slower than the speed
    // asks, the rest are dropped, not owed, so that keys and frames keep their pace (a big grid
    // at 10,000 a second once took seconds a tick, and the + pressed meanwhile went unseen).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000 / kTicksPerSecond);
    const Outcome made = making_generations([&] {
        // The clock is read after a generation, so a tick with any due makes at least one, however
        // slow. With 5 due and the time up after the second, the other 3 are dropped. After the
        // last one there is nothing to drop, hence due > 1.
        for (std::int32_t due = speed.due_on_tick(); due > 0; --due) {
            history.step(automaton);
            ++totals.generations;
            if (due > 1 && std::chrono::steady_clock::now() >= until) {
                speed.drop_credit();
                break;
            }
        }
    });
    // A failure stops the run, or the next tick would try the same generation again.
    if (!made) pause();
    sync_generation();
    return made;
}

Outcome Session::undo(Automaton& automaton) {
    pause();
    const Outcome made = making_generations([&] {
        // Taking back a generation is no edit by hand; taking back any other kind of change is.
        if (const auto kind = history.undo(automaton); kind && *kind != ChangeKind::Generation)
            changed_by_hand();
    });
    // Compared after the change, so that undoing back to the saved grid clears unsaved_changes.
    compare_with_saved(automaton);
    sync_generation();
    return made;
}

Outcome Session::redo(Automaton& automaton) {
    pause();
    const Outcome made = making_generations([&] {
        if (const auto kind = history.redo(automaton); kind && *kind != ChangeKind::Generation)
            changed_by_hand();
    });
    // As in undo: redoing forward to the saved grid clears the mark too.
    compare_with_saved(automaton);
    sync_generation();
    return made;
}

void Session::clear(Automaton& automaton) {
    const bool changed = history.record(ChangeKind::Clear, automaton, [&] {
        automaton.fill(to_cell(automaton.default_cell));
        return true;
    });
    if (changed) changed_by_hand();
}

// Only the sign of `density` counts: above 0 fills denser, below 0 sparser, and 0 keeps the
// density. A null `box` fills the whole grid, and shares, when set, take the place of the
// percentage.
Outcome Session::random_fill(Automaton& automaton, int density, const CellBox* box) {
    if (density > 0) fill.denser();
    if (density < 0) fill.sparser();
    std::vector<TypeShare> shares;
    if (!fill.shares().empty()) {
        // The shares are resolved before a seed is drawn or the history touched, so shares that do
        // not fit the rules leave the grid as it was.
        auto resolved = fill_shares_in(automaton, fill.shares());
        if (auto* message = std::get_if<std::string>(&resolved))
            return Outcome::failure("Random fill " + fill.shares() + ": " + *message);
        shares = std::move(std::get<std::vector<TypeShare>>(resolved));
    }
    const std::uint32_t seed = fill.next_seed();
    const bool changed = history.record(ChangeKind::Fill, automaton, [&] {
        if (box != nullptr && fill.shares().empty()) {
            random_fill_box(automaton, seed, fill.percent(), box->x, box->y, box->width, box->height);
        } else if (box != nullptr) {
            shares_fill_box(automaton, shares, seed, *box);
        } else if (fill.shares().empty()) {
            cellsim::random_fill(automaton, seed, fill.percent());
        } else {
            cellsim::random_fill(automaton, shares, seed);
        }
        return true;
    });
    if (changed) changed_by_hand();
    return Outcome::success();
}

void Session::paint(Automaton& automaton, const Viewport& viewport, bool left, bool right,
                    std::int64_t px, std::int64_t py) {
    // Left paints first and right erases after it: with both held a cell ends up erased.
    bool changed = false;
    if (left) {
        changed = paint_stroke(automaton, history, viewport, left_stroke, px, py,
                               to_cell(paint_type)) || changed;
    } else {
        left_stroke.lift();
    }
    if (right) {
        // The stroke stands before `|| changed`: the other way round, a change by the left button
        // would skip the erasing.
        changed = paint_stroke(automaton, history, viewport, right_stroke, px, py, kErase) ||
                  changed;
    } else {
        right_stroke.lift();
    }
    // The history's stroke ends only when both buttons are up, so going from one button to the
    // other without a gap stays in one stroke.
    if (!left && !right) history.end_stroke();
    if (changed) changed_by_hand();
}

void Session::remember(RecentItem item) {
    // Paths are made absolute, so they still hold when the program starts in another folder, and
    // normalised, so "a/../b.xml" and "b.xml" become one item. If that fails the path stays as
    // given.
    if (item.kind != RecentItem::Kind::RuleString) {
        std::error_code error;
        const auto absolute = std::filesystem::absolute(item.value, error);
        if (!error) item.value = absolute.lexically_normal().string();
    }
    recent.add(std::move(item));
    // With no recent_path the list lives in memory only.
    if (!recent_path.empty()) write_whole_file(recent_path, recent.text());
}

// A typed rule and a rule file exclude each other: each of these two methods sets one and clears
// the other.
void Session::rule_typed(const std::string& canonical) {
    rule_string = canonical;
    rules_path.clear();
    ++rules_loads;
    history.rules_changed();
    // An empty path cannot be looked at, so the watch reports no change until a file is loaded
    // again.
    rule_watch.watch({});
    reload_error.clear();
}

void Session::rules_loaded(const std::string& path, std::optional<RuleFileWatch::State> as_read) {
    rules_path = path;
    rule_string.clear();
    ++rules_loads;
    history.rules_changed();
    rule_watch.watch(path);
    reload_error.clear();
    // Must follow watch(), which counts the file as it is now as loaded. Putting back the state
    // from before the reading lets a write made in between still be noticed.
    if (as_read) rule_watch.loaded(*as_read);
}

}  // namespace cellsim
