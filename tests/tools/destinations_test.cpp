// Outputs checked before a run: what is refused and why, and that checking changes nothing.
#include "tools/runner/destinations.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_dir.hpp"

namespace cellsim::runner {
namespace {

// Feeds output paths to the checks and compares the refusal word for word or by a telling part.
// Each test starts from a fresh directory holding a regular file with known content, a folder and
// a named pipe, and adds the folders and links it needs. Single paths go straight to the file and
// folder checks; whole option sets go to check_destinations with the first seed, which fills in
// {seed} for each run before paths are judged and compared.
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
    // The parent is judged as well as the target: "no" is missing, while file.txt exists but
    // cannot hold anything. The trailing slash in "dir/" gets a reason of its own, different from
    // that for "dir". The pipe has no reader, so a check that opened it for writing in the usual
    // blocking way would hang here.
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
    // Content alone would miss a rewrite with the same bytes, so the modification time is compared
    // too, down to nanoseconds because both calls can fall within one second.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(Destinations, ChecksEveryRunsNamesAndNamesTheOption) {
    std::filesystem::create_directory(path("run_7"));
    std::filesystem::create_directory(path("run_8"));
    Options options;
    // Three runs from seed 6 need run_6, run_7 and run_8, and only the first is missing. Two runs
    // from seed 7 need just the folders that exist, so the same options then pass until --frames
    // asks for frames_7.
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

// Two outputs that reach one file are refused, whichever way they are spelt; outputs that only
// look alike are not.
TEST_F(Destinations, RefusesOutputsThatReachOneFile) {
    for (const char* folder : {"names", "f", "g", "fr1", "fr3", "fr4"})
        std::filesystem::create_directory(path(folder));
    // fr2 is another name for fr1, so runs with seeds 1 and 2 would share a frames folder, while
    // fr3 and fr4 are separate.
    std::filesystem::create_directory_symlink(path("fr1"), path("fr2"));
    std::filesystem::create_directory_symlink(path("names"), path("names_link"));
    std::filesystem::create_directory_symlink(path("g"), path("g_link"));
    write("names/there.csv", "");
    std::filesystem::create_symlink(path("names/there.csv"), path("to_there.csv"));
    // The target does not exist yet, so this clash shows only by following the link's text, not by
    // comparing existing files.
    std::filesystem::create_symlink(path("names/missing.csv"), path("to_missing.csv"));
    // A hard link has no path to follow: only the identity of the file itself shows that both
    // names reach it.
    std::filesystem::create_hard_link(path("names/there.csv"), path("hard.csv"));
    struct Case {
        std::vector<std::string> args;
        unsigned first_seed;
        std::string refused;  // what the message holds; empty when the options are accepted
    };
    // The first two cases differ only in the first seed: seeds 1 and 2 give s1.csv, which clashes,
    // and seeds 2 and 3 do not. With 10 steps and every 4, 000010.png is refused because the last
    // generation gets a frame though 10 is no multiple of 4, while 000006.png is free. 0000001.png
    // has seven digits where frame names have six.
    const std::vector<Case> cases = {
        {{"--runs", "2", "--stats", path("s{seed}.csv"), "--combined-stats", path("s1.csv")}, 1,
         "--stats " + path("s1.csv") + " and --combined-stats " + path("s1.csv") + " are the same file"},
        {{"--runs", "2", "--stats", path("s{seed}.csv"), "--combined-stats", path("s1.csv")}, 2, ""},
        {{"--report", path("r1.txt"), "--save-text", path("r{seed}.txt")}, 1,
         "--report " + path("r1.txt") + " and --save-text " + path("r1.txt") + " are the same file"},
        {{"--steps", "10", "--frames", path("f"), "--save-image", path("f/000000.png")}, 1,
         "--save-image " + path("f/000000.png") + " is a frame that --frames " + path("f") + " writes"},
        {{"--steps", "10", "--every", "4", "--frames", path("f"), "--save-image", path("f/000010.png")}, 1,
         "is a frame"},
        {{"--steps", "10", "--every", "4", "--frames", path("f"), "--save-image", path("f/000006.png")}, 1, ""},
        {{"--steps", "10", "--frames", path("f"), "--save-image", path("f/0000001.png")}, 1, ""},
        {{"--steps", "10", "--frames", path("g_link"), "--save-image", path("g/000003.png")}, 1, "is a frame"},
        {{"--runs", "2", "--frames", path("fr{seed}")}, 1,
         "--frames " + path("fr1") + " and --frames " + path("fr2") + " are the same folder"},
        {{"--runs", "2", "--frames", path("fr{seed}")}, 3, ""},
        {{"--stats", path("names/a.csv"), "--combined-stats", path("names_link/a.csv")}, 1, "are the same file"},
        {{"--stats", path("to_there.csv"), "--combined-stats", path("names/there.csv")}, 1, "are the same file"},
        {{"--stats", path("to_missing.csv"), "--combined-stats", path("names/missing.csv")}, 1, "are the same file"},
        {{"--stats", path("hard.csv"), "--combined-stats", path("names/there.csv")}, 1, "are the same file"},
        {{"--stats", path("names/a.csv"), "--combined-stats", path("names/b.csv")}, 1, ""},
    };
    for (const Case& c : cases) {
        // These views point into the strings of c.args, which outlive every use of them in this
        // pass.
        std::vector<std::string_view> args(c.args.begin(), c.args.end());
        args.push_back("rules.xml");
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParsedOptions parsed = parse_options(args);
        // Stops the test here, since taking Options out of a result that holds an error text would
        // throw.
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<std::string>(parsed);
        const Outcome checked = check_destinations(std::get<Options>(parsed), c.first_seed);
        if (c.refused.empty()) {
            EXPECT_TRUE(checked) << checked.message;
        } else {
            EXPECT_FALSE(checked);
            EXPECT_NE(checked.message.find(c.refused), std::string::npos) << checked.message;
        }
    }
}

// A name relative to the current folder reaches what a name through its parent reaches.
TEST_F(Destinations, RefusesARelativeNameThroughTheParent) {
    std::filesystem::create_directory(path("names"));
    const std::filesystem::path was = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is put back before the expectation
    // and before TearDown removes the directory it points into.
    std::filesystem::current_path(path("names"));
    const std::vector<std::string_view> args = {"--stats", "../names/a.csv", "--combined-stats", "a.csv",
                                                "rules.xml"};
    const ParsedOptions parsed = parse_options(args);
    const Outcome checked = check_destinations(std::get<Options>(parsed), 1);
    std::filesystem::current_path(was);
    // The message keeps both names as they were given, not the resolved path they share.
    EXPECT_EQ(checked.message, "--stats ../names/a.csv and --combined-stats a.csv are the same file");
}

}  // namespace
}  // namespace cellsim::runner
