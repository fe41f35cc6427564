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
long first_difference(RandomState& ours_from, long draws) {
    for (long i = 0; i < draws; ++i) {
        const int ours = ours_from.next();
        const int theirs = std::rand();  // the reference: the only other caller of rand()
        if (ours != theirs) return i;
    }
    return -1;
}

TEST(Random, MatchesTheCLibraryForEverySeed) {
    // 0 and 1 give the same sequence in the library; large seeds read as negative numbers.
    const unsigned seeds[] = {0u, 1u, 2u, 42u, 12345u, 2147483647u, 2147483648u, 4294967295u};
    for (unsigned seed : seeds) {
        RandomState ours(seed);
        std::srand(seed);
        EXPECT_EQ(first_difference(ours, 2'000'000), -1) << "seed " << seed;
    }
    // Never seeded, both run the sequence of seed 1.
    RandomState unseeded;
    std::srand(1);
    EXPECT_EQ(first_difference(unseeded, 100'000), -1);
}

TEST(Random, ASnapshotPutBackHandsOutTheSameNumbersAgain) {
    // Taken in the middle of a block, and then moved past several refills and a jump.
    RandomState numbers(99);
    numbers.skip(700);
    const RandomState snapshot = numbers;
    std::vector<int> first;
    for (int i = 0; i < 3000; ++i) first.push_back(numbers.next());
    numbers.skip(100'000);
    numbers = snapshot;
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(numbers.next(), first[static_cast<std::size_t>(i)]) << i;
}

TEST(Random, ReseedingRestartsTheSequence) {
    RandomState numbers(7);
    const int first = numbers.next();
    const int second = numbers.next();
    numbers.skip(5000);
    numbers.seed_with(7);
    EXPECT_EQ(numbers.next(), first);
    EXPECT_EQ(numbers.next(), second);
}

TEST(Random, SkippingEqualsDrawing) {
    // Across block boundaries of the generator and within one.
    // Long skips jump: around the switch, and far beyond it.
    for (std::uint64_t n : {0ull, 1ull, 30ull, 1023ull, 1024ull, 5000ull, 16383ull, 16384ull, 16385ull,
                            123457ull, 1048583ull, 5000000ull}) {
        RandomState skipping(3), drawing(3);
        skipping.skip(n);
        for (std::uint64_t i = 0; i < n; ++i) drawing.next();
        EXPECT_EQ(skipping.next(), drawing.next()) << n;
    }
}

TEST(Random, AWindowShowsTheNumbersToCome) {
    // Windows of every size, started anywhere in the generator's block, must show what drawing
    // would give, and using part of one must leave the rest to come.
    RandomState drawing(5), windows(5);
    std::vector<int> expected(40000);
    for (int& n : expected) n = drawing.next();
    std::size_t at = 0;
    for (std::size_t size : {1u, 31u, 1000u, 1024u, 7u, 1024u, 513u, 1024u, 1024u}) {
        const std::uint32_t* window = windows.window(size);
        for (std::size_t i = 0; i < size; ++i)
            ASSERT_EQ(static_cast<int>(window[i] >> 1), expected[at + i]) << "window of " << size << ", number " << i;
        const std::size_t used = size / 2 + 1;
        windows.advance(used);
        at += used;
    }
    EXPECT_EQ(windows.next(), expected[at]);
}

TEST(Random, JumpsAddUp) {
    // Beyond what can be drawn one by one: a long jump must equal two shorter ones, whichever
    // way the total is split, wherever in a block it starts.
    const std::uint64_t total = (1ull << 41) + 12345;
    for (std::uint64_t first : {1ull, 777ull, 20000ull, 1ull << 40}) {
        RandomState once(11), twice(11);
        once.skip(5);
        once.skip(total);
        twice.skip(5);
        twice.skip(first);
        twice.skip(total - first);
        EXPECT_EQ(once.next(), twice.next()) << first;
    }
}

TEST(Random, DrawsStayInRandsRange) {
    RandomState numbers(99);
    for (int i = 0; i < 100000; ++i) {
        const int n = numbers.next();
        ASSERT_GE(n, 0);
        ASSERT_LE(n, RAND_MAX);
    }
}

}  // namespace
}  // namespace cellsim
