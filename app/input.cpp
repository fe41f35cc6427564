/*
 * Turns successive keyboard snapshots into the commands of each tick, driven by one constant table
 * of keys, modifiers and triggers. A snapshot is compared with the key state kept from the one
 * before to find new presses, and each new press latches the Ctrl and Shift state it came with.
 * Rows are matched against those latched bits, not the current modifiers, so letting go of Ctrl
 * cannot change what a held key means. Both entry points store the new snapshot through the same
 * helper, but settling returns no commands. The order of the table decides the order of commands
 * and which held key wins.
 */
#include "app/input.hpp"

#include <allegro.h>

#include <array>

namespace cellsim {

namespace {

using enum Modifier;
using enum Trigger;

// Keys with a Ctrl meaning of their own leave their plain meaning to the key without Ctrl.
constexpr std::array kBindings = {
    // The keys of old, tried first and in this order, one of them per tick.
    KeyBinding{KEY_SPACE, Either, Either, Held, Command::Step, "Space",
               "one generation (pauses first when running)"},
    KeyBinding{KEY_L, Either, Up, Held, Command::LoadGrid, "L", "load a grid file"},
    KeyBinding{KEY_R, Up, Either, Held, Command::LoadRules, "R", "load another rule file"},
    KeyBinding{KEY_S, Up, Either, Held, Command::Save, "S", "save the grid as savefile.bmp"},
    KeyBinding{KEY_ESC, Either, Either, Held, Command::Quit, "Esc",
               "quit (asks first when painted work is unsaved)"},
    // Once per press.
    KeyBinding{KEY_ENTER, Up, Either, Pressed, Command::RunPause, "Enter", "run or pause"},
    KeyBinding{KEY_ENTER_PAD, Up, Either, Pressed, Command::RunPause, "", ""},
    KeyBinding{KEY_EQUALS, Up, Either, Pressed, Command::Faster, "+ or =", "faster"},
    KeyBinding{KEY_PLUS_PAD, Up, Either, Pressed, Command::Faster, "", ""},
    KeyBinding{KEY_MINUS, Up, Either, Pressed, Command::Slower, "-", "slower"},
    KeyBinding{KEY_MINUS_PAD, Up, Either, Pressed, Command::Slower, "", ""},
    KeyBinding{KEY_Z, Down, Up, Pressed, Command::Undo, "Ctrl+Z", "undo"},
    KeyBinding{KEY_Z, Down, Down, Pressed, Command::Redo, "Ctrl+Y or Ctrl+Shift+Z", "redo"},
    KeyBinding{KEY_Y, Down, Either, Pressed, Command::Redo, "", ""},
    KeyBinding{KEY_DEL, Up, Either, Pressed, Command::Clear, "Delete",
               "clear the selection, else the grid, to the default"},
    KeyBinding{KEY_5, Up, Up, Pressed, Command::RandomFill, "5",
               "random fill (of the selection, if any) at the density"},
    KeyBinding{KEY_5, Up, Down, Pressed, Command::SparserFill, "Shift+5",
               "random fill, one density sparser"},
    KeyBinding{KEY_5, Down, Either, Pressed, Command::DenserFill, "Ctrl+5",
               "random fill, one density denser"},
    KeyBinding{KEY_S, Down, Either, Pressed, Command::SaveAs, "Ctrl+S",
               "save the grid as .bmp, .png, .txt or .rle"},
    KeyBinding{KEY_R, Down, Either, Pressed, Command::ReloadRules, "Ctrl+R",
               "reload the rule file"},
    KeyBinding{KEY_A, Up, Up, Pressed, Command::AutoReload, "A",
               "auto-reload the rule file when it changes"},
    KeyBinding{KEY_A, Down, Up, Pressed, Command::SelectAll, "Ctrl+A", "select the whole grid"},
    KeyBinding{KEY_A, Down, Down, Pressed, Command::Deselect, "Ctrl+Shift+A",
               "no selection (as does a click outside it)"},
    KeyBinding{KEY_C, Down, Either, Pressed, Command::Copy, "Ctrl+C",
               "copy the selection (to the X clipboard too)"},
    KeyBinding{KEY_X, Down, Either, Pressed, Command::Cut, "Ctrl+X",
               "copy the selection, then clear it"},
    KeyBinding{KEY_V, Down, Either, Pressed, Command::Paste, "Ctrl+V",
               "paste: follows the pointer, a click places it"},
    KeyBinding{KEY_L, Up, Down, Pressed, Command::PasteFile, "Shift+L",
               "paste a grid file's pattern at the pointer"},
    KeyBinding{KEY_STOP, Up, Either, Pressed, Command::RotateClockwise, ". or >",
               "turn the selection or the paste clockwise"},
    KeyBinding{KEY_COMMA, Up, Either, Pressed, Command::RotateAnticlockwise, ", or <",
               "turn the selection or the paste anticlockwise"},
    KeyBinding{KEY_X, Up, Either, Pressed, Command::FlipLeftRight, "X",
               "flip the selection or the paste left-right"},
    KeyBinding{KEY_Y, Up, Either, Pressed, Command::FlipTopBottom, "Y",
               "flip the selection or the paste top-bottom"},
    KeyBinding{KEY_HOME, Either, Either, Pressed, Command::Reset, "Home",
               "back to the grid as the run started (generation 0)"},
    KeyBinding{KEY_N, Up, Up, Pressed, Command::StepMany, "N", "compute N generations at once"},
    KeyBinding{KEY_N, Up, Down, Pressed, Command::SetStepMany, "Shift+N", "set N"},
    KeyBinding{KEY_G, Down, Either, Pressed, Command::GoToGeneration, "Ctrl+G",
               "go to a generation (back through the undo history)"},
    KeyBinding{KEY_F12, Either, Either, Pressed, Command::Screenshot, "F12",
               "save a picture of the window as PNG"},
    KeyBinding{KEY_F11, Either, Either, Pressed, Command::Record, "F11",
               "start or stop recording the window as a GIF"},
    KeyBinding{KEY_T, Up, Up, Pressed, Command::TypeRule, "T",
               "type a rule string (B3/S23, B2/S/C3, R5,C0,...)"},
    KeyBinding{KEY_W, Up, Up, Pressed, Command::RulesInWords, "W",
               "the rules in words (arrows scroll)"},
    KeyBinding{KEY_G, Up, Up, Pressed, Command::GridLines, "G",
               "grid lines and the cell under the pointer outlined"},
    KeyBinding{KEY_F, Down, Either, Pressed, Command::FillChoices, "Ctrl+F",
               "random fill's types and shares (tree=0.6,fire=0.01)"},
    KeyBinding{KEY_O, Up, Up, Pressed, Command::Recent, "O",
               "rule files, grids and rule strings used last"},
};

// Compares a row's demand with the modifier bit latched when the key went down. For example, Up
// with a latched true gives false, which keeps plain S from saving during Ctrl+S.
bool fits(Modifier wanted, bool was_down) {
    switch (wanted) {
        case Up:
            return !was_down;
        case Down:
            return was_down;
        case Either:
            return true;
    }
    // Reached only by a value outside the three enumerators; a row holding one would match no key.
    return false;
}

}  // namespace

// The span views a constant array with static storage, so it stays valid for the whole run. It is
// the same array update() walks, in the same order.
std::span<const KeyBinding> key_bindings() { return kBindings; }

// The caller chooses the key set: new presses for Pressed rows, keys still down for Held rows. The
// latched modifiers must already cover those keys, so remember() has to run first.
bool KeyTracker::matches(const KeyBinding& row, const std::bitset<kScancodes>& keys) const {
    // Indexing a bitset is unchecked, so each row's scancode must lie from 0 to kScancodes - 1.
    const auto k = static_cast<std::size_t>(row.scancode);
    return keys[k] && fits(row.ctrl, with_ctrl_[k]) && fits(row.shift, with_shift_[k]);
}

void KeyTracker::remember(const KeyboardState& now) {
    // The struck keys add what comparing two snapshots misses: a tap already over, and a key let
    // go and pressed again between looks.
    const std::bitset<kScancodes> pressed = (now.down & ~down_) | now.struck;
    // A key struck since the last look has Ctrl if Ctrl was down as it struck or is down now.
    const std::bitset<kScancodes> ctrl = now.struck_with_ctrl | (now.ctrl ? pressed : std::bitset<kScancodes>{});
    // If 5 is tapped with Shift and both are up again by this look, the struck bit still latches
    // Shift, so the tap gives SparserFill rather than RandomFill.
    const std::bitset<kScancodes> shift = now.struck_with_shift | (now.shift ? pressed : std::bitset<kScancodes>{});
    // Only newly pressed keys get new bits; a key still held keeps its own. Bits of released keys
    // linger, but the next press overwrites them before they are matched.
    with_ctrl_ = (with_ctrl_ & ~pressed) | (ctrl & pressed);
    with_shift_ = (with_shift_ & ~pressed) | (shift & pressed);
    down_ = now.down;
}

std::vector<Command> KeyTracker::update(const KeyboardState& now, std::int32_t step_cooldown) {
    // Must be taken before remember() replaces down_, or keys that just went down would no longer
    // differ from it.
    const std::bitset<kScancodes> pressed = (now.down & ~down_) | now.struck;
    remember(now);
    std::vector<Command> commands;
    // There is no break here, so Enter and F12 pressed in the same tick give both RunPause and
    // Screenshot. Rows that share a key demand different modifiers, so one press matches at most
    // one of them.
    for (const KeyBinding& row : kBindings)
        if (row.trigger == Pressed && matches(row, pressed)) commands.push_back(row.command);
    for (const KeyBinding& row : kBindings) {
        // down_ now holds this tick's keys, so a tap that ended before the look starts no Held
        // command.
        if (row.trigger != Held || !matches(row, down_)) continue;
        // Skipping the row instead of stopping lets a later one win: with Space and L held, a
        // cool-down of 2 gives LoadGrid, and 0 gives Step.
        if (row.command == Command::Step && step_cooldown > 0) continue;
        commands.push_back(row.command);
        break;
    }
    return commands;
}

void KeyTracker::settle(const KeyboardState& now) { remember(now); }

}  // namespace cellsim
