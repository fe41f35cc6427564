// --summary: the extremes a run records, the table it makes, and the records an ensemble's
// processes hand to the parent.
#include "tools/runner/run_summary.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace cellsim::runner {
namespace {

// The second member of Population, the cells that name no type, is 0 throughout these tests.
Population counts(std::vector<std::int64_t> of_type) { return Population{std::move(of_type), 0}; }

TEST(RunSummary, KeepsTheFirstGenerationOfEachExtreme) {
    // Type 0 counts 5, 3, 3, 8, 6: its least is 3, first seen at generation 1, and its most is 8
    // at generation 3. Type 1 counts 1, 4, 9, 9, 0: its most is 9, first seen at generation 2, and
    // its least is 0 at generation 4.
    RunSummary s;
    s.observe(0, counts({5, 1}));
    s.observe(1, counts({3, 4}));
    s.observe(2, counts({3, 9}));  // the least of type 0 again: generation 1 stays
    s.observe(3, counts({8, 9}));  // the most of type 1 again: generation 2 stays
    s.observe(4, counts({6, 0}));
    EXPECT_EQ(s.final_count, (std::vector<std::int64_t>{6, 0}));
    EXPECT_EQ(s.least, (std::vector<std::int64_t>{3, 0}));
    EXPECT_EQ(s.least_at, (std::vector<std::uint64_t>{1, 4}));
    EXPECT_EQ(s.most, (std::vector<std::int64_t>{8, 9}));
    EXPECT_EQ(s.most_at, (std::vector<std::uint64_t>{3, 2}));
}

// The first observation must set both extremes. If they started from 0 instead, the least of a
// type with 7 cells would stay 0.
TEST(RunSummary, AGenerationZeroAloneIsEveryExtreme) {
    RunSummary s;
    s.observe(0, counts({7}));
    EXPECT_EQ(s.least, s.final_count);
    EXPECT_EQ(s.most, s.final_count);
    EXPECT_EQ(s.least_at, (std::vector<std::uint64_t>{0}));
}

TEST(SummaryCsv, OneHeaderAndOneRowPerRun) {
    RunSummary stopped;
    stopped.seed = 4;
    stopped.observe(0, counts({2, 3}));
    stopped.observe(1, counts({5, 0}));
    stopped.generations = 1;
    stopped.stopped_by = 1;
    stopped.seconds = 0.25;
    // The copy keeps the observed counts, so both rows show the same extremes and differ only in
    // seed, generations and reason for stopping.
    RunSummary full = stopped;
    full.seed = 5;
    full.stopped_by = -1;
    full.generations = 100;
    // The comma in "on, fire" forces quotes around each header field made from that name, prefix
    // included, and around the condition that contains it. Swept parameters come first in the row.
    const std::string table = summary_csv({"tree", "on, fire"}, {{"p", "0.01"}}, {"steady", "extinct:on, fire"},
                                          std::vector{stopped, full});
    EXPECT_EQ(table,
              "p,seed,generations,stopped_by,"
              "final_tree,min_tree,min_generation_tree,max_tree,max_generation_tree,"
              "\"final_on, fire\",\"min_on, fire\",\"min_generation_on, fire\",\"max_on, fire\","
              "\"max_generation_on, fire\",seconds\n"
              "0.01,4,1,\"extinct:on, fire\",5,2,0,5,1,0,0,1,3,0,0.250000\n"
              "0.01,5,100,steps,5,2,0,5,1,0,0,1,3,0,0.250000\n");
}

TEST(SharedSummaries, ARunsRecordReachesTheParentFromItsOwnProcess) {
    // Room for three runs of two types. It is created before the fork, so that parent and child
    // share the same memory.
    SharedSummaries shared(3, 2);
    ASSERT_TRUE(shared.ok());
    RunSummary s;
    s.seed = 41;
    s.observe(0, counts({1, 2}));
    s.observe(7, counts({0, 9}));
    s.generations = 7;
    s.stopped_by = 0;
    s.seconds = 1.5;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it neither goes on with the remaining tests nor flushes
    // output buffers it inherited from the parent.
    if (child == 0) {
        shared.put(1, s);
        ::_exit(0);
    }
    int status = 0;
    // Waiting for the child to end guarantees that its record is complete before the parent reads
    // it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(shared.get(0).has_value()) << "a run that wrote nothing";
    EXPECT_EQ(shared.get(1), s);
    // The runs are numbered 0 to 2, so 3 is the first index out of range.
    EXPECT_FALSE(shared.get(3).has_value()) << "no such run";
}

}  // namespace
}  // namespace cellsim::runner
