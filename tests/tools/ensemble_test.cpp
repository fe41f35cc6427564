// Runs in child processes: each seed's status and series come back to its place, at most `jobs`
// run at once, and a run that crashes or throws fails alone.
#include "tools/runner/ensemble.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_dir.hpp"

namespace cellsim::runner {
namespace {

class Ensemble : public testing::TempDir {};

TEST_F(Ensemble, EachSeedsStatusAndSeriesComeBackInOrder) {
    std::vector<std::size_t> finished;
    const std::vector<RunEnd> ends = run_in_children(
        10, 6, 2,
        [](unsigned seed, Series& series) {
            series = Series(2);
            for (std::int64_t g = 0; g < seed; ++g) series.add(static_cast<std::uint64_t>(g), {{seed, g}, 0});
            if (seed == 12) throw std::runtime_error("no memory");
            if (seed == 13) std::raise(SIGKILL);
            return seed == 14 ? 3 : 0;
        },
        [&](std::size_t n) { finished.push_back(n); });
    ASSERT_EQ(ends.size(), 6u);
    EXPECT_EQ(finished, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6}));
    for (const RunEnd& end : ends) {
        SCOPED_TRACE(end.seed);
        EXPECT_EQ(end.seed, 10 + static_cast<unsigned>(&end - ends.data()));
        switch (end.seed) {
            case 12:
                EXPECT_EQ(end.exit_code, 1);
                break;
            case 13:
                EXPECT_EQ(end.exit_code, 1);
                EXPECT_NE(end.problem.find("signal 9"), std::string::npos) << end.problem;
                break;
            case 14:
                EXPECT_EQ(end.exit_code, 3);
                EXPECT_EQ(end.problem, "");
                break;
            default:
                EXPECT_EQ(end.exit_code, 0);
                ASSERT_EQ(end.series.size(), end.seed);
                EXPECT_EQ(end.series.of_type(end.seed - 1)[0], end.seed);
                EXPECT_EQ(end.series.of_type(end.seed - 1)[1], end.seed - 1);
        }
    }
}

TEST_F(Ensemble, SeriesLargerThanAPipeComeBackWhole) {
    const std::vector<RunEnd> ends = run_in_children(1, 3, 3, [](unsigned seed, Series& series) {
        series = Series(3);
        for (std::uint64_t g = 0; g < 100000; ++g) series.add(g, {{seed, 0, 1}, 2});
        return 0;
    });
    for (const RunEnd& end : ends) {
        EXPECT_EQ(end.exit_code, 0) << end.problem;
        ASSERT_EQ(end.series.size(), 100000u);
        EXPECT_EQ(end.series.of_type(99999)[0], end.seed);
    }
}

TEST_F(Ensemble, NoMoreThanJobsRunAtOnce) {
    // Each run writes '+' as it starts and '-' as it ends into one file opened for appending; the
    // running count of that file never exceeds jobs, however the runs were scheduled.
    const std::string log = path("log");
    for (std::uint32_t jobs : {1u, 2u, 3u}) {
        SCOPED_TRACE(jobs);
        std::filesystem::remove(log);
        const auto ends = run_in_children(0, 7, jobs, [&](unsigned, Series&) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
            if (fd < 0 || ::write(fd, "+", 1) != 1) return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const bool ended = ::write(fd, "-", 1) == 1;
            ::close(fd);
            return ended ? 0 : 1;
        });
        for (const RunEnd& end : ends) EXPECT_EQ(end.exit_code, 0);
        int running = 0, most = 0;
        const std::string marks = read(log);
        for (char mark : marks) {
            running += mark == '+' ? 1 : -1;
            most = std::max(most, running);
        }
        EXPECT_EQ(marks.size(), 14u);
        EXPECT_LE(most, static_cast<int>(jobs));
    }
}

}  // namespace
}  // namespace cellsim::runner
