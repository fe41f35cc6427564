// Grid files through the real image library, headless.
#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automaton/automaton.hpp"
#include "files/formats.hpp"
#include "files/image_save.hpp"
#include "files/bitmap_ptr.hpp"
#include "tests/support/memory_limit.hpp"
#include "view/headless.hpp"

namespace cellsim {
namespace {

// makecol packs a colour for the current colour depth. The tests use the result as a palette index
// below 256, so two near colours can give the same number, as (255, 0, 0) and (254, 1, 0) do in
// SetUp.
int index_of(int r, int g, int b) { return makecol(r, g, b); }

// Gives each test an empty-handed start: a folder of its own and an automaton whose used part, 32
// x 20, is smaller than its 40 x 24 window. The difference lets a test tell cells filled from an
// image from cells that lie outside the grid and take default_cell.
class GridFiles : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since makecol, create_bitmap and the palette
    // calls need an initialised library.
    static void SetUpTestSuite() { ASSERT_TRUE(init_headless_allegro().ok); }

    void SetUp() override {
        // The folder is named after the running test, so tests run side by side in separate
        // processes do not overwrite each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("cellsim_grid_files_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
        // Columns 32 to 39 and rows 20 to 23 stay outside the grid but inside the window. Tests
        // that loop to 40 and 24 cover them too.
        automaton_.width = 32;
        automaton_.height = 20;
        // Not 0, because 0 is what a pixel of an unknown colour loads as; the two kinds of
        // fallback stay distinguishable.
        automaton_.default_cell = 2;
        // Types 1 and 4 fall on one palette entry.
        automaton_.cell_types = {type(255, 255, 255), type(255, 0, 0), type(0, 255, 0),
                                 type(0, 0, 255), type(254, 1, 0)};
        // Checks the premise of the tests that expect type 4 to come back as type 1. With a
        // palette that kept the two reds apart, those expectations would not hold.
        ASSERT_EQ(index_of(255, 0, 0), index_of(254, 1, 0));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static CellType type(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, {}}; }
    // Reads the types at the time of the call, so a test that replaces cell_types gets the indices
    // of its new colours. For t = 1 and t = 4 of the SetUp list the results are equal.
    int index_of_type(std::size_t t) const {
        const CellType& c = automaton_.cell_types[t];
        return index_of(c.r, c.g, c.b);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Draws a w x h image by asking index for the value of each pixel, with y = 0 as the top row,
    // and returns the full path for use in a load call. The name must end in .bmp, because
    // save_bitmap picks the format by the extension.
    std::string write_bmp(const std::string& name, int w, int h,
                          const std::function<int(int, int)>& index) {
        BitmapPtr image(create_bitmap(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) putpixel(image.get(), x, y, index(x, y));
        // The palette in force goes into the file with the pixels, so that the stored indices keep
        // the colours they had when makecol chose them.
        PALETTE palette{};
        get_palette(palette);
        // save_bitmap returns 0 on success. EXPECT is used because the fatal ASSERT macros need a
        // function that returns void.
        EXPECT_EQ(save_bitmap(path(name).c_str(), image.get(), palette), 0);
        return path(name);
    }

    // The stream is a temporary, destroyed at the end of the statement; the bytes are therefore
    // flushed and the file closed before the path is returned to a caller that loads it.
    std::string write_bytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    // Fills the whole window with a pattern in which direct neighbours differ: one step right adds
    // 1 and one step down adds 3, modulo 4. Cell (5, 2) gets 11 % 4 = 3. A fill, a shift or a
    // partly written load would disturb it, which scribbled() then detects.
    void scribble() {
        for (std::int32_t x = 0; x < automaton_.window_width(); ++x)
            for (std::int32_t y = 0; y < automaton_.window_height(); ++y)
                automaton_.cells.set_cell(x, y, static_cast<Cell>((x + 3 * y) % 4));
    }
    // Recomputes the pattern of scribble() and compares the whole window, including the part
    // outside the used grid. A test must call scribble() just before the load for the answer to
    // mean "unchanged".
    bool scribbled() const {
        for (std::int32_t x = 0; x < automaton_.window_width(); ++x)
            for (std::int32_t y = 0; y < automaton_.window_height(); ++y)
                if (automaton_.cells.get_cell(x, y) != (x + 3 * y) % 4) return false;
        return true;
    }

    std::filesystem::path dir_;
    Automaton automaton_{40, 24};
};

// Draws diagonal stripes of six colours and checks three rules at once: a pixel becomes the lowest
// type with its palette entry, an unknown colour becomes 0, and cells outside the image become
// default_cell.
TEST_F(GridFiles, PixelsLoadAsTheLowestTypeOfTheirColour) {
    const int yellow = index_of(255, 255, 0);  // no type is drawn in it
    const std::vector<int> row = {index_of_type(0), index_of_type(1), index_of_type(2),
                                  index_of_type(3), index_of_type(4), yellow};
    // Pairs with row by position. The fifth entry is 1 because type 4 shares its palette entry
    // with type 1, and the sixth is 0 because yellow belongs to no type. Pixel (3, 1) has position
    // 4, so its cell must be 1.
    const std::vector<int> expected = {0, 1, 2, 3, 1, 0};
    const std::string file =
        write_bmp("g.bmp", 10, 10, [&](int x, int y) { return row[(x + y) % row.size()]; });
    // Leaves values from 0 to 3 all over the window, so the 2s expected outside the image must
    // come from the load itself.
    scribble();
    ASSERT_TRUE(load_grid_file(automaton_, file, Offer::DesktopLoad).ok);
    for (std::int32_t x = 0; x < 40; ++x) {
        for (std::int32_t y = 0; y < 24; ++y) {
            // Cell (12, 3) lies inside the grid but beyond the 10 x 10 image, and cell (35, 22)
            // lies beyond both; each must hold default_cell, which is 2.
            const int want = x < 10 && y < 10 ? expected[(x + y) % row.size()] : 2;
            ASSERT_EQ(automaton_.cells.get_cell(x, y), want) << x << "," << y;
        }
    }
}

// The image is larger than the window as well as the grid, so the limit that counts here is width
// and height, not the size of the window.
TEST_F(GridFiles, LargerImageIsCroppedToTheGrid) {
    const std::string file = write_bmp("big.bmp", 100, 100, [&](int x, int y) {
        return index_of_type(static_cast<std::size_t>((x * y) % 4));
    });
    ASSERT_TRUE(load_grid_file(automaton_, file, Offer::DesktopLoad).ok);
    for (std::int32_t x = 0; x < 40; ++x) {
        for (std::int32_t y = 0; y < 24; ++y) {
            // Cell (5, 3) takes 15 % 4 = 3 from its pixel. Cell (33, 1) has a pixel too, with
            // value 1, but lies past column 31 and must be 2.
            const int want = x < 32 && y < 20 ? (x * y) % 4 : 2;
            ASSERT_EQ(automaton_.cells.get_cell(x, y), want) << x << "," << y;
        }
    }
}

// None of these files exists, yet the message is about the type: the name is judged before the
// file is looked for. The list varies case, a missing dot, a second extension and a trailing
// space.
TEST_F(GridFiles, ExtensionIsComparedByteForByte) {
    for (const char* name :
         {"g.TXT", "g.Bmp", "g.BMP", "txt", "", "g.PNG", "g.Rle", "g.bmp.gz", "g.txt "}) {
        scribble();
        const Outcome outcome = load_grid_file(automaton_, name, Offer::DesktopLoad);
        EXPECT_FALSE(outcome.ok) << name;
        EXPECT_EQ(outcome.message, "File type unsupported!") << name;
        EXPECT_TRUE(scribbled()) << name;
    }
    // Four characters are enough: the name ".txt" is a text grid file (here a missing one).
    EXPECT_EQ(load_grid_file(automaton_, ".txt", Offer::DesktopLoad).message, "FILE NOT FOUND: .txt");
}

TEST_F(GridFiles, UnreadableFilesLeaveTheGridAsItWas) {
    std::vector<std::uint8_t> huge(1024, 0);  // 1 KB claiming 40000 x 40000 pixels
    huge[0] = 'B', huge[1] = 'M', huge[10] = 54, huge[14] = 40;
    huge[18] = 0x40, huge[19] = 0x9C, huge[22] = 0x40, huge[23] = 0x9C, huge[26] = 1, huge[28] = 8;
    std::vector<std::uint8_t> top_down = huge;  // 2 x 2 pixels, rows from the top: height -2
    // Both low bytes of the old width and height must be replaced. The height becomes FE FF FF FF,
    // which is -2 as a signed 32-bit number.
    top_down[18] = 2, top_down[19] = 0, top_down[22] = 0xFE, top_down[23] = 0xFF;
    top_down[24] = 0xFF, top_down[25] = 0xFF;
    // The name ends in .bmp so that the load gets past the extension check. Opening a FIFO that
    // has no writer normally blocks, so the loader has to look at the kind of file first.
    const std::string fifo = path("fifo.bmp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Building the list also creates the files, through write_bytes. A file that exists but is no
    // usable bitmap gives the same message as a missing one; the FIFO has its own.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {path("missing.bmp"), "FILE NOT FOUND: " + path("missing.bmp")},
        {path("missing.txt"), "FILE NOT FOUND: " + path("missing.txt")},
        {write_bytes("text.bmp", {'3', ' ', '2', '\n'}), "FILE NOT FOUND: " + path("text.bmp")},
        {write_bytes("huge.bmp", huge), "FILE NOT FOUND: " + path("huge.bmp")},
        {write_bytes("top_down.bmp", top_down), "FILE NOT FOUND: " + path("top_down.bmp")},
        {fifo, "NOT A REGULAR FILE: " + fifo + " (a FIFO)"},
    };
    ::alarm(30);  // a load that blocks on the FIFO ends the test instead of hanging it
    // The pattern is renewed for each file, so one case that changed the grid would not make the
    // later ones fail.
    for (const auto& [file, message] : cases) {
        scribble();
        const Outcome outcome = load_grid_file(automaton_, file, Offer::DesktopLoad);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, message);
        EXPECT_TRUE(scribbled()) << file;
    }
    ::alarm(0);
}

// Run-length streams: pairs of bytes, a count and a pixel value; or 0 and 0 (end of row), 0 and 1
// (end of image), 0, 2, right, up (a move), 0 and n > 2 (n literal pixels, padded to 16 bits).
using Stream = std::vector<std::uint8_t>;

// A run-length BMP, rows stored from the bottom: 8 or 4 bits a pixel.
std::vector<std::uint8_t> run_length_bmp(int bits, std::int32_t width, std::int32_t height,
                                         const Stream& stream) {
    // A palette entry takes four bytes, so the pixel data starts at 54 + 1024 = 1078 for 8 bits
    // and at 54 + 64 = 118 for 4 bits.
    const std::uint32_t colours = bits == 8 ? 256 : 16;
    const std::uint32_t offset = 54 + 4 * colours;
    // The palette is left all zero. Pixels can still be told apart after loading because they are
    // matched by index, not by the colour the file gives them.
    std::vector<std::uint8_t> file(offset, 0);
    // Stores value in size bytes, lowest first: put(10, 1078, 4) writes 36 04 00 00. The bytes
    // must already exist, which is why the file is sized up to the pixel data beforehand.
    const auto put = [&](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    put(2, offset + static_cast<std::uint32_t>(stream.size()), 4);
    put(10, offset, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, static_cast<std::uint32_t>(bits), 2);
    // The compression code has to agree with the depth: 1 is run-length coding of 8-bit pixels, 2
    // of 4-bit pixels.
    put(30, bits == 8 ? 1 : 2, 4);
    put(34, static_cast<std::uint32_t>(stream.size()), 4);
    put(46, colours, 4);
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

// Loads each image twice, once compressed and once as a plain bitmap of the pixels written out by
// hand, and compares the two grids. The test thus depends on the decoding alone and does not
// restate how pixels become types.
TEST_F(GridFiles, RunLengthFilesLoadAsTheSamePixelsUncompressed) {
    // Palette entries below 16, so that 4-bit pixels can hold them too.
    automaton_.cell_types = {type(0, 0, 170), type(0, 170, 0), type(170, 0, 0), type(170, 170, 170)};
    const int a = index_of_type(0), b = index_of_type(1), c = index_of_type(2), d = index_of_type(3);
    ASSERT_LT(std::max({a, b, c, d}), 16);
    // The narrowing must be explicit, since a braced list of bytes does not accept an int
    // variable.
    const auto u = [](int v) { return static_cast<std::uint8_t>(v); };
    // The high half is the left pixel of the two: nibbles(1, 2) is 0x12.
    const auto nibbles = [&](int high, int low) { return u(high << 4 | low); };
    struct Valid {
        const char* what;
        int bits;
        Stream stream;
        std::vector<std::vector<int>> rows;  // 5 x 3, top row first; 0 where nothing is written
    };
    // In the second case the run of 2 ends at x = 2, and the move of 1 right and 1 up continues at
    // x = 3 in the middle row. In the third, 5 literal pixels fill two and a half bytes, so the
    // half byte and one more byte are padding before the end mark.
    const std::vector<Valid> cases = {
        {"8 bits: runs, literals with and without padding, a move, the end mark", 8,
         {3, u(a), 1, u(b), 1, u(c), 0, 0,                 // bottom row
          0, 4, u(b), u(c), u(a), u(b), 0, 0,              // middle row: 4 literal pixels
          0, 2, 1, 0, 0, 3, u(c), u(b), u(a), 0, 0, 1},    // top row: a move, 3 literal + pad
         {{0, c, b, a, 0}, {b, c, a, b, 0}, {a, a, a, b, c}}},
        {"8 bits: a move up and the end of the last row instead of the end mark", 8,
         {2, u(d), 0, 2, 1, 1, 2, u(c), 0, 0, 5, u(b), 0, 0},
         {{b, b, b, b, b}, {0, 0, 0, c, c}, {d, d, 0, 0, 0}}},
        {"4 bits: runs alternate two pixels, literals come in 16-bit words", 4,
         {5, nibbles(a, b), 0, 0,
          0, 3, nibbles(c, d), nibbles(a, 0), 0, 0,
          0, 5, nibbles(d, c), nibbles(b, a), nibbles(d, 0), 0, 0, 1},
         {{d, c, b, a, d}, {c, d, a, 0, 0}, {a, b, a, b, a}}},
    };
    for (const Valid& v : cases) {
        SCOPED_TRACE(v.what);
        scribble();
        const Outcome loaded = load_grid_file(automaton_, write_bytes("rle.bmp", run_length_bmp(v.bits, 5, 3, v.stream)), Offer::DesktopLoad);
        ASSERT_TRUE(loaded.ok) << loaded.message;
        // A second automaton with the same sizes, types and default, so that any difference
        // between the grids comes from the files.
        Automaton plain(40, 24);
        plain.width = automaton_.width, plain.height = automaton_.height;
        plain.cell_types = automaton_.cell_types, plain.default_cell = automaton_.default_cell;
        ASSERT_TRUE(load_grid_file(plain, write_bmp("plain.bmp", 5, 3, [&](int x, int y) { return v.rows[y][x]; }), Offer::DesktopLoad).ok);
        for (std::int32_t x = 0; x < 40; ++x)
            for (std::int32_t y = 0; y < 24; ++y)
                ASSERT_EQ(automaton_.cells.get_cell(x, y), plain.cells.get_cell(x, y)) << x << "," << y;
    }
}

// Rows in the messages count from the top of the picture, while the data starts at the bottom; the
// first stored row of a 3-row image is therefore row 2.
TEST_F(GridFiles, MalformedRunLengthFilesAreRefusedAsSuch) {
    struct Malformed {
        int bits;
        std::int32_t height;  // of a 4-pixel-wide image
        Stream stream;
        std::string problem;
    };
    // A run may end exactly at the width but not past it: after 2 pixels, 3 literals would end at
    // 5, beyond 4. Counts are pixels even at 4 bits, so 4 literals use up 0x12 and 0, leaving a
    // lone 1 that is no complete pair. An end of row helps only after the last row; {2, 9, 0, 0}
    // stops with two rows to go.
    const std::vector<Malformed> cases = {
        {8, 3, {5, 9, 0, 1}, "a run of 5 pixels at x = 0 in row 2 ends beyond the image's width of 4"},
        {8, 3, {2, 9, 0, 3, 1, 2, 3, 0, 0, 1},
         "a literal run of 3 pixels at x = 2 in row 2 ends beyond the image's width of 4"},
        {8, 3, {255, 9, 0, 1}, "a run of 255 pixels at x = 0 in row 2 ends beyond the image's width of 4"},
        {8, 3, {0, 2, 5, 0, 0, 1}, "a move of 5 right and 0 up from x = 0 in row 2 leaves the image"},
        {8, 3, {0, 0, 0, 2, 0, 2, 0, 1}, "a move of 0 right and 2 up from x = 0 in row 1 leaves the image"},
        {8, 3, {2, 9, 0, 0}, "the run-length data ends before its end-of-image mark"},
        {8, 3, {0, 4, 1, 2}, "the run-length data ends before its end-of-image mark"},
        {8, 3, {0, 2, 1}, "the run-length data ends before its end-of-image mark"},
        {8, 3, {4, 9, 0}, "the run-length data ends before its end-of-image mark"},
        {4, 3, {6, 0x12, 0, 1}, "a run of 6 pixels at x = 0 in row 2 ends beyond the image's width of 4"},
        {4, 3, {0, 4, 0x12, 0, 1}, "the run-length data ends before its end-of-image mark"},
    };
    for (const Malformed& m : cases) {
        SCOPED_TRACE(m.problem);
        const std::string file = write_bytes("bad.bmp", run_length_bmp(m.bits, 4, m.height, m.stream));
        scribble();
        const Outcome outcome = load_grid_file(automaton_, file, Offer::DesktopLoad);
        EXPECT_FALSE(outcome.ok);
        // Damaged data must not be reported as a lack of memory, which callers can tell apart by
        // this flag.
        EXPECT_FALSE(outcome.out_of_memory);
        EXPECT_EQ(outcome.message, "BAD GRID FILE: " + file + ": " + m.problem);
        EXPECT_TRUE(scribbled());
    }
}

TEST_F(GridFiles, RunningOutOfMemoryLeavesTheGridAsItWas) {
    if (testing::address_sanitizer) GTEST_SKIP() << "no memory limit under AddressSanitizer";
    // Grids of 3000 x 3000 cells, 9 MB a copy; the child may take 4 MB more than it has.
    Automaton large(3000, 3000);
    large.width = 3000, large.height = 3000;
    large.cell_types = automaton_.cell_types;
    // Marks the diagonal, so that a cleared, shifted or half-loaded grid can be recognised in the
    // child.
    for (std::int32_t x = 0; x < 3000; ++x) large.cells.set_cell(x, x, 1);
    const std::string text = write_bytes("large.txt", {'3', '0', '0', '0', ' ', '3', '0', '0', '0', '\n'});
    std::vector<std::uint8_t> bmp(54 + 1024, 0);  // 8 bits, 3000 x 3000, the pixels all 0
    bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 0x36, bmp[11] = 4, bmp[14] = 40;
    bmp[18] = 0xB8, bmp[19] = 0x0B, bmp[22] = 0xB8, bmp[23] = 0x0B, bmp[26] = 1, bmp[28] = 8;
    const std::string image = write_bytes("large.bmp", bmp);
    // The bytes added by the resize read as zeros. A row of 3000 bytes is a multiple of 4 and
    // needs no padding, so 3000 * 3000 is the exact size of the pixels.
    std::filesystem::resize_file(image, 54 + 1024 + 3000 * 3000);
    for (const std::string& file : {text, image}) {
        // The body runs in the child, where a failed gtest assertion would not reach this process.
        // It returns a description of the problem instead, and an empty string when all went well.
        const std::string said = testing::run_with_memory_limit(4 << 20, [&]() -> std::string {
            const Outcome outcome = load_grid_file(large, file, Offer::DesktopLoad);
            if (outcome.ok || !outcome.out_of_memory) return "the load did not run out of memory";
            if (outcome.message != "Not enough memory to load the grid file '" + file + "'.")
                return "message: " + outcome.message;
            for (std::int32_t x = 0; x < 3000; ++x)
                for (std::int32_t y = 0; y < 3000; ++y)
                    if (large.cells.get_cell(x, y) != (x == y)) return "the grid changed";
            return "";
        });
        EXPECT_EQ(said, "") << file;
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

    // Reads the file with the library directly, because load_grid_file would hide the true size of
    // the image by cropping or filling.
    BitmapPtr image(load_bitmap(file.c_str(), nullptr));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->w, 32);
    EXPECT_EQ(image->h, 20);

    Automaton loaded(40, 24);
    loaded.width = 32;
    loaded.height = 20;
    loaded.cell_types = automaton_.cell_types;
    // Differs from the 2 used when saving. Cells that named no type must come back as 2, from the
    // file, and cells outside the image as 3, from this loader.
    loaded.default_cell = 3;
    ASSERT_TRUE(load_grid_file(loaded, file, Offer::DesktopLoad).ok);
    for (std::int32_t x = 0; x < 32; ++x) {
        for (std::int32_t y = 0; y < 20; ++y) {
            const int saved = automaton_.cells.get_cell(x, y);
            // The values run from -1 to 5. At (0, 0) the cell is -1 and is saved as 2; at (5, 0)
            // it is 4 and returns as 1; at (6, 0) it is 5, past the last type, and is saved as 2.
            const int as_type = saved >= 0 && saved < 5 ? saved : automaton_.default_cell;
            const int want = as_type == 4 ? 1 : as_type;  // type 4 shares type 1's entry
            ASSERT_EQ(loaded.cells.get_cell(x, y), want) << x << "," << y;
        }
    }
    EXPECT_EQ(loaded.cells.get_cell(32, 0), 3);  // beyond the image: the loader's default_cell
}

TEST_F(GridFiles, DefaultNamingNoTypeIsSavedGrey) {
    // There are five types, so 9 names none and the usual fallback for the -1 cells has no colour
    // either.
    automaton_.default_cell = 9;
    automaton_.fill(-1);
    automaton_.cells.set_cell(0, 0, 3);
    ASSERT_TRUE(save_image(automaton_, path("grey.bmp")).ok);
    BitmapPtr image(load_bitmap(path("grey.bmp").c_str(), nullptr));
    ASSERT_TRUE(image);
    EXPECT_EQ(getpixel(image.get(), 0, 0), index_of_type(3));
    EXPECT_EQ(getpixel(image.get(), 1, 0), index_of(150, 150, 150));
    // The last pixel of the 32 x 20 image, to show that the grey reaches the far corner.
    EXPECT_EQ(getpixel(image.get(), 31, 19), index_of(150, 150, 150));
}

TEST_F(GridFiles, FailedSavesAreReported) {
    // The parent folders do not exist, and saving must not create them. The reason in brackets is
    // the system's own text for that error.
    const std::string unwritable = path("no/such/folder/savefile.bmp");
    const Outcome outcome = save_image(automaton_, unwritable);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "FILE NOT SAVED: " + unwritable + " (No such file or directory)");
    EXPECT_FALSE(std::filesystem::exists(unwritable));

    automaton_.width = 0;  // no rule file yet: there is no image to make
    EXPECT_FALSE(save_image(automaton_, path("empty.bmp")).ok);
    // Far more columns than the 40 the window holds; the save has to fail instead of producing an
    // image.
    automaton_.width = 40000;
    EXPECT_FALSE(save_image(automaton_, path("wide.bmp")).ok);
}

}  // namespace
}  // namespace cellsim
