// Drawing against the real library, headless: memory bitmaps in the 8-bit default palette.
#include "view/render.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "files/bitmap_ptr.hpp"
#include "view/viewport.hpp"

namespace cellsim {
namespace {

using Bitmap = BitmapPtr;

// Fixture for drawing tests. Allegro's colour depth and palette are process-wide, so they are set
// once for the suite, and each test then makes its own bitmaps and automaton.
class Render : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        // The depth has to be set before a bitmap is made, because create_bitmap uses the current
        // depth. The palette has to be set before makecol, which in 8-bit mode answers with the
        // closest entry of the current palette.
        set_color_depth(8);
        set_palette(default_palette);
    }

    // The fill index doubles as a marker: a pixel that still reads 15 after drawing was left
    // alone. Tests rely on this to check clipping, gaps and outlines.
    static Bitmap blank(int w, int h, int colour = 15) {
        Bitmap b(create_bitmap(w, h));
        clear_to_color(b.get(), colour);
        return b;
    }

    // Types red, green, blue, yellow; cells hold a pattern that also includes indices naming no
    // type.
    static Automaton sample(std::int32_t window_w, std::int32_t window_h, std::int32_t width,
                            std::int32_t height) {
        // The window size fixes how many cells are allocated, while width and height choose the
        // used part. The two are independent here, so the used part may be smaller, larger, zero
        // or negative.
        Automaton a(window_w, window_h);
        a.cell_types = {{255, 0, 0, {}}, {0, 255, 0, {}}, {0, 0, 255, {}}, {255, 255, 0, {}}};
        a.width = width;
        a.height = height;
        // Fills the whole allocation rather than the used part, so the loop bounds stay valid for
        // any width and height a case asks for.
        for (std::int32_t y = 0; y < window_h; ++y)
            for (std::int32_t x = 0; x < window_w; ++x)
                a.cells.set_cell(x, y, to_cell((x * 7 + y * 3) % 7 - 1));  // -1 .. 5
        return a;
    }

    static int pixel(const Bitmap& b, int x, int y) { return getpixel(b.get(), x, y); }
};

// The fitted view with cell (0, 0) at window pixel (x0, y0).
Viewport shifted(const Automaton& a, std::int64_t x0, std::int64_t y0) {
    Viewport view = fitted_view(a);
    // The offset is the window's position over the cells, hence the opposite sign: with x0 = 13
    // the offset is -13 and column 0 starts at window pixel 13.
    view.scroll_to(-x0, -y0);
    return view;
}

// The plain way: one rectangle per cell, rows outer, in the order the grid is laid out.
void draw_one_rectangle_per_cell(const Automaton& a, const Viewport& view, BITMAP* bitmap) {
    // The order matters because neighbouring rectangles can share an edge. With 32 columns in 640
    // pixels, cell 0 covers 0..20 and cell 1 covers 20..40, so pixel 20 must end up with the
    // colour of cell 1.
    for (std::int32_t y = 0; y < a.height; ++y) {
        for (std::int32_t x = 0; x < a.width; ++x) {
            const Cell v = a.cells.get_cell(x, y);
            // Both bounds are tested before the value is used as an index, so -1 or a value past
            // the last type takes the grey branch and never reaches cell_types.
            const bool named = v >= 0 && v < static_cast<std::int32_t>(a.cell_types.size());
            const int colour =
                named ? makecol(a.cell_types[v].r, a.cell_types[v].g, a.cell_types[v].b)
                      : makecol(150, 150, 150);
            // x2 and y2 are inclusive, as rectfill expects, so a rectangle whose x1 equals x2
            // still paints one pixel column.
            const CellRect r = view.cell_rect(x, y);
            rectfill(bitmap, static_cast<int>(r.x1), static_cast<int>(r.y1), static_cast<int>(r.x2),
                     static_cast<int>(r.y2), colour);
        }
    }
}

// Takes an origin in window pixels instead of a view, and goes through shifted so that the
// reference and draw_cells are given the same placement.
void draw_one_rectangle_per_cell(const Automaton& a, BITMAP* bitmap, int x0, int y0) {
    draw_one_rectangle_per_cell(a, shifted(a, x0, y0), bitmap);
}

// Compares palette indices, not colours, over the size of the first bitmap. Both bitmaps are
// expected to have the same size, since getpixel gives -1 outside a bitmap.
int count_differences(const Bitmap& a, const Bitmap& b) {
    int differences = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x)
            differences += getpixel(a.get(), x, y) != getpixel(b.get(), x, y);
    return differences;
}

// The slow reference loop defines the right picture, and each fill mode of draw_cells has to match
// it pixel for pixel.
TEST_F(Render, GivesThePixelsOfOneRectanglePerCell) {
    struct Case {
        std::int32_t window_w, window_h, width, height;
        int x0, y0;
    };
    // The cases cover whole and uneven steps (640 / 30 leaves a remainder), one pixel per cell,
    // more cells than pixels, a single cell, origins that push cells partly or wholly out of the
    // window, and a used part with no cells.
    const std::vector<Case> cases = {
        {640, 480, 32, 20, 0, 0},
        {640, 480, 30, 21, 0, 0},
        {640, 480, 300, 200, 0, 0},
        {640, 480, 640, 480, 0, 0},
        {640, 480, 1000, 700, 0, 0},
        {640, 480, 1, 1, 0, 0},
        {100, 80, 7, 9, 13, -5},
        {100, 80, 33, 17, -40, 30},
        {100, 80, 7, 9, 200, 0},
        {100, 80, 250, 3, 0, 0},
        {100, 80, 0, 9, 0, 0},
        {100, 80, 9, -1, 0, 0},
        // the used part reaches beyond the allocation: those cells read 0
        {64, 48, 96, 60, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " cells in " << c.window_w
                                        << "x" << c.window_h << " at " << c.x0 << "," << c.y0);
        const Automaton a = sample(c.window_w, c.window_h, c.width, c.height);
        const Bitmap want = blank(c.window_w, c.window_h);
        draw_one_rectangle_per_cell(a, want.get(), c.x0, c.y0);
        // Each mode gets a fresh bitmap, so pixels left by one mode cannot hide something the
        // other failed to draw.
        for (CellFill fill : {CellFill::Fastest, CellFill::Rectangles}) {
            const Bitmap got = blank(c.window_w, c.window_h);
            draw_cells(a, shifted(a, c.x0, c.y0), got.get(), fill);
            EXPECT_EQ(count_differences(want, got), 0) << "fill " << static_cast<int>(fill);
        }
    }
}

TEST_F(Render, KeepsToTheClipRectangle) {
    const Automaton a = sample(100, 80, 13, 11);
    const Bitmap want = blank(100, 80), got = blank(100, 80);
    // Allegro's clip bounds are inclusive, so drawing may touch x 10..70 and y 20..50. The clip
    // belongs to the bitmap, which is why both need it.
    set_clip_rect(want.get(), 10, 20, 70, 50);
    set_clip_rect(got.get(), 10, 20, 70, 50);
    draw_one_rectangle_per_cell(a, want.get(), 3, 4);
    draw_cells(a, shifted(a, 3, 4), got.get());
    EXPECT_EQ(count_differences(want, got), 0);
    // Columns 9 and 71 lie just outside the clip on either side. Comparing with the reference
    // alone would not show that these pixels kept their fill.
    EXPECT_EQ(pixel(got, 9, 30), 15);
    EXPECT_EQ(pixel(got, 71, 30), 15);
}

// Steps are 640 / 32 = 20 and 480 / 20 = 24 pixels. The checkerboard gives side neighbours
// different colours, so the pixel where one cell takes over from the next can be read off
// directly.
TEST_F(Render, LaysOut32By20CellsIn640By480) {
    Automaton a(640, 480);
    a.cell_types = {{0, 0, 0, {}}, {255, 255, 0, {}}};
    a.width = 32;
    a.height = 20;
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 32; ++x) a.cells.set_cell(x, y, to_cell((x + y) % 2));
    const Bitmap b = blank(640, 480);
    draw_cells(a, shifted(a, 0, 0), b.get());
    const int black = makecol(0, 0, 0), yellow = makecol(255, 255, 0);
    EXPECT_EQ(pixel(b, 0, 0), black);
    EXPECT_EQ(pixel(b, 19, 23), black);
    EXPECT_EQ(pixel(b, 20, 0), yellow) << "cell (1,0) covers the last pixel column of cell (0,0)";
    EXPECT_EQ(pixel(b, 0, 24), yellow) << "cell (0,1) covers the last pixel row of cell (0,0)";
    // All four cells around this corner cover pixel (20, 24). Cell (1, 1) comes last in drawing
    // order, and its even coordinate sum makes it black.
    EXPECT_EQ(pixel(b, 20, 24), black);
    EXPECT_EQ(pixel(b, 639, 479), black);  // cell (31,19), reaching the window's last pixel
    EXPECT_EQ(pixel(b, 620, 456), black);
    EXPECT_EQ(pixel(b, 619, 479), yellow);
}

// The last column starts at 299 * 640 / 300 = 637 and is 640 / 300 = 2 pixels larger than its
// first pixel, so it covers 637..639. Column 298 covers 635..637 and loses pixel 637 to it.
TEST_F(Render, The300thCellEndsAtTheWindowEdge) {
    Automaton a(640, 480);
    a.cell_types = {{0, 0, 0, {}}, {255, 0, 0, {}}};
    a.width = 300;
    a.height = 20;
    for (std::int32_t y = 0; y < 20; ++y) a.cells.set_cell(299, y, 1);
    const Bitmap b = blank(640, 480);
    draw_cells(a, shifted(a, 0, 0), b.get());
    EXPECT_EQ(pixel(b, 636, 5), makecol(0, 0, 0));
    for (int x = 637; x <= 639; ++x) EXPECT_EQ(pixel(b, x, 5), makecol(255, 0, 0)) << x;
}

// Four columns over 64 pixels are 16 pixels each, so the sampled x values 5, 20, 36 and 52 fall in
// columns 0, 1, 2 and 3.
TEST_F(Render, CellsNamingNoTypeAreGrey) {
    Automaton a(64, 48);
    a.cell_types = {{0, 0, 0, {}}, {255, 0, 0, {}}, {0, 0, 255, {}}};
    a.width = 4;
    a.height = 1;
    a.cells.set_cell(0, 0, 3);  // one past the last type
    a.cells.set_cell(1, 0, -1);
    a.cells.set_cell(2, 0, to_cell(200));
    a.cells.set_cell(3, 0, 2);
    const Bitmap b = blank(64, 48);
    draw_cells(a, shifted(a, 0, 0), b.get());
    const int grey = makecol(150, 150, 150);
    EXPECT_EQ(pixel(b, 5, 5), grey);
    EXPECT_EQ(pixel(b, 20, 5), grey);
    EXPECT_EQ(pixel(b, 36, 5), grey);
    EXPECT_EQ(pixel(b, 52, 5), makecol(0, 0, 255));

    // The second drawing goes over the same bitmap. Pixel 52 was blue before, so finding grey
    // there shows that the cell was repainted and that an empty type list is accepted.
    a.cell_types.clear();  // with no types every cell is grey
    draw_cells(a, shifted(a, 0, 0), b.get());
    EXPECT_EQ(pixel(b, 52, 5), grey);
}


TEST_F(Render, ZoomedAndPannedViewsGiveThePixelsOfOneRectanglePerCell) {
    struct Case {
        std::int32_t window_w, window_h, width, height;
        std::int32_t zoom_steps;
        std::int64_t pan_x, pan_y;
    };
    const std::vector<Case> cases = {
        {640, 480, 32, 20, 1, 0, 0},      {640, 480, 32, 20, 2, 1000, 1000},
        {100, 80, 7, 9, 3, 333, 77},      {100, 80, 33, 17, 2, 150, 5},
        {160, 120, 160, 120, 4, 900, 41}, {100, 80, 250, 3, 3, 201, 9},
    };
    for (const Case& c : cases) {
        const Automaton a = sample(c.window_w, c.window_h, c.width, c.height);
        Viewport view = fitted_view(a);
        // Zooming comes before panning because the fitted view has no room to move. Each step
        // doubles the zoom, so three steps give 8, and the assertion stops the test if a step is
        // refused.
        for (std::int32_t i = 0; i < c.zoom_steps; ++i) ASSERT_TRUE(view.zoom_in(0, 0));
        view.pan(c.pan_x, c.pan_y);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " cells in " << c.window_w
                                        << "x" << c.window_h << " at zoom " << view.zoom() << ", "
                                        << view.offset_x() << "," << view.offset_y());
        const Bitmap want = blank(c.window_w, c.window_h);
        draw_one_rectangle_per_cell(a, view, want.get());
        for (CellFill fill : {CellFill::Fastest, CellFill::Rectangles}) {
            const Bitmap got = blank(c.window_w, c.window_h);
            draw_cells(a, view, got.get(), fill);
            EXPECT_EQ(count_differences(want, got), 0) << "fill " << static_cast<int>(fill);
            // A pixel still at 15 in the far corner would mean that the panned view had run off
            // the cells.
            EXPECT_NE(pixel(got, c.window_w - 1, c.window_h - 1), 15)
                << "the window stays covered with cells";
        }
    }
}

// Lines on the first pixel of every cell along an axis whose cells are 4 pixels or more, only
// over the cells; narrower cells get none.
TEST_F(Render, GridLinesWhereCellsAreWideEnough) {
    struct Case {
        std::int32_t width, height;  // cells in a 40x30 window
        bool vertical, horizontal;
    };
    const std::vector<Case> cases = {
        {10, 10, true, false},  // 4x3-pixel cells
        {40, 5, false, true},   // 1x6
        {8, 6, true, true},     // 5x5
        {20, 15, false, false}, // 2x2
        {8, 3, true, true},     // 5x10, a used part that leaves white below it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Automaton a(40, 30);
        a.width = c.width;
        a.height = c.height;
        const Viewport view = fitted_view(a);
        // Nothing but the lines is drawn on this bitmap, so grey can only come from
        // draw_grid_lines.
        const Bitmap b = blank(40, 30);
        draw_grid_lines(view, b.get());
        const int grey = makecol(128, 128, 128);
        for (std::int32_t x = 0; x < c.width; ++x) {
            const CellRect r = view.cell_rect(x, 0);
            // Samples one pixel below the top of the row. On the first pixel itself a horizontal
            // line would also be grey and could be mistaken for a vertical one.
            EXPECT_EQ(pixel(b, static_cast<int>(r.x1), static_cast<int>(r.y1) + 1) == grey,
                      c.vertical) << "column " << x;
            // x2 is x1 plus the cell size, so this holds from 2 pixels up. In a 1-pixel column x1
            // + 1 would already be the first pixel of the next cell.
            if (r.x2 > r.x1 + 1) {
                EXPECT_NE(pixel(b, static_cast<int>(r.x1) + 1, static_cast<int>(r.y1) + 1), grey)
                    << "inside the cells of column " << x;
            }
        }
        for (std::int32_t y = 0; y < c.height; ++y) {
            const CellRect r = view.cell_rect(0, y);
            // The same idea turned around: one pixel to the right of the column's start, clear of
            // a vertical line on x1.
            EXPECT_EQ(pixel(b, static_cast<int>(r.x1) + 1, static_cast<int>(r.y1)) == grey,
                      c.horizontal) << "row " << y;
        }
        const std::int64_t below = view.rows().extent() + 1;
        if (below < 30) {
            EXPECT_EQ(pixel(b, 2, static_cast<int>(below)), 15) << "below the cells";
        }
    }
}

TEST_F(Render, OutlinesTheCellUnderThePointerWhenWideEnough) {
    Automaton a(40, 30);
    a.width = 8;
    a.height = 6;  // 5x5-pixel cells
    const Bitmap b = blank(40, 30);
    // The outline is two nested rings: white on the edge of the cell's rectangle and black one
    // pixel inside it. Pointer pixel (12, 7) maps to column 12 / 5 = 2 and row 7 / 5 = 1.
    outline_cell_at(fitted_view(a), 12, 7, b.get());  // cell (2, 1): pixels 10..15, 5..10
    const int white = makecol(255, 255, 255), black = makecol(0, 0, 0);
    EXPECT_EQ(pixel(b, 10, 5), white);
    EXPECT_EQ(pixel(b, 15, 10), white);
    EXPECT_EQ(pixel(b, 11, 6), black);
    EXPECT_EQ(pixel(b, 14, 9), black);
    EXPECT_EQ(pixel(b, 12, 7), 15) << "the cell itself shows";
    EXPECT_EQ(pixel(b, 9, 5), 15) << "the cell to the left";

    // The rows are still 5 pixels high, so one narrow axis is enough to suppress the outline. The
    // view is fitted anew below because it depends on the width.
    a.width = 20;  // 2-pixel columns: nothing
    const Bitmap narrow = blank(40, 30);
    outline_cell_at(fitted_view(a), 12, 7, narrow.get());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(pixel(narrow, x, y), 15);
}

}  // namespace
}  // namespace cellsim
