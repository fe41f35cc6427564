// What a result came from, written into the outputs that have room for it (--provenance) and
// into --manifest: the program's version, the rule file and its SHA-256, the random mode, the
// parameters, the command line and the seed.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/runner/run_summary.hpp"

namespace cellsim::runner {

// The SHA-256 of bytes in lower-case hex.
std::string sha256_hex(std::string_view bytes);

struct Provenance {
    std::string program;        // "cellsim-run 0.1.0"
    std::string rules;          // the rule file as named on the command line
    std::string rules_sha256;   // empty when it could not be read
    std::string random;         // "sequential" or "per-cell"
    std::vector<std::pair<std::string, std::string>> parameters;  // name=value, in order given
    std::vector<std::string> command_line;                        // every argument, the program first
};

// The command line as a shell would take it back: arguments quoted where they need it.
std::string shell_line(std::span<const std::string> arguments);

// The same as key and value pairs, for the formats with notes of their own (files/file_notes.hpp).
std::vector<std::pair<std::string, std::string>> provenance_notes(const Provenance& p, std::optional<unsigned> seed);

// Lines "PREFIX key: value", each ending in "\n": the CSV tables' "# " comments. The seed's line
// only for an output of one run; a table of several has a seed column.
std::string provenance_lines(const Provenance& p, std::optional<unsigned> seed, std::string_view prefix);

// The manifest: the provenance, then one entry per run (its seed, the generations run, why it
// stopped, its wall time), as JSON.
// A sweep's runs name their own parameters (`per_run`, one list per run; empty for none).
std::string manifest_json(const Provenance& p, const std::vector<std::string>& conditions,
                          std::span<const RunSummary> runs,
                          std::span<const std::vector<std::pair<std::string, std::string>>> per_run = {});

}  // namespace cellsim::runner
