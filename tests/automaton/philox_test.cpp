// Philox4x32-10 against the known-answer vectors published with Random123 (kat_vectors), and the
// per-cell mode's rows of residues against its numbers one at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automaton/per_cell_random.hpp"
#include "automaton/philox.hpp"

namespace cellsim {
namespace {

struct KnownAnswer {
    PhiloxCounter counter;
    PhiloxKey key;
    PhiloxCounter expected;
};

constexpr KnownAnswer kKnownAnswers[] = {
    {{0, 0, 0, 0}, {0, 0}, {0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}},
    {{0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff},
     {0xffffffff, 0xffffffff},
     {0x408f276d, 0x41c83b0e, 0xa20bc7c6, 0x6d5451fd}},
    {{0x243f6a88, 0x85a308d3, 0x13198a2e, 0x03707344},
     {0xa4093822, 0x299f31d0},
     {0xd16cfe09, 0x94fdcceb, 0x5001e420, 0x24126ea1}},
};

TEST(Philox, GivesThePublishedKnownAnswers) {
    for (const KnownAnswer& k : kKnownAnswers) {
        EXPECT_EQ(philox4x32_10(k.counter, k.key), k.expected) << std::hex << k.counter[0];
    }
}

// The constant evaluator agrees (no undefined shift or overflow on the way).
static_assert(philox4x32_10({0, 0, 0, 0}, {0, 0})[0] == 0x6627e8d5);

// Each instruction set the processor has makes a row's residues: they must be the numbers of
// PerCellKey::number, cell by cell, up to the padded width and not a byte beyond it.
TEST(PerCellResidues, EveryInstructionSetGivesEachCellsNumber) {
    struct Case {
        PerCellKey key;
        std::int32_t y;
        std::uint32_t rule;
    };
    const Case cases[] = {
        {{0, 0}, 0, 0},
        {{1, 7}, 3, 1},
        {{0xFFFFFFFF00000001ULL, 0xFFFFFFFFu}, 0x7FFFFFFF, 31},
        {{0x123456789ABCDEFULL, 100}, 99'999, 2},
    };
    constexpr std::uint8_t kUntouched = 0xEE;
    for (const ResidueCode code : {ResidueCode::Plain, ResidueCode::Avx2, ResidueCode::Avx512}) {
        if (!residue_code_runs(code)) continue;
        for (const Case& c : cases) {
            for (const std::int32_t width : {1, 4, 5, 63, 64, 65, 129, 640}) {
                const std::int32_t padded = (width + kResidueRun - 1) / kResidueRun * kResidueRun;
                std::vector<std::uint8_t> residues(static_cast<std::size_t>(padded) + 16, kUntouched);
                per_cell_residues(code, c.key, c.y, c.rule, width, residues.data());
                const std::string what = "code " + std::to_string(static_cast<int>(code)) + ", width " +
                                         std::to_string(width) + ", row " + std::to_string(c.y);
                for (std::int32_t x = 0; x < padded; ++x)
                    ASSERT_EQ(residues[static_cast<std::size_t>(x)], c.key.number(x, c.y, c.rule) % 100)
                        << what << ", x " << x;
                for (std::size_t i = static_cast<std::size_t>(padded); i < residues.size(); ++i)
                    ASSERT_EQ(residues[i], kUntouched) << what;
            }
        }
    }
}

}  // namespace
}  // namespace cellsim
