// The window's title: what is going on, at a glance.
#pragma once

#include <string>

#include "app/session.hpp"

namespace cellsim {

inline constexpr const char* kProgramName = "cellsim";

// "life.xml - generation 120 - running 29.8 gen/s (speed 30/s) - cellsim", "paused (speed 30/s)"
// when paused, " - auto-reload" before the program's name when that is on, then
// " - RULES NOT RELOADED" after an automatic reload failed; the program's name alone before
// a rule file is loaded.
std::string window_title(const Session& session, double generations_per_second);

}  // namespace cellsim
