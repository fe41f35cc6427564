/*
 * Keeps population samples in strictly rising order of generation, dropping the oldest once
 * kSamples are held.
 */
#include "view/population_history.hpp"

#include <utility>

namespace cellsim {

// Recording generation 20 after 10, 20 and 30 leaves 10 and the new 20.
void PopulationHistory::record(std::int64_t generation, std::vector<std::int64_t> counts) {
    if (!samples_.empty() && samples_.back().counts.size() != counts.size()) samples_.clear();
    while (!samples_.empty() && samples_.back().generation >= generation) samples_.pop_back();
    if (samples_.size() == kSamples) samples_.pop_front();
    samples_.push_back({generation, std::move(counts)});
}

}  // namespace cellsim
