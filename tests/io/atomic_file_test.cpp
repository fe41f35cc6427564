// Files replaced whole: the new file or the old one, never a part, and no temporary file left.
#include "io/atomic_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/generation.hpp"
#include "files/chart_svg.hpp"
#include "files/gif.hpp"
#include "files/image_save.hpp"
#include "files/png.hpp"
#include "files/rle.hpp"
#include "files/stats.hpp"
#include "files/text_grid.hpp"
#include "rules/rule_report.hpp"
#include "tests/support/rule_builder.hpp"
#include "tests/support/small_filesystem.hpp"
#include "tests/support/temp_dir.hpp"
#include "view/headless.hpp"

namespace cellsim {
namespace {

using AtomicFile = testing::TempDir;

// The names in a directory: a temporary file left behind shows here.
std::set<std::string> names_in(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

mode_t permissions(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST_F(AtomicFile, ReplacesTheWholeFileKeepingItsPermissions) {
    const std::string target = write("out.txt", "an old text that is longer than the new one\n");
    ::chmod(target.c_str(), 0640);
    ASSERT_FALSE(replace_file(target, "new\n"));
    EXPECT_EQ(read(target), "new\n");
    EXPECT_EQ(permissions(target), 0640u);

    // A new file gets what the umask allows, not the private mode of a temporary file.
    const mode_t old_mask = ::umask(022);
    ASSERT_FALSE(replace_file(path("fresh.txt"), "fresh\n"));
    ::umask(old_mask);
    EXPECT_EQ(read(path("fresh.txt")), "fresh\n");
    EXPECT_EQ(permissions(path("fresh.txt")), 0644u);

    // A symbolic link stays a link; the file it points to is replaced.
    std::filesystem::create_symlink(target, path("link.txt"));
    ASSERT_FALSE(replace_file(path("link.txt"), "through the link\n"));
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.txt")));
    EXPECT_EQ(read(target), "through the link\n");
    EXPECT_EQ(names_in(dir_), (std::set<std::string>{"out.txt", "fresh.txt", "link.txt"}));
}

TEST_F(AtomicFile, TheTemporaryFileLiesBesideTheTargetWithItsExtension) {
    const std::string target = path("savefile.bmp");
    FileReplacement out(target);
    ASSERT_TRUE(out) << out.error().message();
    const std::filesystem::path temp = out.temp_path();
    EXPECT_EQ(temp.parent_path(), dir_);
    EXPECT_EQ(temp.filename().string().front(), '.');  // hidden
    EXPECT_EQ(temp.extension(), ".bmp");  // for libraries that choose the format by it
    EXPECT_TRUE(std::filesystem::exists(temp));
    EXPECT_FALSE(std::filesystem::exists(target));  // nothing is replaced before the commit
    ASSERT_TRUE(out.write("BM"));
    ASSERT_FALSE(out.commit());
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_EQ(read(target), "BM");
}

TEST_F(AtomicFile, AFailureLeavesTheOldFileAndNoTemporaryFile) {
    const std::string target = write("keep.txt", "old\n");
    std::filesystem::create_directory(dir_ / "folder.txt");
    struct Case {
        const char* what;
        std::string path;
        std::function<bool(FileReplacement&)> write;
        std::errc error;
    };
    const auto abandons = [](FileReplacement& out) { return out.write("part of it") && false; };
    const auto writes = [](FileReplacement& out) { return out.write("new\n"); };
    const Case cases[] = {
        {"the writer gives up half way", target, abandons, std::errc::operation_canceled},
        {"the directory does not exist", path("none/keep.txt"), writes,
         std::errc::no_such_file_or_directory},
        {"the target is a directory", path("folder.txt"), writes, std::errc::is_a_directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(replace_file_with(c.path, c.write), std::make_error_code(c.error));
        EXPECT_EQ(read(target), "old\n");
        EXPECT_EQ(names_in(dir_), (std::set<std::string>{"keep.txt", "folder.txt"}));
    }
    // Read-only by its mode bits, also for root, whom the system would let write it.
    ::chmod(target.c_str(), 0444);
    EXPECT_EQ(replace_file(target, "new\n"), std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(read(target), "old\n");
    EXPECT_EQ(permissions(target), 0444u);
    EXPECT_EQ(names_in(dir_), (std::set<std::string>{"keep.txt", "folder.txt"}));
}

TEST_F(AtomicFile, OnlyRegularFilesAreReplaced) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0666), 0);
    std::filesystem::create_symlink(path("fifo"), path("to-fifo"));
    std::vector<std::string> nodes = {path("fifo"), path("to-fifo")};
    // A device node of its own (the null device's numbers), which only root may make.
    if (::mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        nodes.push_back(path("null"));
    }
    for (const std::string& node : nodes) {
        SCOPED_TRACE(node);
        const std::error_code error = replace_file(node, "new\n");
        EXPECT_EQ(error, not_a_regular_file());
        EXPECT_EQ(reason(error), "not a regular file");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(path("fifo")));
    EXPECT_TRUE(std::filesystem::is_symlink(path("to-fifo")));
    if (nodes.size() == 3) {
        EXPECT_TRUE(std::filesystem::is_character_file(path("null")));
    }
}

TEST_F(AtomicFile, ADanglingLinkStaysALinkAndItsFileIsMade) {
    std::filesystem::create_directory(dir_ / "sub");
    struct Case {
        std::string link, points_to, made;
    };
    const Case cases[] = {
        {path("abs.txt"), path("made-abs.txt"), path("made-abs.txt")},
        {path("sub/rel.txt"), "../made-rel.txt", path("made-rel.txt")},  // from the link's folder
        {path("chain.txt"), "sub/rel2.txt", path("sub/made-chain.txt")},
    };
    std::filesystem::create_symlink("made-chain.txt", path("sub/rel2.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        std::filesystem::create_symlink(c.points_to, c.link);
        ASSERT_FALSE(replace_file(c.link, "through a dangling link\n"));
        EXPECT_TRUE(std::filesystem::is_symlink(c.link));
        EXPECT_EQ(read(c.made), "through a dangling link\n");
    }
}

// A save cut short by SIGNAL in a process of its own, whose disposition of the signal was `mode`
// before the save began: what it printed and how it ended.
struct Interrupted {
    std::string printed;
    int status = 0;
};

Interrupted interrupted_save(const std::string& target, int signal_number, const char* mode) {
    Interrupted result;
    int channel[2];
    if (::pipe(channel) != 0) return result;
    const std::string number = std::to_string(signal_number);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(channel[1], STDOUT_FILENO);
        ::close(channel[0]);
        ::execl(SIGNAL_DURING_SAVE, SIGNAL_DURING_SAVE, target.c_str(), number.c_str(), mode, nullptr);
        ::_exit(127);
    }
    ::close(channel[1]);
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) result.printed.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    ::waitpid(child, &result.status, 0);
    return result;
}

TEST_F(AtomicFile, ASignalDuringASaveRemovesTheTemporaryFile) {
    const std::string target = write("grid.txt", "old\n");
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        const Interrupted run = interrupted_save(target, signal_number, "default");
        ASSERT_TRUE(WIFSIGNALED(run.status)) << run.printed;
        EXPECT_EQ(WTERMSIG(run.status), signal_number);  // the signal still ends the process
        EXPECT_NE(run.printed.find("writing "), std::string::npos) << run.printed;
        EXPECT_EQ(read(target), "old\n");
        EXPECT_EQ(names_in(dir_), std::set<std::string>{"grid.txt"});
    }

    // A handler that was there first runs too; the program goes on, and the save, its file gone,
    // fails instead of replacing the old file with a part.
    Interrupted run = interrupted_save(target, SIGINT, "handler");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.printed;
    EXPECT_NE(run.printed.find("the earlier handler ran\nnot committed: No such file or directory"),
              std::string::npos)
        << run.printed;
    EXPECT_EQ(read(target), "old\n");
    EXPECT_EQ(names_in(dir_), std::set<std::string>{"grid.txt"});

    // An ignored signal (nohup's SIGHUP) stays ignored: the save completes.
    run = interrupted_save(target, SIGHUP, "ignore");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.printed;
    EXPECT_NE(run.printed.find("committed"), std::string::npos) << run.printed;
    EXPECT_EQ(read(target), "new\n");
    EXPECT_EQ(names_in(dir_), std::set<std::string>{"grid.txt"});
}

// Memory gone where the engine cannot unwind ends the process through std::terminate: the
// front ends' clean-up removes the temporary file of a save in progress there too.
TEST_F(AtomicFile, AnEndForWantOfMemoryRemovesTheTemporaryFile) {
    const std::string target = write("grid.txt", "old\n");
    EXPECT_EXIT(
        {
            end_with_code_when_memory_runs_out(7, remove_temporary_files_now);
            FileReplacement save(target);
            if (!save) std::_Exit(1);
            try {
                throw std::bad_alloc();
            } catch (...) {
                std::terminate();
            }
        },
        ::testing::ExitedWithCode(7), "Not enough memory to go on");
    EXPECT_EQ(read(target), "old\n");
    EXPECT_EQ(names_in(dir_), std::set<std::string>{"grid.txt"});
}

// A rule set whose report runs to some 40 KB, on a grid of 300 x 300.
Automaton large_world() {
    Automaton a = testing::whole_window(300, 300);
    for (int t = 0; t < 300; ++t) {
        testing::add_type(a, "type" + std::to_string(t),
                          {testing::rule("type0", {testing::condition({"type1", "type2"}, 1, 8, 3)})});
    }
    for (std::int32_t x = 0; x < 300; ++x)
        for (std::int32_t y = 0; y < 300; ++y) a.cells.set_cell(x, y, static_cast<Cell>((x ^ y) % 5));
    return a;
}

TEST_F(AtomicFile, AFullDiskLeavesEveryOutputAsItWas) {
    ASSERT_TRUE(init_headless_allegro().ok);
    const std::filesystem::path disk = dir_ / "disk";
    std::filesystem::create_directory(disk);
    if (const std::string problem = testing::mount_small_filesystem(disk, 1024 * 1024); !problem.empty()) {
        GTEST_SKIP() << "no small file system to fill: " << problem;
    }
    struct Unmount {
        std::string dir;
        ~Unmount() { testing::unmount_small_filesystem(dir); }
    } unmount{disk};

    // The old files: a small world's.
    Automaton small = testing::whole_window(20, 10);
    testing::add_type(small, "dead");
    testing::add_type(small, "live");
    small.cells.set_cell(3, 4, 1);
    const std::string text = (disk / "grid.txt").string();
    const std::string image = (disk / "grid.bmp").string();
    const std::string report = (disk / "debug.txt").string();
    ASSERT_TRUE(save_text_grid(small, text).ok);
    ASSERT_TRUE(save_image(small, image).ok);
    ASSERT_TRUE(write_rule_report(small, report).ok);
    const std::string old_text = read(text), old_image = read(image), old_report = read(report);

    // The large world's outputs need more than the 16 KB left.
    const Automaton large = large_world();
    ASSERT_TRUE(testing::fill_up(disk, "filler", 16 * 1024));
    const Outcome text_saved = save_text_grid(large, text);
    const Outcome image_saved = save_image(large, image);
    const Outcome report_written = write_rule_report(large, report);
    EXPECT_EQ(text_saved.message, "FILE NOT SAVED: " + text + " (No space left on device)");
    EXPECT_EQ(image_saved.message, "FILE NOT SAVED: " + image + " (No space left on device)");
    EXPECT_EQ(report_written.message,
              "Unable to write the rule report '" + report + "' (No space left on device).");
    EXPECT_EQ(read(text), old_text);
    EXPECT_EQ(read(image), old_image);
    EXPECT_EQ(read(report), old_report);
    EXPECT_EQ(names_in(disk), (std::set<std::string>{"grid.txt", "grid.bmp", "debug.txt", "filler"}));

    // The other savers, new files on the full disk: each says why and leaves nothing behind.
    PopulationSeries series(large);
    for (std::int64_t g = 0; g < 100; ++g) series.add(g, count_population(large));
    const std::pair<std::string, std::function<Outcome(const std::string&)>> savers[] = {
        {"grid.png", [&](const std::string& p) { return save_png(large, p, PngOptions{4}); }},
        {"grid.rle", [&](const std::string& p) { return save_rle(large, p); }},
        {"pop.csv", [&](const std::string& p) { return save_stats_csv(series, p); }},
        {"pop.svg", [&](const std::string& p) { return save_stats_svg(series, p); }},
        {"run.gif",
         [&](const std::string& p) {
             GifWriter gif(p, GifOptions{4});
             const Outcome added = gif.add_frame(large);
             return added ? gif.finish() : added;
         }},
    };
    for (const auto& [name, save] : savers) {
        const std::string file = (disk / name).string();
        EXPECT_EQ(save(file).message, "FILE NOT SAVED: " + file + " (No space left on device)");
    }
    EXPECT_EQ(names_in(disk), (std::set<std::string>{"grid.txt", "grid.bmp", "debug.txt", "filler"}));

    // With room again the same saves go through: it was the disk.
    std::filesystem::remove(disk / "filler");
    EXPECT_TRUE(save_text_grid(large, text).ok);
    EXPECT_TRUE(save_image(large, image).ok);
    EXPECT_TRUE(write_rule_report(large, report).ok);
    EXPECT_GT(read(text).size(), 100'000u);
    EXPECT_EQ(names_in(disk), (std::set<std::string>{"grid.txt", "grid.bmp", "debug.txt"}));
}

}  // namespace
}  // namespace cellsim
