// What a frame of the desktop program shows, drawn headless with the real library.
#include "app/frame.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>

#include "files/bitmap_ptr.hpp"
#include "view/headless.hpp"

namespace cellsim {
namespace {

// Each test draws a frame into its own memory bitmap and reads pixels back. Expected colours come
// from makecol, so they follow the pixel format in use.
class FrameContents : public testing::Test {
protected:
    // Runs once, before the first test: create_bitmap and makecol need an initialised library.
    static void SetUpTestSuite() { ASSERT_TRUE(init_headless_allegro().ok); }

    // The fill is not 0, so pixels the drawing leaves untouched are not counted as status line
    // background.
    static BitmapPtr blank(int w, int h, int colour = 15) {
        BitmapPtr b(create_bitmap(w, h));
        clear_to_color(b.get(), colour);
        return b;
    }
    static int pixel(const BitmapPtr& b, int x, int y) { return getpixel(b.get(), x, y); }
};

// The status line's box: the default font is 8 pixels high, on a filled background.
struct StatusBox {
    int foreground = 0, background = 0, other = 0;
};

// Sorts the pixels of the box by colour; other stays 0 only if the box is wholly text and
// background. fg is tested first, so if it is itself 0, the whole box counts as foreground.
StatusBox status_box(const BitmapPtr& b, int text_width, int fg) {
    StatusBox box;
    // In a bitmap 200 high these are rows 190 to 197.
    for (int y = b->h - 10; y < b->h - 2; ++y)
        for (int x = 0; x < text_width; ++x) {
            const int p = getpixel(b.get(), x, y);
            if (p == fg)
                ++box.foreground;
            else if (p == 0)
                ++box.background;
            else
                ++box.other;
        }
    return box;
}

TEST_F(FrameContents, DrawWritesTheStatusLineInThePaintTypesColour) {
    Automaton a(320, 200);
    a.cell_types = {{255, 255, 255, {}}, {0, 255, 0, {}}, {255, 0, 0, {}}};
    a.width = 10;
    a.height = 10;
    a.fill(0);
    const BitmapPtr b = blank(320, 200);
    Session session;
    session.paint_type = 2;
    draw_frame_contents(a, session, fitted_view(a), b.get());
    EXPECT_EQ(session.paint_type, 2);
    const std::string text = "Current Cell-Type: 2";
    const StatusBox box = status_box(b, text_length(font, text.c_str()), makecol(255, 0, 0));
    EXPECT_GT(box.foreground, 20);
    EXPECT_GT(box.background, 20);
    EXPECT_EQ(box.other, 0);
    // Rows 189 and 198 lie just outside the box, and x = text_length is the first column right of
    // it: the background must not spill over.
    EXPECT_EQ(pixel(b, 0, 200 - 11), makecol(255, 255, 255))
        << "the line starts 10 pixels above the bottom";
    EXPECT_EQ(pixel(b, 0, 200 - 2), makecol(255, 255, 255));
    EXPECT_EQ(pixel(b, text_length(font, text.c_str()), 195), makecol(255, 255, 255));
}

TEST_F(FrameContents, DrawNormalisesThePaintTypeOncePerFrame) {
    Automaton a(320, 200);
    a.cell_types = {{0, 0, 0, {}}, {0, 255, 0, {}}, {255, 0, 0, {}}};
    a.width = 10;
    a.height = 10;
    const BitmapPtr b = blank(320, 200);
    Session session;
    struct Frame {
        std::int32_t before, after;
    };
    // With three types, 3 is one past the end and wraps to 0, and -1 wraps to 2. A 0 found at the
    // start of a frame becomes 1, so normalising twice in one frame would turn 3 into 1.
    for (Frame f : {Frame{0, 1}, Frame{3, 0}, Frame{0, 1}, Frame{-1, 2}, Frame{1, 1}}) {
        session.paint_type = f.before;
        draw_frame_contents(a, session, fitted_view(a), b.get());
        EXPECT_EQ(session.paint_type, f.after) << "from " << f.before;
    }
    // The frame that wraps 3 to 0 shows 0, in type 0's colour.
    session.paint_type = 3;
    draw_frame_contents(a, session, fitted_view(a), b.get());
    const StatusBox box =
        status_box(b, text_length(font, "Current Cell-Type: 0"), makecol(0, 0, 0));
    EXPECT_GT(box.foreground, 20);
    EXPECT_EQ(box.other, 0);
}

TEST_F(FrameContents, WithoutCellTypesTheStatusLineIsGreyAndPaintsNothing) {
    Automaton a(320, 200);
    a.width = 10;
    a.height = 10;
    const BitmapPtr b = blank(320, 200);
    Session session;
    // With no types to choose from, 0 stays 0 here instead of moving on to 1.
    for (std::int32_t before : {1, -1, 0, 7}) {
        session.paint_type = before;
        draw_frame_contents(a, session, fitted_view(a), b.get());
        EXPECT_EQ(session.paint_type, 0) << "from " << before;
    }
    const StatusBox box =
        status_box(b, text_length(font, "Current Cell-Type: 0"), makecol(150, 150, 150));
    EXPECT_GT(box.foreground, 20);
    EXPECT_EQ(box.other, 0);
}

}  // namespace
}  // namespace cellsim
