#include "automaton/rule_passes.hpp"

#include <algorithm>
#include <bit>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "automaton/random.hpp"
#include "automaton/vector_clones.hpp"

namespace cellsim::passes {
namespace {

// Where a condition holds, for counts of type N: count - min <= span, taken unsigned (see
// PlannedCondition), or nowhere when no count of type N lies in the range.
template <typename N>
struct CountRange {
    using Unsigned = std::make_unsigned_t<N>;
    Unsigned min = 0, span = 0;
    bool empty = false;

    explicit CountRange(const plan::PlannedCondition& c) {
        const std::int32_t lo = std::max<std::int32_t>(c.min, std::numeric_limits<N>::min());
        const std::int32_t hi = std::min<std::int32_t>(c.max, std::numeric_limits<N>::max());
        empty = lo > hi;
        min = static_cast<Unsigned>(lo);
        span = static_cast<Unsigned>(static_cast<Unsigned>(hi) - min);
    }

    static bool within(N n, Unsigned min, Unsigned span) {
        return static_cast<Unsigned>(static_cast<Unsigned>(n) - min) <= span;
    }
};

// holds[x]: the cell holds type v and all the rule's conditions hold there.
template <typename N>
CELLSIM_VECTOR_CLONES void rule_holds(const plan::StepPlan& plan, const plan::PlannedRule& rule,
                                      std::int32_t v, const Row& row, const CountRows<N>& counts,
                                      std::uint32_t* holds) {
    using Unsigned = std::make_unsigned_t<N>;
    const Cell* cells = row.cells;
    const std::int32_t width = row.width;  // locals throughout: the stores may not alias them
    for (std::int32_t x = 0; x < width; ++x) holds[x] = cells[x] == v;
    for (std::uint32_t k = 0; k < rule.condition_count; ++k) {
        const plan::PlannedCondition& c = plan.conditions[rule.first_condition + k];
        const CountRange<N> range(c);
        if (range.empty) {
            std::fill(holds, holds + width, 0u);
            return;
        }
        const N* n = counts.tally(c.tally);
        const Unsigned min = range.min, span = range.span;
        for (std::int32_t x = 0; x < width; ++x)
            holds[x] &= static_cast<std::uint32_t>(CountRange<N>::within(n[x], min, span));
    }
}

// One rule applied across a row, in a single loop without branches: cells of type v where the
// conditions hold and no earlier rule fired draw a number; if the rule fires they are done, and
// take its target if it writes one. Whether it fires is certain (kFires), or per cell, where the
// cell's residue (per_cell_random.hpp) is below the chance (kResidues).
template <typename N>
struct RowRule {
    struct Bounds {
        const N* n = nullptr;
        std::make_unsigned_t<N> min = 0, span = 0;
    };

    const Cell* row;
    std::int32_t width;
    Cell v;
    std::array<Bounds, 2> bounds;
    const std::uint32_t* holds;  // the conditions' verdicts, where there are more than two
    std::uint8_t* done;
    Cell* result;
    Cell target;
    const std::uint8_t* residues = nullptr;  // with kResidues
    std::uint8_t chance = 0;                 // with kResidues: fires where the residue is below

    // conditions: 0, 1 or 2 read from bounds, -1 from holds.
    template <bool kFires, bool kWrites, bool kResidues = false>
    std::uint32_t run(int conditions) const {
        switch (conditions) {
            case 0: return loop<0, kFires, kWrites, kResidues>();
            case 1: return loop<1, kFires, kWrites, kResidues>();
            case 2: return loop<2, kFires, kWrites, kResidues>();
        }
        return loop<-1, kFires, kWrites, kResidues>();
    }

    // Returns the cells where the rule held, each of which draws a number in visiting order (0
    // with kResidues: per cell no sequence is moved on).
    template <int kConditions, bool kFires, bool kWrites, bool kResidues>
    CELLSIM_VECTOR_CLONES std::uint32_t loop() const {
        const Cell* cells = row;
        const std::int32_t n = width;
        const Cell type = v, to = target;
        const Bounds b0 = bounds[0], b1 = bounds[1];
        const std::uint32_t* verdicts = holds;
        const std::uint8_t* drawn = residues;
        const std::uint8_t below = chance;
        std::uint8_t* finished = done;
        Cell* out = result;
        std::uint32_t draws = 0;
        // Draws are summed a chunk at a time in bytes: widening every verdict to a 32-bit sum
        // costs more than the rule itself.
        constexpr std::int32_t kChunk = 224;  // at most 255 draws, a multiple of the vector width
        for (std::int32_t start = 0; start < n; start += kChunk) {
            const std::int32_t end = std::min(n, start + kChunk);
            std::uint8_t part = 0;
            for (std::int32_t x = start; x < end; ++x) {
                auto h = static_cast<std::uint8_t>((cells[x] == type) & (finished[x] == 0));
                if constexpr (kConditions >= 1)
                    h &= static_cast<std::uint8_t>(CountRange<N>::within(b0.n[x], b0.min, b0.span));
                if constexpr (kConditions >= 2)
                    h &= static_cast<std::uint8_t>(CountRange<N>::within(b1.n[x], b1.min, b1.span));
                if constexpr (kConditions < 0) h &= static_cast<std::uint8_t>(verdicts[x]);
                if constexpr (kResidues) {
                    h &= static_cast<std::uint8_t>(drawn[x] < below);
                } else {
                    part = static_cast<std::uint8_t>(part + h);
                }
                if constexpr (kWrites) out[x] = h ? to : out[x];
                if constexpr (kFires) finished[x] = static_cast<std::uint8_t>(finished[x] | h);
            }
            draws += part;
        }
        return draws;
    }
};

// Points a RowRule at a rule's conditions: false when they hold nowhere in counts of N.
template <typename N>
bool aim(RowRule<N>& r, const plan::StepPlan& plan, const plan::PlannedRule& rule, const Row& row,
         const CountRows<N>& counts, Scratch& scratch) {
    if (rule.condition_count <= 2) {
        for (std::uint32_t k = 0; k < rule.condition_count; ++k) {
            const plan::PlannedCondition& c = plan.conditions[rule.first_condition + k];
            const CountRange<N> range(c);
            if (range.empty) return false;
            r.bounds[k] = {counts.tally(c.tally), range.min, range.span};
        }
    } else {
        rule_holds<N>(plan, rule, r.v, row, counts, scratch.holds.data());
        r.holds = scratch.holds.data();
    }
    return true;
}

// Bit i of scratch.masks[x]: rule i of the cell's own type holds at x (at most kMaskRules rules
// a type). Rule by rule over the whole row, in loops without branches.
template <typename N>
CELLSIM_VECTOR_CLONES void holding_rule_masks(const plan::StepPlan& plan, const Row& row,
                                              const CountRows<N>& counts, Scratch& scratch,
                                              std::uint32_t* masks) {
    std::uint32_t* holds = scratch.holds.data();
    const std::int32_t width = row.width;
    std::fill(masks, masks + width, 0u);
    for (std::size_t v = 0; v < plan.types_held(); ++v) {
        const plan::PlannedType& type = plan.types[v];
        for (std::uint32_t i = 0; i < type.rule_count; ++i) {
            rule_holds<N>(plan, plan.rules[type.first_rule + i], static_cast<std::int32_t>(v), row,
                          counts, holds);
            for (std::int32_t x = 0; x < width; ++x) masks[x] |= holds[x] << i;
        }
    }
}

}  // namespace

// FusedCertainPass

template <typename N>
std::optional<FusedCertainPass<N>> FusedCertainPass<N>::make(const plan::StepPlan& plan,
                                                             const CountRows<N>* counts) {
    FusedCertainPass pass;
    for (std::size_t v = 0; v < plan.types_held(); ++v) {
        const plan::PlannedType& type = plan.types[v];
        for (std::uint32_t i = 0; i < type.rule_count; ++i) {
            const plan::PlannedRule& rule = plan.rules[type.first_rule + i];
            if (rule.condition_count > 1) return std::nullopt;
            Rule r;
            r.type = static_cast<Cell>(v);
            r.target = rule.target;
            r.fires = rule.chance > 0;
            r.writes = r.fires && rule.writes;
            if (rule.condition_count == 0) {
                // Reads the spare row, and every count there lies in the range.
                if (counts) r.n = counts->spare();
                r.span = std::numeric_limits<Unsigned>::max();
            } else {
                const plan::PlannedCondition& c = plan.conditions[rule.first_condition];
                const CountRange<N> range(c);
                if (range.empty) continue;  // holds nowhere: no cell draws
                if (counts) r.n = counts->tally(c.tally);
                r.min = range.min;
                r.span = range.span;
            }
            if (pass.count_ == kFusedRules) return std::nullopt;
            pass.rules_[static_cast<std::size_t>(pass.count_++)] = r;
        }
    }
    if (pass.count_ == 0) return std::nullopt;
    return pass;
}

template <typename N>
std::uint64_t FusedCertainPass<N>::row(const Row& row) const {
    switch (count_) {
        case 1: return loop<1>(row);
        case 2: return loop<2>(row);
        case 3: return loop<3>(row);
    }
    return loop<kFusedRules>(row);
}

template <typename N>
template <int kRules>
CELLSIM_VECTOR_CLONES std::uint32_t FusedCertainPass<N>::loop(const Row& row) const {
    // Locals throughout: the byte stores below may alias anything not held in a register.
    const Cell* cells = row.cells;
    Cell* result = row.result;
    const std::int32_t width = row.width;
    std::array<Cell, kRules> type{}, target{};
    std::array<std::uint8_t, kRules> fires{}, writes{};
    std::array<const N*, kRules> n{};
    std::array<Unsigned, kRules> min{}, span{};
    for (int i = 0; i < kRules; ++i) {
        type[i] = rules_[i].type;
        target[i] = rules_[i].target;
        fires[i] = rules_[i].fires;
        writes[i] = rules_[i].writes;
        n[i] = rules_[i].n;
        min[i] = rules_[i].min;
        span[i] = rules_[i].span;
    }
    // Draws summed in bytes a chunk at a time: at most 255 in a chunk.
    constexpr std::int32_t kChunk = std::max(32, 255 / kRules / 32 * 32);
    std::uint32_t draws = 0;
    for (std::int32_t start = 0; start < width; start += kChunk) {
        const std::int32_t end = std::min(width, start + kChunk);
        std::uint8_t part = 0;
        for (std::int32_t x = start; x < end; ++x) {
            const Cell cell = cells[x];
            Cell out = cell;
            std::uint8_t done = 0;
            for (int i = 0; i < kRules; ++i) {
                // Integer arithmetic throughout: the vectoriser gives up on bools here.
                const auto offset = static_cast<Unsigned>(static_cast<Unsigned>(n[i][x]) - min[i]);
                const auto h = static_cast<std::uint8_t>(
                    static_cast<std::uint8_t>(cell == type[i]) & static_cast<std::uint8_t>(offset <= span[i]) &
                    static_cast<std::uint8_t>(done ^ 1));
                part = static_cast<std::uint8_t>(part + h);
                const auto change = static_cast<Cell>(-static_cast<int>(h & writes[i]));
                out = static_cast<Cell>(out ^ ((out ^ target[i]) & change));
                done = static_cast<std::uint8_t>(done | (h & fires[i]));
            }
            result[x] = out;
        }
        draws += part;
    }
    return draws;
}

// CertainRowsPass

template <typename N>
CertainRowsPass<N>::CertainRowsPass(const plan::StepPlan& plan, const CountRows<N>& counts,
                                    Scratch& scratch)
    : plan_(plan), counts_(counts), scratch_(scratch) {
    scratch_.done.resize(static_cast<std::size_t>(counts.width));
    scratch_.holds.resize(static_cast<std::size_t>(counts.width));
}

template <typename N>
std::uint64_t CertainRowsPass<N>::row(const Row& row) {
    std::uint8_t* done = scratch_.done.data();
    std::fill(done, done + row.width, std::uint8_t{0});
    std::uint64_t draws = 0;
    for (std::size_t v = 0; v < plan_.types_held(); ++v) {
        const plan::PlannedType& type = plan_.types[v];
        for (std::uint32_t i = 0; i < type.rule_count; ++i)
            draws += one_rule(plan_.rules[type.first_rule + i], static_cast<Cell>(v), row);
    }
    return draws;
}

// One rule of type v over a row; returns the numbers its cells draw.
template <typename N>
std::uint32_t CertainRowsPass<N>::one_rule(const plan::PlannedRule& rule, Cell v, const Row& row) {
    RowRule<N> r{row.cells, row.width, v, {}, nullptr, scratch_.done.data(), row.result, rule.target};
    if (!aim(r, plan_, rule, row, counts_, scratch_)) return 0;  // holds nowhere: no cell draws
    const int conditions = rule.condition_count <= 2 ? static_cast<int>(rule.condition_count) : -1;
    const bool fires = rule.chance > 0;
    if (fires && rule.writes) return r.template run<true, true>(conditions);
    if (fires) return r.template run<true, false>(conditions);
    return r.template run<false, false>(conditions);
}

// MaskPass

template <typename N>
MaskPass<N>::MaskPass(const plan::StepPlan& plan, const CountRows<N>& counts, Scratch& scratch, RandomState& numbers)
    : plan_(plan), counts_(counts), scratch_(scratch), numbers_(numbers), most_rules_(plan.most_rules()) {
    scratch_.masks.resize(static_cast<std::size_t>(counts.width));
    scratch_.holds.resize(static_cast<std::size_t>(counts.width));
    for (const plan::PlannedRule& r : plan_.rules) {
        chances_.push_back(r.chance);
        targets_.push_back(r.target);
        writes_.push_back(r.writes);
        // A rule that writes nothing never changes the cell.
        write_chances_.push_back(r.writes ? r.chance : 0);
        exact_.push_back(r.exact);
        bounds_.push_back(r.below31);
        any_exact_ = any_exact_ || r.exact;
    }
    // A cell holding no type has no rules (its mask is 0, and the entry is never used).
    first_rules_.assign(256, 0);
    for (std::size_t v = 0; v < plan_.types_held(); ++v) first_rules_[v] = plan_.types[v].first_rule;
}

// Bit i of masks[x]: rule i of the cell's own type holds at x. Rule by rule over the whole row,
// in loops without branches.
template <typename N>
void MaskPass<N>::holding(const Row& row, std::uint32_t* masks) {
    holding_rule_masks<N>(plan_, row, counts_, scratch_, masks);
}

namespace {

// Bit i set where masks[i] is not 0, for n <= 64 masks.
std::uint64_t holding_cells(const std::uint32_t* masks, std::int32_t n) {
    std::uint64_t bits = 0;
    std::int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + i));
        const int zero = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(m, _mm_setzero_si128())));
        bits |= static_cast<std::uint64_t>(~zero & 0xF) << i;
    }
#endif
    for (; i < n; ++i) bits |= static_cast<std::uint64_t>(masks[i] != 0) << i;
    return bits;
}

}  // namespace

template <typename N>
std::uint64_t MaskPass<N>::row(const Row& row) {
    holding(row, scratch_.masks.data());
    draw(row, scratch_.masks.data());
    return 0;
}

template <typename N>
void MaskPass<N>::draw(const Row& row, const std::uint32_t* masks) {
    if (any_exact_) draw_with<true>(row, masks);
    else draw_with<false>(row, masks);
}

template <typename N>
template <bool kExact>
void MaskPass<N>::draw_with(const Row& row, const std::uint32_t* masks) {
    const std::uint8_t* exact = exact_.data();
    const std::uint32_t* bounds = bounds_.data();
    const Cell* cells = row.cells;
    const std::int32_t width = row.width;
    Cell* result = row.result;
    const std::int32_t* chances = chances_.data();
    const Cell* targets = targets_.data();
    const std::uint8_t* writes = writes_.data();
    const std::uint32_t* first_rules = first_rules_.data();
    const std::int32_t* write_chances = write_chances_.data();
    // The numbers are read from the generator's own buffer; a cell draws at most most_rules_.
    const std::size_t most = most_rules_;
    const std::uint32_t* numbers = numbers_.window(kRandomWindow);
    std::size_t used = 0;
    // The cells with a rule that holds, 64 at a time as the bits of a word.
    for (std::int32_t start = 0; start < width; start += 64) {
        for (std::uint64_t holding = holding_cells(masks + start, std::min(64, width - start)); holding != 0;
             holding &= holding - 1) {
            if (used + most > kRandomWindow) {
                numbers_.advance(used);
                numbers = numbers_.window(kRandomWindow);
                used = 0;
            }
            const std::int32_t x = start + std::countr_zero(holding);
            const std::uint32_t first = first_rules[static_cast<std::uint8_t>(cells[x])];
            const std::uint32_t m = masks[x];
            if ((m & (m - 1)) == 0) {
                // One rule holds (the common case): one number whatever it says, so the next
                // cell's number is known before this one's is looked at, and the outcome is
                // chosen without a branch that the chance would make unpredictable.
                const std::uint32_t rule = first + static_cast<std::uint32_t>(std::countr_zero(m));
                const std::uint32_t raw = numbers[used++] >> 1;
                bool hits;
                if constexpr (kExact)
                    hits = exact[rule] ? writes[rule] && raw < bounds[rule]
                                       : static_cast<std::int32_t>(raw % 100) < write_chances[rule];
                else
                    hits = static_cast<std::int32_t>(raw % 100) < write_chances[rule];
                const auto change = static_cast<Cell>(-static_cast<int>(hits));
                result[x] = static_cast<Cell>(result[x] ^ ((result[x] ^ targets[rule]) & change));
                continue;
            }
            for (std::uint32_t left = m; left != 0; left &= left - 1) {
                const std::uint32_t rule = first + static_cast<std::uint32_t>(std::countr_zero(left));
                const std::uint32_t raw = numbers[used++] >> 1;
                if constexpr (kExact) {
                    if (exact[rule] ? raw >= bounds[rule] : static_cast<std::int32_t>(raw % 100) >= chances[rule])
                        continue;
                } else if (static_cast<std::int32_t>(raw % 100) >= chances[rule]) {
                    continue;
                }
                if (writes[rule]) result[x] = targets[rule];
                break;
            }
        }
    }
    numbers_.advance(used);
}

// CellByCellPass

namespace {

template <typename N>
bool conditions_hold(const plan::StepPlan& plan, const CountRows<N>& counts, const plan::PlannedRule& rule,
                     std::int32_t x) {
    for (std::uint32_t i = 0; i < rule.condition_count; ++i) {
        const plan::PlannedCondition& c = plan.conditions[rule.first_condition + i];
        const std::int32_t n = counts.tally(c.tally)[x];
        if (n < c.min || n > c.max) return false;
    }
    return true;
}

}  // namespace

// Each cell's rules in order: the first whose conditions hold and whose number says it fires
// writes its target, if it writes, and ends the cell's turn.
template <typename N>
std::uint64_t CellByCellPass<N>::row(const Row& row) {
    const auto types = static_cast<std::int32_t>(plan_.types_held());
    for (std::int32_t x = 0; x < row.width; ++x) {
        const std::int32_t v = row.cells[x];
        if (v < 0 || v >= types) continue;  // holds no type index
        const plan::PlannedType& type = plan_.types[static_cast<std::size_t>(v)];
        for (std::uint32_t r = 0; r < type.rule_count; ++r) {
            const plan::PlannedRule& rule = plan_.rules[type.first_rule + r];
            if (!conditions_hold(plan_, counts_, rule, x)) continue;
            const int number = numbers_.next();
            if (rule.exact ? static_cast<std::uint32_t>(number) >= rule.below31 : number % 100 >= rule.chance) continue;
            if (rule.writes) row.result[x] = rule.target;
            break;
        }
    }
    return 0;
}

// PerCellPass

template <typename N>
PerCellPass<N>::PerCellPass(const plan::StepPlan& plan, const CountRows<N>& counts, Scratch& scratch,
                            PerCellKey key)
    : plan_(plan), counts_(counts), scratch_(scratch), key_(key),
      padded_((counts.width + kResidueRun - 1) / kResidueRun * kResidueRun) {
    scratch_.done.resize(static_cast<std::size_t>(counts.width));
    scratch_.holds.resize(static_cast<std::size_t>(counts.width));
    std::uint32_t positions = 0;
    for (const plan::PlannedRule& r : plan_.rules)
        if (r.chance > 0 && r.chance < 100 && !r.exact) positions = std::max(positions, r.position + 1);
    made_.assign(positions, 0);
    // A probability's row depends on its bound, so it is made for its rule alone, not kept by
    // position.
    if (std::any_of(plan_.rules.begin(), plan_.rules.end(), [](const plan::PlannedRule& r) { return r.exact; }))
        scratch_.misses.resize(static_cast<std::size_t>(padded_));
    scratch_.residues.resize(static_cast<std::size_t>(positions) * static_cast<std::size_t>(padded_));
}

template <typename N>
const std::uint8_t* PerCellPass<N>::residues(std::uint32_t position, std::int32_t y) {
    std::uint8_t* at = scratch_.residues.data() + static_cast<std::size_t>(position) * static_cast<std::size_t>(padded_);
    if (!made_[position]) {
        per_cell_residues(key_, y, position, counts_.width, at);
        made_[position] = 1;
    }
    return at;
}

template <typename N>
std::uint64_t PerCellPass<N>::row(const Row& row) {
    std::uint8_t* done = scratch_.done.data();
    std::fill(done, done + row.width, std::uint8_t{0});
    std::fill(made_.begin(), made_.end(), std::uint8_t{0});
    for (std::size_t v = 0; v < plan_.types_held(); ++v) {
        const plan::PlannedType& type = plan_.types[v];
        for (std::uint32_t i = 0; i < type.rule_count; ++i) {
            const plan::PlannedRule& rule = plan_.rules[type.first_rule + i];
            // A rule that never fires ends no cell's turn: only its number would be made, and
            // nothing reads it.
            if (rule.chance <= 0) continue;
            RowRule<N> r{row.cells, row.width, static_cast<Cell>(v), {}, nullptr, done, row.result, rule.target};
            if (!aim(r, plan_, rule, row, counts_, scratch_)) continue;
            const int conditions = rule.condition_count <= 2 ? static_cast<int>(rule.condition_count) : -1;
            if (rule.chance >= 100) {
                if (rule.writes) r.template run<true, true>(conditions);
                else r.template run<true, false>(conditions);
                continue;
            }
            if (rule.exact) {
                per_cell_misses(key_, row.y, rule.position, counts_.width, rule.below32, scratch_.misses.data());
                r.residues = scratch_.misses.data();
                r.chance = 1;
            } else {
                r.residues = residues(rule.position, row.y);
                r.chance = static_cast<std::uint8_t>(rule.chance);
            }
            if (rule.writes) r.template run<true, true, true>(conditions);
            else r.template run<true, false, true>(conditions);
        }
    }
    return 0;
}

template class FusedCertainPass<std::int16_t>;
template class FusedCertainPass<std::int32_t>;
template class CertainRowsPass<std::int16_t>;
template class CertainRowsPass<std::int32_t>;
template class MaskPass<std::int16_t>;
template class MaskPass<std::int32_t>;
template class CellByCellPass<std::int16_t>;
template class CellByCellPass<std::int32_t>;
template class PerCellPass<std::int16_t>;
template class PerCellPass<std::int32_t>;

}  // namespace cellsim::passes
