/*
 * Carries out the commands that work on selections, patterns, files and recordings, reads the
 * numbers typed into the entry, and times how long an edit takes to reach the screen.
 * apply_desk_command sends a command on to the session's edit functions or to the clipboard, file
 * and recording code. The Desk keeps what lasts between frames: the clipboard, the back buffer, an
 * open recording and the edit log. For the timing, note_edit or note_click stores a pending entry
 * with its start time, and the next frame_drawn writes and clears it. Failures are told in a box,
 * or by refusing the entry when a typed number is bad.
 */
#include "app/desk_commands.hpp"

#include <allegro.h>

#include <charconv>
#include <cstdlib>
#include <optional>

#include "app/commands.hpp"
#include "app/edits.hpp"
#include "app/message_box.hpp"
#include "app/pattern.hpp"
#include "files/formats.hpp"

namespace cellsim {

namespace {

// The commands whose change of the cells the edit log times.
const char* edit_name(Command command) {
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when Command grows. A null name tells note_edit to log nothing.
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
        case Command::None:
        case Command::Step:
        case Command::LoadGrid:
        case Command::LoadRules:
        case Command::Save:
        case Command::Quit:
        case Command::RunPause:
        case Command::Faster:
        case Command::Slower:
        case Command::Undo:
        case Command::Redo:
        case Command::SaveAs:
        case Command::ReloadRules:
        case Command::AutoReload:
        case Command::SelectAll:
        case Command::Deselect:
        case Command::Copy:
        case Command::PasteFile:
        case Command::StepMany:
        case Command::SetStepMany:
        case Command::GoToGeneration:
        case Command::Screenshot:
        case Command::Record:
        case Command::TypeRule:
        case Command::RulesInWords:
        case Command::GridLines:
        case Command::FillChoices:
        case Command::Recent:
            return nullptr;
    }
    return nullptr;
}

// A number typed into the entry, within bounds; nothing when it is none.
std::optional<std::int64_t> number_in(const std::string& text, std::int64_t low,
                                      std::int64_t high) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be the number: "12x" stops at the x, short of the end, and is turned
    // down. Empty text, a leading space or plus sign, and a value too large for 64 bits are turned
    // down as well.
    if (error != std::errc{} || stop != end || value < low || value > high) return std::nullopt;
    return value;
}

// The highest value either entry accepts, itself included. The refusal texts below spell the
// number out, so they must change together with it.
constexpr std::int64_t kMostGenerations = 1'000'000'000;

// The cells of a grid file, without the default cells around them, to be pasted.
std::optional<Pattern> pattern_from_file(const Automaton& automaton, const std::string& path) {
    // The file is loaded into a scratch automaton with the same window, used size and cell types,
    // so the model stays untouched whether or not the load succeeds.
    Automaton holder(automaton.window_width(), automaton.window_height());
    holder.width = automaton.width;
    holder.height = automaton.height;
    holder.cell_types = automaton.cell_types;
    holder.type_by_name = automaton.type_by_name;
    holder.default_cell = automaton.default_cell;
    // The background is the same default cell that serves as blank below, so cells still holding
    // it do not count towards the bounding box.
    holder.fill(to_cell(automaton.default_cell));
    const Outcome loaded = load_grid_file(holder, path, Offer::DesktopLoad);
    if (!loaded) {
        show_message(loaded.message);
        return std::nullopt;
    }
    const Cell blank = to_cell(automaton.default_cell);
    // Only the used part is copied, starting at 0,0. The box found next is therefore in the
    // coordinates of this copy, as crop needs.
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
        // The reason is not shown: text that gives no pattern just leads to the session's own
        // clipboard being pasted.
        std::string problem;
        if (auto pattern = rle_pattern(*text, automaton.width, automaton.height, problem)) {
            start_paste(session, *pattern);
            return;
        }
    }
    start_paste(session, session.edit.clipboard);
}

}  // namespace

Desk::Desk(BITMAP* back) : back_buffer(back) {
    // An unset or empty variable leaves logging off, and so does a file that cannot be opened,
    // because the functions below test edit_log before using it. Mode "w" empties a log left by an
    // earlier run.
    if (const char* log = std::getenv("CELLSIM_EDIT_LOG"); log && *log)
        edit_log = std::fopen(log, "w");
}

Desk::~Desk() {
    // fclose must not be given a null pointer, hence the test. An edit no frame has shown yet is
    // not written.
    if (edit_log) std::fclose(edit_log);
}

// Sets the count StepMany uses. A bad number leaves the old count in place, and the refusal names
// it.
void step_count_entered(Session& session) {
    if (const auto n = number_in(session.entry.text(), 1, kMostGenerations)) {
        session.step_count = *n;
        return;
    }
    session.entry.refuse("N stays " + std::to_string(session.step_count) +
                         ": that is not a number from 1 to 1000000000");
}

// True means a box was shown, either for lack of memory or for the note go_to_generation returned.
// A refused number returns false, since it goes back to the entry. Memory is checked first, so
// only one box appears.
bool generation_entered(Session& session, Automaton& automaton) {
    const auto target = number_in(session.entry.text(), 0, kMostGenerations);
    if (!target) {
        session.entry.refuse("that is not a generation from 0 to 1000000000");
        return false;
    }
    Outcome made;
    const std::string note = go_to_generation(session, automaton, *target, made);
    if (say_if_out_of_memory(made)) return true;
    if (note.empty()) return false;
    show_message(note);
    return true;
}

// A later command replaces a pending entry, so the log times the last one noted before the frame.
void note_edit(Desk& desk, Command command) {
    const char* name = edit_name(command);
    if (!name || !desk.edit_log) return;
    desk.edit_pending = std::string(name) + " in frame " + std::to_string(desk.frames);
    desk.edit_at = std::chrono::steady_clock::now();
}

// Unlike a command, a click never replaces a pending entry: the first click since the last logged
// frame is the one timed.
void note_click(Desk& desk) {
    if (!desk.edit_log || !desk.edit_pending.empty()) return;
    desk.edit_pending = "click in frame " + std::to_string(desk.frames);
    desk.edit_at = std::chrono::steady_clock::now();
}

void frame_drawn(Desk& desk, Session& session) {
    // Counted before the entry is written: an edit noted while the count was 41 is logged as shown
    // in frame 42.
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
        const Outcome added = desk.recording->add(desk.back_buffer);
        if (!added) {
            // Dropped before the message, so later frames do not try to add to it and repeat the
            // box.
            desk.recording.reset();
            session.recording.clear();
            show_message(added.message);
        }
    }
}

void stop_recording(Desk& desk, Session& session) {
    if (!desk.recording) return;
    // The outcome is kept because the recording is gone by the time the message is shown.
    const Outcome finished = desk.recording->finish();
    desk.recording.reset();
    session.recording.clear();
    if (!finished) show_message(finished.message);
}

// The result is true only when StepMany ran out of memory and its box was shown; the other
// commands return false, even after showing a message.
bool apply_desk_command(Command command, Session& session, Automaton& automaton, Desk& desk) {
    switch (command) {
        case Command::SelectAll:
            select_all(session, automaton);
            break;
        case Command::Deselect:
            deselect(session);
            break;
        case Command::Copy:
        case Command::Cut:
            // Exactly one of the two runs. The system clipboard is offered the pattern only when
            // that one reports success, so a failed copy leaves the earlier offer alone.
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
                                              selector_filter(Offer::DesktopLoad).c_str())) {
                // When there is no pattern, pattern_from_file has already said why.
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
                // The same command starts and stops a recording. The session holds its path while
                // it runs, and the path is cleared when it ends or fails.
                desk.recording = std::make_unique<WindowRecording>(unused_name("recording", ".gif"));
                session.recording = desk.recording->path();
            }
            break;
        // The main loop's own commands: it hands none of them here.
        case Command::SetStepMany:
        case Command::GoToGeneration:
        case Command::None:
        case Command::Step:
        case Command::LoadGrid:
        case Command::LoadRules:
        case Command::Save:
        case Command::Quit:
        case Command::RunPause:
        case Command::Faster:
        case Command::Slower:
        case Command::Undo:
        case Command::Redo:
        case Command::Clear:
        case Command::RandomFill:
        case Command::SparserFill:
        case Command::DenserFill:
        case Command::SaveAs:
        case Command::ReloadRules:
        case Command::AutoReload:
        case Command::TypeRule:
        case Command::RulesInWords:
        case Command::GridLines:
        case Command::FillChoices:
        case Command::Recent:
            break;
    }
    return false;
}

}  // namespace cellsim
