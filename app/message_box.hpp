// Telling the user: the library's message box, and a titled error box for unreadable rule files.
#pragma once

#include <string>
#include <vector>

namespace cellsim {

// A blocking message box (xmessage on X11); the text is shown as it is, percent signs too.
void show_message(const std::string& text);

// A blocking error box with a title, above the program's window, the text also on stderr for a
// user who started the program from a terminal.
void show_error_box(const std::string& title, const std::string& text);

// The ending signals (SIGINT, SIGTERM, SIGHUP) not ignored now: nohup's SIGHUP stays ignored.
// Ask before the library is set up, which installs its own handlers.
std::vector<int> ending_signals();

// From now on those signals end the program at once, with the signal's own status, and take an
// open box's process with them; the others of the three are ignored. The library's handlers shut it down from inside the handler,
// which aborts when its input thread is inside X at that moment. Call once the library is set up.
void end_on_signals(const std::vector<int>& signals);

}  // namespace cellsim
