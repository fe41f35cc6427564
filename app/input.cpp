#include "app/input.hpp"

namespace cellsim {

Command command_for(HeldKeys keys, std::int32_t step_cooldown) {
    if (keys.space && step_cooldown == 0) return Command::Step;
    if (keys.l) return Command::LoadGrid;
    if (keys.r) return Command::LoadRules;
    if (keys.s) return Command::Save;
    if (keys.esc) return Command::Quit;
    return Command::None;
}

}  // namespace cellsim
