// The help screen: every key and mouse action, drawn from the rows the program gives it (its
// key tables, which the README's keys table is checked against).
#pragma once

#include <span>
#include <string_view>

struct BITMAP;

namespace cellsim {

struct KeyHelp {
    std::string_view input;   // as the README's table writes it
    std::string_view action;  // short enough for one line of a 640-pixel window
};

// The help over the whole bitmap: a title, then one line per row, in the order given.
void draw_help(BITMAP* bitmap, std::span<const KeyHelp> rows);

}  // namespace cellsim
