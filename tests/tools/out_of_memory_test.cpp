// Memory running out at any allocation of a run outside its generations (loading, the samples,
// the pictures, the saves): the run ends with a non-zero exit code of its own, never through an
// exception, and no temporary file of its outputs stays behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "tests/support/temp_dir.hpp"
#include "tools/runner/command.hpp"

namespace {

// The allocation (counted from 0) that fails; -1: none does.
std::atomic<long> failing_allocation{-1};
std::atomic<long> allocations{0};

}  // namespace

// The replacements allocate with malloc and free with free; GCC, seeing free in an operator
// delete, takes it for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (failing_allocation.load() >= 0 && allocations.fetch_add(1) == failing_allocation.load()) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace cellsim::runner {
namespace {

class OutOfMemory : public testing::TempDir {};

TEST_F(OutOfMemory, AnyAllocationOutsideAGeneration) {
    const std::string rules = std::string(CELLSIM_SOURCE_DIR) + "/tests/fixtures/runner/life.xml";
    const std::string s = path("stats.csv"), c = path("all.csv"), p = path("plot.svg"), g = path("run.gif"),
                      t = path("end.txt"), r = path("end.rle");
    // No generation is computed: every allocation is outside one.
    const std::vector<std::string_view> args = {"--quiet", "--seed", "1", "--window", "8x8", "--fill",
                                                "live=0.5", "--stats", s, "--combined-stats", c,
                                                "--plot", p, "--gif", g, "--save-text", t, "--save-rle",
                                                r, rules};
    allocations = 0;
    failing_allocation = 1L << 40;
    ASSERT_EQ(run_command(args), 0);
    const long total = allocations.load();
    ASSERT_GT(total, 100);
    for (long k = 0; k < total; ++k) {
        SCOPED_TRACE(k);
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) std::filesystem::remove(entry);
        allocations = 0;
        failing_allocation = k;
        int code = -1;
        try {
            code = run_command(args);
        } catch (const std::bad_alloc&) {
            failing_allocation = -1;
            FAIL() << "memory running out escaped the run as an exception";
        }
        failing_allocation = -1;
        EXPECT_NE(code, 0);
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            ASSERT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
        }
    }
}

}  // namespace
}  // namespace cellsim::runner
