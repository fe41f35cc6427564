// PNG grid files: saved grids read back, scaled images, PNGs of every kind another program may
// write, and files that must be refused with the grid left as it was.
#include "files/png.hpp"

#include <gtest/gtest.h>
#include <spng.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "files/default_palette.hpp"
#include "files/formats.hpp"
#include "tests/support/temp_dir.hpp"

namespace cellsim {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}
std::string text_of(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A PNG as another program may write it: raw samples in the PNG's own layout.
Bytes encode(spng_ihdr ihdr, const Bytes& samples, const std::vector<Rgb>& palette = {}) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // The PNG is built in memory, so it can be damaged or cut before it is written to a file.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_ihdr(ctx, &ihdr);
    if (!palette.empty()) {
        spng_plte plte{};
        plte.n_entries = static_cast<std::uint32_t>(palette.size());
        for (std::size_t i = 0; i < palette.size(); ++i)
            plte.entries[i] = {palette[i].r, palette[i].g, palette[i].b, 0};
        spng_set_plte(ctx, &plte);
    }
    Bytes png;
    // SPNG_FMT_PNG means the samples are already in the layout the header names, so their count
    // must fit it exactly: a 4 x 2 image of 2-bit entries takes 2 bytes, one for each row.
    if (spng_encode_image(ctx, samples.data(), samples.size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE) == 0) {
        std::size_t size = 0;
        int error = 0;
        // The buffer passes to the caller here and must be released with free, which is why it is
        // copied into the vector first. Freeing the context afterwards does not touch it.
        void* buffer = spng_get_png_buffer(ctx, &size, &error);
        const auto* first = static_cast<const std::uint8_t*>(buffer);
        if (buffer != nullptr) png.assign(first, first + size);
        std::free(buffer);
    }
    spng_ctx_free(ctx);
    // A failed encode marks the test as failed but still returns, with an empty vector, so the
    // caller goes on with an empty file.
    EXPECT_FALSE(png.empty()) << "the test's own PNG could not be made";
    return png;
}

spng_ihdr header(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type,
                 std::uint8_t depth, bool interlaced = false) {
    // Value initialisation leaves the compression and filter methods at 0, the only values the PNG
    // standard defines for them.
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.color_type = colour_type;
    ihdr.bit_depth = depth;
    ihdr.interlace_method = interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    return ihdr;
}

// Entries of an 8-bit palette PNG, row by row, and its size.
struct Entries {
    std::uint32_t width = 0, height = 0;
    Bytes at;
};
// Anything other than a readable 8-bit palette PNG gives 0 x 0 and no entries. If only the
// decoding of the pixels fails, the size stays and `at` is empty, so callers check the length of
// `at` before they index it.
Entries decode_entries(const Bytes& png) {
    Entries e;
    spng_ctx* ctx = spng_ctx_new(0);
    spng_ihdr ihdr{};
    std::size_t size = 0;
    if (spng_set_png_buffer(ctx, png.data(), png.size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
        ihdr.color_type == SPNG_COLOR_TYPE_INDEXED && ihdr.bit_depth == 8 &&
        spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size) == 0) {
        e.width = ihdr.width;
        e.height = ihdr.height;
        e.at.resize(size);
        if (spng_decode_image(ctx, e.at.data(), size, SPNG_FMT_PNG, 0) != 0) e.at.clear();
    }
    spng_ctx_free(ctx);
    return e;
}

// The big-endian CRC-32 of PNG chunks, for hand-made headers.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    // The register starts with all bits set and is inverted at the end, as PNG asks. Bits are
    // taken lowest first, which is why the shift goes right and the polynomial is in its reflected
    // form.
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

// Overwrites four bytes in place, highest first, and never grows the vector, so at + 3 must be
// inside it. A width of 5000 is 0x1388 and becomes 00 00 13 88.
void put32(Bytes& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The bytes are widened to unsigned 32 bits before the shift. As plain bytes they would become
// signed ints, and a first byte of 0x80 or more would be shifted into the sign bit.
std::uint32_t big_endian(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// A valid PNG whose header then claims another size, with the header's CRC made right again.
Bytes resized(Bytes png, std::uint32_t width, std::uint32_t height) {
    // The signature takes bytes 0 to 7 and the header chunk's length 8 to 11. The chunk's name
    // starts at 12, the width at 16, the height at 20 and the check sum at 29. That sum covers the
    // name and the 13 data bytes, 4 + 13 = 17, but not the length.
    put32(png, 16, width);
    put32(png, 20, height);
    put32(png, 29, crc32(png.data() + 12, 17));
    return png;
}

// kNearRed is one step from kRed in two channels: a different colour when written exactly, yet
// near enough to share its entry in the default palette.
constexpr Rgb kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255},
    kNearRed{254, 1, 0}, kBlack{0, 0, 0}, kYellow{255, 255, 0};

class PngGrid : public testing::TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        // The used part is 32 x 20 inside a window of 40 x 24, so tests can tell cells that are
        // kept from cells beyond the edge. The order of the colours below sets the cell values:
        // white is 0, black is 5, and default_cell 2 is green.
        automaton_.width = 32;
        automaton_.height = 20;
        automaton_.default_cell = 2;
        // Types 1 and 4 fall on one palette entry; yellow is drawn in no type's entry.
        for (Rgb c : {kWhite, kRed, kGreen, kBlue, kNearRed, kBlack})
            automaton_.cell_types.push_back(CellType{c.r, c.g, c.b, {}});
        // The expected types in the tests that load by colour rest on this shared entry, so a
        // change to the palette stops here and not in a puzzling cell mismatch later.
        ASSERT_EQ(palette_entry(kRed), palette_entry(kNearRed));
        scribble();
    }

    std::string write_bytes(const std::string& name, const Bytes& bytes) {
        return write(name, text_of(bytes));
    }

    // Fills the whole window, not just the used part, with a pattern that differs between
    // neighbours: cell (1, 2) gets (1 + 6) % 4 = 3. A load that cleared, filled or moved cells
    // before it was refused would then show in scribbled().
    void scribble() {
        for (std::int32_t x = 0; x < automaton_.window_width(); ++x)
            for (std::int32_t y = 0; y < automaton_.window_height(); ++y)
                automaton_.cells.set_cell(x, y, to_cell((x + 3 * y) % 4));
    }
    bool scribbled() const {
        for (std::int32_t x = 0; x < automaton_.window_width(); ++x)
            for (std::int32_t y = 0; y < automaton_.window_height(); ++y)
                if (automaton_.cells.get_cell(x, y) != (x + 3 * y) % 4) return false;
        return true;
    }

    // The cells after loading: inside `w` x `h` what `cell(x, y)` says, default_cell beyond.
    void expect_cells(std::int32_t w, std::int32_t h, const std::function<int(int, int)>& cell) {
        // The loops run over the whole window, so the strip right of and below the used part is
        // checked for default_cell too. The assertion leaves only this helper, at the first cell
        // that differs.
        for (std::int32_t x = 0; x < automaton_.window_width(); ++x) {
            for (std::int32_t y = 0; y < automaton_.window_height(); ++y) {
                const int want = x < w && y < h ? cell(x, y) : automaton_.default_cell;
                ASSERT_EQ(automaton_.cells.get_cell(x, y), want) << x << "," << y;
            }
        }
    }

    Automaton automaton_{40, 24};
};

TEST_F(PngGrid, SavedGridLoadsBackExactlyInTheTypesOwnColours) {
    // Every type (1 and 4 share a colour of the default palette), values naming no type; the
    // window is larger than the used part, which alone is saved.
    auto saved = [](int x, int y) { return (x + 2 * y) % 9 - 1; };
    // The values run from -1 to 7: (0, 0) gives -1, (5, 0) gives 4 and (8, 0) gives 7. With six
    // types, -1, 6 and 7 name no type and must still come back unchanged.
    for (std::int32_t x = 0; x < 40; ++x)
        for (std::int32_t y = 0; y < 24; ++y) automaton_.cells.set_cell(x, y, to_cell(saved(x, y)));
    automaton_.cell_types[3] = CellType{255, 96, 0, {}};  // fire: in no default palette
    const std::string file = path("grid.png");
    ASSERT_TRUE(save_png(automaton_, file).ok);
    const Bytes png = bytes_of(read(file));
    const Entries image = decode_entries(png);
    EXPECT_EQ(image.width, 32u);
    EXPECT_EQ(image.height, 20u);
    ASSERT_EQ(image.at.size(), 32u * 20u);
    EXPECT_EQ(image.at[0], 255);  // cell value -1 is entry 255

    spng_ctx* ctx = spng_ctx_new(0);
    spng_plte plte{};
    ASSERT_EQ(spng_set_png_buffer(ctx, png.data(), png.size()), 0);
    ASSERT_EQ(spng_get_plte(ctx, &plte), 0);
    // The palette was copied into `plte`, so the context can go before the colours are looked at.
    spng_ctx_free(ctx);
    // A full palette of 256 has an entry for any value a cell can hold, negative ones included, so
    // a cell's byte can serve as its entry.
    ASSERT_EQ(plte.n_entries, 256u);
    auto colour = [&](std::size_t entry) {
        return Rgb{plte.entries[entry].red, plte.entries[entry].green, plte.entries[entry].blue};
    };
    // Types 1 and 4 keep their separate colours here, although the default palette would draw both
    // with one entry.
    EXPECT_EQ(colour(1), kRed);
    EXPECT_EQ(colour(3), (Rgb{255, 96, 0}));
    EXPECT_EQ(colour(4), kNearRed);
    EXPECT_EQ(colour(6), kGreen);    // no type: default_cell's colour
    EXPECT_EQ(colour(255), kGreen);

    // The grid is wiped and default_cell changed from 2 to 3, so cells of the file cannot be left
    // over from before, and the cells beyond 32 x 20 must take the default in force when loading.
    automaton_.fill(5);
    automaton_.default_cell = 3;
    ASSERT_TRUE(load_grid_file(automaton_, file, Offer::DesktopLoad).ok);
    expect_cells(32, 20, saved);

    // The cells by entry also where the rule file now draws them otherwise.
    automaton_.fill(5);
    // With one grey for all six types, colour could no longer tell the cells apart; only the
    // entries still carry the values.
    for (CellType& type : automaton_.cell_types) type = CellType{9, 9, 9, {}};
    ASSERT_TRUE(load_grid_file(automaton_, file, Offer::DesktopLoad).ok);
    expect_cells(32, 20, saved);
}

TEST_F(PngGrid, WithoutTheCellValuesMarkAPictureLoadsByColour) {
    // Entry 7 drawn in the colour of type 2: by entry it would load as 7, by colour as 2.
    Automaton picture(2, 1);
    picture.width = 2;
    picture.height = 1;
    // Eight types make 7 a real type here, while the loading automaton has only types 0 to 5.
    picture.cell_types.resize(8);
    picture.cell_types[7] = CellType{kGreen.r, kGreen.g, kGreen.b, {}};
    picture.cells.set_cell(0, 0, 7);
    picture.cells.set_cell(1, 0, 7);
    // Both files hold the same cells and colours and differ only in the mark, so a different
    // result can come from nothing else.
    for (const bool mark : {true, false}) {
        const std::string file = path(mark ? "marked.png" : "picture.png");
        ASSERT_TRUE(save_png(picture, file, {.cell_values = mark}).ok);
        // 0 is neither of the expected values, so a load that changed nothing would fail for both
        // files.
        automaton_.fill(0);
        ASSERT_TRUE(load_grid_file(automaton_, file, Offer::DesktopLoad).ok);
        EXPECT_EQ(automaton_.cells.get_cell(0, 0), mark ? 7 : 2) << file;
    }
}

TEST_F(PngGrid, AnEntryBeyondThePaletteIsRefused) {
    // Entries of 2, 4 and 8 bits, interlaced or not; entry 3 is past a palette of three.
    const std::vector<Rgb> palette = {kWhite, kRed, kGreen};
    struct Case {
        std::uint8_t depth;
        bool interlaced;
        Bytes samples;  // 4 x 2 pixels, each row packed from the high bits
        bool refused;
    };
    // The same picture is packed at different depths: at 2 bits 0b00011001 is the row 0, 1, 2, 1
    // and at 4 bits that row is 0x01, 0x21. The bad entry is the last pixel, so a check that stops
    // early misses it. Interlaced, (3, 1) is sent in the last pass as column 3 of that pass's row
    // 0, yet the message must name its place in the picture.
    const Case cases[] = {
        {8, false, {0, 1, 2, 1, 2, 1, 0, 3}, true},
        {8, true, {0, 1, 2, 1, 2, 1, 0, 3}, true},
        {8, false, {0, 1, 2, 1, 2, 1, 0, 0}, false},
        {4, false, {0x01, 0x21, 0x21, 0x03}, true},
        {2, true, {0b00011001, 0b10010011}, true},
        {2, false, {0b00011001, 0b10010010}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + (c.interlaced ? " bits, interlaced" : " bits"));
        // Scribbled anew for each case, because an accepted file replaces the cells.
        scribble();
        const std::string file = write_bytes(
            "entries.png",
            encode(header(4, 2, SPNG_COLOR_TYPE_INDEXED, c.depth, c.interlaced), c.samples, palette));
        const Outcome loaded = load_grid_file(automaton_, file, Offer::DesktopLoad);
        if (c.refused) {
            EXPECT_EQ(loaded.message, "BAD GRID FILE: " + file +
                                          ": pixel (3, 1) is palette entry 3 of a palette of 3");
            // The bad pixel comes last, when the seven good ones have been read, so none of those
            // may have reached the grid.
            EXPECT_TRUE(scribbled());
        } else {
            ASSERT_TRUE(loaded.ok) << loaded.message;
            EXPECT_EQ(automaton_.cells.get_cell(1, 0), 1);  // red
            EXPECT_EQ(automaton_.cells.get_cell(2, 0), 2);
        }
    }
}

TEST_F(PngGrid, EachCellBecomesAScaleByScaleSquare) {
    // The image at scale 1 is the reference, so this test compares two saves and does not depend
    // on how cell values become entries.
    const Entries one = [&] {
        EXPECT_TRUE(save_png(automaton_, path("1.png")).ok);
        return decode_entries(bytes_of(read(path("1.png"))));
    }();
    ASSERT_TRUE(save_png(automaton_, path("3.png"), PngOptions{3}).ok);
    const Entries three = decode_entries(bytes_of(read(path("3.png"))));
    ASSERT_EQ(three.width, 96u);
    ASSERT_EQ(three.height, 60u);
    ASSERT_EQ(three.at.size(), 96u * 60u);
    // Dividing by 3 maps a pixel to its cell: pixel (95, 59) is cell (31, 19), at 19 * 32 + 31 =
    // 639, the last of the small image.
    for (std::size_t y = 0; y < 60; ++y)
        for (std::size_t x = 0; x < 96; ++x)
            ASSERT_EQ(three.at[y * 96 + x], one.at[y / 3 * 32 + x / 3]) << x << "," << y;
}

TEST_F(PngGrid, ImagesOfAnyKindLoadByColour) {
    // A 7 x 5 picture in the types' colours and yellow, which no type is drawn in.
    const std::vector<Rgb> colours = {kWhite, kRed, kGreen, kBlue, kNearRed, kBlack, kYellow};
    // kNearRed loads as 1 although type 4 has exactly that colour, because both share a palette
    // entry and the lower type wins. Yellow is no type's colour and loads as 0, not as
    // default_cell 2.
    const std::vector<int> types = {0, 1, 2, 3, 1, 5, 0};
    auto colour_at = [](int x, int y) { return static_cast<std::size_t>((x + 2 * y) % 7); };
    // Bytes come out in PNG order: rows, then pixels, then channels, then the bytes of one sample.
    // The callback gets the channel c and the byte k, so 3 channels of 2 bytes make 7 * 5 * 3 * 2
    // = 210 bytes.
    auto samples = [&](int channels, int bytes_per_sample, auto&& sample) {
        Bytes s;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                for (int c = 0; c < channels; ++c)
                    for (int k = 0; k < bytes_per_sample; ++k)
                        s.push_back(sample(colours[colour_at(x, y)], c, k));
        return s;
    };
    auto rgb = [](Rgb colour, int c, int) {
        return c == 0 ? colour.r : c == 1 ? colour.g : colour.b;
    };
    // Alpha is 0 at every pixel, yet the expected cells are the same: a fully transparent pixel
    // still counts by its colour.
    auto rgba_clear = [&](Rgb colour, int c, int k) {
        return c == 3 ? std::uint8_t{0} : rgb(colour, c, k);
    };
    // Sixteen-bit samples, in the encoder's host order: the high byte is the colour, the low
    // byte noise.
    auto rgb16 = [&](Rgb colour, int c, int k) {
        // A part of 255 becomes 0xFF5A and a part of 0 becomes 0x005A. Dropping the low byte gives
        // the exact colour back, so the noise must not change the type found.
        const std::uint16_t sample = static_cast<std::uint16_t>(rgb(colour, c, k) << 8 | 0x5A);
        std::uint8_t halves[2];
        std::memcpy(halves, &sample, 2);
        return halves[k];
    };
    const Bytes rgb8 = samples(3, 1, rgb);
    // In this file entry 4 is near red and entry 6 yellow. Read as cell values they would give 4
    // and 6; the test expects 1 and 0, so a palette without the mark is matched by colour.
    Bytes indices;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) indices.push_back(static_cast<std::uint8_t>(colour_at(x, y)));

    struct Case {
        const char* what;
        Bytes png;
    };
    const Case cases[] = {
        {"truecolour", encode(header(7, 5, SPNG_COLOR_TYPE_TRUECOLOR, 8), rgb8)},
        {"interlaced", encode(header(7, 5, SPNG_COLOR_TYPE_TRUECOLOR, 8, true), rgb8)},
        {"transparent pixels",
         encode(header(7, 5, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8), samples(4, 1, rgba_clear))},
        {"16 bits a sample",
         encode(header(7, 5, SPNG_COLOR_TYPE_TRUECOLOR, 16), samples(3, 2, rgb16))},
        {"a palette of its own",
         encode(header(7, 5, SPNG_COLOR_TYPE_INDEXED, 8), indices, colours)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scribble();
        const Outcome loaded = load_png_grid(automaton_, write_bytes("any.png", c.png));
        ASSERT_TRUE(loaded.ok) << loaded.message;
        // Outside the 7 x 5 picture the scribbled cells must have become default_cell, so a small
        // image replaces the whole grid and not just its own corner.
        expect_cells(7, 5, [&](int x, int y) { return types[colour_at(x, y)]; });
    }

    // Grey levels: white and black are types 0 and 5, mid grey no type's colour.
    const Bytes greys = {255, 0, 128, 0, 255, 128};
    scribble();
    ASSERT_TRUE(
        load_png_grid(
            automaton_,
            write_bytes("grey.png", encode(header(3, 2, SPNG_COLOR_TYPE_GRAYSCALE, 8), greys)))
            .ok);
    // The mid greys at (2, 0) and (2, 1) give 0, as yellow does above: a colour no type has
    // becomes type 0.
    expect_cells(3, 2, [](int x, int y) {
        return std::vector<int>{0, 5, 0, 5, 0, 0}[static_cast<std::size_t>(y * 3 + x)];
    });
}

TEST_F(PngGrid, LargerImagesAreCutToTheUsedPart) {
    Bytes rgb;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 50; ++x) {
            // Green falls only where x and y are both odd, so a cut that started one row or column
            // off, or read rows with the wrong length, would show.
            const Rgb c = (x * y) % 2 == 0 ? kBlue : kGreen;
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    ASSERT_TRUE(
        load_png_grid(
            automaton_,
            write_bytes("big.png", encode(header(50, 30, SPNG_COLOR_TYPE_TRUECOLOR, 8), rgb)))
            .ok);
    // Rows and columns are kept from the top left corner; the 18 extra columns and 10 extra rows
    // are dropped without an error.
    expect_cells(32, 20, [](int x, int y) { return (x * y) % 2 == 0 ? 3 : 2; });
}

TEST_F(PngGrid, BadFilesAreRefusedAndLeaveTheGridAsItWas) {
    ASSERT_TRUE(save_png(automaton_, path("good.png")).ok);
    const Bytes good = bytes_of(read(path("good.png")));
    ASSERT_GT(good.size(), 100u);
    Bytes bad_crc = good;
    // The file ends with the 12 bytes of the empty IEND chunk, after the 4 of the image data's
    // check sum, so 20 from the end falls on the data's fourth byte from its end.
    bad_crc[good.size() - 20] ^= 0x55;  // inside the image data
    // The name has the right extension, but a folder cannot be read as a file; it must be reported
    // like a missing one.
    std::filesystem::create_directories(path("folder.png"));
    // Taller than the grid: the damage lies in rows the grid does not keep.
    Bytes tall_rgb;
    for (int i = 0; i < 32 * 200; ++i) tall_rgb.insert(tall_rgb.end(), {kBlue.r, kBlue.g, kBlue.b});
    Bytes tall = encode(header(32, 200, SPNG_COLOR_TYPE_TRUECOLOR, 8), tall_rgb);
    const std::string tall_text = text_of(tall);
    // A chunk is its length, its name, its data and its check sum. The search finds the name, and
    // the length stands 4 bytes before it.
    const std::size_t last_idat = tall_text.rfind("IDAT") - 4;  // where its length stands
    // Skipping 4 bytes of length, 4 of name and the data itself lands on the check sum: with 100
    // data bytes that is last_idat + 108. The pixels stay intact, so only a reader that verifies
    // the last chunk notices.
    tall[last_idat + 8 + big_endian(tall, last_idat)] ^= 0x55;  // its check sum
    const std::string tall_idat_at = std::to_string(last_idat);

    struct Case {
        const char* what;
        std::string file;
        std::string message;  // after "BAD GRID FILE: <file>: ", or the whole message
    };
    // The cuts follow the file's layout. Signature and header take 33 bytes, so 60 is just past
    // them. Removing 30 takes IEND, the check sum and 14 bytes of image data. Removing 12 takes
    // exactly IEND, so the pixels are complete and the file must still be refused.
    const Case cases[] = {
        {"empty", write_bytes("empty.png", {}), "not a PNG image"},
        {"text", write("text.png", "3 2\n0 1 0\n1 0 1\n"), "not a PNG image"},
        {"cut after the header", write_bytes("cut.png", Bytes(good.begin(), good.begin() + 60)),
         "the file ends in the middle of the image"},
        {"cut in the image data", write_bytes("half.png", Bytes(good.begin(), good.end() - 30)),
         "the file ends in the middle of the image"},
        {"damaged data", write_bytes("crc.png", bad_crc), "a damaged PNG image ("},
        {"damaged data below the grid", write_bytes("tall.png", tall),
         "a damaged PNG image (chunk IDAT at byte " + tall_idat_at + " fails its check sum)"},
        {"interlaced, more pixels than the work allowed for a small grid",
         write_bytes("interlaced.png",
                     resized(encode(header(2, 2, SPNG_COLOR_TYPE_TRUECOLOR, 8, true), Bytes(12)),
                             5000, 4000)),
         "an interlaced image too large to read (5000 x 4000 pixels)"},
        {"cut after the image data", write_bytes("noend.png", Bytes(good.begin(), good.end() - 12)),
         "the file ends before the image's end chunk (IEND)"},
        {"40000 x 40000 in a small file", write_bytes("huge.png", resized(good, 40000, 40000)),
         "the image is larger than 32768 pixels a side"},
        {"no width", write_bytes("zero.png", resized(good, 0, 20)), "a damaged PNG image ("},
        {"missing", path("missing.png"), ""},
        {"a folder", path("folder.png"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scribble();
        const Outcome outcome = load_grid_file(automaton_, c.file, Offer::DesktopLoad);
        EXPECT_FALSE(outcome.ok);
        // An empty message marks the files that cannot be opened at all, which are reported in
        // other words.
        if (c.message.empty()) {
            EXPECT_EQ(outcome.message, "FILE NOT FOUND: " + c.file);
        } else {
            // Searching backwards from position 0 can match only at the start, so this tests a
            // prefix. It lets the cases that end in "(" leave the library's own detail open.
            EXPECT_EQ(outcome.message.rfind("BAD GRID FILE: " + c.file + ": " + c.message, 0), 0u)
                << outcome.message;
        }
        EXPECT_TRUE(scribbled());
    }
}

TEST_F(PngGrid, FailedSavesSayWhyAndLeaveTheOldFile) {
    // The old content is plain text, so even a successful overwrite with a PNG would be noticed
    // below.
    const std::string file = write("old.png", "the old file");
    struct Case {
        const char* what;
        std::string path;
        std::int32_t scale;
        std::string message;
    };
    // The grid is 32 x 20 cells, so scale 2000 asks for 64000 x 40000 pixels. That case and scale
    // 0 name a file that could be written, so the refusal has to come before the old file is
    // touched.
    const Case cases[] = {
        {"no such folder", path("no/such/folder/g.png"), 1,
         "FILE NOT SAVED: " + path("no/such/folder/g.png") + " (No such file or directory)"},
        {"scale 0", file, 0, "FILE NOT SAVED: " + file + " (a scale of 0 pixels per cell)"},
        {"too large", file, 2000,
         "FILE NOT SAVED: " + file +
             " (an image of 64000 x 40000 pixels cannot be made (at most 32768 a side))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = save_png(automaton_, c.path, PngOptions{c.scale});
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, c.message);
    }
    EXPECT_EQ(read(file), "the old file");
    EXPECT_FALSE(std::filesystem::exists(path("no/such/folder/g.png")));
    // old.png must be the only entry, so a failed save may leave neither a temporary file nor a
    // new folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // no leftovers
}

}  // namespace
}  // namespace cellsim
