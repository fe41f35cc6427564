// Outputs checked before a run: what is refused and why, and that checking changes nothing.
#include "tools/runner/destinations.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_dir.hpp"

namespace cellsim::runner {
namespace {

class Destinations : public testing::TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        write("file.txt", "kept");
        std::filesystem::create_directory(path("dir"));
        ::mkfifo(path("fifo").c_str(), 0600);
    }
};

TEST_F(Destinations, RefusesFilesWithTheReason) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {path("no/out.txt"), "the folder " + path("no") + " does not exist"},
        {path("file.txt/out.txt"), path("file.txt") + " is not a folder"},
        {path("dir"), path("dir") + " is there and is not a regular file"},
        {path("fifo"), path("fifo") + " is there and is not a regular file"},
        {path("dir/"), path("dir/") + " names a folder, not a file"},
    };
    for (const auto& [target, expected] : cases) {
        SCOPED_TRACE(target);
        const Outcome checked = check_output_file(target);
        EXPECT_FALSE(checked);
        EXPECT_EQ(checked.message, expected);
    }
}

TEST_F(Destinations, RefusesFoldersWithTheReason) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {path("no"), "the folder " + path("no") + " does not exist"},
        {path("file.txt"), path("file.txt") + " is not a folder"},
    };
    for (const auto& [target, expected] : cases) {
        const Outcome checked = check_output_folder(target);
        EXPECT_FALSE(checked);
        EXPECT_EQ(checked.message, expected);
    }
    EXPECT_TRUE(check_output_folder(path("dir")));
}

TEST_F(Destinations, AcceptsWithoutMakingOrChangingFiles) {
    struct stat before {};
    ASSERT_EQ(::stat(path("file.txt").c_str(), &before), 0);
    EXPECT_TRUE(check_output_file(path("file.txt")));
    EXPECT_TRUE(check_output_file(path("dir/new.txt")));
    EXPECT_FALSE(std::filesystem::exists(path("dir/new.txt")));
    struct stat after {};
    ASSERT_EQ(::stat(path("file.txt").c_str(), &after), 0);
    EXPECT_EQ(read(path("file.txt")), "kept");
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(Destinations, ChecksEveryRunsNamesAndNamesTheOption) {
    std::filesystem::create_directory(path("run_7"));
    std::filesystem::create_directory(path("run_8"));
    Options options;
    options.runs = 3;
    options.report = path("report.txt");
    options.save_text = path("run_{seed}/end.txt");
    EXPECT_FALSE(check_destinations(options, 6));
    EXPECT_EQ(check_destinations(options, 6).message,
              "cannot write --save-text " + path("run_6/end.txt") + ": the folder " + path("run_6") +
                  " does not exist");
    options.runs = 2;
    EXPECT_TRUE(check_destinations(options, 7));
    options.frames = path("frames_{seed}");
    EXPECT_EQ(check_destinations(options, 7).message,
              "cannot write --frames " + path("frames_7") + ": the folder " + path("frames_7") +
                  " does not exist");
}

}  // namespace
}  // namespace cellsim::runner
