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

// The rows a run's spans point to in the store, in order.
std::vector<std::vector<std::int64_t>> rows_of(SampleRows& store, const RunEnd& end) {
    std::vector<std::vector<std::int64_t>> out;
    for (const RowSpan& span : end.rows) {
        store.each(span.first, span.count, [&](std::span<const std::int64_t> row) {
            out.emplace_back(row.begin(), row.end());
            return true;
        });
    }
    return out;
}

TEST_F(Ensemble, EachSeedsStatusAndRowsComeBackInOrder) {
    std::vector<std::size_t> finished;
    SampleRows store(3, dir_.string());
    const std::vector<RunEnd> ends = run_in_children(
        10, 6, 2,
        [](unsigned seed, const RowSender& send) {
            for (std::int64_t g = 0; g < seed; ++g) send(std::vector<std::int64_t>{g, seed, g});
            if (seed == 12) throw std::runtime_error("no memory");
            if (seed == 13) std::raise(SIGKILL);
            return seed == 14 ? 3 : 0;
        },
        [&](std::size_t n) { finished.push_back(n); }, &store);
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
            default: {
                EXPECT_EQ(end.exit_code, 0);
                const auto rows = rows_of(store, end);
                ASSERT_EQ(rows.size(), end.seed);
                for (std::size_t g = 0; g < rows.size(); ++g) {
                    const auto gi = static_cast<std::int64_t>(g);
                    EXPECT_EQ(rows[g], (std::vector<std::int64_t>{gi, end.seed, gi}));
                }
            }
        }
    }
}

// Runs sending at once, more than a pipe holds: each run's rows come back whole and in order,
// though they reach the store interleaved.
TEST_F(Ensemble, RowsLargerThanAPipeComeBackWhole) {
    SampleRows store(4, dir_.string());
    const std::vector<RunEnd> ends = run_in_children(
        1, 3, 3,
        [](unsigned seed, const RowSender& send) {
            for (std::int64_t g = 0; g < 100000; ++g)
                if (!send(std::vector<std::int64_t>{g, seed, 0, 1})) return 1;
            return 0;
        },
        {}, &store);
    EXPECT_EQ(store.rows(), 300000u);
    for (const RunEnd& end : ends) {
        EXPECT_EQ(end.exit_code, 0) << end.problem;
        const auto rows = rows_of(store, end);
        ASSERT_EQ(rows.size(), 100000u);
        for (std::size_t g = 0; g < rows.size(); ++g) {
            ASSERT_EQ(rows[g], (std::vector<std::int64_t>{static_cast<std::int64_t>(g), end.seed, 0, 1}));
        }
    }
}

// A row of another width, or a run without a store, cannot be sent.
TEST_F(Ensemble, RowsThatCannotBeSent) {
    SampleRows store(2, dir_.string());
    const auto wrong = run_in_children(1, 1, 1, [](unsigned, const RowSender& send) {
        return send(std::vector<std::int64_t>{1, 2, 3}) ? 0 : 5;
    }, {}, &store);
    EXPECT_EQ(wrong[0].exit_code, 5);
    const auto none = run_in_children(1, 1, 1, [](unsigned, const RowSender& send) {
        return send(std::vector<std::int64_t>{1, 2}) ? 0 : 5;
    });
    EXPECT_EQ(none[0].exit_code, 5);
}

TEST_F(Ensemble, NoMoreThanJobsRunAtOnce) {
    // Each run writes '+' as it starts and '-' as it ends into one file opened for appending; the
    // running count of that file never exceeds jobs, however the runs were scheduled.
    const std::string log = path("log");
    for (std::uint32_t jobs : {1u, 2u, 3u}) {
        SCOPED_TRACE(jobs);
        std::filesystem::remove(log);
        const auto ends = run_in_children(0, 7, jobs, [&](unsigned, const RowSender&) {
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
