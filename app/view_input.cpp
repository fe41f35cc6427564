/*
 * Reads keys and mouse into a ViewInput once a tick and turns it into zoom, pan, panel and help
 * changes. view_tick drives this: handle_view_input compares the new input with state.last, lets
 * the help screen take it first, and otherwise passes it to move_view. Drawing comes apart from
 * that, in draw_view_overlays, which also leaves behind the panel's layout that panel_covers tests
 * against.
 */
#include "app/view_input.hpp"

#include <allegro.h>

#include <algorithm>
#include <array>

#include "app/input.hpp"
#include "automaton/population.hpp"

namespace cellsim {

const Viewport& view_for(ViewState& state, const Automaton& a) {
    // Refitting throws away the user's zoom and pan, so it waits until the window's size or the
    // used size differs from what the viewport was made for.
    const Viewport& v = state.viewport;
    if (v.window_width() != a.window_width() || v.window_height() != a.window_height() ||
        v.used_width() != a.width || v.used_height() != a.height)
        state.viewport = fitted_view(a);
    return state.viewport;
}

// A window 640 pixels wide moves 32 a tick. Below 20 pixels the division gives 0, and the floor of
// 1 keeps the view moving.
std::int64_t pan_step(std::int32_t window_pixels) {
    // About a window and a half a second at 30 ticks.
    return std::max<std::int64_t>(1, window_pixels / 20);
}

namespace {

// True on the one tick where a key goes down, so holding it does not repeat the action.
bool pressed(bool now, bool before) { return now && !before; }

// The view's keys: what read_view_input reads and what the help lists, one row a key. A row
// without a name is a further key of the help line above.
struct ViewKey {
    int scancode;
    // The field this key sets. Two rows may share one, as H and F1 do.
    bool ViewInput::*field;
    const char* keys;
    const char* what;
};
constexpr std::array kViewKeys = {
    ViewKey{KEY_CLOSEBRACE, &ViewInput::zoom_in, "]", "zoom in"},
    ViewKey{KEY_OPENBRACE, &ViewInput::zoom_out, "[", "zoom out"},
    ViewKey{KEY_LEFT, &ViewInput::left, "Arrows", "move the view"},
    ViewKey{KEY_RIGHT, &ViewInput::right, "", ""},
    ViewKey{KEY_UP, &ViewInput::up, "", ""},
    ViewKey{KEY_DOWN, &ViewInput::down, "", ""},
    ViewKey{KEY_F, &ViewInput::fit, "F", "fit the grid to the window"},
    ViewKey{KEY_I, &ViewInput::panel, "I", "information panel on or off"},
    ViewKey{KEY_H, &ViewInput::help, "H or F1", "this help"},
    ViewKey{KEY_F1, &ViewInput::help, "", ""},
};

// The pointer's buttons and wheel, which no key table holds.
constexpr std::array kPointerHelp = {
    KeyHelp{"Left button", "paint with the paint type (hold and drag to draw)"},
    KeyHelp{"Right button", "erase to the default cell"},
    KeyHelp{"Wheel", "next or previous paint type"},
    KeyHelp{"Ctrl+wheel", "zoom in or out about the pointer"},
    KeyHelp{"Middle button drag", "move the view"},
    KeyHelp{"Shift+left button drag", "select a rectangle of cells"},
};

// The help screen's next state; while it is anything but Hidden it takes all input.
HelpState next_help(HelpState help, const ViewInput& in, const ViewInput& last) {
    // One press of H runs Hidden, Opening while anything is held, then Shown; the next key or
    // button gives Closing, and letting go gives Hidden. Without Opening, the H still held on the
    // next tick would already close the help.
    const bool held = in.any_key || in.any_button;
    switch (help) {
        case HelpState::Hidden:
            return pressed(in.help, last.help) ? HelpState::Opening : HelpState::Hidden;
        case HelpState::Opening:
            return held ? HelpState::Opening : HelpState::Shown;
        case HelpState::Shown:
            return held ? HelpState::Closing : HelpState::Shown;
        case HelpState::Closing:
            return held ? HelpState::Closing : HelpState::Hidden;
    }
    return help;
}

ViewOutcome move_view(ViewState& state, const Automaton& a, const ViewInput& in) {
    ViewOutcome outcome;
    const ViewInput& last = state.last;
    Viewport& v = state.viewport;
    const std::int64_t centre_x = a.window_width() / 2, centre_y = a.window_height() / 2;
    if (pressed(in.zoom_in, last.zoom_in)) v.zoom_in(centre_x, centre_y);
    if (pressed(in.zoom_out, last.zoom_out)) v.zoom_out(centre_x, centre_y);
    if (in.ctrl && in.wheel != 0) {
        // However far it turned since the last tick, one step, like the paint type.
        if (in.wheel > 0)
            v.zoom_in(in.mouse_x, in.mouse_y);
        else
            v.zoom_out(in.mouse_x, in.mouse_y);
        // Has view_tick set the wheel back to 0; left as it was, the same turn would zoom again on
        // the next tick. Without Ctrl the turn is not used here and stays for others to read.
        outcome.wheel_used = true;
    }
    const std::int64_t step_x = pan_step(a.window_width()), step_y = pan_step(a.window_height());
    // Unlike the zoom keys, held arrows act on each tick, and opposite arrows cancel out.
    v.pan((in.right ? step_x : 0) - (in.left ? step_x : 0),
          (in.down ? step_y : 0) - (in.up ? step_y : 0));
    // The cells follow the pointer.
    if (in.middle && last.middle) v.pan(last.mouse_x - in.mouse_x, last.mouse_y - in.mouse_y);
    if (pressed(in.fit, last.fit) && !in.ctrl) v.fit();  // Ctrl+F is the fill's entry
    if (pressed(in.panel, last.panel)) {
        state.panel_shown = !state.panel_shown;
        state.history.clear();  // the plot shows only what was recorded in one stretch
    }
    return outcome;
}

}  // namespace

ViewOutcome handle_view_input(ViewState& state, const Automaton& a, const ViewInput& in) {
    // Must come before move_view, which changes state.viewport directly and would otherwise work
    // on one of the wrong size.
    view_for(state, a);
    ViewOutcome outcome;
    const HelpState before = state.help;
    state.help = next_help(state.help, in, state.last);
    // Testing the state before and after makes both the tick that opens the help and the tick that
    // ends it count as taken.
    if (before != HelpState::Hidden || state.help != HelpState::Hidden) {
        outcome.input_taken = true;
        outcome.wheel_used = in.wheel != 0;  // a turn under the help changes nothing later
    } else {
        outcome = move_view(state, a, in);
    }
    // Stored under the help as well, and only after the comparisons above: a key held while the
    // help closes is then not taken for a new press.
    state.last = in;
    return outcome;
}

std::vector<KeyHelp> help_rows() {
    std::vector<KeyHelp> rows(kPointerHelp.begin(), kPointerHelp.end());
    for (const KeyBinding& binding : key_bindings())
        if (*binding.keys != '\0') rows.push_back({binding.keys, binding.what});
    for (const ViewKey& view_key : kViewKeys)
        if (*view_key.keys != '\0') rows.push_back({view_key.keys, view_key.what});
    return rows;
}

ViewInput read_view_input() {
    ViewInput in;
    // Fields are only ever set, not assigned the key's state: F1 being up would otherwise wipe out
    // an H that is down.
    for (const ViewKey& view_key : kViewKeys)
        if (key[view_key.scancode]) in.*view_key.field = true;
    in.ctrl = key[KEY_LCONTROL] || key[KEY_RCONTROL];
    in.any_key = std::any_of(key, key + KEY_MAX, [](char k) { return k != 0; });
    in.any_button = mouse_b != 0;
    in.middle = (mouse_b & 4) != 0;
    in.mouse_x = mouse_x;
    in.mouse_y = mouse_y;
    in.wheel = mouse_z;
    return in;
}

bool view_tick(ViewState& state, const Automaton& automaton) {
    const ViewOutcome outcome = handle_view_input(state, automaton, read_view_input());
    // The library keeps the wheel's position until it is set, so a used turn has to be cleared by
    // hand.
    if (outcome.wheel_used) position_mouse_z(0);
    return outcome.input_taken;
}

bool panel_covers(const ViewState& state, std::int64_t x, std::int64_t y) {
    // Tests the layout of the last drawing, so a panel just switched on covers nothing until it
    // has been drawn.
    if (!state.panel_shown || !state.panel_drawn) return false;
    const PanelLayout& p = *state.panel_drawn;
    // The right and bottom edges are outside: left 10 and width 100 cover x from 10 to 109.
    return x >= p.left && x < p.left + p.width && y >= p.top && y < p.top + p.height;
}

void draw_view_overlays(const Automaton& automaton, FrameCount& counted, ViewState& state,
                        const PanelInfo& info, BITMAP* bitmap) {
    // Cleared first, so that no old layout remains once the panel is off.
    state.panel_drawn.reset();
    if (state.panel_shown) {
        // Recorded before drawing, so the plot can include this frame's counts.
        state.history.record(info.generation, counted.population().of_type);
        state.panel_drawn = draw_panel(automaton, info, view_for(state, automaton),
                                       state.last.mouse_x, state.last.mouse_y, state.history,
                                       bitmap);
    }
    // Closing is left out: the help vanishes as the key goes down, though input stays taken until
    // it is let go.
    if (state.help == HelpState::Opening || state.help == HelpState::Shown)
        draw_help(bitmap, help_rows());
}

}  // namespace cellsim
