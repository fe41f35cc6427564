// Bytes saved with the message users see: the target changes only when everything was written,
// and nothing is left beside it either way.
#include "files/whole_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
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

}  // namespace
}  // namespace cellsim
