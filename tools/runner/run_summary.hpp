// --summary: one row per run, for pandas and R: the parameters, the seed, how long it ran and
// why it stopped, and each type's final, least and greatest population with their generations.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "automaton/outcome.hpp"
#include "automaton/population.hpp"

namespace cellsim::runner {

inline constexpr const char* kStoppedBySteps = "steps";

struct RunSummary {
    unsigned seed = 0;
    std::uint64_t generations = 0;  // run: the stopping generation, or --steps
    std::int64_t stopped_by = -1;   // the --until condition's place in the list; -1 for --steps
    double seconds = 0.0;           // wall time of the generations
    std::vector<std::int64_t> final_count;
    std::vector<std::int64_t> least;
    std::vector<std::uint64_t> least_at;  // the first generation with the least
    std::vector<std::int64_t> most;
    std::vector<std::uint64_t> most_at;   // the first generation with the most

    // Every generation's population, in order from 0: the last one seen is the final one.
    void observe(std::uint64_t generation, const Population& population);
    bool operator==(const RunSummary&) const = default;
};

// name=value pairs, in the order given.
using ParameterValues = std::vector<std::pair<std::string, std::string>>;

// The table: a header row, then one row per run in the order given. `parameters` are name=value
// pairs every row repeats before the seed; `conditions` are the --until texts stopped_by points
// into. No comments, no blank lines: pandas.read_csv and R's read.csv read it as it stands.
std::string summary_csv(const std::vector<std::string>& type_names, const ParameterValues& parameters,
                        const std::vector<std::string>& conditions, std::span<const RunSummary> runs);
// A sweep's: each run with its own parameters (one list per run, the same names in each).
std::string summary_csv(const std::vector<std::string>& type_names, std::span<const ParameterValues> per_run,
                        const std::vector<std::string>& conditions, std::span<const RunSummary> runs);

// The summaries of an ensemble's runs, each written by the run's own process into memory the
// processes share (made before the first child), read by the parent once all have ended.
class SharedSummaries {
public:
    SharedSummaries(std::size_t runs, std::size_t types);
    ~SharedSummaries();
    SharedSummaries(const SharedSummaries&) = delete;
    SharedSummaries& operator=(const SharedSummaries&) = delete;

    bool ok() const { return words_ != nullptr; }  // false when the memory could not be had
    void put(std::size_t run, const RunSummary& summary);
    // nullopt for a run that wrote none (it failed, or was never started).
    std::optional<RunSummary> get(std::size_t run) const;
    // Every run's record in order, or else the first run that wrote none.
    std::variant<std::vector<RunSummary>, std::size_t> all() const;

private:
    std::size_t slot_words() const { return 4 + 5 * types_; }
    std::size_t runs_ = 0;
    std::size_t types_ = 0;
    std::size_t bytes_ = 0;
    std::int64_t* words_ = nullptr;
};

}  // namespace cellsim::runner
