// What the held keys ask for on one tick of the desktop program.
#pragma once

#include <cstdint>

namespace cellsim {

// The key commands, in the order they are tried on a tick.
enum class Command { None, Step, LoadGrid, LoadRules, Save, Quit };

struct HeldKeys {
    bool space = false, l = false, r = false, s = false, esc = false;
};

// At most one command per tick: the first whose key is held, Space only once its cool-down is over.
Command command_for(HeldKeys keys, std::int32_t step_cooldown);

}  // namespace cellsim
