#include "files/image_save.hpp"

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

}  // namespace
}  // namespace cellsim
