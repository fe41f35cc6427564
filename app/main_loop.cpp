#include "app/main_loop.hpp"

#include <allegro.h>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/background_run.hpp"
#include "app/commands.hpp"
#include "app/display.hpp"
#include "app/desk_commands.hpp"
#include "app/edits.hpp"
#include "app/frame.hpp"
#include "app/input.hpp"
#include "app/message_box.hpp"
#include "app/paint.hpp"
#include "app/view_input.hpp"
#include "app/speed.hpp"
#include "app/rules_view.hpp"
#include "app/text_entry.hpp"
#include "app/title.hpp"
#include "rules/rules_in_words.hpp"
#include "view/rules_overlay.hpp"
#include "view/rules_palette.hpp"
#include "view/text_entry.hpp"
#include "view/viewport.hpp"

namespace cellsim {

namespace {

static_assert(KEY_MAX <= static_cast<int>(kScancodes));

// How often auto-reload looks at the rule file: three times a second.
constexpr std::int32_t kWatchTicks = 10;
// A paced run whose generations make the loop fall this many ticks behind skips generations
// rather than the loop reading input ever later.
constexpr std::int32_t kBehindTicks = 2;

PanelInfo panel_info(const Session& session) {
    return {session.generation, session.running ? session.speed.label() : "paused",
            session.fill.describe(),
            session.reload_error.empty() ? "" : "Rules not reloaded:\n" + session.reload_error,
            session.paint_type};
}

// The overlays' lines, made when they can have changed rather than every frame: the rule set in
// words when a rule set loads or the width changes, the recent list when it changes.
class OverlayKeeper {
public:
    const std::vector<OverlayLine>& rules(const Automaton& automaton, const Session& session,
                                          int width) {
        const std::pair<std::uint64_t, int> wanted{session.rules_loads, width};
        if (rules_for_ != wanted) {
            rules_ = rules_overlay_lines(rules_in_words(automaton), overlay_columns(width));
            rules_for_ = wanted;
        }
        return rules_;
    }

    // Made again only when the list differs from the one the lines were made for.
    const std::vector<OverlayLine>& recent(const Session& session) {
        const std::vector<RecentItem>& items = session.recent.items();
        if (recent_for_ != items || recent_.empty()) {
            recent_.clear();
            for (std::size_t i = 0; i < items.size(); ++i)
                recent_.push_back({std::to_string(i + 1) + " " +
                                   std::string(kind_word(items[i].kind)) + ": " + items[i].value});
            if (recent_.empty()) recent_.push_back({"nothing used yet"});
            recent_for_ = items;
        }
        return recent_;
    }

private:
    std::vector<OverlayLine> rules_;
    std::optional<std::pair<std::uint64_t, int>> rules_for_;
    std::vector<RecentItem> recent_for_;
    std::vector<OverlayLine> recent_;
};

void draw_frame(const Automaton& automaton, FrameCount& counted, Session& session, Desk& desk,
                OverlayKeeper& overlays) {
    BITMAP* back_buffer = desk.back_buffer;
    const Viewport viewport = current_view(automaton, session);
    draw_frame_contents(automaton, session, viewport, back_buffer);
    draw_edit_overlay(automaton, session, viewport, back_buffer);
    draw_view_overlays(automaton, counted, session.view, panel_info(session), back_buffer);
    if (session.recent_picker.shown()) {
        draw_rules_overlay(back_buffer, overlays.recent(session), 0,
                           "Used last: press its number (any other key closes this)");
    }
    if (session.rules_view.shown()) {
        const std::vector<OverlayLine>& lines =
            overlays.rules(automaton, session, back_buffer->w);
        session.rules_view.laid_out(lines.size(), overlay_rows(back_buffer->h));
        draw_rules_overlay(back_buffer, lines, session.rules_view.first());
    }
    if (session.entry.shown()) {
        const TextEntry& e = session.entry;
        draw_text_entry(back_buffer,
                        {e.prompt(), e.text(), e.caret(), e.problem(), e.problem_at()});
    }
    acquire_screen();
    blit(back_buffer, screen, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
    release_screen();
    frame_drawn(desk, session);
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

// Keys that went down since the last look, noted by the library's input thread as they do: a
// frame slowed by a big grid or a loaded machine can outlast a quick tap, which the key table
// alone never shows.
struct Strike {
    std::atomic<bool> struck{false}, ctrl{false}, shift{false};
    bool held = false;  // the input thread's own: a key repeating while held strikes once
};
std::array<Strike, kScancodes> strikes;

void note_strike(int scancode) {
    const int k = scancode & 0x7f;
    if (k <= 0 || k >= KEY_MAX) return;
    Strike& s = strikes[static_cast<std::size_t>(k)];
    const bool let_go = (scancode & 0x80) != 0;
    const bool repeat = !let_go && s.held;
    s.held = !let_go;
    if (let_go || repeat) return;
    // The modifiers' own presses came first and are in the key table by now.
    s.ctrl = key[KEY_LCONTROL] || key[KEY_RCONTROL];
    s.shift = key[KEY_LSHIFT] || key[KEY_RSHIFT];
    s.struck.store(true, std::memory_order_release);
}

KeyboardState read_keyboard() {
    KeyboardState state;
    for (int k = 0; k < KEY_MAX; ++k) {
        const auto i = static_cast<std::size_t>(k);
        state.down[i] = key[k] != 0;
        if (strikes[i].struck.exchange(false, std::memory_order_acquire)) {
            state.struck[i] = true;
            state.struck_with_ctrl[i] = strikes[i].ctrl.load();
            state.struck_with_shift[i] = strikes[i].shift.load();
        }
    }
    state.ctrl = key[KEY_LCONTROL] || key[KEY_RCONTROL];
    state.shift = key[KEY_LSHIFT] || key[KEY_RSHIFT];
    return state;
}

// Commands that may open a dialog or a box, which takes the keys pressed while it is open.
bool opens_window(Command command) {
    switch (command) {
        case Command::LoadGrid:
        case Command::LoadRules:
        case Command::Save:
        case Command::Quit:
        case Command::SaveAs:
        case Command::ReloadRules:
        case Command::TypeRule:
        case Command::RulesInWords:
        case Command::FillChoices:
        case Command::Recent:
        case Command::PasteFile:
        case Command::SetStepMany:
        case Command::GoToGeneration:
        case Command::Screenshot:
            return true;
        case Command::None:
        case Command::Step:
        case Command::RunPause:
        case Command::Faster:
        case Command::Slower:
        case Command::Undo:
        case Command::Redo:
        case Command::Clear:
        case Command::RandomFill:
        case Command::SparserFill:
        case Command::DenserFill:
        case Command::AutoReload:
        case Command::SelectAll:
        case Command::Deselect:
        case Command::Copy:
        case Command::Cut:
        case Command::Paste:
        case Command::RotateClockwise:
        case Command::RotateAnticlockwise:
        case Command::FlipLeftRight:
        case Command::FlipTopBottom:
        case Command::Reset:
        case Command::StepMany:
        case Command::Record:
        case Command::GridLines:
            return false;
    }
    return false;
}

// The keys typed before the entry opened (the T that opened it among them) are not its text.
void open_entry(Session& session, EntryFor purpose, const char* prompt, const std::string& text) {
    clear_keybuf();
    session.entry_for = purpose;
    session.entry.open(prompt, text);
}

// Shares whose types the rule set lacks (it changed since Ctrl+F): a box says so. True when
// it was shown.
bool say_if_not_filled(const Outcome& filled) {
    if (filled) return false;
    if (filled.out_of_memory) return say_if_out_of_memory(filled);
    show_message(filled.message);
    return true;
}

// The random fill, one density step sparser (-1) or denser (+1) first or none (0): over the
// selection if there is one, else over the used part. True when a box was shown.
bool fill_command(Session& session, Automaton& automaton, int density) {
    if (const auto filled = fill_selection(session, automaton, density))
        return say_if_not_filled(*filled);
    return say_if_not_filled(session.random_fill(automaton, density));
}

// True when a box was shown, which took the keys pressed while it was open.
bool apply(Command command, Session& session, Automaton& automaton, Desk& desk) {
    note_edit(desk, command);
    switch (command) {
        case Command::Step:
            session.step_cooldown = kStepCooldownTicks;
            return say_if_out_of_memory(session.step(automaton));
        case Command::LoadGrid:
            grid_loading_command(automaton, session);
            break;
        case Command::LoadRules:
            rule_command(automaton, session);
            break;
        case Command::Save:
            save_command(automaton, session);
            break;
        case Command::Quit:
            // Esc while pasting only ends the paste.
            if (cancel_paste(session)) {
                session.edit.escape_taken = true;
                break;
            }
            if (!session.edit.escape_taken) quit_command(automaton, session);
            break;
        case Command::RunPause:
            session.run_or_pause();
            break;
        case Command::Faster:
            session.speed.faster();
            break;
        case Command::Slower:
            session.speed.slower();
            break;
        case Command::Undo:
            return say_if_out_of_memory(session.undo(automaton));
        case Command::Redo:
            return say_if_out_of_memory(session.redo(automaton));
        case Command::Clear:
            if (!clear_selection(session, automaton)) session.clear(automaton);
            break;
        case Command::RandomFill:
            return fill_command(session, automaton, 0);
        case Command::SparserFill:
            return fill_command(session, automaton, -1);
        case Command::DenserFill:
            return fill_command(session, automaton, +1);
        case Command::SaveAs:
            save_as_command(automaton, session);
            break;
        case Command::ReloadRules:
            reload_rules_command(automaton, session);
            break;
        case Command::AutoReload:
            session.auto_reload = !session.auto_reload;
            break;
        case Command::SelectAll:
        case Command::Deselect:
        case Command::Copy:
        case Command::Cut:
        case Command::Paste:
        case Command::PasteFile:
        case Command::RotateClockwise:
        case Command::RotateAnticlockwise:
        case Command::FlipLeftRight:
        case Command::FlipTopBottom:
        case Command::Reset:
        case Command::StepMany:
        case Command::Screenshot:
        case Command::Record:
            return apply_desk_command(command, session, automaton, desk);
        case Command::SetStepMany:
            open_entry(session, EntryFor::StepCount, "Generations N computes at once:",
                       std::to_string(session.step_count));
            break;
        case Command::GoToGeneration:
            open_entry(session, EntryFor::Generation, "Go to generation:",
                       std::to_string(session.generation));
            break;
        case Command::TypeRule:
            open_entry(session, EntryFor::Rule, "Rule:", session.rule_string);
            break;
        case Command::RulesInWords:
            session.rules_view.open();
            break;
        case Command::GridLines:
            session.view.grid_lines = !session.view.grid_lines;
            break;
        case Command::Recent:
            session.recent_picker.open();
            break;
        case Command::FillChoices:
            open_entry(session, EntryFor::FillShares, "Fill (type=fraction,...; empty: density):",
                       session.fill.shares());
            break;
        case Command::None:
            break;
    }
    return false;
}

// Auto-reload, a few times a second. A file that cannot be read opens no box: the title says so.
void follow_rule_file(Automaton& automaton, Session& session) {
    if (session.rule_watch.changed())
        reload_rules_command(automaton, session, RuleErrors::StderrOnly);
}

// The model back from a run as fast as it goes, with the generations it made.
void reclaim(BackgroundRun& background, Session& session) {
    if (!background.released()) return;
    session.totals.generations += background.reclaim();
    session.sync_generation();
}

// One tick of the recent list: the digit key down, if any, picks.
std::optional<std::size_t> pick_recent(Session& session) {
    std::optional<int> digit;
    bool other = mouse_b != 0;
    for (int k = 0; k < KEY_MAX; ++k) {
        if (!key[k]) continue;
        if (k >= KEY_1 && k <= KEY_9)
            digit = k - KEY_1 + 1;
        else if (k >= KEY_1_PAD && k <= KEY_9_PAD)
            digit = k - KEY_1_PAD + 1;
        else
            other = true;
    }
    return session.recent_picker.tick(digit, other, session.recent.items().size());
}

// The entry's text accepted: what it is for, done with the model taken back from a run.
void accept_entry(Automaton& automaton, Session& session, BackgroundRun& background) {
    reclaim(background, session);
    switch (session.entry_for) {
        case EntryFor::Rule:
            typed_rule_command(automaton, session);
            break;
        case EntryFor::FillShares:
            fill_shares_command(automaton, session);
            break;
        case EntryFor::StepCount:
            step_count_entered(session);
            break;
        case EntryFor::Generation:
            if (generation_entered(session, automaton)) session.keys.settle(read_keyboard());
            break;
    }
}

void handle_tick(Automaton& automaton, Session& session, BackgroundRun& background,
                 std::int64_t tick, Desk& desk) {
    session.tick();
    poll_mouse();
    poll_keyboard();
    // An open entry or overlay takes every key; the automaton goes on running meanwhile.
    if (session.entry.takes_input() || session.rules_view.takes_input() ||
        session.recent_picker.takes_input()) {
        if (session.recent_picker.takes_input()) {
            if (const auto picked = pick_recent(session)) {
                reclaim(background, session);
                recent_command(automaton, session, *picked - 1);
            }
        } else if (session.entry.takes_input()) {
            if (entry_tick(session.entry) == TextEntry::Outcome::Accepted)
                accept_entry(automaton, session, background);
        } else {
            session.rules_view.tick(read_rules_view_input());
        }
        if (!session.entry.takes_input() && !session.rules_view.takes_input() &&
            !session.recent_picker.takes_input())
            session.keys.settle(read_keyboard());
        if (session.running && !session.speed.fastest() && !background.released())
            say_if_out_of_memory(session.run_paced(automaton));
        return;
    }
    if (view_tick(session.view, automaton)) return;  // the help screen has the input
    follow_wheel(session);
    const bool over_panel = panel_covers(session.view, mouse_x, mouse_y);
    bool left = (mouse_b & 1) != 0 && !over_panel;
    const bool right = (mouse_b & 2) != 0 && !over_panel;
    const KeyboardState keyboard = read_keyboard();
    std::vector<Command> commands = session.keys.update(keyboard, session.step_cooldown);
    // The Esc that ended a paste quits nothing until it is let go.
    if (!keyboard.down[KEY_ESC]) session.edit.escape_taken = false;
    if (session.edit.escape_taken) std::erase(commands, Command::Quit);
    // A paste follows the pointer even while the run keeps the model: through the view kept
    // from the last frame, which reads nothing of the model.
    session.edit.pointer = session.view.viewport.cell_at(mouse_x, mouse_y);
    const bool watch_due = session.auto_reload && tick % kWatchTicks == 0;
    // Running as fast as it goes, the model is taken back only when the tick needs it.
    const bool left_changed = left != session.edit.left_was_down;
    if (left || left_changed || right || !commands.empty() || watch_due)
        reclaim(background, session);
    if (background.released()) {
        session.left_stroke.lift();
        session.right_stroke.lift();
        return;
    }
    if (edit_with_left(session, automaton, left, keyboard.shift, session.edit.pointer)) {
        left = false;
        note_click(desk);
    }
    session.paint(automaton, current_view(automaton, session), left, right, mouse_x, mouse_y);
    bool windows = false;
    for (const Command command : commands) {
        const bool box = apply(command, session, automaton, desk);
        windows = box || windows || opens_window(command);
    }
    // Auto-reload shows no box: a broken file is said in the title, the panel and on stderr.
    if (watch_due) follow_rule_file(automaton, session);
    if (session.running && !session.speed.fastest()) {
        if (tick_count.load() > kBehindTicks) {
            session.speed.drop_credit();
        } else {
            windows = say_if_out_of_memory(session.run_paced(automaton)) || windows;
        }
    }
    if (windows) session.keys.settle(read_keyboard());
}

// The run on the second thread ran out of memory: the model back, paused, and the box.
void follow_out_of_memory(BackgroundRun& background, Session& session) {
    if (!background.released() || !background.out_of_memory()) return;
    reclaim(background, session);
    session.pause();
    say_if_out_of_memory(Outcome::no_memory(kGenerationNoMemory));
    session.keys.settle(read_keyboard());
}

// All pending ticks, unless one arrives while a tick is handled: then the screen is redrawn first.
void handle_pending_ticks(Automaton& automaton, Session& session, BackgroundRun& background,
                          std::int64_t& ticks, Desk& desk) {
    while (tick_count.load() > 0) {
        const std::int32_t pending = tick_count.load();
        handle_tick(automaton, session, background, ++ticks, desk);
        if (tick_count.fetch_sub(1) - 1 >= pending) break;
    }
}

// The title is set when its text changes, while running at most four times a second: a number
// that changes every frame cannot be read anyway.
class TitleKeeper {
public:
    // `shown`: the model as drawn (`counted` counts it), read only when the title may change.
    void update(const Session& session, const Automaton& shown, FrameCount& counted) {
        const auto now = RateMeter::Clock::now();
        if (session.running != was_running_) {
            rate_.reset();
            was_running_ = session.running;
        }
        const double rate = session.running ? rate_.update(now, session.generation) : 0.0;
        if (session.running && now - set_at_ < std::chrono::milliseconds(250)) return;
        std::string title = window_title(session, rate, non_default_cells(shown, counted.population()));
        if (title == shown_) return;
        set_window_title(title.c_str());
        shown_ = std::move(title);
        set_at_ = now;
    }

private:
    RateMeter rate_;
    bool was_running_ = false;
    std::string shown_;
    RateMeter::Clock::time_point set_at_{};
};

// With palette=rules, the palette follows the rule set: set again whenever one loads.
class PaletteKeeper {
public:
    void update(const Automaton& automaton, const Session& session) {
        if (!session.rules_palette || session.rules_loads == made_for_) return;
        PALETTE palette;
        make_rules_palette(automaton.cell_types, palette);
        set_palette(palette);
        made_for_ = session.rules_loads;
    }

private:
    std::uint64_t made_for_ = 0;
};

}  // namespace

void run_main_loop(Automaton& automaton, Session& session, BITMAP* back_buffer) {
    BackgroundRun background(automaton, session.history);
    Desk desk(back_buffer);
    FrameCopy frame;
    TitleKeeper title;
    PaletteKeeper palette;
    OverlayKeeper overlays;
    std::int64_t ticks = 0;
    std::int64_t released_at = 0;  // the generation when the background run last took over
    keyboard_lowlevel_callback = note_strike;
    // Return that chose the rule file in the start-up dialog is no Enter for the program.
    session.keys.settle(read_keyboard());
    while (!session.quit) {
        if (session.running && session.speed.fastest() && !background.released()) {
            session.mark_run_start(automaton);
            frame.refresh(automaton, session.rules_loads);
            session.sync_generation();
            released_at = session.generation;
            background.release();
        }
        const bool away = background.released();
        const Automaton& shown = away ? frame.shown(background) : automaton;
        palette.update(shown, session);
        FrameCount counted(shown);
        draw_frame(shown, counted, session, desk, overlays);
        if (session.running) ++session.totals.frames;
        if (away) session.generation = released_at + background.made();
        title.update(session, shown, counted);
        wait_for_tick();
        handle_pending_ticks(automaton, session, background, ticks, desk);
        follow_out_of_memory(background, session);
    }
    reclaim(background, session);
    session.pause();
    stop_recording(desk, session);
}

}  // namespace cellsim
