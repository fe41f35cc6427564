/*
 * Gathers each run's figures, carries them between processes and writes them as CSV. observe folds
 * one generation's counts at a time into a RunSummary; put flattens the finished record into the
 * run's own slot of a shared mapping, and get and all rebuild records from there. Both summary_csv
 * overloads feed one table writer and differ only in where a row's parameter values come from. put
 * and get share one slot layout, four words for the run and then five for each type, so a change
 * to one needs the same change in the other.
 */
#include "tools/runner/run_summary.hpp"

#include <sys/mman.h>

#include <bit>
#include <cstdio>

#include "files/stats.hpp"

namespace cellsim::runner {

// The comparisons are strict, so a tie keeps the earlier generation: counts 5, 3, 3, 7 at
// generations 0 to 3 give least 3 at 1, most 7 at 3 and final 7.
void RunSummary::observe(std::uint64_t generation, const Population& population) {
    const std::size_t types = population.of_type.size();
    // An empty final_count marks the first call, whose counts start the least and the most
    // together.
    if (final_count.empty()) {
        final_count = least = most = population.of_type;
        least_at.assign(types, generation);
        most_at.assign(types, generation);
    }
    final_count = population.of_type;
    // The second bound keeps the indexing inside the lists that the first call sized.
    for (std::size_t t = 0; t < types && t < least.size(); ++t) {
        const std::int64_t n = population.of_type[t];
        if (n < least[t]) {
            least[t] = n;
            least_at[t] = generation;
        }
        if (n > most[t]) {
            most[t] = n;
            most_at[t] = generation;
        }
    }
}

namespace {

// The table with the parameters' names from `header` and each run's values from values_of(i).
template <typename ValuesOf>
std::string summary_table(const std::vector<std::string>& type_names, const ParameterValues& header, ValuesOf&& values_of,
                          const std::vector<std::string>& conditions, std::span<const RunSummary> runs) {
    std::string out;
    // The names come from `header` but the cells from values_of(i), so both must hold the same
    // parameters in the same order or the columns shift.
    for (const auto& [name, value] : header) out += csv_field(name) + ',';
    out += "seed,generations,stopped_by";
    for (const std::string& name : type_names) {
        for (const char* column : {"final", "min", "min_generation", "max", "max_generation"}) {
            out += ',' + csv_field(std::string(column) + '_' + name);
        }
    }
    out += ",seconds\n";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RunSummary& run = runs[i];
        for (const auto& [name, value] : values_of(i)) out += csv_field(value) + ',';
        out += std::to_string(run.seed) + ',' + std::to_string(run.generations) + ',';
        // An index outside the list, -1 included, is written as the step limit.
        const bool by_condition = run.stopped_by >= 0 && static_cast<std::size_t>(run.stopped_by) < conditions.size();
        out += csv_field(by_condition ? conditions[static_cast<std::size_t>(run.stopped_by)] : kStoppedBySteps);
        for (std::size_t t = 0; t < type_names.size(); ++t) {
            // A list shorter than the type names is filled up with 0, so a run that observed
            // nothing still has a cell under each column.
            const auto at = [&](const auto& values) { return t < values.size() ? std::to_string(values[t]) : "0"; };
            out += ',' + at(run.final_count) + ',' + at(run.least) + ',' + at(run.least_at) + ',' + at(run.most) +
                   ',' + at(run.most_at);
        }
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, ",%.6f\n", run.seconds);
        out += seconds;
    }
    return out;
}

}  // namespace

std::string summary_csv(const std::vector<std::string>& type_names, const ParameterValues& parameters,
                        const std::vector<std::string>& conditions, std::span<const RunSummary> runs) {
    return summary_table(type_names, parameters, [&](std::size_t) -> const ParameterValues& { return parameters; },
                         conditions, runs);
}

std::string summary_csv(const std::vector<std::string>& type_names, std::span<const ParameterValues> per_run,
                        const std::vector<std::string>& conditions, std::span<const RunSummary> runs) {
    // Static because the lambda below returns a reference to it, which has to stay valid while the
    // row is written.
    static const ParameterValues none;
    return summary_table(type_names, per_run.empty() ? none : per_run.front(),
                         [&](std::size_t i) -> const ParameterValues& { return i < per_run.size() ? per_run[i] : none; },
                         conditions, runs);
}

SharedSummaries::SharedSummaries(std::size_t runs, std::size_t types) : runs_(runs), types_(types) {
    // A slot has at least four words, so this is 0 only for no runs; mmap refuses a length of 0,
    // and words_ then stays null.
    bytes_ = runs_ * slot_words() * sizeof(std::int64_t);
    if (bytes_ == 0) return;
    // Untouched pages cost nothing, so a large ensemble reserves no more than its runs fill.
    void* shared = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // After a failed mapping words_ stays null: ok() says so, put does nothing and get finds no
    // record.
    if (shared != MAP_FAILED) words_ = static_cast<std::int64_t*>(shared);
}

SharedSummaries::~SharedSummaries() {
    // This unmaps the memory from the calling process only; other processes keep their mapping.
    if (words_ != nullptr) ::munmap(words_, bytes_);
}

// With 2 types a slot is 14 words, so run 3 starts at word 42. Slots don't overlap, so processes
// that put different runs need no lock.
void SharedSummaries::put(std::size_t run, const RunSummary& s) {
    if (words_ == nullptr || run >= runs_) return;
    std::int64_t* slot = words_ + run * slot_words();
    slot[1] = static_cast<std::int64_t>(s.generations);
    slot[2] = s.stopped_by;
    // The bits of the double are stored as they are, so get returns exactly the same time.
    slot[3] = std::bit_cast<std::int64_t>(s.seconds);
    for (std::size_t t = 0; t < types_; ++t) {
        const auto at = [&](const auto& values) { return t < values.size() ? static_cast<std::int64_t>(values[t]) : 0; };
        std::int64_t* type = slot + 4 + 5 * t;
        type[0] = at(s.final_count);
        type[1] = at(s.least);
        type[2] = at(s.least_at);
        type[3] = at(s.most);
        type[4] = at(s.most_at);
    }
    // The mapping starts as zeros, so 0 has to mean an unwritten slot; adding 1 keeps seed 0 apart
    // from that. The seed is widened first, so 4294967295 becomes 4294967296 and does not wrap.
    slot[0] = std::int64_t{s.seed} + 1;  // last: a slot is whole once it says whose it is
}

std::optional<RunSummary> SharedSummaries::get(std::size_t run) const {
    if (words_ == nullptr || run >= runs_) return std::nullopt;
    const std::int64_t* slot = words_ + run * slot_words();
    if (slot[0] == 0) return std::nullopt;
    RunSummary s;
    s.seed = static_cast<unsigned>(slot[0] - 1);
    s.generations = static_cast<std::uint64_t>(slot[1]);
    s.stopped_by = slot[2];
    s.seconds = std::bit_cast<double>(slot[3]);
    // The lists come back with types_ entries each, even where the record given to put had fewer.
    for (std::size_t t = 0; t < types_; ++t) {
        const std::int64_t* type = slot + 4 + 5 * t;
        s.final_count.push_back(type[0]);
        s.least.push_back(type[1]);
        s.least_at.push_back(static_cast<std::uint64_t>(type[2]));
        s.most.push_back(type[3]);
        s.most_at.push_back(static_cast<std::uint64_t>(type[4]));
    }
    return s;
}

std::variant<std::vector<RunSummary>, std::size_t> SharedSummaries::all() const {
    std::vector<RunSummary> records;
    for (std::size_t run = 0; run < runs_; ++run) {
        std::optional<RunSummary> record = get(run);
        // The gap is returned as the run's index, not its seed. With no runs at all the result is
        // an empty list.
        if (!record) return run;
        records.push_back(std::move(*record));
    }
    return records;
}

}  // namespace cellsim::runner
