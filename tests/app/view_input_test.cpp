// What the view's keys and mouse actions do, tick by tick (no input devices: the ticks' input is
// given as it would be read).
#include "app/view_input.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace cellsim {
namespace {

// 640x480 cells in a 640x480 window: one pixel a cell when fitted.
Automaton pixel_grid() {
    Automaton a(640, 480);
    a.cell_types.resize(2);
    a.width = 640;
    a.height = 480;
    return a;
}

// Keeps the view state and the grid from one tick to the next, since key presses, drags and the
// help all depend on what earlier ticks saw. view() asks for the viewport again at each call and
// returns a reference, so the tests copy out the numbers they want to compare across ticks.
struct Ticks {
    ViewState state;
    Automaton automaton = pixel_grid();

    ViewOutcome tick(ViewInput in) { return handle_view_input(state, automaton, in); }
    const Viewport& view() { return view_for(state, automaton); }
};

ViewInput nothing() { return {}; }
// Takes a pointer to member so that one helper serves any of the key flags. any_key is set along
// with the named key, so that the two agree.
ViewInput with(bool ViewInput::*key) {
    ViewInput in;
    in.*key = true;
    in.any_key = true;
    return in;
}
ViewInput pointer(std::int32_t x, std::int32_t y, bool middle = false, std::int32_t wheel = 0,
                  bool ctrl = false) {
    ViewInput in;
    in.mouse_x = x;
    in.mouse_y = y;
    // any_button follows the middle button and any_key follows Ctrl, so moving the pointer or
    // turning the wheel alone does not count as a press.
    in.middle = in.any_button = middle;
    in.wheel = wheel;
    in.ctrl = in.any_key = ctrl;
    return in;
}

TEST(ViewInput, ZoomKeysActOncePerPressAboutTheWindowsMiddle) {
    Ticks t;
    // Five ticks with the key down make one step, from 1 to 2. The change from up to down is what
    // counts, so an empty tick has to stand between two presses of the same key.
    for (int i = 0; i < 5; ++i) t.tick(with(&ViewInput::zoom_in));  // held for five ticks
    EXPECT_EQ(t.view().zoom(), 2);
    // Cell 320,240 lay at the window's middle before the zoom, one pixel a cell, and has to be
    // there after it.
    EXPECT_EQ(t.view().cell_at(320, 240)->x, 320);
    EXPECT_EQ(t.view().cell_at(320, 240)->y, 240);
    t.tick(nothing());
    t.tick(with(&ViewInput::zoom_in));
    EXPECT_EQ(t.view().zoom(), 4);
    t.tick(nothing());
    t.tick(with(&ViewInput::zoom_out));
    // Still the same press: the zoom goes from 4 to 2, not on to 1.
    t.tick(with(&ViewInput::zoom_out));
    EXPECT_EQ(t.view().zoom(), 2);
    t.tick(nothing());
    t.tick(with(&ViewInput::fit));
    EXPECT_EQ(t.view().zoom(), 1);
    EXPECT_EQ(t.view().offset_x(), 0);
}

TEST(ViewInput, CtrlWheelZoomsAboutThePointerAndTakesTheTurn) {
    Ticks t;
    const ViewOutcome plain = t.tick(pointer(100, 50, false, 1));
    EXPECT_FALSE(plain.wheel_used) << "the wheel alone is the paint type's";
    EXPECT_EQ(t.view().zoom(), 1);
    const ViewOutcome up = t.tick(pointer(100, 50, false, 3, true));
    EXPECT_TRUE(up.wheel_used);
    EXPECT_EQ(t.view().zoom(), 2) << "one step however far it turned";
    EXPECT_EQ(t.view().cell_at(100, 50)->x, 100);
    EXPECT_EQ(t.view().cell_at(100, 50)->y, 50);
    // Copied before the next zoom. With 100,50 held in place at zoom 2, the pointer is now over
    // cell 100 + 500 / 2 = 350 across and 50 + 350 / 2 = 225 down, so the second zoom is tested
    // about a cell whose number is not its pixel.
    const auto before = t.view().cell_at(600, 400);
    t.tick(pointer(600, 400, false, 1, true));
    EXPECT_EQ(t.view().zoom(), 4);
    EXPECT_EQ(t.view().cell_at(600, 400)->x, before->x);
    EXPECT_EQ(t.view().cell_at(600, 400)->y, before->y);
    const ViewOutcome down = t.tick(pointer(600, 400, false, -1, true));
    EXPECT_TRUE(down.wheel_used);
    EXPECT_EQ(t.view().zoom(), 2);
}

TEST(ViewInput, ArrowsPanWhileHeldAndTheMiddleButtonDragsTheCells) {
    Ticks t;
    // The fitted grid just fills the window. At zoom 2 it is 1280 x 960 pixels, which leaves room
    // to pan both ways.
    t.tick(with(&ViewInput::zoom_in));
    t.tick(with(&ViewInput::zoom_in));  // still held: no second zoom
    const std::int64_t x0 = t.view().offset_x(), y0 = t.view().offset_y();
    const std::int64_t step_x = pan_step(640), step_y = pan_step(480);
    // Unlike the zoom keys, an arrow acts on each tick it is held, so three ticks without a
    // release make three steps.
    for (int i = 0; i < 3; ++i) t.tick(with(&ViewInput::right));
    EXPECT_EQ(t.view().offset_x(), x0 + 3 * step_x);
    t.tick(with(&ViewInput::up));
    EXPECT_EQ(t.view().offset_y(), y0 - step_y);
    t.tick(with(&ViewInput::left));
    t.tick(with(&ViewInput::down));
    // Three steps right and one left leave two; one up and one down cancel out.
    EXPECT_EQ(t.view().offset_x(), x0 + 2 * step_x);
    EXPECT_EQ(t.view().offset_y(), y0);

    // The cell under the pointer where the drag starts stays under the pointer.
    t.tick(pointer(200, 200));
    const auto grabbed = t.view().cell_at(200, 200);
    t.tick(pointer(200, 200, true));
    // The tick before took hold of the grid with the pointer at rest. These two move it by 30,-10
    // and 20,25, together 50,15, which takes the grabbed cell from 200,200 to 250,215.
    t.tick(pointer(230, 190, true));
    t.tick(pointer(250, 215, true));
    EXPECT_EQ(t.view().cell_at(250, 215)->x, grabbed->x);
    EXPECT_EQ(t.view().cell_at(250, 215)->y, grabbed->y);
    t.tick(pointer(300, 300));  // released: moving on changes nothing
    EXPECT_EQ(t.view().cell_at(250, 215)->x, grabbed->x);
}

TEST(ViewInput, IShowsAndHidesThePanelOncePerPress) {
    Ticks t;
    EXPECT_FALSE(t.state.panel_shown) << "off by default";
    t.tick(with(&ViewInput::panel));
    t.tick(with(&ViewInput::panel));
    EXPECT_TRUE(t.state.panel_shown);
    t.tick(nothing());
    t.tick(with(&ViewInput::panel));
    EXPECT_FALSE(t.state.panel_shown);
}

TEST(ViewInput, HelpTakesAllInputFromItsKeyUntilTheClosingKeyIsLetGo) {
    Ticks t;
    ViewInput escape;  // a key the help has no meaning for
    escape.any_key = true;
    ViewInput zoom = with(&ViewInput::zoom_in);
    struct Step {
        ViewInput input;
        bool taken;
        HelpState after;
    };
    // Opening keeps the help key, while still held, from counting as the press that closes the
    // help. Closing keeps the press that closed it from acting on anything else, and changing to
    // another key without an empty tick does not end it. The tick in which the last key is let go
    // is still taken; the one after it is not.
    const std::vector<Step> steps = {
        {nothing(), false, HelpState::Hidden},
        {with(&ViewInput::help), true, HelpState::Opening},
        {with(&ViewInput::help), true, HelpState::Opening},  // still held: stays open
        {nothing(), true, HelpState::Shown},
        {pointer(5, 5, false, 2), true, HelpState::Shown},   // the wheel does not close it
        {zoom, true, HelpState::Closing},                    // closes, and does not zoom
        {zoom, true, HelpState::Closing},
        {escape, true, HelpState::Closing},
        {nothing(), true, HelpState::Hidden},
        {nothing(), false, HelpState::Hidden},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ViewOutcome outcome = t.tick(steps[i].input);
        EXPECT_EQ(outcome.input_taken, steps[i].taken) << "tick " << i;
        EXPECT_EQ(t.state.help, steps[i].after) << "tick " << i;
    }
    EXPECT_EQ(t.view().zoom(), 1);

    // A mouse button closes it too.
    t.tick(with(&ViewInput::help));
    // Letting go of the help key moves the help from Opening to Shown, where the next press closes
    // it.
    t.tick(nothing());
    ViewInput click;
    click.any_button = true;
    EXPECT_TRUE(t.tick(click).input_taken);
    EXPECT_EQ(t.state.help, HelpState::Closing);
}

TEST(ViewInput, AnotherGridSizeBringsBackTheFittedView) {
    Ticks t;
    t.tick(with(&ViewInput::zoom_in));
    t.tick(with(&ViewInput::right));
    EXPECT_EQ(t.view().zoom(), 2);
    // Nothing tells the view about the change and no tick follows; view_for has to notice the new
    // size by itself.
    t.automaton.width = 320;  // a rule file with another grid
    EXPECT_EQ(t.view().zoom(), 1);
    EXPECT_EQ(t.view().offset_x(), 0);
    EXPECT_EQ(t.view().used_width(), 320);
}

}  // namespace
}  // namespace cellsim
