// The entry drawn headless into an 8-bit memory bitmap.
#include "view/text_entry.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "files/bitmap_ptr.hpp"
#include "tests/support/shows_text.hpp"

namespace cellsim {
namespace {

TEST(EntryScroll, KeepsTheCaretInSight) {
    struct Case {
        std::size_t size, caret, columns, first;
    };
    const std::vector<Case> cases = {
        {5, 5, 10, 0},    // all of it fits, with the caret after it
        {9, 9, 10, 0},    // exactly
        {10, 10, 10, 1},  // the caret after the text needs one more column
        {30, 3, 10, 0},   // the caret near the start of a long text
        {30, 30, 10, 21},
        {30, 15, 10, 6},
        {3, 2, 0, 2},  // no room at all
    };
    for (const Case& c : cases) {
        const std::size_t first = entry_scroll(c.size, c.caret, c.columns);
        EXPECT_EQ(first, c.first) << c.size << " " << c.caret << " " << c.columns;
        if (c.columns > 0) {
            EXPECT_LE(first, c.caret);
            EXPECT_LT(c.caret - first, c.columns);
        }
    }
}

class DrawEntry : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        set_color_depth(8);
        set_palette(default_palette);
    }
};

TEST_F(DrawEntry, ShowsThePromptTheTextAndTheCaretUnderTheFault) {
    const BitmapPtr b(create_bitmap(320, 200));
    clear_to_color(b.get(), makecol(255, 255, 255));
    const TextEntryLook look{"Rule:", "B3/Q23", 3, "unexpected Q", 3};
    draw_text_entry(b.get(), look);
    const TextEntryBox box = text_entry_box(320, 200);
    const int yellow = makecol(255, 255, 0), white = makecol(255, 255, 255);
    const int text_x = 4 + 6 * 8;  // after "Rule:" and a space
    EXPECT_TRUE(shows_text(b.get(), 4, box.text_y, "Rule:", yellow));
    EXPECT_TRUE(shows_text(b.get(), text_x + 4 * 8, box.text_y, "23", white));
    EXPECT_TRUE(shows_text(b.get(), text_x + 3 * 8, box.text_y + 10, "^", yellow));
    EXPECT_TRUE(shows_text(b.get(), 4, box.text_y + 20, "unexpected Q", yellow));
    // The grid stays in sight above and below the box.
    EXPECT_EQ(getpixel(b.get(), 10, box.top - 1), white);
    EXPECT_EQ(getpixel(b.get(), 10, box.bottom + 1), white);
}

}  // namespace
}  // namespace cellsim
