/*
 * Checks the scrollable view of the rules as a small state machine driven by one input a tick. It
 * goes from Opening to Shown once no key is down, scrolls while shown, and goes to Closing on
 * another key or a mouse button, until that is let go too. The first visible line has to stay
 * between the top and the last full screen.
 */
#include "app/rules_view.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace cellsim {
namespace {

using State = RulesView::State;

RulesViewInput nothing() { return {}; }

RulesView shown_view(std::size_t lines, std::size_t rows) {
    RulesView view;
    view.open();
    view.laid_out(lines, rows);
    // One tick without input is needed to get from Opening to Shown. Until then the first key of a
    // test would only be waited out.
    view.tick(nothing());
    return view;
}

// The W that opened it and the key that closed it do nothing else: both are waited out.
TEST(RulesView, WaitsForTheOpeningAndClosingKeysToBeLetGo) {
    RulesView view;
    view.open();
    RulesViewInput w;
    w.other_key = true;
    view.tick(w);
    EXPECT_EQ(view.state(), State::Opening) << "W still down";
    view.tick(nothing());
    EXPECT_EQ(view.state(), State::Shown);
    RulesViewInput down;
    down.down = true;
    view.tick(down);
    EXPECT_EQ(view.state(), State::Shown) << "scrolling keys keep it open";
    view.tick(w);
    EXPECT_EQ(view.state(), State::Closing);
    // While closing, the view is no longer drawn as shown but still claims the input, so the held
    // key does not reach the rest of the program.
    EXPECT_FALSE(view.shown());
    EXPECT_TRUE(view.takes_input());
    view.tick(w);
    EXPECT_EQ(view.state(), State::Closing);
    view.tick(nothing());
    EXPECT_FALSE(view.takes_input());

    RulesView clicked = shown_view(5, 10);
    RulesViewInput button;
    button.button = true;
    clicked.tick(button);
    EXPECT_EQ(clicked.state(), State::Closing);
}

TEST(RulesView, ScrollsWithinTheLines) {
    struct Case {
        const char* what;
        std::size_t lines, rows;
        std::vector<RulesViewInput> ticks;
        std::size_t first;
    };
    RulesViewInput up, down, page_up, page_down, wheel_down, wheel_up;
    up.up = down.down = page_up.page_up = page_down.page_down = true;
    wheel_down.wheel = -1;
    wheel_up.wheel = 2;
    // With 30 lines and 10 rows the last first line is 30 - 10 = 20, and a page moves 10 - 1 = 9.
    // Page keys act when pressed, not while held, so a tick without input must come between two
    // turns the same way. Page up straight after page down counts as a new press.
    const std::vector<Case> cases = {
        {"down a line a tick", 30, 10, {down, down, down}, 3},
        {"never past the last screenful", 30, 10, std::vector<RulesViewInput>(40, down), 20},
        {"never above the first line", 30, 10, {down, up, up}, 0},
        {"nothing to scroll when it fits", 5, 10, {down, page_down, wheel_down}, 0},
        {"a page is a screenful less a line", 30, 10, {page_down}, 9},
        {"a held page key turns one page", 30, 10, {page_down, page_down, page_down}, 9},
        {"pressed again, another", 30, 10, {page_down, nothing(), page_down}, 18},
        {"page up", 30, 10, {page_down, nothing(), page_down, page_up}, 9},
        {"the wheel three lines a notch", 30, 10, {wheel_down, wheel_down, wheel_up}, 3},
    };
    for (const Case& c : cases) {
        RulesView view = shown_view(c.lines, c.rows);
        for (const RulesViewInput& in : c.ticks) view.tick(in);
        EXPECT_EQ(view.first(), c.first) << c.what;
        EXPECT_EQ(view.state(), State::Shown) << c.what;
    }
}

TEST(RulesView, OpensAtTheTop) {
    RulesView view = shown_view(30, 10);
    RulesViewInput down;
    down.down = true;
    view.tick(down);
    // Opening again returns to the top although the view was scrolled and never closed.
    view.open();
    EXPECT_EQ(view.first(), 0u);
}

}  // namespace
}  // namespace cellsim
