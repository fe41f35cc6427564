// The rule set in words over the grid (rules_in_words.hpp), a screenful at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/rules_in_words.hpp"

struct BITMAP;

namespace cellsim {

struct OverlayLine {
    std::string text;
    bool heading = false;          // a type's name, after a swatch of its colour
    std::uint8_t r = 0, g = 0, b = 0;  // the swatch's colour
};

// The lines of the overlay for a window `columns` characters wide: a heading per type, then its
// rules, each cut at spaces into lines that fit (a word longer than a line is cut where it must).
std::vector<OverlayLine> rules_overlay_lines(const std::vector<TypeInWords>& types,
                                             std::size_t columns);

// The characters a line of a bitmap this wide holds, and the lines that fit below the title.
std::size_t overlay_columns(int bitmap_width);
std::size_t overlay_rows(int bitmap_height);

// The overlay over the whole bitmap, its lines from `first` on, under `title` (the rules' own
// when none is given; the recent files' list shares the look).
void draw_rules_overlay(BITMAP* bitmap, const std::vector<OverlayLine>& lines, std::size_t first,
                        const char* title = nullptr);

}  // namespace cellsim
