// Grid files of every format larger than the grid: cut as before, and the load says so.
#include "files/formats.hpp"

#include <gtest/gtest.h>

#include <string>

#include "files/image_save.hpp"
#include "files/png.hpp"
#include "files/rle.hpp"
#include "files/text_grid.hpp"
#include "tests/support/temp_dir.hpp"
#include "view/headless.hpp"

namespace cellsim {
namespace {

// Saves grids of several sizes in each format and loads them into one fixed smaller grid, checking
// the warning that comes back. Each saver is called directly, while loading goes through
// load_grid_file, which picks the loader by the file's name. Being cut is not a failure: the
// outcome stays ok and only its warning tells.
class GridFile : public testing::TempDir {
protected:
    void SetUp() override {
        ASSERT_TRUE(init_headless_allegro().ok);
        TempDir::SetUp();
    }

    // A used part of `columns` x `rows` in a window just as large, cells of two types.
    static Automaton grid(std::int32_t columns, std::int32_t rows) {
        Automaton a(columns, rows);
        a.width = columns;
        a.height = rows;
        a.cell_types = {CellType{0, 0, 0, {}}, CellType{255, 255, 255, {}}};
        for (std::int32_t x = 0; x < columns; ++x)
            for (std::int32_t y = 0; y < rows; ++y) a.cells.set_cell(x, y, to_cell((x + y) % 2));
        return a;
    }
};

TEST_F(GridFile, AFileLargerThanTheGridIsCutAndSaysSo) {
    using Save = Outcome (*)(const Automaton&, const std::string&);
    // A function pointer carries no default arguments, so the lambdas call savers such as save_png
    // that take further options.
    const std::pair<const char*, Save> formats[] = {
        {".txt", save_text_grid},
        {".bmp", [](const Automaton& a, const std::string& p) { return save_image(a, p); }},
        {".png", [](const Automaton& a, const std::string& p) { return save_png(a, p); }},
        {".rle", [](const Automaton& a, const std::string& p) { return save_rle(a, p); }},
    };
    struct Size {
        std::int32_t columns, rows;
        std::string kept;  // empty when nothing is cut
    };
    // Each direction is cut on its own to the smaller of file and grid: 10 x 30 keeps 10 x 20. The
    // exact fit of 32 x 20 is the limit at which no warning may come.
    const Size sizes[] = {{50, 30, "32 x 20"}, {10, 30, "10 x 20"}, {40, 5, "32 x 5"},
                          {32, 20, ""},        {8, 6, ""}};
    for (const auto& [extension, save] : formats) {
        for (const Size& size : sizes) {
            const std::string file = path("g" + std::to_string(size.columns) + "x" +
                                          std::to_string(size.rows) + extension);
            SCOPED_TRACE(file);
            ASSERT_TRUE(save(grid(size.columns, size.rows), file).ok);
            // The window is 40 x 24 but the used part 32 x 20, and the used part sets the cut: a
            // 40 x 5 file would fit the window, yet it must be reported as keeping 32 x 5.
            Automaton small = grid(40, 24);
            small.width = 32;
            small.height = 20;
            const Outcome loaded = load_grid_file(small, file, Offer::DesktopLoad);
            ASSERT_TRUE(loaded.ok) << loaded.message;
            if (size.kept.empty()) {
                EXPECT_EQ(loaded.warning, "");
            } else {
                EXPECT_EQ(loaded.warning, "GRID CUT: " + file + ": " + std::to_string(size.columns) +
                                              " x " + std::to_string(size.rows) +
                                              " cells, of which the grid keeps " + size.kept);
            }
        }
    }
}

}  // namespace
}  // namespace cellsim
