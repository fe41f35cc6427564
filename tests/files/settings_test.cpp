/*
 * Runs small INI texts through the settings readers and checks that a value which is absent or
 * unusable falls back to its default without spoiling the others. The fixture turns a text into a
 * file, the reader under test gets its path, and the result is compared with the expected value.
 * The helper reuses one file name, so a text has to be read before the next one is written.
 */
#include "files/settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace cellsim {
namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        // Test cases run as separate processes in parallel: each gets its own directory.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id separates parallel runs, and the test name separates tests that share a
        // process. TearDown removes the whole directory, so tests need not delete their own files.
        dir_ = std::filesystem::temp_directory_path() /
               ("cellsim_settings_test_" + std::to_string(getpid()) + "_" + info->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Overwrites the same settings.ini on each call. The stream is a temporary that closes at the
    // end of its statement, so the text is complete on disk before the path is returned. Binary
    // mode keeps "\r\n" as the case spells it.
    std::string write(const std::string& text) {
        const std::string path = (dir_ / "settings.ini").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path dir_;
};

TEST_F(Settings, WindowSizeFromTheFile) {
    struct Case {
        const char* text;
        int width;
        int height;
    };
    // Each dimension falls back by itself: 32767 is accepted as a width while 32768 as a height
    // gives 480. Of two equal keys the first wins, so 700 stays and 900 is ignored.
    const std::vector<Case> cases = {
        {"[Resolution]\nwidth=800\nheight=600\n", 800, 600},
        {"[Resolution]\nwidth=800\n", 800, 480},
        {"[resolution]\nWIDTH = 1024\nHeight=768\n", 1024, 768},
        {"; window\n[Other]\nwidth=1\n[Resolution]\r\nheight=300 ; rows\r\n", 640, 300},
        {"[Resolution]\nwidth=32767\nheight=32768\n", 32767, 480},
        {"[Resolution]\nwidth=0\nheight=-5\n", 640, 480},
        {"[Resolution]\nwidth=wide\nheight=600px\n", 640, 480},
        {"[Resolution]\nwidth=99999999999\nheight=+700\n", 640, 700},
        {"[Resolution]\nwidth=700\nwidth=900\n", 700, 480},
        {"width=800\nheight=600\n", 640, 480},
        {"", 640, 480},
        // Indented lines are keys, not the continuation of the value above them.
        {"[Resolution]\nwidth=800\n  height=600\n", 800, 600},
        {"  [Resolution]\n\twidth=800\n \t height = 600\n", 800, 600},
        {"[Resolution]\r\n    width=1024\r\n    height=768\r\n", 1024, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const WindowSize size = read_window_size(write(c.text));
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

TEST_F(Settings, RandomModeFromTheFile) {
    struct Case {
        const char* text;
        RandomMode mode;
    };
    // Case and a trailing comment do not matter, but the spelling and the section do: "percell",
    // or the right key under [Resolution], leaves the mode Sequential.
    const std::vector<Case> cases = {
        {"[Step]\nrandom=per-cell\n", RandomMode::PerCell},
        {"[resolution]\nwidth=800\n[step]\n  RANDOM = Per-Cell ; Philox\n", RandomMode::PerCell},
        {"[Step]\nrandom=sequential\n", RandomMode::Sequential},
        {"[Step]\nrandom=percell\n", RandomMode::Sequential},
        {"[Resolution]\nrandom=per-cell\n", RandomMode::Sequential},
        {"random=per-cell\n", RandomMode::Sequential},
        {"", RandomMode::Sequential},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_random_mode(write(c.text)), c.mode);
    }
    EXPECT_EQ(read_random_mode((dir_ / "missing.ini").string()), RandomMode::Sequential);
}

TEST_F(Settings, RulesPaletteOnlyWhenAsked) {
    // The whole value has to match, so "rule" does not count as "rules".
    const std::vector<std::pair<std::string, bool>> cases = {
        {"[Display]\npalette=rules\n", true},
        {"[display]\nPalette = RULES\n", true},
        {"[Display]\npalette=default\n", false},
        {"[Display]\npalette=rule\n", false},
        {"[Step]\npalette=rules\n", false},
        {"", false},
    };
    for (const auto& [text, rules] : cases) EXPECT_EQ(read_rules_palette(write(text)), rules) << text;
    EXPECT_FALSE(read_rules_palette((dir_ / "missing.ini").string()));
}

TEST_F(Settings, MissingOrIrregularFileGivesTheDefaults) {
    // A FIFO is never opened (that would wait for a writer), nor an over-large file read.
    const std::string fifo = (dir_ / "fifo.ini").string();
    // Must succeed: an absent FIFO would give the same defaults and the case would prove nothing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string large = "[Resolution]\nwidth=800\n";
    // One byte over the limit, with a valid width at the start: a result of 640 shows that the
    // file was refused, not read in part.
    large.resize(max_settings_bytes + 1, '\n');
    ::alarm(30);  // a read that blocks ends the test instead of hanging it
    for (const std::string& path : {(dir_ / "missing.ini").string(), fifo, dir_.string(), write(large)}) {
        const WindowSize size = read_window_size(path);
        EXPECT_EQ(size.width, 640) << path;
        EXPECT_EQ(size.height, 480) << path;
    }
    ::alarm(0);
}

TEST_F(Settings, IniReadIntTakesAnyInteger) {
    // The fallback is 5 throughout, a number the file does not hold. An empty value, an unknown
    // key and an unknown section all lead to it.
    const std::string path = write("[A]\nn=-12\nbig=2147483647\nnone=\n");
    EXPECT_EQ(ini_read_int(path, "a", "N", 5), -12);
    EXPECT_EQ(ini_read_int(path, "A", "big", 5), 2147483647);
    EXPECT_EQ(ini_read_int(path, "A", "none", 5), 5);
    EXPECT_EQ(ini_read_int(path, "A", "missing", 5), 5);
    EXPECT_EQ(ini_read_int(path, "B", "n", 5), 5);
}

}  // namespace
}  // namespace cellsim
