// Exact neighbourhood counting for one type list, for any shape, radius and grid size.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "automaton/automaton.hpp"

namespace cellsim {

// Positions beyond the stored cells are counted arithmetically, so the work for one count is
// bounded by the grid's rows whatever the radius. With row sums prepared (one pass over the
// previous generation), a stored row costs O(1) instead of one read per position: the step uses
// that for rule sets whose used part the running-sum path cannot cover.
class ExactCounter {
public:
    ExactCounter(const Automaton& a, const std::vector<std::int32_t>& types, bool prepare_row_sums);

    // What count_matches answers for this list; saturates at INT32_MAX.
    std::int32_t count(std::int32_t x, std::int32_t y, NeighbourhoodPattern pattern,
                       std::int32_t radius) const;

private:
    class Count;
    std::int32_t count_wrapping(std::int32_t x, std::int32_t y, NeighbourhoodPattern pattern,
                                std::int32_t radius) const;

    // Weighted matches among stored cells from..to (inclusive) of row y.
    std::int64_t stored_matches(std::int64_t y, std::int64_t from, std::int64_t to) const;

    const Automaton& a_;
    std::array<std::int64_t, 256> weight_{};  // how often each cell value appears in the list
    std::int64_t outside_weight_ = 0;         // how often outside_cell appears in it
    std::int64_t list_length_ = 0;
    std::int64_t used_cols_ = 0, used_rows_ = 0;  // the used part within the allocation
    std::vector<std::int64_t> row_sums_;          // per row: prefix sums of weights, cols + 1 each
};

}  // namespace cellsim
