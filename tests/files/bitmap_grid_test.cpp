// Grid files through the real image library, headless.
#include <allegro.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automaton/automaton.hpp"
#include "files/grid_file.hpp"
#include "files/image_save.hpp"
#include "files/bitmap_ptr.hpp"
#include "view/headless.hpp"

namespace cellsim {
namespace {

int index_of(int r, int g, int b) { return makecol(r, g, b); }

class GridFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(init_headless_allegro().ok); }

    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("cellsim_grid_files_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
        automaton_.width = 32;
        automaton_.height = 20;
        automaton_.default_cell = 2;
        // Types 1 and 4 fall on one palette entry.
        automaton_.cell_types = {type(255, 255, 255), type(255, 0, 0), type(0, 255, 0),
                                 type(0, 0, 255), type(254, 1, 0)};
        ASSERT_EQ(index_of(255, 0, 0), index_of(254, 1, 0));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static CellType type(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, {}}; }
    int index_of_type(std::size_t t) const {
        const CellType& c = automaton_.cell_types[t];
        return index_of(c.r, c.g, c.b);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    std::string write_bmp(const std::string& name, int w, int h,
                          const std::function<int(int, int)>& index) {
        BitmapPtr image(create_bitmap(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) putpixel(image.get(), x, y, index(x, y));
        PALETTE palette{};
        get_palette(palette);
        EXPECT_EQ(save_bitmap(path(name).c_str(), image.get(), palette), 0);
        return path(name);
    }

    std::string write_bytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    void scribble() {
        for (std::int32_t x = 0; x < automaton_.window_width(); ++x)
            for (std::int32_t y = 0; y < automaton_.window_height(); ++y)
                automaton_.cells.set_cell(x, y, static_cast<Cell>((x + 3 * y) % 4));
    }
    bool scribbled() const {
        for (std::int32_t x = 0; x < automaton_.window_width(); ++x)
            for (std::int32_t y = 0; y < automaton_.window_height(); ++y)
                if (automaton_.cells.get_cell(x, y) != (x + 3 * y) % 4) return false;
        return true;
    }

    std::filesystem::path dir_;
    Automaton automaton_{40, 24};
};

TEST_F(GridFiles, PixelsLoadAsTheLowestTypeOfTheirColour) {
    const int yellow = index_of(255, 255, 0);  // no type is drawn in it
    const std::vector<int> row = {index_of_type(0), index_of_type(1), index_of_type(2),
                                  index_of_type(3), index_of_type(4), yellow};
    const std::vector<int> expected = {0, 1, 2, 3, 1, 0};
    const std::string file =
        write_bmp("g.bmp", 10, 10, [&](int x, int y) { return row[(x + y) % row.size()]; });
    scribble();
    ASSERT_TRUE(load_grid(automaton_, file).ok);
    for (std::int32_t x = 0; x < 40; ++x) {
        for (std::int32_t y = 0; y < 24; ++y) {
            const int want = x < 10 && y < 10 ? expected[(x + y) % row.size()] : 2;
            ASSERT_EQ(automaton_.cells.get_cell(x, y), want) << x << "," << y;
        }
    }
}

TEST_F(GridFiles, LargerImageIsCroppedToTheGrid) {
    const std::string file = write_bmp("big.bmp", 100, 100, [&](int x, int y) {
        return index_of_type(static_cast<std::size_t>((x * y) % 4));
    });
    ASSERT_TRUE(load_grid(automaton_, file).ok);
    for (std::int32_t x = 0; x < 40; ++x) {
        for (std::int32_t y = 0; y < 24; ++y) {
            const int want = x < 32 && y < 20 ? (x * y) % 4 : 2;
            ASSERT_EQ(automaton_.cells.get_cell(x, y), want) << x << "," << y;
        }
    }
}

TEST_F(GridFiles, ExtensionIsComparedByteForByte) {
    for (const char* name :
         {"g.TXT", "g.Bmp", "g.BMP", "txt", "", "g.PNG", "g.Rle", "g.bmp.gz", "g.txt "}) {
        scribble();
        const Outcome outcome = load_grid(automaton_, name);
        EXPECT_FALSE(outcome.ok) << name;
        EXPECT_EQ(outcome.message, "File type unsupported!") << name;
        EXPECT_TRUE(scribbled()) << name;
    }
    // Four characters are enough: the name ".txt" is a text grid file (here a missing one).
    EXPECT_EQ(load_grid(automaton_, ".txt").message, "FILE NOT FOUND: .txt");
}

TEST_F(GridFiles, UnreadableFilesLeaveTheGridAsItWas) {
    std::vector<std::uint8_t> huge(1024, 0);  // 1 KB claiming 40000 x 40000 pixels
    huge[0] = 'B', huge[1] = 'M', huge[10] = 54, huge[14] = 40;
    huge[18] = 0x40, huge[19] = 0x9C, huge[22] = 0x40, huge[23] = 0x9C, huge[26] = 1, huge[28] = 8;
    // A run of 255 pixels in a one-pixel row: the library's decoder would write past the row.
    std::vector<std::uint8_t> rle(54 + 1024, 0);
    rle[0] = 'B', rle[1] = 'M', rle[10] = 0x36, rle[11] = 4, rle[14] = 40;
    rle[18] = 1, rle[22] = 1, rle[26] = 1, rle[28] = 8, rle[30] = 1;
    for (int i = 0; i < 40; ++i) rle.insert(rle.end(), {255, 9});
    const std::vector<std::string> paths = {
        path("missing.bmp"),
        path("missing.txt"),
        write_bytes("text.bmp", {'3', ' ', '2', '\n'}),
        write_bytes("huge.bmp", huge),
        write_bytes("rle.bmp", rle),
    };
    for (const std::string& file : paths) {
        scribble();
        const Outcome outcome = load_grid(automaton_, file);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, "FILE NOT FOUND: " + file);
        EXPECT_TRUE(scribbled()) << file;
    }
}

TEST_F(GridFiles, SavedImageLoadsBackToTheSavedCells) {
    // Every type, a value naming no type (saved as default_cell), -1; the window is larger than
    // the used part, which alone is saved.
    for (std::int32_t x = 0; x < 40; ++x)
        for (std::int32_t y = 0; y < 24; ++y)
            automaton_.cells.set_cell(x, y, static_cast<Cell>((x + y) % 7 - 1));
    const std::string file = path("savefile.bmp");
    ASSERT_TRUE(save_image(automaton_, file).ok);
    ASSERT_TRUE(save_image(automaton_, file).ok);  // overwriting is no failure

    BitmapPtr image(load_bitmap(file.c_str(), nullptr));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->w, 32);
    EXPECT_EQ(image->h, 20);

    Automaton loaded(40, 24);
    loaded.width = 32;
    loaded.height = 20;
    loaded.cell_types = automaton_.cell_types;
    loaded.default_cell = 3;
    ASSERT_TRUE(load_grid(loaded, file).ok);
    for (std::int32_t x = 0; x < 32; ++x) {
        for (std::int32_t y = 0; y < 20; ++y) {
            const int saved = automaton_.cells.get_cell(x, y);
            const int as_type = saved >= 0 && saved < 5 ? saved : automaton_.default_cell;
            const int want = as_type == 4 ? 1 : as_type;  // type 4 shares type 1's entry
            ASSERT_EQ(loaded.cells.get_cell(x, y), want) << x << "," << y;
        }
    }
    EXPECT_EQ(loaded.cells.get_cell(32, 0), 3);  // beyond the image: the loader's default_cell
}

TEST_F(GridFiles, DefaultNamingNoTypeIsSavedGrey) {
    automaton_.default_cell = 9;
    automaton_.fill(-1);
    automaton_.cells.set_cell(0, 0, 3);
    ASSERT_TRUE(save_image(automaton_, path("grey.bmp")).ok);
    BitmapPtr image(load_bitmap(path("grey.bmp").c_str(), nullptr));
    ASSERT_TRUE(image);
    EXPECT_EQ(getpixel(image.get(), 0, 0), index_of_type(3));
    EXPECT_EQ(getpixel(image.get(), 1, 0), index_of(150, 150, 150));
    EXPECT_EQ(getpixel(image.get(), 31, 19), index_of(150, 150, 150));
}

TEST_F(GridFiles, FailedSavesAreReported) {
    const std::string unwritable = path("no/such/folder/savefile.bmp");
    const Outcome outcome = save_image(automaton_, unwritable);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "FILE NOT SAVED: " + unwritable);
    EXPECT_FALSE(std::filesystem::exists(unwritable));

    automaton_.width = 0;  // no rule file yet: there is no image to make
    EXPECT_FALSE(save_image(automaton_, path("empty.bmp")).ok);
    automaton_.width = 40000;
    EXPECT_FALSE(save_image(automaton_, path("wide.bmp")).ok);
}

}  // namespace
}  // namespace cellsim
