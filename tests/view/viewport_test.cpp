#include "view/viewport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace cellsim {
namespace {

TEST(CellRect, FollowsTheWindowScale) {
    struct Case {
        std::int32_t x, y;
        Axis columns, rows;
        std::int64_t x0, y0;
        CellRect want;
    };
    const std::vector<Case> cases = {
        // 32x20 cells in 640x480: 20x24 steps, rectangles one pixel larger
        {0, 0, {32, 640}, {20, 480}, 0, 0, {0, 0, 20, 24}},
        {1, 0, {32, 640}, {20, 480}, 0, 0, {20, 0, 40, 24}},
        {31, 19, {32, 640}, {20, 480}, 0, 0, {620, 456, 640, 480}},
        // 300 across 640: size 2, the last cell runs from 637 to 639
        {299, 0, {300, 640}, {20, 480}, 0, 0, {637, 0, 639, 24}},
        {150, 0, {300, 640}, {20, 480}, 0, 0, {320, 0, 322, 24}},
        // more cells than pixels: size 0, one pixel each
        {999, 0, {1000, 640}, {20, 480}, 0, 0, {639, 0, 639, 24}},
        // the origin shifts everything
        {2, 3, {32, 640}, {20, 480}, 5, -7, {45, 65, 65, 89}},
        // the product comes before the division, also where it passes 32 bits
        {2000000000, 0, {2100000000, 32767}, {20, 480}, 0, 0, {31206, 0, 31206, 24}},
    };
    for (const Case& c : cases) {
        const CellRect r = cell_rect(c.x, c.y, c.columns, c.rows, c.x0, c.y0);
        SCOPED_TRACE(testing::Message() << "cell " << c.x << "," << c.y << " of " << c.columns.cells
                                        << "x" << c.rows.cells);
        EXPECT_EQ(r.x1, c.want.x1);
        EXPECT_EQ(r.y1, c.want.y1);
        EXPECT_EQ(r.x2, c.want.x2);
        EXPECT_EQ(r.y2, c.want.y2);
    }
}

// Which cell a pixel shows after every rectangle is drawn in order: the last one covering it.
std::int32_t last_cell_over(std::int64_t p, Axis axis) {
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < axis.cells; ++i)
        if (axis.start(i) <= p && p <= axis.start(i) + axis.size()) found = i;
    return found;
}

TEST(Band, EveryPixelShowsTheLastCellDrawnOverIt) {
    for (Axis axis : {Axis{32, 640}, Axis{20, 480}, Axis{30, 640}, Axis{300, 640}, Axis{640, 640},
                      Axis{641, 640}, Axis{1000, 640}, Axis{1, 640}, Axis{7, 3}, Axis{5, 1}}) {
        SCOPED_TRACE(testing::Message() << axis.cells << " cells over " << axis.pixels);
        std::int64_t p = 0;
        while (p <= axis.extent()) {
            const Band b = band_at(p, axis);
            ASSERT_LE(b.first, p);
            ASSERT_GE(b.last, p);
            for (std::int64_t q = p; q <= b.last; ++q) ASSERT_EQ(last_cell_over(q, axis), b.cell);
            p = b.last + 1;
        }
        EXPECT_EQ(last_cell_over(p, axis), -1) << "pixels past the extent show no cell";
    }
}


// The sizes the zoomed views are checked at: even, odd, one cell per pixel, more cells than
// pixels, a single cell.
struct Size {
    std::int32_t window_w, window_h, used_w, used_h;
};
const std::vector<Size> kSizes = {
    {640, 480, 32, 20}, {640, 480, 30, 21}, {100, 80, 7, 9},  {640, 480, 640, 480},
    {100, 80, 250, 3},  {11, 13, 3, 5},     {64, 48, 64, 1},  {50, 40, 1, 1},
};

std::string describe(const Size& s, const Viewport& v) {
    return std::to_string(s.used_w) + "x" + std::to_string(s.used_h) + " in " +
           std::to_string(s.window_w) + "x" + std::to_string(s.window_h) + " at zoom " +
           std::to_string(v.zoom()) + ", offset " + std::to_string(v.offset_x()) + "," +
           std::to_string(v.offset_y());
}

// Along x: the last cell whose drawn rectangle covers window pixel px (-1 for none), straight
// from the rectangles the drawing fills.
std::int32_t drawn_column(const Viewport& v, std::int64_t px) {
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < v.used_width(); ++i) {
        const CellRect r = v.cell_rect(i, 0);
        if (r.x1 <= px && px <= r.x2) found = i;
    }
    return found;
}
std::int32_t drawn_row(const Viewport& v, std::int64_t py) {
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < v.used_height(); ++i) {
        const CellRect r = v.cell_rect(0, i);
        if (r.y1 <= py && py <= r.y2) found = i;
    }
    return found;
}

// Every zoom the size allows, each at the three places that matter: the top-left bound, the
// bottom-right bound and somewhere in between.
std::vector<Viewport> zoomed_views(const Size& s) {
    std::vector<Viewport> views;
    Viewport v(s.window_w, s.window_h, s.used_w, s.used_h);
    while (v.zoom_in(0, 0)) {
        Viewport far = v, middle = v;
        far.pan(INT32_MAX, INT32_MAX);
        middle.pan(far.offset_x() / 2 + 1, far.offset_y() / 3 + 1);
        views.insert(views.end(), {v, far, middle});
    }
    return views;
}

// The fitted view as well as every zoomed one: a click paints the cell drawn under the pointer,
// also where the window is no multiple of the cells (100x70 in 640x480 once picked cells up to a
// cell's width away, and past the drawn part near the right and bottom edges).
TEST(Viewport, AClickPicksTheCellDrawnUnderThePixel) {
    std::vector<Size> sizes = kSizes;
    sizes.insert(sizes.end(), {{640, 480, 100, 70}, {1200, 900, 160, 120}, {640, 480, 300, 7}});
    for (const Size& s : sizes) {
        std::vector<Viewport> views = zoomed_views(s);
        views.insert(views.begin(), Viewport(s.window_w, s.window_h, s.used_w, s.used_h));
        for (const Viewport& v : views) {
            SCOPED_TRACE(describe(s, v));
            for (std::int64_t px = 0; px < s.window_w; ++px) {
                const auto cell = v.cell_at(px, 0);
                ASSERT_TRUE(cell) << "pixel column " << px << " shows no cell";
                ASSERT_EQ(cell->x, drawn_column(v, px)) << "pixel column " << px;
            }
            for (std::int64_t py = 0; py < s.window_h; ++py) {
                const auto cell = v.cell_at(0, py);
                ASSERT_TRUE(cell) << "pixel row " << py << " shows no cell";
                ASSERT_EQ(cell->y, drawn_row(v, py)) << "pixel row " << py;
            }
        }
    }
}

TEST(Viewport, NoCellPastTheDrawnPart) {
    const Viewport v(640, 480, 100, 70);
    for (auto [px, py] : {std::pair<std::int64_t, std::int64_t>{-1, 0}, {0, -1}, {640, 0},
                          {0, 480}, {5000, 5000}}) {
        EXPECT_FALSE(v.cell_at(px, py)) << px << "," << py;
    }
    const auto corner = v.cell_at(639, 479);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->x, 99);
    EXPECT_EQ(corner->y, 69);
    EXPECT_FALSE(Viewport(640, 480, 0, 70).cell_at(0, 0)) << "no cells, nothing to pick";
}

TEST(Viewport, ZoomingInKeepsTheCellUnderThePixel) {
    for (const Size& s : kSizes) {
        const std::int64_t w = s.window_w, h = s.window_h;
        const std::vector<std::pair<std::int64_t, std::int64_t>> pixels = {
            {0, 0}, {w - 1, h - 1}, {w / 2, h / 2}, {w - 1, 0}, {1, h - 2}, {w / 3, 2 * h / 3}};
        for (auto [px, py] : pixels) {
            Viewport v(s.window_w, s.window_h, s.used_w, s.used_h);
            const auto before = v.cell_at(px, py);
            ASSERT_TRUE(before);
            while (v.zoom_in(px, py)) {
                SCOPED_TRACE(describe(s, v) + ", pixel " + std::to_string(px) + "," +
                             std::to_string(py));
                const auto after = v.cell_at(px, py);
                ASSERT_TRUE(after);
                EXPECT_EQ(after->x, before->x);
                EXPECT_EQ(after->y, before->y);
            }
        }
    }
}

TEST(Viewport, ZoomingOutKeepsTheCellUnderThePixelUnlessTheViewMeetsAnEdge) {
    for (const Size& s : kSizes) {
        for (Viewport v : zoomed_views(s)) {
            for (auto [px, py] : {std::pair<std::int64_t, std::int64_t>{0, 0},
                                  {s.window_w - 1, s.window_h - 1},
                                  {s.window_w / 2, s.window_h / 3}}) {
                Viewport out = v;
                const auto before = out.cell_at(px, py);
                ASSERT_TRUE(out.zoom_out(px, py));
                SCOPED_TRACE(describe(s, v) + " -> " + describe(s, out));
                const auto after = out.cell_at(px, py);
                ASSERT_TRUE(after);
                const std::int64_t zoom = out.zoom();
                const bool at_x_edge = out.offset_x() == 0 ||
                                       out.offset_x() == (zoom - 1) * s.window_w;
                const bool at_y_edge = out.offset_y() == 0 ||
                                       out.offset_y() == (zoom - 1) * s.window_h;
                if (!at_x_edge) {
                    EXPECT_EQ(after->x, before->x);
                }
                if (!at_y_edge) {
                    EXPECT_EQ(after->y, before->y);
                }
            }
        }
    }
}

TEST(Viewport, PanningStopsWhereTheWindowWouldLeaveTheCells) {
    for (const Size& s : kSizes) {
        Viewport v(s.window_w, s.window_h, s.used_w, s.used_h);
        v.pan(5, 5);
        EXPECT_EQ(v.offset_x(), 0) << "the fitted view does not move";
        EXPECT_EQ(v.offset_y(), 0);
        while (v.zoom_in(s.window_w / 2, s.window_h / 2)) continue;
        const std::int64_t zoom = v.zoom();
        SCOPED_TRACE(describe(s, v));
        v.pan(-INT32_MAX, -INT32_MAX);
        EXPECT_EQ(v.offset_x(), 0);
        EXPECT_EQ(v.offset_y(), 0);
        EXPECT_EQ(v.cell_at(0, 0)->x, 0);
        EXPECT_EQ(v.cell_at(0, 0)->y, 0);
        v.pan(INT32_MAX, INT32_MAX);
        EXPECT_EQ(v.offset_x(), (zoom - 1) * s.window_w);
        EXPECT_EQ(v.offset_y(), (zoom - 1) * s.window_h);
        const auto corner = v.cell_at(s.window_w - 1, s.window_h - 1);
        ASSERT_TRUE(corner);
        EXPECT_EQ(corner->x, s.used_w - 1) << "the last column reaches the right edge";
        EXPECT_EQ(corner->y, s.used_h - 1);
        v.pan(-3, 2);
        EXPECT_EQ(v.offset_x(), (zoom - 1) * s.window_w - 3);
        EXPECT_EQ(v.offset_y(), (zoom - 1) * s.window_h);
        v.fit();
        EXPECT_EQ(v.zoom(), 1);
        EXPECT_EQ(v.offset_x(), 0);
        EXPECT_EQ(v.offset_y(), 0);
    }
}

TEST(Viewport, ZoomStopsOnceACellStepsMoreThanItsLimitBothWays) {
    struct Case {
        Size size;
        std::int32_t max_zoom;
    };
    const std::vector<Case> cases = {
        {{640, 480, 32, 20}, 4},     // 80x96 at 4; 160x192 would be too large
        {{640, 480, 640, 480}, 128}, // one pixel a cell, up to 128
        {{1920, 1080, 1920, 1080}, 128},
        {{640, 480, 640, 20}, 128},  // columns one pixel wide: rows may grow past the window
        {{640, 480, 4, 3}, 1},       // 160-pixel cells already
        {{640, 480, 0, 20}, 1},      // nothing drawn
        {{640, 480, 1000, 700}, 128},  // 81x87 at 128; 163x175 at 256
        // the layout's pixel count stays a 32-bit number
        {{640, 480, 2'000'000'000, 2'000'000'000}, 1 << 21},
    };
    for (const Case& c : cases) {
        Viewport v(c.size.window_w, c.size.window_h, c.size.used_w, c.size.used_h);
        SCOPED_TRACE(describe(c.size, v));
        EXPECT_EQ(v.max_zoom(), c.max_zoom);
        while (v.zoom_in(1, 1)) continue;
        EXPECT_EQ(v.zoom(), c.max_zoom);
        EXPECT_FALSE(v.zoom_in(1, 1));
        for (std::int32_t z = c.max_zoom / 2; z >= 1; z /= 2) {
            EXPECT_TRUE(v.zoom_out(1, 1));
            EXPECT_EQ(v.zoom(), z);
        }
        EXPECT_FALSE(v.zoom_out(1, 1));
        EXPECT_EQ(v.offset_x(), 0) << "zoom 1 is the fitted view again";
        EXPECT_EQ(v.offset_y(), 0);
    }
}

}  // namespace
}  // namespace cellsim
