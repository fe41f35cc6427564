/*
 * Turns finished runs into the summary table and the manifest, and writes the table first. Both
 * get the same runs and condition texts, so a run's stopped_by names the same condition in either.
 * A failed write comes back as a Finish with exit_file_failed, for the caller to tell.
 */
#include "tools/runner/records.hpp"

#include "files/whole_file.hpp"
#include "tools/runner/provenance.hpp"

namespace cellsim::runner {

namespace {

// --until's conditions as given, which stopped_by points into.
std::vector<std::string> until_texts(const Options& options) {
    // One text per condition, in order and with none skipped, because stopped_by is an index into
    // this list.
    std::vector<std::string> texts;
    for (const StopCondition& c : options.until) texts.push_back(c.text);
    return texts;
}

Finish written_or_failure(const Outcome& written) {
    return written ? Finish{} : Finish::failure(exit_file_failed, written.message);
}

}  // namespace

bool keeps_records(const Options& options) { return options.summary || options.manifest; }

Finish write_records(const std::vector<std::string>& type_names, const Provenance& provenance,
                     const Options& options, std::span<const RunSummary> runs,
                     std::span<const ParameterValues> per_run) {
    // A sweep's points are its runs' own: the records' heading names only what all share.
    Provenance shared = provenance;
    // Only the copy changes; the caller's provenance keeps its own parameters.
    if (!per_run.empty()) shared.parameters = options.parameters;
    if (options.summary) {
        const std::string lead = options.provenance ? provenance_lines(shared, std::nullopt, "# ") : "";
        const std::string table =
            per_run.empty()
                ? summary_csv(type_names, options.parameters, until_texts(options), runs)
                : summary_csv(type_names, per_run, until_texts(options), runs);
        // A failed table returns here, before the manifest is tried.
        if (Finish f = written_or_failure(write_whole_file(*options.summary, lead + table)); !f.ok())
            return f;
    }
    if (options.manifest) {
        return written_or_failure(
            write_whole_file(*options.manifest, manifest_json(shared, until_texts(options), runs, per_run)));
    }
    return {};
}

}  // namespace cellsim::runner
