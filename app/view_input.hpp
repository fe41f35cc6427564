// The keys and mouse actions that change how the grid is shown, not what it holds: zoom, pan,
// fit, the information panel and the help screen. The main loop makes one call per tick
// (view_tick) and one per frame (draw_view_overlays).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/population.hpp"
#include "view/help.hpp"
#include "view/panel.hpp"
#include "view/population_history.hpp"
#include "view/viewport.hpp"

struct BITMAP;

namespace cellsim {

// The help screen opens on a press of H or F1 and closes on the next press of any key or button;
// the keys pressed to open and to close it do nothing else, so it waits for their release.
enum class HelpState {
    Hidden,
    Opening,  // shown; waiting for the opening key to be let go
    Shown,
    Closing,  // hidden; waiting for the closing key to be let go
};

// One tick's input, as far as the view reads it.
struct ViewInput {
    bool zoom_in = false, zoom_out = false, fit = false, panel = false, help = false;
    bool left = false, right = false, up = false, down = false;
    bool ctrl = false;
    bool any_key = false;  // any key at all, modifiers included
    bool any_button = false;
    bool middle = false;
    std::int32_t mouse_x = 0, mouse_y = 0;
    std::int32_t wheel = 0;  // turned since the last tick: up is positive
};

struct ViewState {
    Viewport viewport;  // for the window and used part it was made for (see view_for)
    bool panel_shown = false;
    bool grid_lines = false;  // G: lines between cells and the cell under the pointer outlined
    HelpState help = HelpState::Hidden;
    PopulationHistory history;  // recorded while the panel is shown
    std::optional<PanelLayout> panel_drawn;  // where the panel was last drawn, if it is shown
    ViewInput last;             // the previous tick's input: presses, drags, the pointer
};

struct ViewOutcome {
    bool wheel_used = false;   // the wheel's turn was taken (Ctrl+wheel, or under the help)
    bool input_taken = false;  // the help screen has every other input of this tick
};

// The viewport for the automaton as it is now: the one kept, unless a rule file changed the used
// part (or the window differs), which brings back the fitted view.
const Viewport& view_for(ViewState& state, const Automaton& automaton);

// Arrow keys move the view by this many pixels a tick.
std::int64_t pan_step(std::int32_t window_pixels);

ViewOutcome handle_view_input(ViewState& state, const Automaton& automaton,
                              const ViewInput& input);

// The library's keyboard and mouse state as a ViewInput.
ViewInput read_view_input();

// Every key and mouse action the help lists, in its order: the pointer's buttons and wheel, then
// every row of the key table (key_bindings) that names its keys, then the view's own keys from
// the table read_view_input reads.
std::vector<KeyHelp> help_rows();

// One tick: reads the input, acts on it and takes the wheel's turn where it was used. True when
// the help screen takes the rest of the tick's input (nothing else may act on it).
bool view_tick(ViewState& state, const Automaton& automaton);

// Whether the information panel covers window pixel (x, y): it takes the clicks there, so that
// no cell is painted out of sight.
bool panel_covers(const ViewState& state, std::int64_t x, std::int64_t y);

// The shown model's cells counted at most once a frame, and only if read: the panel and the
// title both read them, and counting a large grid takes a good part of a frame.
class FrameCount {
public:
    explicit FrameCount(const Automaton& shown) : shown_(shown) {}
    const Population& population() {
        if (!counted_) counted_ = count_population(shown_);
        return *counted_;
    }

private:
    const Automaton& shown_;
    std::optional<Population> counted_;
};

// Over a drawn frame: the information panel (recording the populations first) and the help.
// `counted` counts `automaton`.
void draw_view_overlays(const Automaton& automaton, FrameCount& counted, ViewState& state,
                        const PanelInfo& info, BITMAP* bitmap);

}  // namespace cellsim
