#include "app/input.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace cellsim {
namespace {

TEST(CommandOrder, OneCommandPerTickInTheOrderSpaceLRSEsc) {
    struct Case {
        HeldKeys keys;
        std::int32_t cooldown;
        Command want;
    };
    const std::vector<Case> cases = {
        {{}, 0, Command::None},
        {{.space = true}, 0, Command::Step},
        {{.space = true}, 3, Command::None},  // the cool-down still runs
        {{.l = true}, 0, Command::LoadGrid},
        {{.r = true}, 0, Command::LoadRules},
        {{.s = true}, 0, Command::Save},
        {{.esc = true}, 0, Command::Quit},
        // Esc on the tick a generation starts does nothing; during the cool-down it ends the
        // program
        {{.space = true, .esc = true}, 0, Command::Step},
        {{.space = true, .esc = true}, 1, Command::Quit},
        {{.space = true, .l = true, .r = true, .s = true, .esc = true}, 0, Command::Step},
        {{.space = true, .l = true, .r = true, .s = true, .esc = true}, 5, Command::LoadGrid},
        {{.r = true, .s = true, .esc = true}, 0, Command::LoadRules},
        {{.s = true, .esc = true}, 0, Command::Save},
        {{.l = true, .esc = true}, 2, Command::LoadGrid},
    };
    for (const Case& c : cases) {
        const HeldKeys k = c.keys;
        EXPECT_EQ(command_for(k, c.cooldown), c.want)
            << "space " << k.space << " l " << k.l << " r " << k.r << " s " << k.s << " esc "
            << k.esc << ", cool-down " << c.cooldown;
    }
}

}  // namespace
}  // namespace cellsim
