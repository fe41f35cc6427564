// The population over a run: how many cells of each type stand in the used part, sampled every
// N generations, sent row by row from an ensemble's runs to the process that combines them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/population.hpp"

namespace cellsim::runner {

using cellsim::Population;
using cellsim::count_population;
using cellsim::type_names;

// Generation 0 (the start), every `every`-th, and the last.
constexpr bool is_sampled(std::uint64_t generation, std::uint64_t every, std::uint64_t last) {
    return generation % every == 0 || generation == last;
}

// Rows one run sent back, in the store of an ensemble's samples (files/stats_stream.hpp's
// SampleRows): a row is the generation, the count of every type, the cells of no type.
struct RowSpan {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    bool operator==(const RowSpan&) const = default;
};

// A run's rows, in order, with the seed that made them.
struct RunRows {
    unsigned seed = 0;
    std::vector<RowSpan> spans;
    std::string parameters = {};  // a sweep's values, each followed by a comma, put before the seed
};

// Sends a row back to the process that keeps the rows, as the run makes it; false when it
// cannot (no store, a broken pipe, a full disk).
using RowSender = std::function<bool(std::span<const std::int64_t> row)>;

// The row of a sample, as runs send them back.
std::vector<std::int64_t> sample_row(std::uint64_t generation, const Population& population);

}  // namespace cellsim::runner
