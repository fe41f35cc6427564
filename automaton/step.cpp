// The generation step. The previous generation is turned into rows (transpose.hpp); for each
// grid row, the counts of every distinct thing the rules count are made from running sums
// (count_keys.hpp), then one rule pass (rule_passes.hpp) tries the rules on the row and draws
// the random numbers exactly where trying each cell's rules in order draws them. Which pass
// runs, and in which count width, is chosen once a generation by choose_strategy() below.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/count_keys.hpp"
#include "automaton/random.hpp"
#include "automaton/rule_passes.hpp"
#include "automaton/step_plan.hpp"
#include "automaton/transpose.hpp"

namespace cellsim {

void Automaton::snapshot() {
    const std::int32_t columns = std::min(width, cells.columns());
    const std::int32_t rows = std::min(height, cells.rows());
    for (std::int32_t x = 0; x < columns; ++x)
        std::copy_n(cells.column(x), rows, previous_cells.column(x));
}

// The plain way, one condition at one cell: what every pass below must agree with.
bool Automaton::condition_holds(const Condition& c, std::int32_t x, std::int32_t y) const {
    std::vector<std::int32_t> types;
    types.reserve(c.check_for.size());
    for (const std::string& name : c.check_for) {
        // A name no type bears counts no cell: leaving it out has that effect.
        if (auto it = type_by_name.find(name); it != type_by_name.end()) types.push_back(it->second);
    }
    const std::int32_t n = count_matches(std::move(types), x, y, c.pattern, c.radius);
    return c.min <= n && n <= c.max;
}

namespace {

// Buffers as large as the grid or one of its rows, kept from one generation to the next: a step
// makes them anew only when the grid or the rule set grows. What a step still allocates every
// time is sized by the rule set: the plan, the passes' tables by rule, and each count key's
// running sums (a few rows of the grid's width, or for the diamond up to 2r + 4 of them).
struct Workspace {
    std::vector<Cell> previous;  // the previous generation's used part, row by row
    std::vector<Cell> next;      // the new generation, row by row
    keys::KeyBuffers keys;
    std::vector<std::int32_t> counts;         // one row per count key, and a spare
    std::vector<std::int16_t> narrow_counts;  // the same where every count fits 16 bits
    passes::Scratch scratch;
};

Workspace& workspace() {
    static thread_local Workspace w;
    return w;
}

// The rule passes (rule_passes.hpp), from the one that takes the fewest rule sets to the one
// that takes any.
enum class RulePass { FusedCertain, CertainRows, Masks, CellByCell, PerCell };

struct Strategy {
    RulePass pass;
    bool narrow;  // counts in 16 bits
};

// The one place that decides how a generation runs; the first line that applies wins.
Strategy choose_strategy(const plan::StepPlan& plan, const keys::CountKeys& keys, RandomMode mode) {
    // Counts that all fit 16 bits are kept so: the row loops then read half as much.
    const bool narrow = keys.narrow();
    // Every chance certain: the numbers drawn decide nothing, so the rules run over whole rows
    // and the generator is moved on once, at the end, by as many numbers as the cells drew.
    if (plan.all_certain()) {
        // A few rules of at most one condition: one loop tries them all (about 7% cheaper on a
        // busy Larger than Life rule set than a loop per rule).
        const bool fused = narrow ? passes::FusedCertainPass<std::int16_t>::fits(plan)
                                  : passes::FusedCertainPass<std::int32_t>::fits(plan);
        return {fused ? RulePass::FusedCertain : RulePass::CertainRows, narrow};
    }
    // Per cell, each number is made where it is needed, whatever the order.
    switch (mode) {
        case RandomMode::Sequential: break;
        case RandomMode::PerCell: return {RulePass::PerCell, narrow};
    }
    // Up to kMaskRules rules per type: which rules hold is found over whole rows, in loops
    // without branches, and numbers are drawn only at the cells where one holds.
    if (plan.most_rules() <= passes::kMaskRules) return {RulePass::Masks, narrow};
    // More: the plain pass, each cell's rules one at a time.
    return {RulePass::CellByCell, narrow};
}

class Generation {
public:
    Generation(Automaton& a, Workspace& ws)
        : a_(a), ws_(ws), plan_(plan::StepPlan::of(a)),
          width_(std::min(a.width, a.cells.columns())),
          height_(std::min(a.height, a.cells.rows())) {}

    void run() {
        if (width_ <= 0 || height_ <= 0 || plan_.rules.empty()) return;
        to_row_order(a_.previous_cells, width_, height_, ws_.previous);
        keys::CountKeys keys(a_, plan_, ws_.previous, width_, height_, ws_.keys);
        const Strategy strategy = choose_strategy(plan_, keys, a_.random_mode);
        if (strategy.narrow) visit_rows<std::int16_t>(strategy.pass, keys);
        else visit_rows<std::int32_t>(strategy.pass, keys);
        to_column_order(ws_.next, width_, height_, a_.cells);
    }

private:
    template <typename N>
    void visit_rows(RulePass pass, keys::CountKeys& keys) {
        std::vector<N>& buffer = count_buffer<N>();
        buffer.resize(static_cast<std::size_t>(keys.size() + 1) * static_cast<std::size_t>(width_));
        const passes::CountRows<N> counts{buffer.data(), width_, keys.size()};
        passes::Scratch& scratch = ws_.scratch;
        switch (pass) {
            case RulePass::FusedCertain:
                return each_row(*passes::FusedCertainPass<N>::of(plan_, counts), keys, buffer);
            case RulePass::CertainRows:
                return each_row(passes::CertainRowsPass<N>(plan_, counts, scratch), keys, buffer);
            case RulePass::Masks:
                return each_row(passes::MaskPass<N>(plan_, counts, scratch), keys, buffer);
            case RulePass::CellByCell:
                return each_row(passes::CellByCellPass<N>(plan_, counts), keys, buffer);
            case RulePass::PerCell:
                return each_row(passes::PerCellPass<N>(plan_, counts, scratch, {a_.random_seed, a_.generation}),
                                keys, buffer);
        }
    }

    template <typename Pass, typename N>
    void each_row(Pass pass, keys::CountKeys& keys, std::vector<N>& buffer) {
        // Rows of the new generation start as copies of the old, and the pass writes the cells
        // that change; unless it writes every cell.
        if constexpr (Pass::kWritesEveryCell) ws_.next.resize(ws_.previous.size());
        else ws_.next.assign(ws_.previous.begin(), ws_.previous.end());
        const auto row_length = static_cast<std::size_t>(width_);
        std::uint64_t drawn = 0;
        for (std::int32_t y = 0; y < height_; ++y) {
            keys.fill(y, buffer.data());
            const std::size_t at = static_cast<std::size_t>(y) * row_length;
            const passes::Row row{ws_.previous.data() + at, ws_.next.data() + at, width_, a_.first_row + y};
            drawn += pass.row(row);
        }
        // What the certain passes' cells drew, for the whole generation at once: a long skip of
        // the generator is a jump, far cheaper than making every number. Per cell, the sequence
        // is not used at all.
        switch (a_.random_mode) {
            case RandomMode::Sequential: skip_random(drawn); break;
            case RandomMode::PerCell: break;
        }
    }

    template <typename N>
    std::vector<N>& count_buffer() {
        if constexpr (sizeof(N) == 2) return ws_.narrow_counts;
        else return ws_.counts;
    }

    Automaton& a_;
    Workspace& ws_;
    plan::StepPlan plan_;
    std::int32_t width_, height_;  // the visited part: used and stored
};

}  // namespace

void Automaton::step() {
    snapshot();
    Generation(*this, workspace()).run();
    ++generation;
}

}  // namespace cellsim
