// Drawing a one-line text entry over the grid: a prompt, the text with its caret, and below it
// what was wrong with the last text, a ^ under the character to blame.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

struct BITMAP;

namespace cellsim {

struct TextEntryLook {
    std::string prompt;
    std::string text;
    std::size_t caret = 0;
    std::string problem;                    // empty: nothing was refused
    std::optional<std::size_t> problem_at;  // the character the problem points at
};

// The first character of the text shown when `columns` characters fit after the prompt: the
// caret (and the character it points at) always in sight.
std::size_t entry_scroll(std::size_t text_size, std::size_t caret, std::size_t columns);

// Where the entry's box lies, so tests know where to look.
struct TextEntryBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    int text_y = 0;  // the line of the prompt and the text
};
TextEntryBox text_entry_box(int bitmap_width, int bitmap_height);

void draw_text_entry(BITMAP* bitmap, const TextEntryLook& look);

}  // namespace cellsim
