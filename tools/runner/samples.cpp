/*
 * Hands each population sample of a run to the outputs that were asked for, and drops one that
 * fails while the others go on. A null sender or an empty optional stands for an output not wanted
 * or already dropped, so add and finish simply pass over it.
 */
#include "tools/runner/samples.hpp"

#include <cstdio>

#include "tools/runner/outputs.hpp"

namespace cellsim::runner {

void OutputFailures::stop(const char* option, const std::string& problem, std::uint64_t generation) {
    // Only counted, not kept in later_, so any() knows of it while untold() does not bring it up
    // again.
    ++told_;
    std::fprintf(stderr, "%s\n%s: %s stopped at generation %llu; the run goes on\n", problem.c_str(),
                 program_.c_str(), option, static_cast<unsigned long long>(generation));
}

RunSamples::RunSamples(const Automaton& automaton, const std::optional<std::string>& stats,
                       const std::optional<std::string>& plot, std::uint64_t last, unsigned seed,
                       const RowSender* send, OutputFailures& failures, std::vector<std::string> stats_columns)
    : wanted_(send != nullptr || stats || plot), seed_(seed), send_(send), failures_(failures), plot_(plot) {
    // wanted_ is settled above from the arguments and stays true even if add later drops every
    // output.
    if (stats) table_.emplace(automaton, *stats, std::move(stats_columns));
    if (plot) chart_.emplace(automaton, 0, static_cast<std::int64_t>(last));
}

void RunSamples::add(std::uint64_t generation, const Population& population, std::span<const std::int64_t> extra) {
    if (send_ != nullptr && !(*send_)(sample_row(generation, population))) {
        failures_.stop("--combined-stats",
                       failures_.program() + ": the run with seed " + std::to_string(seed_) +
                           " could not keep its samples for --combined-stats",
                       generation);
        // Without this the message would come again at each further sample.
        send_ = nullptr;
    }
    if (table_ && !table_->add(static_cast<std::int64_t>(generation), population, extra)) {
        failures_.stop("--stats", table_->error().message, generation);
        // The reset comes after the message is read, since it destroys the table that holds the
        // error.
        table_.reset();
    }
    if (chart_) chart_->add(static_cast<std::int64_t>(generation), population);
}

void RunSamples::finish(std::string_view last_line, FileNotes notes) {
    if (table_) {
        // A table dropped during the run is gone by now, so its failure is not reported a second
        // time.
        if (Outcome written = table_->finish(last_line); !written) failures_.add(std::move(written));
    }
    if (chart_) {
        if (Outcome written = write_plot_svg(*chart_, *plot_, notes); !written) failures_.add(std::move(written));
    }
}

}  // namespace cellsim::runner
