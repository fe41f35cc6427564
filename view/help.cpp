#include "view/help.hpp"

#include <allegro.h>

#include <algorithm>
#include <string>

namespace cellsim {

namespace {

constexpr int kMargin = 8;
constexpr int kKeyColumnChars = 24;

}  // namespace

void draw_help(BITMAP* b, std::span<const KeyHelp> keys) {
    const int white = makecol(255, 255, 255), yellow = makecol(255, 255, 0);
    clear_to_color(b, makecol(0, 0, 0));
    textout_ex(b, font, "Keys and mouse (any key closes this help)", kMargin, kMargin, yellow, -1);
    const int top = kMargin + 16;
    const int rows = static_cast<int>(keys.size());
    // Wider spacing where the window has room for it; the font is 8 pixels high, and its glyphs
    // keep their bottom row blank, so rows 8 apart still read apart when every row is needed.
    const int line_height = std::clamp((b->h - top - kMargin) / std::max(rows, 1), 8, 12);
    for (int i = 0; i < rows; ++i) {
        const KeyHelp& k = keys[static_cast<std::size_t>(i)];
        const int y = top + i * line_height;
        textout_ex(b, font, std::string(k.input).c_str(), kMargin, y, yellow, -1);
        textout_ex(b, font, std::string(k.action).c_str(), kMargin + kKeyColumnChars * 8, y,
                   white, -1);
    }
}

}  // namespace cellsim
