// Files replaced whole through a C stream: the target changes only when everything was written,
// and nothing is left beside it either way.
#include "io/stream_file.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.hpp"

namespace cellsim {
namespace {

using StreamFile = testing::TempDir;

// True only when every byte was taken, so a test can hand the result straight back as the writer's
// own verdict of success or failure.
bool put(std::FILE* file, const char* text) {
    return std::fwrite(text, 1, std::strlen(text), file) == std::strlen(text);
}

// Counts the entries directly in dir; a default-constructed iterator, the {}, is the end. Any
// temporary file left beside a target shows up as one more than expected.
std::size_t files_in(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST_F(StreamFile, ReplacesTheTargetOnlyWhenTheWriterSucceeds) {
    const std::string target = write("out.txt", "old");
    // The result is an error_code, so true means failure: the lambda returning false must surface
    // as an error, even though "half" was already written to the stream.
    EXPECT_TRUE(replace_file_through_stream(target, [](std::FILE* f) {
        put(f, "half");
        return false;  // the writer gave up
    }));
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(files_in(dir_), 1u);

    EXPECT_FALSE(replace_file_through_stream(target, [](std::FILE* f) { return put(f, "new contents"); }));
    EXPECT_EQ(read(target), "new contents");
    EXPECT_EQ(files_in(dir_), 1u);

    EXPECT_FALSE(replace_file_through_stream(path("fresh.txt"), [](std::FILE* f) { return put(f, "x"); }));
    EXPECT_EQ(read(path("fresh.txt")), "x");
}

TEST_F(StreamFile, AFolderThatIsMissingIsAFailure) {
    bool called = false;
    // The lambda would return true, so the error can only come from opening the file, and called
    // shows that the writer was never run.
    EXPECT_EQ(replace_file_through_stream(path("none/out.txt"), [&](std::FILE*) { return called = true; }),
              std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_FALSE(called);
    EXPECT_EQ(files_in(dir_), 0u);
}

TEST_F(StreamFile, APendingFileNeverCommittedLeavesNothing) {
    const std::string target = write("anim.gif", "old");
    {
        // The inner scope ends without a commit; the destructor alone has to remove the file being
        // written and leave "old" in place.
        PendingFile file(target);
        ASSERT_TRUE(file.is_open());
        put(file.stream(), "frames...");
        EXPECT_EQ(files_in(dir_), 2u);  // the target and the file being written
    }
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(files_in(dir_), 1u);

    PendingFile file(target);
    put(file.stream(), "all frames");
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.stream(), nullptr);
    EXPECT_TRUE(file.commit());  // once only
    EXPECT_EQ(read(target), "all frames");
}

// Compares with a file made by a plain ofstream in the same folder rather than with a fixed mode,
// so the test holds under any umask.
TEST_F(StreamFile, PermissionsAreThoseOfAnyNewFile) {
    std::ofstream(path("plain.txt")) << "plain";
    ASSERT_FALSE(replace_file_through_stream(path("whole.txt"), [](std::FILE* f) { return put(f, "w"); }));
    EXPECT_EQ(std::filesystem::status(path("whole.txt")).permissions(),
              std::filesystem::status(path("plain.txt")).permissions());
}

}  // namespace
}  // namespace cellsim
