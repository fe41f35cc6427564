// The palette written without the image library, against the library itself: the same colours
// as the bitmaps it saves, the same entries as makecol; a PNG in the cells' own colours beside.
#include "files/default_palette.hpp"

#include <allegro.h>
#include <gtest/gtest.h>
#include <spng.h>

#include <vector>

#include "files/image_save.hpp"
#include "files/png.hpp"
#include "tests/support/temp_dir.hpp"
#include "view/headless.hpp"

namespace cellsim {
namespace {

class DefaultPalette : public testing::TempDir {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(init_headless_allegro().ok); }
};

// Palette entries of an 8-bit palette PNG, row by row.
std::vector<std::uint8_t> png_entries(const std::string& file_bytes, spng_ihdr& ihdr) {
    const std::vector<std::uint8_t> png(file_bytes.begin(), file_bytes.end());
    spng_ctx* ctx = spng_ctx_new(0);
    std::vector<std::uint8_t> entries;
    std::size_t size = 0;
    if (spng_set_png_buffer(ctx, png.data(), png.size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
        spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size) == 0) {
        entries.resize(size);
        if (spng_decode_image(ctx, entries.data(), size, SPNG_FMT_PNG, 0) != 0) entries.clear();
    }
    spng_ctx_free(ctx);
    return entries;
}

Automaton grid_of_every_kind_of_cell() {
    Automaton a(40, 30);
    a.width = 37;  // rows of a bitmap are padded to four bytes; this one is
    a.height = 23;
    for (int t = 0; t < 20; ++t) {
        a.cell_types.push_back(CellType{static_cast<std::uint8_t>(t * 13),
                                        static_cast<std::uint8_t>(255 - t * 11),
                                        static_cast<std::uint8_t>(t * 37 % 256),
                                        {}});
    }
    a.default_cell = 25;  // names no type: cells naming none are saved grey
    for (std::int32_t x = 0; x < 40; ++x)
        for (std::int32_t y = 0; y < 30; ++y)
            a.cells.set_cell(x, y, to_cell((x * 7 + y * 3) % 26 - 2));
    return a;
}

TEST_F(DefaultPalette, ColoursAreThoseOfASavedBitmap) {
    const Automaton a = grid_of_every_kind_of_cell();
    ASSERT_TRUE(save_image(a, path("g.bmp")).ok);
    const std::string bmp = read(path("g.bmp"));
    ASSERT_GE(bmp.size(), 54u + 1024u);
    for (std::size_t i = 0; i < 256; ++i) {
        // Stored blue, green, red, zero.
        const auto at = [&](std::size_t k) {
            return static_cast<std::uint8_t>(bmp[54 + 4 * i + k]);
        };
        const Rgb stored{at(2), at(1), at(0)};
        EXPECT_EQ(palette_colours()[i], stored) << "entry " << i;
    }
}

TEST_F(DefaultPalette, EntriesAreThoseOfMakecolForEveryColour) {
    // makecol reads the top six bits of each component: this is every colour it tells apart
    // (with the low bits varied, which both must ignore).
    int differences = 0;
    for (int r = 0; r < 64; ++r) {
        for (int g = 0; g < 64; ++g) {
            for (int b = 0; b < 64; ++b) {
                const Rgb colour{static_cast<std::uint8_t>(r << 2 | (r & 3)),
                                 static_cast<std::uint8_t>(g << 2 | (b & 3)),
                                 static_cast<std::uint8_t>(b << 2 | (g & 3))};
                const int expected = makecol(colour.r, colour.g, colour.b) & 0xFF;
                if (palette_entry(colour) != expected && ++differences <= 5) {
                    ADD_FAILURE() << "(" << int{colour.r} << ", " << int{colour.g} << ", "
                                  << int{colour.b} << "): " << int{palette_entry(colour)}
                                  << ", makecol " << expected;
                }
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

// The bitmap keeps the default palette's entries; the PNG keeps each cell's value, drawn in its
// type's own colour (grey for values naming no type, as default_cell names none here).
TEST_F(DefaultPalette, ABitmapHoldsPaletteEntriesAndAPngTheCellsInTheirOwnColours) {
    const Automaton a = grid_of_every_kind_of_cell();
    ASSERT_TRUE(save_image(a, path("g.bmp")).ok);
    ASSERT_TRUE(save_png(a, path("g.png")).ok);
    spng_ihdr ihdr{};
    const std::string png_file = read(path("g.png"));
    const std::vector<std::uint8_t> png = png_entries(png_file, ihdr);
    ASSERT_EQ(ihdr.width, 37u);
    ASSERT_EQ(ihdr.height, 23u);
    ASSERT_EQ(ihdr.color_type, SPNG_COLOR_TYPE_INDEXED);
    ASSERT_EQ(png.size(), 37u * 23u);
    spng_plte plte{};
    spng_ctx* ctx = spng_ctx_new(0);
    ASSERT_EQ(spng_set_png_buffer(ctx, png_file.data(), png_file.size()), 0);
    ASSERT_EQ(spng_get_plte(ctx, &plte), 0);
    spng_ctx_free(ctx);
    const std::string bmp = read(path("g.bmp"));
    const std::size_t stride = (37 + 3) / 4 * 4;
    ASSERT_EQ(bmp.size(), 54 + 1024 + stride * 23);
    for (std::size_t y = 0; y < 23; ++y) {
        for (std::size_t x = 0; x < 37; ++x) {
            const Cell v = a.cells.get_cell(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            const bool typed = v >= 0 && v < std::ssize(a.cell_types);
            const Rgb colour = typed ? Rgb{a.cell_types[std::size_t(v)].r, a.cell_types[std::size_t(v)].g,
                                           a.cell_types[std::size_t(v)].b}
                                     : Rgb{150, 150, 150};
            // Bitmap rows are stored bottom up.
            const auto in_bmp = static_cast<std::uint8_t>(bmp[54 + 1024 + (22 - y) * stride + x]);
            ASSERT_EQ(in_bmp, palette_entry(colour)) << x << "," << y;
            const std::uint8_t entry = png[y * 37 + x];
            ASSERT_EQ(entry, static_cast<std::uint8_t>(v)) << x << "," << y;
            const spng_plte_entry& c = plte.entries[entry];
            ASSERT_EQ((Rgb{c.red, c.green, c.blue}), colour) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace cellsim
