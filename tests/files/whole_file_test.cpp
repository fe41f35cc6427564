// Files replaced whole through a C stream or from bytes: the target changes only when everything
// was written, and nothing is left beside it either way.
#include "files/whole_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace cellsim {
namespace {

class WholeFile : public testing::TempDir {
protected:
    // Whatever the directory holds but the named file: temporary files left behind.
    std::vector<std::string> others(const std::string& name) const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            if (entry.path().filename() != name) found.push_back(entry.path().filename().string());
        return found;
    }
};

TEST_F(WholeFile, WritesANewFileAndReplacesAnOldOneKeepingItsPermissions) {
    const std::string target = path("rules.xml");
    ASSERT_TRUE(write_whole_file(target, "first"));
    EXPECT_EQ(read(target), "first");
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(write_whole_file(target, std::string(100000, 'x')));
    EXPECT_EQ(read(target), std::string(100000, 'x'));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(others("rules.xml").empty());
}

TEST_F(WholeFile, AFailureLeavesWhatWasThereAndNoTemporaryFile) {
    const Outcome missing_dir = write_whole_file(path("no/such/dir/rules.xml"), "x");
    EXPECT_FALSE(missing_dir);
    EXPECT_EQ(missing_dir.message.rfind("FILE NOT SAVED: " + path("no/such/dir/rules.xml") + " (", 0), 0u)
        << missing_dir.message;

    // A directory in the way cannot be replaced by a file.
    std::filesystem::create_directory(path("taken"));
    write("taken/inside", "kept");
    EXPECT_FALSE(write_whole_file(path("taken"), "x"));
    EXPECT_EQ(read(path("taken/inside")), "kept");
    EXPECT_EQ(others("taken"), std::vector<std::string>{});
}

bool put(std::FILE* file, const char* text) {
    return std::fwrite(text, 1, std::strlen(text), file) == std::strlen(text);
}

std::size_t files_in(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST_F(WholeFile, ReplacesTheTargetOnlyWhenTheWriterSucceeds) {
    const std::string target = write("out.txt", "old");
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

TEST_F(WholeFile, AFolderThatIsMissingIsAFailure) {
    bool called = false;
    EXPECT_EQ(replace_file_through_stream(path("none/out.txt"), [&](std::FILE*) { return called = true; }),
              std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_FALSE(called);
    EXPECT_EQ(files_in(dir_), 0u);
}

TEST_F(WholeFile, APendingFileNeverCommittedLeavesNothing) {
    const std::string target = write("anim.gif", "old");
    {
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

TEST_F(WholeFile, PermissionsAreThoseOfAnyNewFile) {
    std::ofstream(path("plain.txt")) << "plain";
    ASSERT_FALSE(replace_file_through_stream(path("whole.txt"), [](std::FILE* f) { return put(f, "w"); }));
    EXPECT_EQ(std::filesystem::status(path("whole.txt")).permissions(),
              std::filesystem::status(path("plain.txt")).permissions());
}

}  // namespace
}  // namespace cellsim
