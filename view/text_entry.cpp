#include "view/text_entry.hpp"

#include <allegro.h>

#include <algorithm>

namespace cellsim {

namespace {

constexpr int kCharWidth = 8;  // the library's font
constexpr int kLineHeight = 10;
constexpr int kPadding = 4;

}  // namespace

std::size_t entry_scroll(std::size_t text_size, std::size_t caret, std::size_t columns) {
    if (columns == 0) return caret;
    // The caret may stand after the last character: it takes a column of its own.
    if (text_size + 1 <= columns || caret + 1 <= columns) return 0;
    return caret + 1 - columns;
}

TextEntryBox text_entry_box(int bitmap_width, int bitmap_height) {
    TextEntryBox box;
    box.left = 0;
    box.right = bitmap_width - 1;
    // Above the middle, clear of the status line and of a pointer painting near the bottom.
    box.top = std::max(0, bitmap_height / 3 - kLineHeight);
    box.bottom = std::min(bitmap_height - 1, box.top + 2 * kPadding + 3 * kLineHeight - 1);
    box.text_y = box.top + kPadding;
    return box;
}

void draw_text_entry(BITMAP* b, const TextEntryLook& look) {
    const int white = makecol(255, 255, 255), yellow = makecol(255, 255, 0);
    const TextEntryBox box = text_entry_box(b->w, b->h);
    rectfill(b, box.left, box.top, box.right, box.bottom, makecol(0, 0, 0));
    rect(b, box.left, box.top, box.right, box.bottom, makecol(128, 128, 128));
    const int x = box.left + kPadding;
    textout_ex(b, font, look.prompt.c_str(), x, box.text_y, yellow, -1);
    const int text_x = x + static_cast<int>(look.prompt.size()) * kCharWidth + kCharWidth;
    const int room = std::max(0, (box.right - kPadding - text_x) / kCharWidth);
    const std::size_t first =
        entry_scroll(look.text.size(), look.caret, static_cast<std::size_t>(room));
    const std::string shown = look.text.substr(std::min(first, look.text.size()),
                                               static_cast<std::size_t>(room));
    textout_ex(b, font, shown.c_str(), text_x, box.text_y, white, -1);
    const int caret_x = text_x + static_cast<int>(look.caret - first) * kCharWidth;
    // Under the character rather than through it, which would blot out the one it points at.
    hline(b, caret_x, box.text_y + 8, caret_x + kCharWidth - 2, yellow);
    if (look.problem.empty()) return;
    if (look.problem_at && *look.problem_at >= first)
        textout_ex(b, font, "^",
                   text_x + static_cast<int>(*look.problem_at - first) * kCharWidth,
                   box.text_y + kLineHeight, yellow, -1);
    const std::string problem =
        look.problem.substr(0, static_cast<std::size_t>((box.right - x) / kCharWidth));
    textout_ex(b, font, problem.c_str(), x, box.text_y + 2 * kLineHeight, yellow, -1);
}

}  // namespace cellsim
