// What a run does with its population samples (--stats, --plot, --combined-stats), and how it
// tells of outputs that fail: the same for one process and for a grid split over many.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"
#include "automaton/population.hpp"
#include "files/file_notes.hpp"
#include "files/stats_stream.hpp"
#include "tools/runner/series.hpp"

namespace cellsim::runner {

// The outputs of a run that failed. One that fails part way (a picture on a full disk, the
// statistics' scratch file) is told at once and stopped, and the run goes on so that its other
// outputs are not lost; those that fail at the end are kept to be told with the run's end.
class OutputFailures {
public:
    explicit OutputFailures(std::string program) : program_(std::move(program)) {}

    void stop(const char* option, const std::string& problem, std::uint64_t generation);
    void add(Outcome failed) { later_.push_back(std::move(failed)); }

    bool any() const { return told_ > 0 || !later_.empty(); }
    // Those not told yet, in the order they came.
    const std::vector<Outcome>& untold() const { return later_; }
    const std::string& program() const { return program_; }

private:
    std::string program_;  // names the program in what is told at once
    std::size_t told_ = 0;
    std::vector<Outcome> later_;
};

// The samples of one run, to the files that want them as they come: --stats keeps no more than
// a buffer and --plot what its chart draws, however long the run.
class RunSamples {
public:
    // `stats` and `plot` are the files' names as written (any {seed} replaced); `send`, when
    // set, is given each sample's row (sample_row) for the process that combines the runs.
    RunSamples(const Automaton& automaton, const std::optional<std::string>& stats,
               const std::optional<std::string>& plot, std::uint64_t last, unsigned seed,
               const RowSender* send, OutputFailures& failures, std::vector<std::string> stats_columns = {});

    // Whether any output takes samples.
    bool wanted() const { return wanted_; }
    // `extra` fills the stats_columns, in order.
    void add(std::uint64_t generation, const Population& population, std::span<const std::int64_t> extra = {});
    // Comment lines before the statistics' header.
    void lead_with(std::string lines) {
        if (table_) table_->lead_with(std::move(lines));
    }
    bool takes_columns() const { return table_.has_value(); }
    // Writes the files; their failures go to the failures' untold. `last_line` ends the
    // statistics as a comment; `notes` go into the chart.
    void finish(std::string_view last_line = {}, FileNotes notes = {});

private:
    bool wanted_;
    unsigned seed_;
    const RowSender* send_;
    OutputFailures& failures_;
    std::optional<std::string> plot_;
    std::optional<StatsCsvStream> table_;
    std::optional<ChartSamples> chart_;
};

}  // namespace cellsim::runner
