// The cell a click paints, through the fitted view.
#include "app/paint.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

namespace cellsim {
namespace {

struct PixelCase {
    int window_w, window_h, width, height;
    int px, py;
    int x, y;  // the cell that must change
};

void PrintTo(const PixelCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " cells in " << c.window_w << "x" << c.window_h
        << ", pixel " << c.px << "," << c.py;
}

std::string pixel_case_name(const ::testing::TestParamInfo<PixelCase>& param) {
    const PixelCase& c = param.param;
    return std::to_string(c.width) + "x" + std::to_string(c.height) + "_in_" +
           std::to_string(c.window_w) + "x" + std::to_string(c.window_h) + "_at_" +
           std::to_string(c.px) + "_" + std::to_string(c.py);
}

class SetCellAtPixel : public ::testing::TestWithParam<PixelCase> {};

TEST_P(SetCellAtPixel, PaintsTheCellUnderThePointer) {
    const PixelCase c = GetParam();
    Automaton a(c.window_w, c.window_h);
    a.width = c.width;
    a.height = c.height;
    paint_at(a, fitted_view(a), c.px, c.py, 5);
    EXPECT_EQ(a.cells.get_cell(c.x, c.y), 5);
    int changed = 0;
    for (int x = 0; x < c.window_w; ++x)
        for (int y = 0; y < c.window_h; ++y) changed += a.cells.get_cell(x, y) != 0;
    EXPECT_EQ(changed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Mapping, SetCellAtPixel,
    ::testing::Values(
        // 640x480 window, 32x20 cells: a cell is 20x24 pixels.
        PixelCase{640, 480, 32, 20, 639, 479, 31, 19}, PixelCase{640, 480, 32, 20, 20, 24, 1, 1},
        PixelCase{640, 480, 32, 20, 19, 23, 0, 0}, PixelCase{640, 480, 32, 20, 0, 0, 0, 0},
        // 30 columns: cells start every 21 or 22 pixels (column 29 at 618), and a click paints
        // the one drawn under it, never a column past the used part.
        PixelCase{640, 480, 30, 20, 630, 0, 29, 0}, PixelCase{640, 480, 30, 20, 617, 0, 28, 0},
        PixelCase{640, 480, 30, 20, 618, 0, 29, 0}, PixelCase{640, 480, 100, 70, 560, 400, 87, 58},
        // More cells than pixels: the click lands on the cell drawn last on that pixel.
        // (Cells 100 and up lie beyond the 100-pixel allocation and cannot be painted.)
        PixelCase{100, 80, 250, 20, 0, 0, 2, 0}, PixelCase{100, 80, 250, 20, 30, 0, 77, 0},
        PixelCase{100, 80, 250, 20, 39, 0, 99, 0}, PixelCase{100, 80, 10, 200, 0, 20, 0, 52}),
    pixel_case_name);

TEST(SetCellAtPixelErase, MinusOneWritesTheDefaultCell) {
    for (int def : {0, 2}) {
        Automaton a(640, 480);
        a.width = 32;
        a.height = 20;
        a.default_cell = def;
        a.cells.set_cell(1, 1, 9);
        paint_at(a, fitted_view(a), 25, 30, -1);
        EXPECT_EQ(a.cells.get_cell(1, 1), def);
    }
}

TEST(SetCellAtPixelDegenerate, NoCellsMeansNoPaintAndNoDivisionByZero) {
    const std::pair<int, int> sizes[] = {{0, 20}, {32, 0}, {-5, 20}, {32, -1}, {INT32_MIN, 3}};
    for (auto [w, h] : sizes) {
        Automaton a(64, 48);
        a.width = w;
        a.height = h;
        paint_at(a, fitted_view(a), 10, 10, 3);
        paint_at(a, fitted_view(a), 63, 47, 3);
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 48; ++y) ASSERT_EQ(a.cells.get_cell(x, y), 0) << w << "x" << h;
    }
}

TEST(SetCellAtPixelDegenerate, HugeUsedPartMapsWithoutOverflow) {
    Automaton a(64, 48);
    a.width = 2'000'000'000;
    a.height = 2'000'000'000;
    paint_at(a, fitted_view(a), 0, 0, 3);  // lands on cell (31249999, 41666666): beyond the allocation
    paint_at(a, fitted_view(a), 63, 47, 3);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 48; ++y) ASSERT_EQ(a.cells.get_cell(x, y), 0);
    a.width = 64 * 1000;  // pixel 0 shows cells 0..999; the last one drawn is 999
    a.height = 48;
    paint_at(a, fitted_view(a), 0, 0, 3);
    EXPECT_EQ(a.cells.get_cell(0, 0), 0);
}

}  // namespace
}  // namespace cellsim
