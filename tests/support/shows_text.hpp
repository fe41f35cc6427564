// Reading text out of a drawn bitmap, pixel for pixel, for the tests of what is drawn.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>

#include "files/bitmap_ptr.hpp"

namespace cellsim {

// Whether `text` in the font stands at (x, y) in `colour`: every pixel of its box is that colour
// exactly where the font sets one. A failure names the first pixel that differs.
inline ::testing::AssertionResult shows_text(BITMAP* b, int x, int y, const std::string& text,
                                             int colour) {
    const int w = text_length(font, text.c_str()), h = text_height(font);
    const BitmapPtr mask(create_bitmap(w, h));
    clear_to_color(mask.get(), 0);
    textout_ex(mask.get(), font, text.c_str(), 0, 0, 1, 0);
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx) {
            const bool set = getpixel(mask.get(), dx, dy) == 1;
            const bool shown = getpixel(b, x + dx, y + dy) == colour;
            if (set != shown)
                return ::testing::AssertionFailure()
                       << "'" << text << "' at " << x << "," << y << ": pixel " << dx << "," << dy;
        }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult shows_text(const BitmapPtr& b, int x, int y,
                                             const std::string& text, int colour) {
    return shows_text(b.get(), x, y, text, colour);
}

}  // namespace cellsim
