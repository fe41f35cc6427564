/*
 * Holds the scroll position and the open or closed state of the rules overlay, and reads the
 * library's input for it. Each tick takes one input record; the limits of scrolling come from the
 * sizes last given to laid_out.
 */
#include "app/rules_view.hpp"

#include <allegro.h>

#include <algorithm>

namespace cellsim {

void RulesView::scroll(std::int64_t by) {
    // With 50 lines and 20 rows the first line stops at 30; a text that fits stays at 0, and the
    // unsigned subtraction never goes below zero.
    const auto last = static_cast<std::int64_t>(lines_ > rows_ ? lines_ - rows_ : 0);
    first_ = static_cast<std::size_t>(std::clamp(static_cast<std::int64_t>(first_) + by,
                                                 std::int64_t{0}, last));
}

void RulesView::tick(const RulesViewInput& in) {
    const bool scrolling = in.up || in.down || in.page_up || in.page_down;
    const bool held = in.other_key || in.button || scrolling;
    const auto page = static_cast<std::int64_t>(rows_ > 1 ? rows_ - 1 : 1);
    switch (state_) {
        case State::Hidden:
            break;
        case State::Opening:
            if (!held) state_ = State::Shown;
            break;
        case State::Shown:
            if (in.other_key || in.button) {
                state_ = State::Closing;
                break;
            }
            if (in.up) scroll(-1);
            if (in.down) scroll(1);
            // A page turns only on the tick its key goes down, against the state kept from the
            // tick before.
            if (in.page_up && !page_up_) scroll(-page);
            if (in.page_down && !page_down_) scroll(page);
            if (in.wheel != 0) scroll(in.wheel > 0 ? -3 : 3);
            break;
        case State::Closing:
            if (!held) state_ = State::Hidden;
            break;
    }
    page_up_ = in.page_up;
    page_down_ = in.page_down;
}

RulesViewInput read_rules_view_input() {
    RulesViewInput in;
    in.up = key[KEY_UP];
    in.down = key[KEY_DOWN];
    in.page_up = key[KEY_PGUP];
    in.page_down = key[KEY_PGDN];
    for (int k = 0; k < KEY_MAX; ++k)
        if (key[k] && k != KEY_UP && k != KEY_DOWN && k != KEY_PGUP && k != KEY_PGDN)
            in.other_key = true;
    in.button = mouse_b != 0;
    in.wheel = mouse_z;
    // Set back to 0 after reading, so the next reading gives only the turn since this one.
    position_mouse_z(0);
    return in;
}

}  // namespace cellsim
