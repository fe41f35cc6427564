// The commands of the desktop program that edit with the selection and the clipboard, move by
// many generations or take pictures of the window, and what the loop keeps for them.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/input.hpp"
#include "app/record.hpp"
#include "app/session.hpp"
#include "app/x_clipboard.hpp"
#include "automaton/automaton.hpp"

struct BITMAP;

namespace cellsim {

// What the loop keeps beside the session: the X clipboard, a recording, the frame drawn last.
struct Desk {
    explicit Desk(BITMAP* back);
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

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

// One of the commands above; true when a box or a dialog was shown, which took the keys
// pressed while it was open.
bool apply_desk_command(Command command, Session& session, Automaton& automaton, Desk& desk);

// The entry's text accepted as N's count, or as the generation to go to: a text that is no
// number in range is refused in the entry. The second is true when a box was shown.
void step_count_entered(Session& session);
bool generation_entered(Session& session, Automaton& automaton);

// For the edit log: a command that may change cells, a click that selected or placed.
void note_edit(Desk& desk, Command command);
void note_click(Desk& desk);
// A frame is on the screen: the edit log's line, the recording's frame.
void frame_drawn(Desk& desk, Session& session);
void stop_recording(Desk& desk, Session& session);

}  // namespace cellsim
