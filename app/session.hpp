// The desktop program's own state, apart from the model: what the user holds, picked and asked,
// whether the automaton runs and how fast, and the history of the grid's changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <new>
#include <optional>
#include <set>
#include <string>

#include "app/view_input.hpp"
#include "app/edit_state.hpp"
#include "app/fill.hpp"
#include "app/history.hpp"
#include "app/input.hpp"
#include "app/recent.hpp"
#include "app/rule_watch.hpp"
#include "app/rules_view.hpp"
#include "app/speed.hpp"
#include "app/stroke.hpp"
#include "app/text_entry.hpp"
#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"

namespace cellsim {

// Ticks Space waits between two generations while it is held (about six a second at 30 Hz).
inline constexpr std::int32_t kStepCooldownTicks = 5;

// What the entry's accepted text becomes.
enum class EntryFor : std::uint8_t {
    Rule,        // a rule string, the rule set at once
    FillShares,  // the types and shares of the random fill
    StepCount,   // the generations N computes at once
    Generation,  // the generation to go to
};

struct Session {
    // The cell-type index the left button paints. The wheel moves it by one without bounds; it is
    // brought back into range once per frame, before drawing (normalise_paint_type).
    std::int32_t paint_type = 1;
    bool quit = false;               // set by Esc; the loop ends at the top of the next frame
    std::int32_t step_cooldown = 0;  // ticks before Space may compute another generation
    ViewState view;                  // zoom, pan, the information panel and the help screen

    // The one-line entry (T and the like) and what its text is for.
    TextEntry entry;
    EntryFor entry_for = EntryFor::Rule;
    RulesView rules_view;  // W
    bool rules_palette = false;  // settings.ini [Display] palette=rules

    // O: what was used last, kept in recent_path (none: not kept).
    RecentList recent;
    std::string recent_path;
    RecentPicker recent_picker;
    std::set<std::string> grid_offered;  // rule files whose grid beside them was offered

    // Running, rewinding, editing.
    bool running = false;
    Speed speed;
    // Running as fast as it goes, the background run owns the history and the model between
    // frames (background_run.hpp): drawing reads neither, only the fields of Session outside
    // the history and the frame's copy of the model.
    History history;
    std::int64_t generation = 0;   // as shown: the history's, or while running as fast as it
                                   // goes the background run's count, taken once a frame
    bool unsaved_changes = false;  // cells painted, erased, cleared or filled since the grid
                                   // was last saved or loaded, and not undone back to it
    FillSettings fill;
    Stroke left_stroke, right_stroke;  // painting and erasing
    KeyTracker keys;
    RunTotals totals;

    // The selection, the clipboard, a paste under way; where Home goes back to.
    EditState edit;
    std::optional<RunStart> run_start;
    bool run_start_due = true;        // the next generation starts a run: the cells were changed
    std::int64_t step_count = 10;     // N's generations, set with Shift+N
    std::string recording;            // the GIF being recorded, named in the title

    // The rule file.
    std::string rules_path;         // the one loaded last: Ctrl+R and auto-reload read it again
    std::uint64_t rules_loads = 0;  // rule files loaded so far
    bool auto_reload = false;
    RuleFileWatch rule_watch;
    std::string reload_error;  // why auto-reload last failed, until a rule file loads
    // The rule string typed last (T), as this program spells it; empty once a rule file loads.
    std::string rule_string;
    // Said in the title while the rule file or the last grid file loaded is cut to the window
    // (cut_note in title.hpp); empty when nothing is cut.
    std::string cut_note;

    // One tick of the 30 Hz clock has passed.
    void tick() {
        if (step_cooldown > 0) --step_cooldown;
    }
    void normalise_paint_type(const Automaton& automaton);

    void run_or_pause();
    void pause();
    // Space: one generation, recorded; a running automaton pauses first. When memory runs
    // out the grid, the history and the generation number stay as they were (and a running
    // automaton pauses): the outcome says so, for the box.
    Outcome step(Automaton& automaton);
    // The generations a running automaton at a paced speed makes on this tick, within the
    // tick's own time.
    Outcome run_paced(Automaton& automaton);
    Outcome undo(Automaton& automaton);
    Outcome redo(Automaton& automaton);
    void clear(Automaton& automaton);
    // 5, Shift+5, Ctrl+5: a random fill at the current density, after moving it by `density`;
    // 5 with shares chosen (Ctrl+F), with those. Shares whose types the rule set no longer has
    // fill nothing: the outcome says why.
    // Over the whole grid, or only over `box` (the selection); with the fill's shares when they
    // are set, else at its density.
    Outcome random_fill(Automaton& automaton, int density = 0, const CellBox* box = nullptr);
    // Painting and erasing on one tick: each held button's stroke moves to pixel (px, py).
    void paint(Automaton& automaton, const Viewport& viewport, bool left, bool right,
               std::int64_t px, std::int64_t py);
    // The grid was written to a file, or read from one: nothing unsaved any more, and undoing
    // back to these cells leaves nothing unsaved either.
    void grid_saved(const Automaton& automaton);
    // A rule file was loaded: Ctrl+R and auto-reload read it from now on. `as_read`: the
    // file's state looked at before it was read, when that was done.
    void rules_loaded(const std::string& path, std::optional<RuleFileWatch::State> as_read = {});
    // An item used: first in the recent list, and the list written to recent_path (a file that
    // cannot be written only loses the list).
    void remember(RecentItem item);
    // A typed rule string became the rule set: no rule file to reload or watch any more.
    void rule_typed(const std::string& canonical);
    // Auto-reload could not read the rule file: the title says so, the panel says why.
    void reload_failed(const std::string& message) { reload_error = message; }
    void sync_generation() { generation = history.generation(); }
    // Before generations are made: the first after a change by hand keeps the grid and the
    // generator as the run's start.
    void mark_run_start(const Automaton& automaton);
    // Cells were changed by hand (painted, cleared, filled, edited, loaded).
    void changed_by_hand() {
        unsaved_changes = true;
        run_start_due = true;
    }

private:
    // After an undo or a redo: the changes by hand are no longer unsaved once the cells are
    // those last saved or loaded.
    void compare_with_saved(const Automaton& automaton);

    std::optional<std::chrono::steady_clock::time_point> running_since_;
    std::optional<std::size_t> saved_cells_;  // a hash of the cells as last saved or loaded
};

// What a generation that ran out of memory says, wherever it was made.
inline constexpr const char* kGenerationNoMemory = "Not enough memory to compute the next generation.";

// Runs f, a change of the history that makes generations; running out of memory is an outcome.
template <typename F>
Outcome making_generations(F&& f) {
    try {
        f();
        return Outcome::success();
    } catch (const std::bad_alloc&) {
        return Outcome::no_memory(kGenerationNoMemory);
    }
}

// Brings the paint type back into the range of the loaded cell types. The default cell is
// skipped by moving up one (before the wrap-around), below 0 wraps to the last type and past the
// last type wraps to 0. With no types there is nothing to paint with: the result is 0.
std::int32_t normalise_paint_type(std::int32_t paint_type, std::int32_t default_cell,
                                  std::int64_t type_count);

}  // namespace cellsim
