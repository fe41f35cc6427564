// W: the rule set in words over the grid. Arrows, Page Up/Down and the wheel scroll it; any
// other key or a button closes it. Like the help, it waits for the keys that open and close it
// to be let go, so that they do nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cellsim {

struct RulesViewInput {
    bool up = false, down = false, page_up = false, page_down = false;
    bool other_key = false;  // any key but those that scroll, modifiers included
    bool button = false;
    std::int32_t wheel = 0;  // turned since the last tick: up is positive
};

class RulesView {
public:
    enum class State : std::uint8_t { Hidden, Opening, Shown, Closing };

    void open() {
        state_ = State::Opening;
        first_ = 0;
    }
    // As last drawn: `lines` of the overlay, `rows` of them on screen.
    void laid_out(std::size_t lines, std::size_t rows) {
        lines_ = lines;
        rows_ = rows;
    }
    // One tick. Held arrows scroll a line a tick, pages a screenful less one line, the wheel
    // three lines a notch, never past the last screenful.
    void tick(const RulesViewInput& in);

    State state() const { return state_; }
    bool takes_input() const { return state_ != State::Hidden; }
    bool shown() const { return state_ == State::Opening || state_ == State::Shown; }
    std::size_t first() const { return first_; }

private:
    void scroll(std::int64_t by);

    State state_ = State::Hidden;
    std::size_t first_ = 0;
    std::size_t lines_ = 0, rows_ = 1;
    bool page_up_ = false, page_down_ = false;  // at the last tick: pages turn once a press
};

// The library's keyboard and mouse as the overlay reads them.
RulesViewInput read_rules_view_input();

}  // namespace cellsim
