#include "view/help.hpp"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <string>

namespace cellsim {

namespace {

constexpr std::array kKeys = {
    KeyHelp{"Left button", "paint with the paint type (hold and drag to draw)"},
    KeyHelp{"Right button", "erase to the default cell"},
    KeyHelp{"Wheel", "next or previous paint type"},
    KeyHelp{"Enter", "run or pause"},
    KeyHelp{"Space", "one generation (pauses first when running)"},
    KeyHelp{"+ or =", "faster"},
    KeyHelp{"-", "slower"},
    KeyHelp{"Ctrl+Z", "undo"},
    KeyHelp{"Ctrl+Y or Ctrl+Shift+Z", "redo"},
    KeyHelp{"Delete", "clear the grid to the default cell"},
    KeyHelp{"5", "random fill"},
    KeyHelp{"L", "load a grid file"},
    KeyHelp{"R", "load another rule file"},
    KeyHelp{"Ctrl+R", "reload the rule file"},
    KeyHelp{"A", "auto-reload the rule file when it changes"},
    KeyHelp{"S", "save the grid as savefile.bmp"},
    KeyHelp{"Ctrl+S", "save the grid as .bmp, .png or .txt"},
    KeyHelp{"]", "zoom in"},
    KeyHelp{"[", "zoom out"},
    KeyHelp{"Ctrl+wheel", "zoom in or out about the pointer"},
    KeyHelp{"Arrows", "move the view"},
    KeyHelp{"Middle button drag", "move the view"},
    KeyHelp{"F", "fit the grid to the window"},
    KeyHelp{"I", "information panel on or off"},
    KeyHelp{"H or F1", "this help"},
    KeyHelp{"Esc", "quit"},
};

constexpr int kMargin = 8;
constexpr int kKeyColumnChars = 24;

}  // namespace

std::span<const KeyHelp> key_help() { return kKeys; }

void draw_help(BITMAP* b) {
    const int white = makecol(255, 255, 255), yellow = makecol(255, 255, 0);
    clear_to_color(b, makecol(0, 0, 0));
    textout_ex(b, font, "Keys and mouse (any key closes this help)", kMargin, kMargin, yellow, -1);
    const int top = kMargin + 16;
    const int rows = static_cast<int>(kKeys.size());
    // Wider spacing where the window has room for it; the font is 8 pixels high.
    const int line_height = std::clamp((b->h - top - kMargin) / rows, 9, 12);
    for (int i = 0; i < rows; ++i) {
        const KeyHelp& k = kKeys[static_cast<std::size_t>(i)];
        const int y = top + i * line_height;
        textout_ex(b, font, std::string(k.input).c_str(), kMargin, y, yellow, -1);
        textout_ex(b, font, std::string(k.action).c_str(), kMargin + kKeyColumnChars * 8, y,
                   white, -1);
    }
}

}  // namespace cellsim
