// The information panel and the help screen, drawn headless with the real library.
#include "view/panel.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "files/bitmap_ptr.hpp"
#include "tests/support/shows_text.hpp"
#include "view/headless.hpp"
#include "automaton/population.hpp"

namespace cellsim {
namespace {

class Panel : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(init_headless_allegro().ok); }

    static BitmapPtr blank(int w, int h) {
        BitmapPtr b(create_bitmap(w, h));
        clear_to_color(b.get(), makecol(255, 255, 255));
        return b;
    }

    // Red, green and blue on a 10x10 used part of a 320x200 window: 60 red, 30 green, 9 blue
    // and one cell naming no type.
    static Automaton sample() {
        Automaton a(320, 200);
        a.cell_types = {{255, 0, 0, {}}, {0, 255, 0, {}}, {0, 0, 255, {}}};
        a.type_by_name = {{"red", 0}, {"green", 1}, {"blue", 2}};
        a.width = a.height = 10;
        a.fill(0);
        for (std::int32_t i = 0; i < 30; ++i) a.cells.set_cell(i % 10, i / 10, 1);
        for (std::int32_t i = 0; i < 9; ++i) a.cells.set_cell(i, 5, 2);
        a.cells.set_cell(9, 9, -1);
        return a;
    }

    struct Plot {
        BitmapPtr bitmap;
        PanelLayout layout;
    };

    // The panel of a 320x200 window over 100x100 cells of a blue default cell and a yellow
    // type, with `history` plotted at `generation`.
    static Plot plot(const PopulationHistory& history, std::int64_t generation);
};

int white() { return makecol(255, 255, 255); }

PanelInfo at_generation(std::int64_t generation) {
    PanelInfo info;
    info.generation = generation;
    return info;
}

Panel::Plot Panel::plot(const PopulationHistory& history, std::int64_t generation) {
    Automaton a(320, 200);
    a.cell_types = {{0, 0, 255, {}}, {255, 255, 0, {}}};
    a.default_cell = 0;
    a.width = a.height = 100;
    Plot out{blank(320, 200), panel_layout(320, 200, 2, false)};
    draw_panel(a, at_generation(generation), fitted_view(a), 0, 0, history, out.bitmap.get());
    return out;
}

TEST_F(Panel, ShowsEachTypesSwatchNameAndCount) {
    const Automaton a = sample();
    PopulationHistory history;
    history.record(0, count_population(a).of_type);
    const BitmapPtr b = blank(320, 200);
    draw_panel(a, {}, fitted_view(a), 0, 0, history, b.get());

    const PanelLayout l = panel_layout(320, 200, 3, true);
    ASSERT_EQ(l.type_rows, 4);
    const int right = l.left + l.width - 4;
    struct Row {
        std::string name;
        int colour;
        std::string count;
    };
    const std::vector<Row> rows = {{"red", makecol(255, 0, 0), "60"},
                                   {"green", makecol(0, 255, 0), "30"},
                                   {"blue", makecol(0, 0, 255), "9"},
                                   {"no type", makecol(150, 150, 150), "1"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int y = l.first_type_row + static_cast<int>(i) * kPanelLineHeight;
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(getpixel(b.get(), l.left + 4 + 3, y + 3), rows[i].colour) << "swatch";
        EXPECT_TRUE(shows_text(b, l.left + 16, y, rows[i].name, white()));
        const int count_x = right - text_length(font, rows[i].count.c_str());
        EXPECT_TRUE(shows_text(b, count_x, y, rows[i].count, white()));
    }
    EXPECT_EQ(getpixel(b.get(), l.left - 1, 0), white()) << "left of the panel: the grid";
    EXPECT_EQ(getpixel(b.get(), l.left, l.height), white()) << "below the panel: the grid";
    EXPECT_NE(getpixel(b.get(), l.left, l.height - 1), white());
    EXPECT_NE(getpixel(b.get(), 319, 0), white());
}

TEST_F(Panel, HeaderShowsGenerationSpeedFillZoomPaintTypeAndTheCellUnderThePointer) {
    Automaton a = sample();
    Viewport zoomed = fitted_view(a);
    zoomed.zoom_in(0, 0);  // 64x40-pixel cells from the top-left corner
    struct Case {
        Viewport view;
        std::int64_t px, py;
        std::string zoom, cell;
        std::int32_t paint_type;
        std::string paint;
    };
    const std::vector<Case> cases = {
        {fitted_view(a), 3 * 32 + 5, 2 * 20 + 5, "Zoom: x1", "Cell 3,2: green", 1,
         "Paint type: 1 green"},
        {fitted_view(a), 0, 5 * 20, "Zoom: x1", "Cell 0,5: blue", 2, "Paint type: 2 blue"},
        {fitted_view(a), 319, 199, "Zoom: x1", "Cell 9,9: no type (-1)", 0, "Paint type: 0 red"},
        {zoomed, 4 * 64, 6 * 40 - 1, "Zoom: x2", "Cell 4,5: blue", 7, "Paint type: 7 (no type)"},
        {zoomed, -1, 10, "Zoom: x2", "Cell: -", 1, "Paint type: 1 green"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        PopulationHistory history;
        const BitmapPtr b = blank(320, 200);
        PanelInfo info;
        info.generation = 42;
        info.speed = "10 per second";
        info.fill = "25%";
        info.paint_type = c.paint_type;
        draw_panel(a, info, c.view, c.px, c.py, history, b.get());
        const int x = 320 - kPanelWidth + 4;
        EXPECT_TRUE(shows_text(b, x, 4, "Generation 42", white()));
        EXPECT_TRUE(shows_text(b, x, 14, "Speed: 10 per second", white()));
        EXPECT_TRUE(shows_text(b, x, 24, "Random fill: 25%", white()));
        EXPECT_TRUE(shows_text(b, x, 34, c.zoom, white()));
        EXPECT_TRUE(shows_text(b, x, 44, c.paint, white()));
        EXPECT_TRUE(shows_text(b, x, 54, c.cell, white()));
    }
    // 30 columns in 320 pixels: pixel 318 shows the last column, drawn from pixel 309 on.
    a.width = 30;
    const BitmapPtr b = blank(320, 200);
    draw_panel(a, {}, fitted_view(a), 318, 0, {}, b.get());
    EXPECT_TRUE(shows_text(b, 320 - kPanelWidth + 4, 54, "Cell 29,0:", white()));
}

// Why the rules were not reloaded, in full below the plot: each line of the message, cut to the
// panel's width; the panel grows to hold it.
TEST_F(Panel, ShowsANoticeBelowThePlotInFull) {
    const std::string long_line(40, 'x');  // the panel holds 28 characters a line
    const std::vector<std::string> want = {"Rules not reloaded:", std::string(28, 'x'),
                                           std::string(12, 'x'), "At line 5, column 3."};
    EXPECT_EQ(notice_lines("Rules not reloaded:\n" + long_line + "\nAt line 5, column 3.\n"),
              want);
    EXPECT_TRUE(notice_lines("").empty());

    const Automaton a = sample();
    const BitmapPtr b = blank(320, 400);
    PanelInfo info;
    info.notice = "Rules not reloaded:\n" + long_line + "\nAt line 5, column 3.";
    const PanelLayout l = draw_panel(a, info, fitted_view(a), 0, 0, {}, b.get());
    EXPECT_EQ(l.height, panel_layout(320, 400, 3, true).height + 4 * kPanelLineHeight);
    const int yellow = makecol(255, 255, 0);
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(shows_text(b, l.left + 4, l.notice_top + static_cast<int>(i) * kPanelLineHeight,
                               want[i], yellow))
            << want[i];
}

TEST_F(Panel, ManyTypesKeepTheWholePanelInTheWindow) {
    Automaton a(640, 480);
    a.cell_types.resize(128);
    a.width = 64;
    a.height = 48;
    a.fill(5);
    const BitmapPtr b = blank(640, 480);
    draw_panel(a, {}, fitted_view(a), 0, 0, {}, b.get());
    const PanelLayout l = panel_layout(640, 480, 128, false);
    EXPECT_LE(l.top + l.height, 480);
    ASSERT_LT(l.type_rows, 128);
    EXPECT_GT(l.type_rows, 20);
    const int last_y = l.first_type_row + (l.type_rows - 1) * kPanelLineHeight;
    EXPECT_TRUE(shows_text(b, l.left + 4, last_y,
                           "+" + std::to_string(128 - l.type_rows + 1) + " more types", white()));
    EXPECT_TRUE(shows_text(b, l.left + 16, l.first_type_row + 5 * kPanelLineHeight, "type 5",
                           white()))
        << "types without a name are numbered";
    EXPECT_TRUE(shows_text(b, l.left + l.width - 4 - text_length(font, "3072"),
                           l.first_type_row + 5 * kPanelLineHeight, "3072", white()));
}

TEST_F(Panel, PlotsEachTypeScaledToTheLargestTypeButTheDefaultCell) {
    PopulationHistory history;
    for (std::int64_t g = 0; g <= 9; ++g) history.record(g, {10000 - g, g});
    const auto [b, l] = plot(history, 9);
    const int yellow = makecol(255, 255, 0), blue = makecol(0, 0, 255);
    // Generation 0 at the left edge, 9 at the right; the two written below.
    const int x_first = l.plot_left + 1, x_last = l.plot_left + 1 + 221;
    EXPECT_EQ(getpixel(b.get(), x_last, l.plot_top + 1), yellow) << "the largest count: the top";
    EXPECT_EQ(getpixel(b.get(), x_first, l.plot_top + l.plot_height - 2), yellow)
        << "0: the bottom";
    EXPECT_EQ(getpixel(b.get(), x_first, l.plot_top + 1), blue)
        << "the default cell, larger than the scale, runs along the top";
    EXPECT_TRUE(shows_text(b, l.plot_left, l.axis_top, "gen 0", white()));
    EXPECT_TRUE(shows_text(b, l.plot_left + l.plot_width - 8, l.axis_top, "9", white()));
}

// Running as fast as it goes, a frame sees hundreds of generations: the plot still draws a line
// across its whole width, not a dot at the newest generation.
TEST_F(Panel, PlotsTheSamplesOfAFastRunAcrossTheWholeWidth) {
    PopulationHistory history;
    for (std::int64_t frame = 0; frame < 40; ++frame) history.record(frame * 300, {100, frame % 7});
    const auto [b, l] = plot(history, 39 * 300);
    const int yellow = makecol(255, 255, 0);
    int columns_with_yellow = 0;
    for (int x = l.plot_left + 1; x < l.plot_left + l.plot_width - 1; ++x)
        for (int y = l.plot_top + 1; y < l.plot_top + l.plot_height - 1; ++y)
            if (getpixel(b.get(), x, y) == yellow) {
                ++columns_with_yellow;
                break;
            }
    EXPECT_EQ(columns_with_yellow, l.plot_width - 2);
    EXPECT_TRUE(shows_text(b, l.plot_left, l.axis_top, "gen 0", white()));
    EXPECT_TRUE(shows_text(b, l.plot_left + l.plot_width - 8 * 5, l.axis_top, "11700", white()));
}

}  // namespace
}  // namespace cellsim
