// The count rows of one generation: for every count key of the plan (a type list counted in a
// shape of a radius), the counts at each cell of a grid row, made row after row.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/count_rows.hpp"
#include "automaton/exact_counter.hpp"
#include "automaton/step_plan.hpp"

namespace cellsim::keys {

// Kept from one generation to the next: as large as the grid, or as a ring of its rows.
struct KeyBuffers {
    std::vector<std::vector<std::int16_t>> images;  // one per type list
    std::vector<rows::SumStorage> sums;             // one per count key
};

// The count row of one key: by running sums where the used part lies in the allocation and the
// sums fit, else by the exact counter cell by cell (slower, but bounded whatever the radius).
class KeyRow {
public:
    // image: the list's image (count_rows.hpp), or null where running sums cannot serve.
    KeyRow(const Automaton& a, const plan::TypeList& list, const plan::CountKey& key,
           const rows::ListImage* image, rows::SumStorage& storage);

    // Every count fits 16 bits: the row can be filled narrow.
    bool narrow() const { return narrow_; }

    // The counts of grid row y; rows are asked for in order 0, 1, 2, ...
    void fill(std::int32_t y, std::int32_t width, std::int16_t* out);
    void fill(std::int32_t y, std::int32_t width, std::int32_t* out);

private:
    plan::CountKey key_;
    std::unique_ptr<ExactCounter> exact_;
    std::unique_ptr<rows::ShapeSums> sums_;
    std::int64_t outside_part_ = 0;  // outside * positions: what positions beyond the grid would count
    bool saturated_ = false;
    bool narrow_ = false;
};

class CountKeys {
public:
    // previous: the previous generation's used part, width x height, row by row.
    CountKeys(const Automaton& a, const plan::StepPlan& plan, const std::vector<Cell>& previous,
              std::int32_t width, std::int32_t height, KeyBuffers& buffers);
    CountKeys(const CountKeys&) = delete;
    CountKeys& operator=(const CountKeys&) = delete;

    std::int32_t size() const { return static_cast<std::int32_t>(keys_.size()); }

    // Every count of every key fits 16 bits.
    bool narrow() const;

    // Key k's counts at grid row y into out[k * width ...]; rows in order 0, 1, 2, ...
    template <typename N>
    void fill(std::int32_t y, N* out) {
        const auto row_length = static_cast<std::size_t>(width_);
        for (std::size_t k = 0; k < keys_.size(); ++k) keys_[k].fill(y, width_, out + k * row_length);
    }

private:
    std::int32_t width_;
    std::vector<rows::ListImage> images_;  // by type list; the sums keep references into it
    std::vector<KeyRow> keys_;
};

}  // namespace cellsim::keys
