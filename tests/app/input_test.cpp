#include "app/input.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cellsim {
namespace {

using Commands = std::vector<Command>;

KeyboardState keys(const std::vector<int>& down, bool ctrl = false, bool shift = false) {
    KeyboardState state;
    for (const int k : down) state.down[static_cast<std::size_t>(k)] = true;
    state.ctrl = ctrl;
    state.shift = shift;
    return state;
}

TEST(KeysOfOld, OneCommandPerTickInTheOrderSpaceLRSEsc) {
    struct Case {
        std::vector<int> held;
        std::int32_t cooldown;
        Command want;
    };
    const std::vector<Case> cases = {
        {{}, 0, Command::None},
        {{KEY_SPACE}, 0, Command::Step},
        {{KEY_SPACE}, 3, Command::None},  // the cool-down still runs
        {{KEY_L}, 0, Command::LoadGrid},
        {{KEY_R}, 0, Command::LoadRules},
        {{KEY_S}, 0, Command::Save},
        {{KEY_ESC}, 0, Command::Quit},
        // Esc on the tick a generation starts does nothing; during the cool-down it ends the
        // program
        {{KEY_SPACE, KEY_ESC}, 0, Command::Step},
        {{KEY_SPACE, KEY_ESC}, 1, Command::Quit},
        {{KEY_SPACE, KEY_L, KEY_R, KEY_S, KEY_ESC}, 0, Command::Step},
        {{KEY_SPACE, KEY_L, KEY_R, KEY_S, KEY_ESC}, 5, Command::LoadGrid},
        {{KEY_R, KEY_S, KEY_ESC}, 0, Command::LoadRules},
        {{KEY_S, KEY_ESC}, 0, Command::Save},
        {{KEY_L, KEY_ESC}, 2, Command::LoadGrid},
    };
    for (const Case& c : cases) {
        // Held, they give their command on every tick, the first as on the later ones.
        KeyTracker tracker;
        const Commands want = c.want == Command::None ? Commands{} : Commands{c.want};
        for (int tick = 0; tick < 3; ++tick)
            EXPECT_EQ(tracker.update(keys(c.held), c.cooldown), want)
                << "case " << (&c - cases.data()) << ", tick " << tick;
    }
}

TEST(NewKeys, GiveTheirCommandOncePerPress) {
    struct Case {
        KeyboardState press;
        Command want;
    };
    const std::vector<Case> cases = {
        {keys({KEY_ENTER}), Command::RunPause},
        {keys({KEY_ENTER_PAD}), Command::RunPause},
        {keys({KEY_EQUALS}), Command::Faster},
        {keys({KEY_EQUALS}, false, true), Command::Faster},  // +
        {keys({KEY_PLUS_PAD}), Command::Faster},
        {keys({KEY_MINUS}), Command::Slower},
        {keys({KEY_MINUS_PAD}), Command::Slower},
        {keys({KEY_Z}, true), Command::Undo},
        {keys({KEY_Z}, true, true), Command::Redo},
        {keys({KEY_Y}, true), Command::Redo},
        {keys({KEY_DEL}), Command::Clear},
        {keys({KEY_5}), Command::RandomFill},
        {keys({KEY_5}, false, true), Command::SparserFill},
        {keys({KEY_5}, true), Command::DenserFill},
        {keys({KEY_S}, true), Command::SaveAs},
        {keys({KEY_R}, true), Command::ReloadRules},
        {keys({KEY_A}), Command::AutoReload},
        {keys({KEY_A}, true), Command::SelectAll},
        {keys({KEY_A}, true, true), Command::Deselect},
        {keys({KEY_C}, true), Command::Copy},
        {keys({KEY_X}, true), Command::Cut},
        {keys({KEY_V}, true), Command::Paste},
        {keys({KEY_L}, false, true), Command::PasteFile},
        {keys({KEY_STOP}), Command::RotateClockwise},
        {keys({KEY_STOP}, false, true), Command::RotateClockwise},  // >
        {keys({KEY_COMMA}), Command::RotateAnticlockwise},
        {keys({KEY_COMMA}, false, true), Command::RotateAnticlockwise},  // <
        {keys({KEY_X}), Command::FlipLeftRight},
        {keys({KEY_Y}), Command::FlipTopBottom},
        {keys({KEY_HOME}), Command::Reset},
        {keys({KEY_N}), Command::StepMany},
        {keys({KEY_N}, false, true), Command::SetStepMany},
        {keys({KEY_G}, true), Command::GoToGeneration},
        {keys({KEY_F12}), Command::Screenshot},
        {keys({KEY_F11}), Command::Record},
    };
    for (const Case& c : cases) {
        KeyTracker tracker;
        const auto name = "case " + std::to_string(&c - cases.data());
        EXPECT_EQ(tracker.update(c.press, 0), Commands{c.want}) << name;
        EXPECT_EQ(tracker.update(c.press, 0), Commands{}) << name << ": still held";
        EXPECT_EQ(tracker.update(keys({}, c.press.ctrl, c.press.shift), 0), Commands{}) << name;
        EXPECT_EQ(tracker.update(c.press, 0), Commands{c.want}) << name << ": pressed again";
    }
}

TEST(NewKeys, PlainLettersWithoutTheirCtrlMeaningDoNothing) {
    for (const int k : {KEY_Z, KEY_C, KEY_V}) {
        KeyTracker tracker;
        EXPECT_EQ(tracker.update(keys({k}), 0), Commands{});
    }
}

TEST(CtrlChords, KeepTheirMeaningUntilTheKeyIsLetGo) {
    // Ctrl+S saves as, never also to savefile.bmp; nor when Ctrl is let go before S.
    KeyTracker tracker;
    EXPECT_EQ(tracker.update(keys({KEY_LCONTROL}, true), 0), Commands{});
    EXPECT_EQ(tracker.update(keys({KEY_LCONTROL, KEY_S}, true), 0), Commands{Command::SaveAs});
    EXPECT_EQ(tracker.update(keys({KEY_LCONTROL, KEY_S}, true), 0), Commands{});
    EXPECT_EQ(tracker.update(keys({KEY_S}), 0), Commands{});
    EXPECT_EQ(tracker.update(keys({}), 0), Commands{});
    EXPECT_EQ(tracker.update(keys({KEY_S}), 0), Commands{Command::Save});

    // R held first, then Ctrl: still R, whose dialog opens on every tick it is held.
    KeyTracker r;
    EXPECT_EQ(r.update(keys({KEY_R}), 0), Commands{Command::LoadRules});
    EXPECT_EQ(r.update(keys({KEY_R, KEY_RCONTROL}, true), 0), Commands{Command::LoadRules});
    EXPECT_EQ(r.update(keys({}), 0), Commands{});
    EXPECT_EQ(r.update(keys({KEY_R}, true), 0), Commands{Command::ReloadRules});
    EXPECT_EQ(r.update(keys({KEY_R}), 0), Commands{});
}

// A key that went down and up between two looks, with the modifiers it went down with.
KeyboardState struck(int k, bool ctrl = false, bool shift = false) {
    KeyboardState state;
    const auto i = static_cast<std::size_t>(k);
    state.struck[i] = true;
    state.struck_with_ctrl[i] = ctrl;
    state.struck_with_shift[i] = shift;
    return state;
}

TEST(Ticks, AKeyStruckBetweenTwoLooksGivesItsCommandOnce) {
    struct Case {
        KeyboardState strike;
        Command want;
    };
    const std::vector<Case> cases = {
        {struck(KEY_EQUALS), Command::Faster},
        {struck(KEY_Z, true), Command::Undo},  // Ctrl let go before the look: still Ctrl+Z
        {struck(KEY_Z, true, true), Command::Redo},
        {struck(KEY_5, false, true), Command::SparserFill},
        {struck(KEY_5), Command::RandomFill},
    };
    for (const Case& c : cases) {
        const auto name = "case " + std::to_string(&c - cases.data());
        KeyTracker tracker;
        EXPECT_EQ(tracker.update(c.strike, 0), Commands{c.want}) << name;
        EXPECT_EQ(tracker.update(keys({}), 0), Commands{}) << name << ": only once";
    }
    // Struck again while still held from before (let go and pressed between the looks): again.
    KeyTracker tracker;
    EXPECT_EQ(tracker.update(keys({KEY_EQUALS}), 0), Commands{Command::Faster});
    KeyboardState again = struck(KEY_EQUALS);
    again.down[KEY_EQUALS] = true;
    EXPECT_EQ(tracker.update(again, 0), Commands{Command::Faster});
    EXPECT_EQ(tracker.update(keys({KEY_EQUALS}), 0), Commands{});
    // A struck key that is down at the look counts once, not as a strike and a new key.
    KeyTracker fresh;
    EXPECT_EQ(fresh.update(again, 0), Commands{Command::Faster});
    // Ctrl down at the look counts even where the strike did not see it (Ctrl+A, not A).
    KeyboardState chord = struck(KEY_A);
    chord.down[KEY_A] = chord.down[KEY_LCONTROL] = true;
    chord.ctrl = true;
    KeyTracker a;
    EXPECT_EQ(a.update(chord, 0), Commands{Command::SelectAll});
}

TEST(Ticks, PressedKeysComeBeforeTheHeldKeysCommand) {
    KeyTracker tracker;
    EXPECT_EQ(tracker.update(keys({KEY_SPACE, KEY_ENTER, KEY_DEL}), 0),
              (Commands{Command::RunPause, Command::Clear, Command::Step}));
}

TEST(Ticks, KeysHeldWhenADialogClosesWereMeantForIt) {
    // Return accepted a file dialog and is still down: no run starts. L held still reopens its
    // dialog, as it always did.
    KeyTracker tracker;
    tracker.settle(keys({KEY_ENTER, KEY_L}));
    EXPECT_EQ(tracker.update(keys({KEY_ENTER, KEY_L}), 0), Commands{Command::LoadGrid});
    EXPECT_EQ(tracker.update(keys({}), 0), Commands{});
    EXPECT_EQ(tracker.update(keys({KEY_ENTER}), 0), Commands{Command::RunPause});
}

TEST(Table, EveryCommandHasAKeyAndEveryKeyOneMeaning) {
    std::vector<int> bound(static_cast<std::size_t>(kLastCommand) + 1, 0);
    for (const KeyBinding& row : key_bindings()) ++bound.at(static_cast<std::size_t>(row.command));
    for (std::size_t c = 1; c < bound.size(); ++c) EXPECT_GT(bound[c], 0) << "command " << c;
    // No two rows of the same trigger take the same key with the same modifiers.
    for (const KeyBinding& a : key_bindings()) {
        for (const KeyBinding& b : key_bindings()) {
            if (&a == &b || a.scancode != b.scancode || a.trigger != b.trigger) continue;
            const auto overlap = [](Modifier x, Modifier y) {
                return x == Modifier::Either || y == Modifier::Either || x == y;
            };
            EXPECT_FALSE(overlap(a.ctrl, b.ctrl) && overlap(a.shift, b.shift))
                << a.keys << " and " << b.keys;
        }
    }
}

}  // namespace
}  // namespace cellsim
