// How many cells of each cell type stand in the used part: the statistics the runner can sample
// every generation. One pass over the cells' bytes; for the usual handful of types, sixteen cells
// at a time, so that counting costs a few percent of a step (bench/population_bench.cpp).
//
// Header only: the automaton library's build file belongs to the step's work, and nothing here
// needs more than the standard library and the compiler's vector types.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "automaton/automaton.hpp"

namespace cellsim {

struct Population {
    std::vector<std::int64_t> of_type;  // of_type[t]: cells of type t; one entry per cell type
    std::int64_t no_type = 0;           // cells whose value names no type (negative or too large)

    std::int64_t total() const {
        std::int64_t sum = no_type;
        for (std::int64_t n : of_type) sum += n;
        return sum;
    }
    bool operator==(const Population&) const = default;
};

namespace population_detail {

// Sixteen cells, read as unsigned bytes so that a negative cell is a value of 128 or more.
using Bytes = std::uint8_t __attribute__((vector_size(16)));
constexpr std::size_t lanes = sizeof(Bytes);
// A byte lane counts at most 255 before it is added into the totals.
constexpr std::size_t vectors_per_flush = 255;

inline Bytes load(const std::uint8_t* p) {
    Bytes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Bytes splat(std::uint8_t value) {
    Bytes v;
    for (std::size_t i = 0; i < lanes; ++i) v[i] = value;
    return v;
}

inline std::int64_t lane_sum(Bytes v) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < lanes; ++i) sum += v[i];
    return sum;
}

// The used part as runs of contiguous bytes: one run when the used part covers whole stored
// columns, else one per column.
template <typename Visit>
void for_each_run(const Automaton& a, Visit&& visit) {
    const std::int32_t columns = std::clamp(a.width, 0, a.cells.columns());
    const std::int32_t rows = std::clamp(a.height, 0, a.cells.rows());
    if (columns == 0 || rows == 0) return;
    const auto* first = reinterpret_cast<const std::uint8_t*>(a.cells.column(0));
    if (rows == a.cells.rows()) {
        visit(std::span(first, static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)));
        return;
    }
    for (std::int32_t x = 0; x < columns; ++x) {
        visit(std::span(reinterpret_cast<const std::uint8_t*>(a.cells.column(x)),
                        static_cast<std::size_t>(rows)));
    }
}

// Counts of the values 0 .. N-1, sixteen cells per step: a comparison gives 0xFF in each
// matching lane, and subtracting it adds one. Types are counted this way up to sixteen; beyond
// that the comparisons cost more than the table below.
template <std::size_t N>
std::array<std::int64_t, N> count_values_below(const Automaton& a) {
    std::array<std::int64_t, N> totals{};
    for_each_run(a, [&totals](std::span<const std::uint8_t> run) {
        // The counters are local, every access to them is spelt out per type and the helpers
        // are forced inline: the cells are bytes, which may alias anything, and GCC at -O2
        // neither unrolls a loop over the types nor inlines these for sixteen types, so the
        // counters would otherwise stay in memory (three times slower).
        std::array<Bytes, N> counts{};
        auto count = [&counts]<std::size_t... T>(Bytes v, std::index_sequence<T...>)
            __attribute__((always_inline)) {
            ((counts[T] -= reinterpret_cast<Bytes>(v == splat(std::uint8_t{T}))), ...);
        };
        auto flush = [&counts, &totals]<std::size_t... T>(std::index_sequence<T...>)
            __attribute__((always_inline)) {
            ((totals[T] += lane_sum(counts[T]), counts[T] = Bytes{}), ...);
        };
        std::size_t i = 0, since_flush = 0;
        for (; i + lanes <= run.size(); i += lanes) {
            count(load(run.data() + i), std::make_index_sequence<N>{});
            if (++since_flush == vectors_per_flush) {
                flush(std::make_index_sequence<N>{});
                since_flush = 0;
            }
        }
        flush(std::make_index_sequence<N>{});
        for (; i < run.size(); ++i) {
            if (run[i] < N) ++totals[run[i]];
        }
    });
    return totals;
}

// Two types, the usual case (Life and its kin): when every cell is 0 or 1, the sum of the bytes
// is the number of ones. The bits of all cells or-ed together tell whether that holds; nothing
// when it does not.
inline std::optional<std::int64_t> count_ones_of_binary(const Automaton& a) {
    std::int64_t ones = 0;
    std::uint8_t bits = 0;
    for_each_run(a, [&ones, &bits](std::span<const std::uint8_t> run) {
        Bytes sums{}, run_bits{};  // local, as in count_values_below
        std::int64_t run_ones = 0;
        std::size_t since_flush = 0;
        std::size_t i = 0;
        for (; i + 2 * lanes <= run.size(); i += 2 * lanes) {
            const Bytes v = load(run.data() + i), w = load(run.data() + i + lanes);
            // A lane gains at most 2 per step while every value is 0 or 1: flushed before 255.
            sums += v + w;
            run_bits |= v | w;
            if (++since_flush == vectors_per_flush / 2) {
                run_ones += lane_sum(sums);
                sums = Bytes{};
                since_flush = 0;
            }
        }
        run_ones += lane_sum(sums);
        std::uint8_t tail_bits = 0;
        for (; i < run.size(); ++i) {
            run_ones += run[i];
            tail_bits |= run[i];
        }
        for (std::size_t lane = 0; lane < lanes; ++lane) tail_bits |= run_bits[lane];
        ones += run_ones;
        bits |= tail_bits;
    });
    if (bits > 1) return std::nullopt;
    return ones;
}

// Any number of types: a histogram of all 256 byte values in four tables, so that runs of equal
// cells do not wait on one counter.
inline std::array<std::int64_t, 256> histogram(const Automaton& a) {
    std::array<std::array<std::uint32_t, 256>, 4> tables{};
    std::array<std::int64_t, 256> totals{};
    auto flush = [&] {
        for (auto& table : tables) {
            for (std::size_t v = 0; v < 256; ++v) totals[v] += table[v];
            table.fill(0);
        }
    };
    for_each_run(a, [&](std::span<const std::uint8_t> run) {
        // A table gains at most one per four cells: 2^30 cells per flush stay within 32 bits.
        constexpr std::size_t chunk = std::size_t{1} << 30;
        for (std::size_t start = 0; start < run.size(); start += chunk) {
            const std::size_t end = std::min(run.size(), start + chunk);
            std::size_t i = start;
            for (; i + 4 <= end; i += 4) {
                ++tables[0][run[i]];
                ++tables[1][run[i + 1]];
                ++tables[2][run[i + 2]];
                ++tables[3][run[i + 3]];
            }
            for (; i < end; ++i) ++tables[0][run[i]];
            flush();
        }
    });
    return totals;
}

inline std::int64_t used_cells(const Automaton& a) {
    std::int64_t cells = 0;
    for_each_run(a, [&](std::span<const std::uint8_t> run) {
        cells += static_cast<std::int64_t>(run.size());
    });
    return cells;
}

template <std::size_t N>
Population counted_below(const Automaton& a, std::int64_t cells) {
    const std::array<std::int64_t, N> counts = count_values_below<N>(a);
    Population p;
    p.of_type.assign(counts.begin(), counts.end());
    p.no_type = cells - p.total();
    return p;
}

// count_values_below for 1 .. 16 types, chosen at run time.
template <std::size_t... I>
Population counted_by_comparison(const Automaton& a, std::int64_t cells, std::size_t types,
                                 std::index_sequence<I...>) {
    using Count = Population (*)(const Automaton&, std::int64_t);
    constexpr std::array<Count, sizeof...(I)> table{&counted_below<I + 1>...};
    return table[types - 1](a, cells);
}

constexpr std::size_t most_types_compared = 16;

}  // namespace population_detail

// The cells of each cell type in the used part (the cells `width` x `height`, as far as the grid
// stores them), and how many name no type.
inline Population count_population(const Automaton& a) {
    using namespace population_detail;
    const std::size_t types = a.cell_types.size();
    const std::int64_t cells = used_cells(a);
    if (types == 2) {
        if (const std::optional<std::int64_t> ones = count_ones_of_binary(a)) {
            return Population{{cells - *ones, *ones}, 0};
        }
    }
    if (types >= 1 && types <= most_types_compared) {
        return counted_by_comparison(a, cells, types,
                                     std::make_index_sequence<most_types_compared>{});
    }
    // A cell holds -128 .. 127: types from 128 on can never stand in the grid.
    const std::array<std::int64_t, 256> values = histogram(a);
    Population p;
    p.of_type.assign(types, 0);
    std::copy_n(values.begin(), std::min<std::size_t>(types, 128), p.of_type.begin());
    p.no_type = cells - p.total();
    return p;
}

// A run's population, counted at most once a generation whoever asks first (the stop
// conditions, the records, a sample): each asks with the generation it is at.
class PopulationOnce {
public:
    explicit PopulationOnce(const Automaton& a) : automaton_(a) {}
    const Population& at(std::uint64_t generation) {
        if (!counted_ || generation_ != generation) {
            counted_ = count_population(automaton_);
            generation_ = generation;
        }
        return *counted_;
    }

private:
    const Automaton& automaton_;
    std::optional<Population> counted_;
    std::uint64_t generation_ = 0;
};

}  // namespace cellsim
