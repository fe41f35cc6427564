#include "app/main_loop.hpp"

#include <allegro.h>

#include "app/commands.hpp"
#include "app/display.hpp"
#include "app/frame.hpp"
#include "app/input.hpp"
#include "app/paint.hpp"
#include "app/view_input.hpp"
#include "view/viewport.hpp"

namespace cellsim {

namespace {

// MERGE: the session's speed as the panel words it comes with running.
PanelInfo panel_info(const Session& session) { return {session.generation, "Space steps"}; }

void draw_frame(const Automaton& automaton, Session& session, BITMAP* back_buffer) {
    draw_frame_contents(automaton, session, view_for(session.view, automaton), back_buffer);
    draw_view_overlays(automaton, session.view, panel_info(session), back_buffer);
    acquire_screen();
    blit(back_buffer, screen, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
    release_screen();
}

void wait_for_tick() {
    while (tick_count.load() == 0) rest(3);
}

// However far the wheel turned since the last tick, the paint type moves by one.
void follow_wheel(Session& session) {
    if (mouse_z > 0) {
        position_mouse_z(0);
        ++session.paint_type;
    } else if (mouse_z < 0) {
        position_mouse_z(0);
        --session.paint_type;
    }
}

// Left paints, right erases; with both held the cell ends up erased.
void paint_under_mouse(Automaton& automaton, Session& session) {
    const Viewport view = view_for(session.view, automaton);
    if (mouse_b & 1) paint_at(automaton, view, mouse_x, mouse_y, to_cell(session.paint_type));
    if (mouse_b & 2) paint_at(automaton, view, mouse_x, mouse_y, kErase);
}

HeldKeys held_keys() {
    return {key[KEY_SPACE] != 0, key[KEY_L] != 0, key[KEY_R] != 0, key[KEY_S] != 0,
            key[KEY_ESC] != 0};
}

void apply(Command command, Session& session, Automaton& automaton) {
    switch (command) {
        case Command::Step:
            step_command(automaton);
            ++session.generation;
            session.step_cooldown = kStepCooldownTicks;
            break;
        case Command::LoadGrid:
            grid_loading_command(automaton);
            break;
        case Command::LoadRules:
            rule_command(automaton);
            break;
        case Command::Save:
            save_command(automaton);
            break;
        case Command::Quit:
            session.quit = true;
            break;
        case Command::None:
            break;
    }
}

void handle_tick(Automaton& automaton, Session& session) {
    session.tick();
    poll_mouse();
    poll_keyboard();
    if (view_tick(session.view, automaton)) return;  // the help screen has the input
    follow_wheel(session);
    paint_under_mouse(automaton, session);
    apply(command_for(held_keys(), session.step_cooldown), session, automaton);
}

// All pending ticks, unless one arrives while a tick is handled: then the screen is redrawn first.
void handle_pending_ticks(Automaton& automaton, Session& session) {
    while (tick_count.load() > 0) {
        const std::int32_t pending = tick_count.load();
        handle_tick(automaton, session);
        if (tick_count.fetch_sub(1) - 1 >= pending) break;
    }
}

}  // namespace

void run_main_loop(Automaton& automaton, Session& session, BITMAP* back_buffer) {
    while (!session.quit) {
        draw_frame(automaton, session, back_buffer);
        wait_for_tick();
        handle_pending_ticks(automaton, session);
    }
}

}  // namespace cellsim
