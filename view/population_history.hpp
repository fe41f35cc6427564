// The populations of the last few hundred generations, for the information panel's plot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace cellsim {

struct PopulationSample {
    std::int64_t generation = 0;
    std::vector<std::int64_t> counts;  // one per cell type
};

// Samples in order of generation, at most one per generation and at most kSamples of them, the
// oldest dropped first. The program records one a frame, so the plot covers the last few seconds
// at any speed: one generation a sample when stepping slowly, hundreds when running as fast as
// it goes; the plot places each sample at its own generation.
class PopulationHistory {
public:
    static constexpr std::size_t kSamples = 300;

    // The populations at `generation`. A later sample of the same generation replaces the
    // earlier one (the grid was painted); an earlier generation than the newest drops the
    // samples after it (the grid went back); other cell types than before start afresh.
    void record(std::int64_t generation, std::vector<std::int64_t> counts);
    void clear() { samples_.clear(); }

    const std::deque<PopulationSample>& samples() const { return samples_; }

private:
    std::deque<PopulationSample> samples_;
};

}  // namespace cellsim
