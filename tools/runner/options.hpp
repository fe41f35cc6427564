// The runner's command line: one table of options, from which both the parser and --help come.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "automaton/per_cell_random.hpp"
#include "files/formats.hpp"
#include "files/settings.hpp"
#include "rules/parameters.hpp"
#include "tools/runner/fill.hpp"
#include "tools/runner/sweep.hpp"
#include "tools/runner/until.hpp"

namespace cellsim::runner {

inline constexpr int exit_ok = 0;
inline constexpr int exit_file_failed = 1;  // a grid file, a save or another output
inline constexpr int exit_usage = 2;        // the command line, or an output that cannot be written
inline constexpr int exit_warnings = 3;     // --check --strict found warnings
inline constexpr int exit_no_memory = 4;    // for the window, a file, a generation or a save
inline constexpr int exit_rules_unreadable = 255;  // as the program ends on such a file

inline constexpr std::string_view kSeedMark = "{seed}";

struct Options {
    bool help = false;
    bool version = false;
    bool quiet = false;
    std::optional<WindowSize> window;
    std::optional<unsigned> seed;
    RandomMode random = RandomMode::Sequential;
    std::optional<std::string> grid;
    std::optional<std::vector<FillShare>> fill;
    std::uint64_t steps = 0;
    std::optional<std::int32_t> threads;  // the step's; see the options table for the default
    std::uint64_t every = 1;
    std::optional<std::string> report;
    std::optional<std::string> save_text;
    std::optional<std::string> save_image;
    std::optional<std::string> save_rle;
    std::optional<std::string> stats;
    std::optional<std::string> plot;
    std::optional<std::string> combined_stats;
    std::int32_t scale = 1;
    std::optional<std::string> frames;
    std::optional<std::string> gif;
    std::int32_t gif_delay_ms = 100;
    std::uint32_t runs = 1;
    std::optional<std::uint32_t> jobs;
    std::vector<StopCondition> until;       // any one ends a run; --steps stays the cap
    std::optional<std::string> summary;
    std::optional<std::string> clusters;    // a cell type's name or index
    bool clusters_eight = false;            // corners join clusters too
    std::optional<double> progress_every;   // seconds between progress lines in a log
    std::optional<std::string> manifest;
    bool provenance = false;                // in the outputs that have room for it
    std::vector<std::string> command_line;  // as given, the program's name first
    std::string rules;
    // --define, in the order given: every ${name} of the rule file and of --fill takes its value.
    // A run of a sweep has its point's values here too, so what it wrote can say them.
    std::vector<std::pair<std::string, std::string>> parameters;
    // --fill as given, where it has a ${name} to fill in before it is read (fill above is then
    // set once the values are known).
    std::optional<std::string> fill_text;
    std::vector<Sweep> sweeps;  // --sweep, in the order given
};

// The parameters as the rule loader takes them.
Parameters parameter_values(const Options& options);

// --fill with its parameters filled in, read into options.fill; what is wrong, or empty.
std::string resolve_fill_parameters(Options& options);

// Where an option's rows stand in --help.
enum class Group { Start, Run, Files, Statistics, Pictures, Ensembles, Messages };

// What an option's value is.
enum class Role {
    Switch,        // no value
    Setting,       // a value read by the row's take
    InputFile,     // a file read before the run
    OutputOnce,    // a file written once, whatever --runs says; no {seed} in its name
    OutputPerRun,  // a file written by every run: {seed} in its name when there are several
    FolderPerRun,  // an existing folder every run writes into: {seed} as for OutputPerRun
};

struct OptionRow {
    std::string_view name = {};   // "--steps"
    std::string_view value = {};  // the value's form in --help ("N"); empty for a switch
    Group group = Group::Run;
    Role role = Role::Setting;
    std::string_view help = {};     // what it does, its default, its limits
    std::string_view example = {};  // options that parse as they stand, the row's among them
    // Setting and Switch rows: takes the value (empty for a switch) into the options; what is
    // wrong with it, or empty.
    std::string (*take)(Options&, std::string_view) = nullptr;
    // File and folder rows: where the name is kept.
    std::optional<std::string> Options::*path = nullptr;
    std::optional<Offer> formats = {};  // files whose format the name chooses: the table's place
    std::string_view needs = {};       // given only with at least one of these options
    std::string_view excludes = {};    // never given with these
    std::string_view alias = {};       // a second name ("-h")
    bool repeats = false;              // may be given more than once (each adds to the last)
};

std::span<const OptionRow> option_table();

// The options, or what is wrong with them (one line, without the program's name).
using ParsedOptions = std::variant<Options, std::string>;
ParsedOptions parse_options(std::span<const std::string_view> args);

std::string usage_text();         // the usage lines, for errors
std::string help_text();          // every option with its example, the exit codes
std::string version_text();       // "cellsim-run 0.1.0"

// `name` with every {seed} replaced by the seed.
std::string with_seed(std::string_view name, unsigned seed);

}  // namespace cellsim::runner
