// Start-up of the desktop program: the library, the window and the 30 Hz tick.
#pragma once

#include <atomic>
#include <cstdint>

#include "files/settings.hpp"

namespace cellsim {

// Ticks of the 30 Hz timer that the main loop has not handled yet. The timer thread adds, the
// main loop takes: the one value the two threads share.
extern std::atomic<std::int32_t> tick_count;

// The window size from settings.ini in the current directory.
WindowSize load_window_size();
// settings.ini's [Step] random= in the current folder: where the step's numbers come from.
RandomMode load_random_mode();
// settings.ini's [Display] palette=rules in the current folder.
bool load_rules_palette();

// The library, keyboard, mouse, timer, tick and a window of the given size (windowed, else safe
// mode) with the default palette. The exit code when there is no window (said on stderr, and in
// a box where there is a display), 0 when there is one.
int init_display(WindowSize size);

}  // namespace cellsim
