// The help screen: every key and mouse action, from the one table the README's keys table is
// checked against.
#pragma once

#include <span>
#include <string_view>

struct BITMAP;

namespace cellsim {

struct KeyHelp {
    std::string_view input;   // as the README's table writes it
    std::string_view action;  // short enough for one line of a 640-pixel window
};

// Every input the program reads over the grid, in the order the help shows them.
std::span<const KeyHelp> key_help();

// The help over the whole bitmap: a title, then one line per row of key_help().
void draw_help(BITMAP* bitmap);

}  // namespace cellsim
