// What the keys ask for on one tick of the desktop program: one table, a key per row.
#pragma once

#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

namespace cellsim {

enum class Command {
    None,
    Step,         // one generation; a running automaton pauses first
    LoadGrid,     // grid file dialog
    LoadRules,    // rule file dialog
    Save,         // savefile.bmp
    Quit,         // asks first when cells were changed since the last save or load
    RunPause,
    Faster,
    Slower,
    Undo,
    Redo,
    Clear,        // every cell to default_cell
    RandomFill,   // at the current density
    SparserFill,  // one density lower, then fill
    DenserFill,   // one density higher, then fill
    SaveAs,       // file dialog, format by extension
    ReloadRules,  // the current rule file again, without the dialog
    AutoReload,   // switches reloading on change on or off
    // Editing with the selection and the clipboard.
    SelectAll,
    Deselect,
    Copy,
    Cut,
    Paste,        // the clipboard follows the pointer until a left press places it
    PasteFile,    // grid file dialog, then pasted like the clipboard
    RotateClockwise,
    RotateAnticlockwise,
    FlipLeftRight,
    FlipTopBottom,
    // Going back and forward by many generations.
    Reset,        // the grid and generator as the current run started
    StepMany,     // the number of generations Shift+N set
    SetStepMany,
    GoToGeneration,
    // Pictures of the view.
    Screenshot,
    Record,       // starts or stops an animated GIF
    TypeRule,     // the entry for a rule string
    RulesInWords, // the rule set in words, over the grid
    GridLines,    // lines between cells where they are wide enough, on or off
    FillChoices,  // the entry for the random fill's types and shares
    Recent,       // the list of rule files, grids and rule strings used last
};
// The last command above: tables indexed by command are sized by it.
inline constexpr Command kLastCommand = Command::Recent;

// How a modifier must be for a row: as the key went down, not as it is now. Ctrl+R let go of
// Ctrl first is still Ctrl+R until R is let go.
enum class Modifier : std::uint8_t { Up, Down, Either };

enum class Trigger : std::uint8_t {
    Held,     // every tick while held; the first such row in table order wins the tick
    Pressed,  // once, on the tick the key goes down
};

struct KeyBinding {
    int scancode;  // the library's KEY_ code
    Modifier ctrl;
    Modifier shift;
    Trigger trigger;
    Command command;
    const char* keys;  // how the help and the README name the keys; empty for a second key of
                       // the row above
    const char* what;  // the help's line: at most 55 characters
};

// Every key the program reads, in the order the rows are tried.
std::span<const KeyBinding> key_bindings();

inline constexpr std::size_t kScancodes = 128;  // the library's KEY_MAX

// The keyboard as one tick sees it.
struct KeyboardState {
    std::bitset<kScancodes> down;
    bool ctrl = false, shift = false;
    // Keys that went down since the last look, let go again or not, and whether Ctrl and Shift
    // were down as each did: a tap shorter than a slow frame still counts.
    std::bitset<kScancodes> struck, struck_with_ctrl, struck_with_shift;
};

class KeyTracker {
public:
    // The commands of one tick: first every Pressed row whose key went down since the last tick,
    // in table order, then the first Held row whose key is down (Space only once its cool-down is
    // over): as before the new keys, at most one of those per tick.
    std::vector<Command> update(const KeyboardState& now, std::int32_t step_cooldown);
    // After a dialog or a box: keys down now were pressed for it, not for the program; Held
    // rows still see them.
    void settle(const KeyboardState& now);

private:
    bool matches(const KeyBinding& row, const std::bitset<kScancodes>& keys) const;
    void remember(const KeyboardState& now);

    std::bitset<kScancodes> down_;       // at the last look
    std::bitset<kScancodes> with_ctrl_;  // for each key down: Ctrl was down as it went down
    std::bitset<kScancodes> with_shift_;
};

}  // namespace cellsim
