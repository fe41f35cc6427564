#include "app/main_loop.hpp"

#include <allegro.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/background_run.hpp"
#include "app/commands.hpp"
#include "app/display.hpp"
#include "app/edits.hpp"
#include "app/record.hpp"
#include "app/x_clipboard.hpp"
#include "app/frame.hpp"
#include "app/input.hpp"
#include "app/message_box.hpp"
#include "app/paint.hpp"
#include "app/view_input.hpp"
#include "app/speed.hpp"
#include "app/title.hpp"
#include "files/grid_file.hpp"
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
            session.fill.percent(),
            session.reload_error.empty() ? "" : "Rules not reloaded:\n" + session.reload_error};
}

// What the loop keeps beside the session: the X clipboard, a recording, the frame drawn last.
struct Desk {
    BITMAP* back_buffer = nullptr;
    XClipboard clipboard;
    std::unique_ptr<WindowRecording> recording;
    // CELLSIM_EDIT_LOG names a file that gets a line for each edit: the frame it was made in and
    // the frame that first shows it, to measure how soon edits show while running.
    std::FILE* edit_log = nullptr;
    std::int64_t frames = 0;
    std::string edit_pending;  // an edit made since the last frame, for the log
    std::chrono::steady_clock::time_point edit_at{};
};

void stop_recording(Desk& desk, Session& session) {
    if (!desk.recording) return;
    const Outcome finished = desk.recording->finish();
    desk.recording.reset();
    session.recording.clear();
    if (!finished) show_message(finished.message);
}

void draw_frame(const Automaton& automaton, Session& session, Desk& desk) {
    BITMAP* back_buffer = desk.back_buffer;
    const Viewport viewport = current_view(automaton, session);
    draw_frame_contents(automaton, session, viewport, back_buffer);
    draw_edit_overlay(automaton, session, viewport, back_buffer);
    draw_view_overlays(automaton, session.view, panel_info(session), back_buffer);
    acquire_screen();
    blit(back_buffer, screen, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
    release_screen();
    ++desk.frames;
    if (desk.edit_log && !desk.edit_pending.empty()) {
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - desk.edit_at);
        std::fprintf(desk.edit_log, "%s shown in frame %lld, %.1f ms after the input was read%s\n",
                     desk.edit_pending.c_str(), static_cast<long long>(desk.frames),
                     static_cast<double>(took.count()) / 1000.0,
                     session.running ? " (running)" : "");
        std::fflush(desk.edit_log);
        desk.edit_pending.clear();
    }
    if (desk.recording) {
        const Outcome added = desk.recording->add(back_buffer);
        if (!added) {
            desk.recording.reset();
            session.recording.clear();
            show_message(added.message);
        }
    }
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

KeyboardState read_keyboard() {
    KeyboardState state;
    for (int k = 0; k < KEY_MAX; ++k) state.down[static_cast<std::size_t>(k)] = key[k] != 0;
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
            return false;
        case Command::PasteFile:
        case Command::SetStepMany:
        case Command::GoToGeneration:
        case Command::Screenshot:
            return true;
    }
    return false;
}

// The commands whose change of the cells the edit log times.
const char* edit_name(Command command) {
    switch (command) {
        case Command::Clear: return "clear";
        case Command::RandomFill:
        case Command::SparserFill:
        case Command::DenserFill: return "fill";
        case Command::Cut: return "cut";
        case Command::Paste: return "paste";
        case Command::RotateClockwise:
        case Command::RotateAnticlockwise: return "rotation";
        case Command::FlipLeftRight:
        case Command::FlipTopBottom: return "flip";
        case Command::Reset: return "reset";
        default: return nullptr;
    }
}

// A number typed into the entry, within bounds; nothing when it is none.
std::optional<std::int64_t> number_in(const std::string& text, std::int64_t low,
                                      std::int64_t high) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || value < low || value > high) return std::nullopt;
    return value;
}

constexpr std::int64_t kMostGenerations = 1'000'000'000;

// The cells of a grid file, without the default cells around them, to be pasted.
std::optional<Pattern> pattern_from_file(const Automaton& automaton, const std::string& path) {
    Automaton holder(automaton.window_width(), automaton.window_height());
    holder.width = automaton.width;
    holder.height = automaton.height;
    holder.cell_types = automaton.cell_types;
    holder.type_by_name = automaton.type_by_name;
    holder.default_cell = automaton.default_cell;
    holder.fill(to_cell(automaton.default_cell));
    const Outcome loaded = load_grid(holder, path);
    if (!loaded) {
        show_message(loaded.message);
        return std::nullopt;
    }
    const Cell blank = to_cell(automaton.default_cell);
    const Pattern whole = copy_box(holder.cells, {0, 0, holder.width, holder.height}, blank);
    const CellBox box = bounding_box(whole, blank);
    if (box.empty()) {
        show_message("Nothing to paste: every cell of " + path + " is the default cell.");
        return std::nullopt;
    }
    return crop(whole, box);
}

void paste_command(Session& session, const Automaton& automaton, Desk& desk) {
    // Text from another program comes first; our own copy comes back the same.
    if (const auto text = desk.clipboard.text(std::chrono::milliseconds(300))) {
        std::string problem;
        if (auto pattern = rle_pattern(*text, automaton.width, automaton.height, problem)) {
            start_paste(session, *pattern);
            return;
        }
    }
    start_paste(session, session.edit.clipboard);
}

// A generation that ran out of memory: the box, and the program goes on. True when it was shown.
bool say_if_out_of_memory(const Outcome& made) {
    if (made) return false;
    show_error_box(kNoMemoryTitle, made.message + "\n");
    return true;
}

// True when a box was shown, which took the keys pressed while it was open.
bool apply(Command command, Session& session, Automaton& automaton, Desk& desk) {
    if (const char* name = edit_name(command); name && desk.edit_log) {
        desk.edit_pending = std::string(name) + " in frame " + std::to_string(desk.frames);
        desk.edit_at = std::chrono::steady_clock::now();
    }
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
            if (!fill_selection(session, automaton)) session.random_fill(automaton);
            break;
        case Command::SparserFill:
            if (!fill_selection(session, automaton, -1)) session.random_fill(automaton, -1);
            break;
        case Command::DenserFill:
            if (!fill_selection(session, automaton, +1)) session.random_fill(automaton, +1);
            break;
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
            select_all(session, automaton);
            break;
        case Command::Deselect:
            deselect(session);
            break;
        case Command::Copy:
        case Command::Cut:
            if (command == Command::Copy ? copy_selection(session, automaton)
                                         : cut_selection(session, automaton))
                desk.clipboard.offer(
                    pattern_rle(session.edit.clipboard, automaton.cell_types.size()));
            break;
        case Command::Paste:
            paste_command(session, automaton, desk);
            break;
        case Command::PasteFile:
            if (const auto path = choose_file("Please select a grid file to paste.",
                                              "TXT;BMP;PNG;RLE;/-d")) {
                if (const auto pattern = pattern_from_file(automaton, *path))
                    start_paste(session, *pattern);
            }
            break;
        case Command::RotateClockwise:
            transform(session, automaton, Transform::Clockwise);
            break;
        case Command::RotateAnticlockwise:
            transform(session, automaton, Transform::Anticlockwise);
            break;
        case Command::FlipLeftRight:
            transform(session, automaton, Transform::LeftRight);
            break;
        case Command::FlipTopBottom:
            transform(session, automaton, Transform::TopBottom);
            break;
        case Command::Reset:
            reset_to_run_start(session, automaton);
            break;
        case Command::StepMany:
            return say_if_out_of_memory(step_generations(session, automaton, session.step_count));
        case Command::SetStepMany:
            if (const auto typed = ask_text("Generations N computes at once:",
                                            std::to_string(session.step_count))) {
                if (const auto n = number_in(*typed, 1, kMostGenerations)) {
                    session.step_count = *n;
                } else {
                    show_message("N stays " + std::to_string(session.step_count) + ": \"" +
                                 *typed + "\" is not a number from 1 to 1000000000.");
                }
            }
            break;
        case Command::GoToGeneration:
            if (const auto typed = ask_text("Go to generation:", std::to_string(session.generation))) {
                const auto target = number_in(*typed, 0, kMostGenerations);
                if (!target) {
                    show_message("\"" + *typed + "\" is not a generation from 0 to 1000000000.");
                    break;
                }
                Outcome made;
                const std::string note = go_to_generation(session, automaton, *target, made);
                if (say_if_out_of_memory(made)) return true;
                if (!note.empty()) show_message(note);
            }
            break;
        case Command::Screenshot: {
            const std::string path = unused_name("screenshot", ".png");
            if (const Outcome saved = save_window_png(desk.back_buffer, path); !saved)
                show_message(saved.message);
            break;
        }
        case Command::Record:
            if (desk.recording) {
                stop_recording(desk, session);
            } else {
                desk.recording = std::make_unique<WindowRecording>(unused_name("recording", ".gif"));
                session.recording = desk.recording->path();
            }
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

void handle_tick(Automaton& automaton, Session& session, BackgroundRun& background,
                 std::int64_t tick, Desk& desk) {
    session.tick();
    poll_mouse();
    poll_keyboard();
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
        if (desk.edit_log && desk.edit_pending.empty()) {
            desk.edit_pending = "click in frame " + std::to_string(desk.frames);
            desk.edit_at = std::chrono::steady_clock::now();
        }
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
    void update(const Session& session) {
        const auto now = RateMeter::Clock::now();
        if (session.running != was_running_) {
            rate_.reset();
            was_running_ = session.running;
        }
        const double rate = session.running ? rate_.update(now, session.generation) : 0.0;
        if (session.running && now - set_at_ < std::chrono::milliseconds(250)) return;
        std::string title = window_title(session, rate);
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

}  // namespace

void run_main_loop(Automaton& automaton, Session& session, BITMAP* back_buffer) {
    BackgroundRun background(automaton, session.history);
    Desk desk;
    desk.back_buffer = back_buffer;
    if (const char* log = std::getenv("CELLSIM_EDIT_LOG"); log && *log)
        desk.edit_log = std::fopen(log, "w");
    FrameCopy frame;
    TitleKeeper title;
    std::int64_t ticks = 0;
    std::int64_t released_at = 0;  // the generation when the background run last took over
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
        draw_frame(shown, session, desk);
        if (session.running) ++session.totals.frames;
        if (away) session.generation = released_at + background.made();
        title.update(session);
        wait_for_tick();
        handle_pending_ticks(automaton, session, background, ticks, desk);
        follow_out_of_memory(background, session);
    }
    reclaim(background, session);
    session.pause();
    stop_recording(desk, session);
    if (desk.edit_log) std::fclose(desk.edit_log);
}

}  // namespace cellsim
