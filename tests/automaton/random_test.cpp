// Our generator must reproduce the C library's rand() draw for draw: the step's results for a
// seed depend on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "automaton/random.hpp"

namespace cellsim {
namespace {

// Compares the next `draws` numbers of both generators; returns the index of the first
// difference, or -1.
long first_difference(long draws) {
    for (long i = 0; i < draws; ++i) {
        const int ours = next_random();
        const int theirs = std::rand();  // the reference: the only other caller of rand()
        if (ours != theirs) return i;
    }
    return -1;
}

TEST(Random, MatchesTheCLibraryForEverySeed) {
    // 0 and 1 give the same sequence in the library; large seeds read as negative numbers.
    const unsigned seeds[] = {0u, 1u, 2u, 42u, 12345u, 2147483647u, 2147483648u, 4294967295u};
    for (unsigned seed : seeds) {
        seed_random(seed);
        EXPECT_EQ(first_difference(2'000'000), -1) << "seed " << seed;
    }
}

TEST(Random, ASnapshotPutBackHandsOutTheSameNumbersAgain) {
    // Taken in the middle of a block, and then moved past several refills and a jump.
    seed_random(99);
    skip_random(700);
    const RandomSnapshot snapshot = random_snapshot();
    std::vector<int> first;
    for (int i = 0; i < 3000; ++i) first.push_back(next_random());
    skip_random(100'000);
    restore_random(snapshot);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(next_random(), first[static_cast<std::size_t>(i)]) << i;
}

TEST(Random, ReseedingRestartsBothGenerators) {
    seed_random(7);
    const int first = next_random();
    const int second = next_random();
    seed_random(7);
    EXPECT_EQ(next_random(), first);
    EXPECT_EQ(next_random(), second);
    // srand(7) was called too: the library starts its sequence afresh.
    EXPECT_EQ(std::rand(), first);
    EXPECT_EQ(std::rand(), second);
}

TEST(Random, SkippingEqualsDrawing) {
    // Across block boundaries of the generator and within one.
    // Long skips jump: around the switch, and far beyond it.
    for (std::uint64_t n : {0ull, 1ull, 30ull, 1023ull, 1024ull, 5000ull, 16383ull, 16384ull, 16385ull,
                            123457ull, 1048583ull, 5000000ull}) {
        seed_random(3);
        skip_random(n);
        const int skipped = next_random();
        seed_random(3);
        for (std::uint64_t i = 0; i < n; ++i) next_random();
        EXPECT_EQ(skipped, next_random()) << n;
    }
}

TEST(Random, AWindowShowsTheNumbersToCome) {
    // Windows of every size, started anywhere in the generator's block, must show what drawing
    // would give, and using part of one must leave the rest to come.
    seed_random(5);
    std::vector<int> expected(40000);
    for (int& n : expected) n = next_random();
    seed_random(5);
    std::size_t at = 0;
    for (std::size_t size : {1u, 31u, 1000u, 1024u, 7u, 1024u, 513u, 1024u, 1024u}) {
        const std::uint32_t* window = random_window(size);
        for (std::size_t i = 0; i < size; ++i)
            ASSERT_EQ(static_cast<int>(window[i] >> 1), expected[at + i]) << "window of " << size << ", number " << i;
        const std::size_t used = size / 2 + 1;
        random_advance(used);
        at += used;
    }
    EXPECT_EQ(next_random(), expected[at]);
}

TEST(Random, JumpsAddUp) {
    // Beyond what can be drawn one by one: a long jump must equal two shorter ones, whichever
    // way the total is split, wherever in a block it starts.
    const std::uint64_t total = (1ull << 41) + 12345;
    for (std::uint64_t first : {1ull, 777ull, 20000ull, 1ull << 40}) {
        seed_random(11);
        skip_random(5);
        skip_random(total);
        const int whole = next_random();
        seed_random(11);
        skip_random(5);
        skip_random(first);
        skip_random(total - first);
        EXPECT_EQ(whole, next_random()) << first;
    }
}

TEST(Random, DrawsStayInRandsRange) {
    seed_random(99);
    for (int i = 0; i < 100000; ++i) {
        const int n = next_random();
        ASSERT_GE(n, 0);
        ASSERT_LE(n, RAND_MAX);
    }
}

}  // namespace
}  // namespace cellsim
