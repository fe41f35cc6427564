/*
 * Saves a small grid as a picture and checks both the outcome text and the pixels. The rule text
 * gives 8 x 4 used cells, a black type 0 and a red type 1, loaded into a 64 x 48 window. One test
 * compares messages, the other reads pictures back with load_bitmap, so the fixture sets up
 * Allegro before anything else.
 */
#include "files/image_save.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rules/rule_loader.hpp"
#include "tests/support/temp_dir.hpp"
#include "view/headless.hpp"

namespace cellsim {
namespace {

class ImageSave : public testing::TempDir {
protected:
    void SetUp() override {
        ASSERT_TRUE(init_headless_allegro().ok);
        TempDir::SetUp();
    }
};

constexpr const char* kTwoTypes =
    "<automaton><width>8</width><height>4</height>"
    "<cell_type><name>a</name><color><r>0</r><g>0</g><b>0</b></color></cell_type>"
    "<cell_type><name>b</name><color><r>255</r><g>0</g><b>0</b></color></cell_type>"
    "</automaton>";

TEST_F(ImageSave, ASaveSaysWhereTheFileWentOrThatItFailed) {
    Automaton a(64, 48);
    ASSERT_TRUE(load_rules(a, write("two.xml", kTwoTypes)).ok);
    const Outcome saved = save_grid_image(a, path("savefile.bmp"));
    EXPECT_TRUE(saved.ok);
    EXPECT_EQ(saved.message, "File saved as '" + path("savefile.bmp") +
                                 "'.  Rename or move the file, to avoid overwriting.");
    EXPECT_TRUE(std::filesystem::exists(path("savefile.bmp")));

    const std::string nowhere = path("no/such/dir/savefile.bmp");
    const Outcome failed = save_grid_image(a, nowhere);
    EXPECT_FALSE(failed.ok);
    EXPECT_NE(failed.message.find(nowhere), std::string::npos) << failed.message;
    EXPECT_EQ(failed.message.find("File saved"), std::string::npos) << failed.message;
}

TEST_F(ImageSave, EveryFormatDrawsACellAsAScaleByScaleSquare) {
    Automaton a(64, 48);
    ASSERT_TRUE(load_rules(a, write("two.xml", kTwoTypes)).ok);
    // Red cells lie on diagonals three apart, as at (0, 0), (2, 1) and (1, 2), so a shifted or
    // mirrored picture would not match.
    for (std::int32_t x = 0; x < 8; ++x)
        for (std::int32_t y = 0; y < 4; ++y) a.cells.set_cell(x, y, to_cell((x + y) % 3 == 0));
    for (const char* extension : {".bmp", ".tga", ".pcx"}) {
        SCOPED_TRACE(extension);
        const std::string file = path(std::string("scaled") + extension);
        ASSERT_TRUE(save_image(a, file, 3).ok);
        PALETTE palette;
        BITMAP* image = load_bitmap(file.c_str(), palette);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->w, 24);
        EXPECT_EQ(image->h, 12);
        // The size checks above do not stop the test, so the loops are bound by the real size as
        // well as by 24 x 12.
        for (int y = 0; y < image->h && y < 12; ++y) {
            for (int x = 0; x < image->w && x < 24; ++x) {
                const int entry = getpixel(image, x, y);
                // Only type b has any red, so the palette's red part tells the types apart
                // whatever entry number was stored.
                const bool red = palette[entry].r > 0;
                ASSERT_EQ(red, (x / 3 + y / 3) % 3 == 0) << x << "," << y;
            }
        }
        destroy_bitmap(image);
    }
    // 8 x 5000 = 40000 and 4 x 5000 = 20000: the message gives the size in pixels, not in cells.
    EXPECT_EQ(save_image(a, path("big.bmp"), 5000).message,
              "FILE NOT SAVED: " + path("big.bmp") +
                  " (an image of 40000 x 20000 pixels cannot be made)");
}

}  // namespace
}  // namespace cellsim
