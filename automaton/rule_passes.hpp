// The rule passes: each tries the rule set on one grid row, given that row's counts
// (tallies.hpp), and writes the row of the new generation; step.cpp chooses which one runs.
// All give the cells, and draw the random numbers, that trying each cell's rules in order gives:
// CellByCellPass does just that, the others get there faster where the rule set allows.
//
// Counts come as N, 16 or 32 bits: the row loops read half as much where every count fits 16.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/per_cell_random.hpp"
#include "automaton/step_plan.hpp"

namespace cellsim::passes {

// The most rules of one type MaskPass takes: it keeps which of them hold at a cell as the bits
// of a 32-bit mask.
inline constexpr std::uint32_t kMaskRules = 31;

// The most rules FusedCertainPass tries in its one loop, which is unrolled for one to this many.
inline constexpr int kFusedRules = 4;

// The count rows of the current grid row: row k holds tally k's counts, and a spare row follows.
template <typename N>
struct CountRows {
    const N* data = nullptr;
    std::int32_t width = 0;
    std::int32_t tallies = 0;

    const N* tally(std::int32_t k) const {
        return data + static_cast<std::size_t>(k) * static_cast<std::size_t>(width);
    }
    // Whatever it holds: a rule without conditions reads it and accepts any count there.
    const N* spare() const { return tally(tallies); }
};

// Row buffers the passes work in, kept by the caller from one generation to the next.
struct Scratch {
    std::vector<std::uint32_t> masks, holds;  // per cell: rules that hold
    std::vector<std::uint8_t> done;           // per cell: a rule has fired
    std::vector<std::uint8_t> residues;       // per-cell random mode: a row of them per rule position
    std::vector<std::uint8_t> misses;         // per-cell random mode: a rule's row, for a probability
};

// One grid row as a pass sees it.
struct Row {
    const Cell* cells;  // the previous generation's
    Cell* result;       // the new generation's: a copy of cells, unless the pass writes every cell
    std::int32_t width;
    std::int32_t y = 0;  // the grid row it is
};

// Every pass reads its counts from one CountRows, which stays where it is for the generation.
// row() returns how many numbers the row's cells drew without taking them from the generator
// (the certain passes, whose numbers decide nothing; the caller skips them all at once), 0 for
// the passes that draw as they go.

// Every chance certain (see StepPlan::all_certain), at most kFusedRules rules of at most one
// condition: one loop over the row tries them all, reading each cell and its counts and writing
// its result once, not once a rule. Writes every cell of the result.
template <typename N>
class FusedCertainPass {
public:
    static constexpr bool kWritesEveryCell = true;

    // Whether the plan's rules fit. Rules that hold nowhere in counts of N are left out.
    static bool fits(const plan::StepPlan& plan) { return make(plan, nullptr).has_value(); }
    // Nothing when they do not.
    static std::optional<FusedCertainPass> of(const plan::StepPlan& plan, const CountRows<N>& counts) {
        return make(plan, &counts);
    }

    std::uint64_t row(const Row& row) const;

private:
    using Unsigned = std::make_unsigned_t<N>;

    struct Rule {
        Cell type = 0;
        Cell target = 0;
        bool fires = false;   // chance 100 or more (else 0 or less: draws, never fires)
        bool writes = false;  // fires and names a type
        const N* n = nullptr;        // the count row its condition reads
        Unsigned min = 0, span = 0;  // where the condition holds (CountRange in rule_passes.cpp)
    };

    // Without counts, the rules are only sorted out: their count rows stay null.
    static std::optional<FusedCertainPass> make(const plan::StepPlan& plan, const CountRows<N>* counts);

    template <int kRules>
    std::uint32_t loop(const Row& row) const;

    std::array<Rule, kFusedRules> rules_{};
    int count_ = 0;
};

// Every chance certain: rule by rule over whole rows, each in one loop without branches.
template <typename N>
class CertainRowsPass {
public:
    static constexpr bool kWritesEveryCell = false;

    CertainRowsPass(const plan::StepPlan& plan, const CountRows<N>& counts, Scratch& scratch);

    std::uint64_t row(const Row& row);

private:
    std::uint32_t one_rule(const plan::PlannedRule& rule, Cell v, const Row& row);

    const plan::StepPlan& plan_;
    CountRows<N> counts_;
    Scratch& scratch_;
};

// Types of at most kMaskRules rules: which rules hold at each cell, found rule by rule over the
// whole row into masks; then, cell by cell in order, a number drawn for each holding rule up to
// the one that fires. The two halves can run apart: holding() needs no numbers, so rows can be
// taken on many threads at once, and draw() then takes the rows in order on one.
template <typename N>
class MaskPass {
public:
    static constexpr bool kWritesEveryCell = false;

    // numbers: the automaton's sequence, which only draw() reads or moves on.
    MaskPass(const plan::StepPlan& plan, const CountRows<N>& counts, Scratch& scratch, RandomState& numbers);

    std::uint64_t row(const Row& row);

    // masks[x], bit i: rule i of the cell's own type holds at x.
    void holding(const Row& row, std::uint32_t* masks);
    // Draws for the holding rules, from the C library's sequence, and writes the cells that change.
    void draw(const Row& row, const std::uint32_t* masks);

private:
    // kExact: some rule is a probability, compared with its bound instead of as a percent.
    template <bool kExact>
    void draw_with(const Row& row, const std::uint32_t* masks);

    const plan::StepPlan& plan_;
    CountRows<N> counts_;
    Scratch& scratch_;
    RandomState& numbers_;
    bool any_exact_ = false;
    std::vector<std::uint8_t> exact_;     // by rule: a probability
    std::vector<std::uint32_t> bounds_;   // by rule: its bound on the 31-bit number
    // By rule, read in the draw loop.
    std::vector<std::int32_t> chances_;
    std::vector<Cell> targets_;
    std::vector<std::uint8_t> writes_;
    std::vector<std::int32_t> write_chances_;  // below this a number changes the cell
    std::vector<std::uint32_t> first_rules_;   // by cell value read as unsigned: its type's first rule
    std::uint32_t most_rules_ = 0;             // rules of the type that has most
};

// The plain pass: each cell's rules in order, conditions checked and numbers drawn one at a time.
template <typename N>
class CellByCellPass {
public:
    static constexpr bool kWritesEveryCell = false;

    CellByCellPass(const plan::StepPlan& plan, const CountRows<N>& counts, RandomState& numbers)
        : plan_(plan), counts_(counts), numbers_(numbers) {}

    std::uint64_t row(const Row& row);

private:
    const plan::StepPlan& plan_;
    CountRows<N> counts_;
    RandomState& numbers_;
};

// The per-cell random mode (per_cell_random.hpp): rule by rule over whole rows, as
// CertainRowsPass, each cell's number made for the whole row at once (its residue mod 100) and
// compared with the chance in the same loop. A cell's rules are tried in its type's order, and
// the first that fires ends its turn, as cell by cell; the numbers of rules a cell never reaches
// are made and not read, which costs less than finding the few that are needed. Takes nothing
// from the C library's sequence.
template <typename N>
class PerCellPass {
public:
    static constexpr bool kWritesEveryCell = false;

    PerCellPass(const plan::StepPlan& plan, const CountRows<N>& counts, Scratch& scratch, PerCellKey key);

    std::uint64_t row(const Row& row);

private:
    // The residues of rule position `position` on row y, made on the row's first call.
    const std::uint8_t* residues(std::uint32_t position, std::int32_t y);

    const plan::StepPlan& plan_;
    CountRows<N> counts_;
    Scratch& scratch_;
    PerCellKey key_;
    std::int32_t padded_;               // a row of residues: the width rounded up to kResidueRun
    std::vector<std::uint8_t> made_;    // by rule position: made for the current row
};

}  // namespace cellsim::passes
