// Animated GIFs read back through giflib: frames, size, palette, delay, looping; and the file
// appears only when the animation is finished.
#include "files/gif.hpp"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <spng.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/default_palette.hpp"
#include "files/png.hpp"
#include "tests/support/temp_dir.hpp"

namespace cellsim {
namespace {

// Writes animations with GifWriter and reads them back with giflib, so the writer is judged by an
// independent decoder. The fixture paints a grid that depends only on the generation number, which
// lets a test repaint an earlier frame and compare it with the pixels read. A writer takes frames
// through add_frame and puts the file in place at finish. The last test covers what happens when
// that order is broken off or a step fails.
struct GifClose {
    // Closing also frees the frames and colour map read by DGifSlurp, so nothing taken from a Gif
    // may be used after it goes.
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using Gif = std::unique_ptr<GifFileType, GifClose>;

Gif slurp(const std::string& file) {
    int error = 0;
    Gif gif(DGifOpenFileName(file.c_str(), &error));
    // A file that opens but cannot be read to its end gives the same null handle as one that does
    // not open, and callers test just for that.
    if (gif && DGifSlurp(gif.get()) != GIF_OK) gif.reset();
    return gif;
}

// The palette entries of a PNG saved from the same grid: what a frame must hold.
std::vector<std::uint8_t> png_entries(const std::string& png_bytes) {
    spng_ctx* ctx = spng_ctx_new(0);
    std::vector<std::uint8_t> entries;
    std::size_t size = 0;
    // The order matters: the size is known only once the buffer is set. SPNG_FMT_PNG keeps the
    // file's own layout, so the bytes are palette entries and not colours. Any failure gives an
    // empty vector.
    if (spng_set_png_buffer(ctx, png_bytes.data(), png_bytes.size()) == 0 &&
        spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size) == 0) {
        entries.resize(size);
        if (spng_decode_image(ctx, entries.data(), size, SPNG_FMT_PNG, 0) != 0) entries.clear();
    }
    spng_ctx_free(ctx);
    return entries;
}

class GifAnimation : public testing::TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        automaton_.width = 21;
        automaton_.height = 13;
        for (Rgb c : {Rgb{0, 0, 0}, Rgb{255, 255, 0}, Rgb{0, 128, 255}})
            automaton_.cell_types.push_back(CellType{c.r, c.g, c.b, {}});
    }
    // Values run from -1 to 2, so some cells name no type. At (0, 0), generations 0, 1 and 2 give
    // -1, 0 and 1, so successive frames differ.
    void paint(int generation) {
        for (std::int32_t x = 0; x < automaton_.window_width(); ++x)
            for (std::int32_t y = 0; y < automaton_.window_height(); ++y)
                automaton_.cells.set_cell(x, y, to_cell((x * y + generation) % 4 - 1));
    }

    // The window is larger than the 21 x 13 cells in use; a writer that took the window's size
    // would make frames of the wrong size.
    Automaton automaton_{30, 20};
};

TEST_F(GifAnimation, FramesReadBackWithTheirSizeDelayPixelsAndLoop) {
    const std::string file = path("run.gif");
    // Scale 2 and a delay of 7 hundredths of a second. The PNG below must use the same scale for
    // its entries to be comparable.
    GifWriter writer(file, GifOptions{2, 7});
    std::vector<std::vector<std::uint8_t>> expected;
    for (int generation = 0; generation < 3; ++generation) {
        paint(generation);
        ASSERT_TRUE(writer.add_frame(automaton_).ok);
        ASSERT_TRUE(save_png(automaton_, path("frame.png"), PngOptions{2}).ok);
        expected.push_back(png_entries(read(path("frame.png"))));
    }
    EXPECT_EQ(writer.frames(), 3);
    EXPECT_FALSE(std::filesystem::exists(file));  // not before the end
    ASSERT_TRUE(writer.finish().ok);

    const Gif gif = slurp(file);
    ASSERT_TRUE(gif);
    // 21 x 13 cells at two pixels a side.
    EXPECT_EQ(gif->SWidth, 42);
    EXPECT_EQ(gif->SHeight, 26);
    ASSERT_EQ(gif->ImageCount, 3);
    ASSERT_NE(gif->SColorMap, nullptr);
    ASSERT_EQ(gif->SColorMap->ColorCount, 256);
    // Entry v is the colour of cell value v: the types' own colours (0, 128, 255 is in no default
    // palette), default_cell's for values naming no type.
    const std::vector<Rgb> types = {Rgb{0, 0, 0}, Rgb{255, 255, 0}, Rgb{0, 128, 255}};
    for (std::size_t i = 0; i < 256; ++i) {
        const GifColorType c = gif->SColorMap->Colors[i];
        // Entries 3 to 255 share the default cell's colour, so a cell of -1, stored as 255, is
        // drawn in it.
        const Rgb want = i < types.size() ? types[i] : types[std::size_t(automaton_.default_cell)];
        EXPECT_EQ((Rgb{c.Red, c.Green, c.Blue}), want) << "entry " << i;
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const SavedImage& frame = gif->SavedImages[i];
        EXPECT_EQ(frame.ImageDesc.Width, 42);
        EXPECT_EQ(frame.ImageDesc.Height, 26);
        EXPECT_FALSE(frame.ImageDesc.Interlace);
        const std::vector<std::uint8_t> pixels(frame.RasterBits, frame.RasterBits + 42 * 26);
        EXPECT_EQ(pixels, expected[static_cast<std::size_t>(i)]);
        // The grid still holds the last generation painted, so frame i needs its own cells back
        // before the comparison.
        paint(i);
        // Halving the coordinates undoes the scale: pixel (5, 3) belongs to cell (2, 1), which in
        // generation 0 holds 2 * 1 % 4 - 1 = 1.
        for (std::int32_t y = 0; y < 26; ++y)
            for (std::int32_t x = 0; x < 42; ++x)
                ASSERT_EQ(pixels[std::size_t(y * 42 + x)],
                          static_cast<std::uint8_t>(automaton_.cells.get_cell(x / 2, y / 2)))
                    << x << "," << y;
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), i, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, 7);
    }
    // The loop: an application block NETSCAPE2.0 followed by sub-block 1 with count 0, before
    // the first frame (where giflib files it).
    const SavedImage& first = gif->SavedImages[0];
    bool loops = false;
    // giflib keeps each sub-block as a block of its own, so the name and its data are neighbours.
    // Stopping one short keeps e + 1 in range, also when there are no blocks.
    for (int e = 0; e + 1 < first.ExtensionBlockCount; ++e) {
        const ExtensionBlock& name = first.ExtensionBlocks[e];
        const ExtensionBlock& data = first.ExtensionBlocks[e + 1];
        loops = loops || (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
                          std::memcmp(name.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 &&
                          data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0);
    }
    EXPECT_TRUE(loops);
}

// Every comment extension of the file, each put back together from its sub-blocks.
std::vector<std::string> comments(const GifFileType& gif) {
    std::vector<std::string> found;
    const auto collect = [&](const ExtensionBlock* blocks, int count) {
        // Continuation blocks do not say what they continue: the loop extension has one too. The
        // flag keeps its bytes out of the comment text.
        bool in_comment = false;
        for (int e = 0; e < count; ++e) {
            const ExtensionBlock& b = blocks[e];
            if (b.Function == COMMENT_EXT_FUNC_CODE) {
                found.emplace_back();
                in_comment = true;
            } else if (b.Function != CONTINUE_EXT_FUNC_CODE) {
                in_comment = false;
            }
            if (in_comment) found.back().append(reinterpret_cast<const char*>(b.Bytes), std::size_t(b.ByteCount));
        }
    };
    for (int i = 0; i < gif.ImageCount; ++i)
        collect(gif.SavedImages[i].ExtensionBlocks, gif.SavedImages[i].ExtensionBlockCount);
    // Blocks after the last frame belong to the file and not to a frame, so a comment written at
    // the end is found only here.
    collect(gif.ExtensionBlocks, gif.ExtensionBlockCount);
    return found;
}

TEST_F(GifAnimation, NotesMakeOneCommentAndNoNotesNone) {
    // A value longer than a sub-block's 255 bytes, and one with a line break that must not start
    // a note of its own.
    const std::string command = "cellsim-run --define " + std::string(600, 'p') + "=1 rules.xml";
    const struct {
        std::vector<FileNote> notes;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, {}},
        {{{"rules_sha256", "ab12"}, {"rules", "two\nlines.xml"}, {"command", command}},
         {"rules_sha256: ab12\nrules: two lines.xml\ncommand: " + command + "\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes.size());
        const std::string file = path("noted.gif");
        GifWriter writer(file, GifOptions{.scale = 1, .delay_centiseconds = 5, .notes = c.notes});
        // Two frames, so that a comment repeated for each frame would show up as a second entry.
        for (int generation = 0; generation < 2; ++generation) {
            paint(generation);
            ASSERT_TRUE(writer.add_frame(automaton_).ok);
        }
        ASSERT_TRUE(writer.finish().ok);
        const Gif gif = slurp(file);
        ASSERT_TRUE(gif);
        EXPECT_EQ(gif->ImageCount, 2);
        EXPECT_EQ(comments(*gif), c.expected);
    }
}

TEST_F(GifAnimation, AnAnimationNotFinishedOrFailedLeavesTheOldFile) {
    const std::string file = write("run.gif", "old");
    {
        GifWriter writer(file);
        paint(0);
        ASSERT_TRUE(writer.add_frame(automaton_).ok);
    }  // never finished
    EXPECT_EQ(read(file), "old");

    // This writer and those below stay alive to the end of the test, so the count of files there
    // does not depend on their destructors.
    GifWriter nothing(file);
    EXPECT_EQ(nothing.finish().message, "FILE NOT SAVED: " + file + " (no frames)");

    GifWriter resized(file);
    ASSERT_TRUE(resized.add_frame(automaton_).ok);
    // The first frame has fixed the size at 21 x 13, and the grid stays 20 wide for the writers
    // that follow.
    automaton_.width = 20;
    const std::string changed =
        "FILE NOT SAVED: " + file + " (the grid changed size from 21 x 13 to 20 x 13 cells)";
    EXPECT_EQ(resized.add_frame(automaton_).message, changed);
    EXPECT_EQ(resized.finish().message, changed);  // the first error stays

    // GIF stores the delay in 16 bits, so 70000 would not fit. The constructor reports nothing;
    // the error comes with the first frame.
    GifWriter slow(file, GifOptions{1, 70000});
    EXPECT_EQ(
        slow.add_frame(automaton_).message,
        "FILE NOT SAVED: " + file + " (a delay of 70000 hundredths of a second, not 0 to 65535)");
    GifWriter nowhere(path("no/folder/run.gif"));
    EXPECT_EQ(nowhere.add_frame(automaton_).message,
              "FILE NOT SAVED: " + path("no/folder/run.gif") + " (No such file or directory)");

    EXPECT_EQ(read(file), "old");
    // Only run.gif may be left, although one writer had already taken a frame before it failed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // no leftovers
}

}  // namespace
}  // namespace cellsim
