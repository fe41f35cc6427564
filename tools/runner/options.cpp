/*
 * Turns the command line into Options, or into the text of the first problem found, and writes the
 * usage, help and version texts. One table, kOptions, drives both sides: parse_options stores a
 * value through its row's member pointer or hands it to the row's take function, and help_text
 * prints the same rows. Problems travel as strings, empty for none, and nothing is printed here.
 * Each value is checked as it is read, then combination_problem looks at the whole set, and last
 * the parameters in --fill are filled in, since --define and --sweep may follow it.
 */
#include "tools/runner/options.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <set>

#include "tools/runner/numbers.hpp"

#ifndef CELLSIM_VERSION
#error "the build names the version (CELLSIM_VERSION)"
#endif

namespace cellsim::runner {

namespace {

// The limits of --runs, --jobs, --threads, --scale and --gif-delay, here and in the four lines
// below. The help texts in kOptions spell the same numbers out by hand, so a limit changed here
// needs its row's help changed as well.
constexpr std::uint32_t kMaxRuns = 100000;
constexpr std::uint32_t kMaxJobs = 4096;
constexpr std::int32_t kMaxThreads = 256;
constexpr std::int32_t kMaxScale = 64;
constexpr std::int32_t kMaxGifDelayMs = 655350;  // GIF's 16 bits of hundredths of a second
// Columns of a help line, its indent included and the line break not counted; wrapped() breaks
// before the word that would pass it.
constexpr std::size_t kHelpWidth = 80;

// Reads a whole number from lo to hi into `out`; what is wrong, or empty.
template <typename Number>
std::string number_into(Number& out, std::string_view text, Number lo,
                        Number hi = std::numeric_limits<Number>::max()) {
    // parse_number gives nullopt for a number beyond the type, so a value too large for Number is
    // refused and does not wrap round into the range.
    const auto value = parse_number<Number>(text);
    if (value && *value >= lo && *value <= hi) {
        // `out` is written only here, so a refused text leaves the option at the value it had.
        out = *value;
        return {};
    }
    std::string range = "a whole number from " + std::to_string(lo);
    // With no upper limit but the type's own, the message leaves it out: --steps says "a whole
    // number from 0", --threads says "a whole number from 1 to 256".
    if (hi != std::numeric_limits<Number>::max()) range += " to " + std::to_string(hi);
    return range;
}

// For an option whose absence means something: `out` stays nullopt until a text is accepted, so
// --seed 0 can be told from no --seed at all. Number is deduced from both `out` and `lo`, which is
// why the table writes 0u and 1u for the unsigned options.
template <typename Number>
std::string optional_number_into(std::optional<Number>& out, std::string_view text, Number lo,
                                 Number hi = std::numeric_limits<Number>::max()) {
    Number value{};
    std::string problem = number_into(value, text, lo, hi);
    if (problem.empty()) out = value;
    return problem;
}

// One of the take functions named in kOptions. Each puts an accepted value into the Options and
// returns an empty string, or returns a text that parse_options sets in brackets after the refused
// value.
std::string take_window(Options& o, std::string_view text) {
    // Each side a window side the program accepts (1 to 32767).
    const std::size_t x = text.find('x');
    // For "800x600" x is 3, so the sides are read from "800" and "600". Without an 'x' the whole
    // text is tried as the width and the height is nullopt, which refuses it. A second 'x', as in
    // "800x600x2", leaves "600x2" for the height, which is no whole number.
    const auto width = parse_number<std::int16_t>(text.substr(0, x));
    const auto height =
        x == std::string_view::npos ? std::nullopt : parse_number<std::int16_t>(text.substr(x + 1));
    // int16_t itself ends at 32767, so only the lower end needs a test.
    if (!width || !height || *width < 1 || *height < 1) return "WxH, each from 1 to 32767";
    o.window = WindowSize{*width, *height};
    return {};
}

// Adds one parameter, once for each --define. The pairs stay in the order given, and a name
// defined twice is refused even when both values agree, so that no value silently replaces
// another.
std::string take_define(Options& o, std::string_view text) {
    std::string why;
    std::optional<Definition> d = read_definition(text, why);
    // A refusal has to bring its reason in `why`, because an empty string returned here would read
    // as success.
    if (!d) return why;
    for (const auto& [name, value] : o.parameters)
        if (name == d->name) return d->name + " is defined twice";
    o.parameters.emplace_back(std::move(d->name), std::move(d->value));
    return {};
}

// Adds one swept parameter. Only a name swept twice is caught here; a name that is also given by
// --define is caught at the end of parse_options, as the two options may come in either order.
std::string take_sweep(Options& o, std::string_view text) {
    std::string why;
    std::optional<Sweep> sweep = read_sweep(text, why);
    if (!sweep) return why;
    for (const Sweep& other : o.sweeps)
        if (other.name == sweep->name) return sweep->name + " is swept twice";
    o.sweeps.push_back(std::move(*sweep));
    return {};
}

// A text with a ${NAME} is kept in fill_text for resolve_fill_parameters(); one without, such as
// tree=0.6, is parsed at once into fill, so its errors are told straight away. A call that
// succeeds sets just one of the two.
std::string take_fill(Options& o, std::string_view text) {
    // Read once the parameters are known, which may come later on the command line.
    if (text.find("${") != std::string_view::npos) {
        o.fill_text = std::string(text);
        return {};
    }
    auto parsed = parse_fill(text);
    // parse_fill gives either the shares or a text saying what is wrong with them; get_if yields a
    // null pointer when it holds the shares.
    if (auto* problem = std::get_if<std::string>(&parsed)) return *problem;
    o.fill = std::move(std::get<std::vector<FillShare>>(parsed));
    return {};
}

// The two words are matched exactly, in lower case. Anything else leaves o.random as it was and
// returns the choices as the message.
std::string take_random(Options& o, std::string_view text) {
    if (text == "sequential") o.random = RandomMode::Sequential;
    else if (text == "per-cell") o.random = RandomMode::PerCell;
    else return "sequential or per-cell";
    return {};
}

// Adds one condition, in the order given. parse_stop_condition sees only the text, so whether the
// rule set has the type it names is not known at this point.
std::string take_until(Options& o, std::string_view text) {
    auto parsed = parse_stop_condition(text);
    if (auto* problem = std::get_if<std::string>(&parsed)) return *problem;
    o.until.push_back(std::move(std::get<StopCondition>(parsed)));
    return {};
}

std::string take_clusters(Options& o, std::string_view text) {
    // TYPE, TYPE:4 or TYPE:8; a type named with a colon is reached by its index.
    o.clusters_eight = false;
    // The ending is cut off before the name is stored: tree:8 gives tree with clusters_eight true,
    // while tree:4 and plain tree both give tree with it false.
    if (text.ends_with(":8") || text.ends_with(":4")) {
        o.clusters_eight = text.back() == '8';
        text.remove_suffix(2);
    }
    // A bare ":8" is empty after the cut, so it is refused here just as an empty value is.
    if (text.empty()) return "a cell type's name or index, then :4 or :8 if wanted";
    o.clusters = std::string(text);
    return {};
}

std::string take_progress(Options& o, std::string_view text) {
    const std::optional<double> seconds = parse_number<double>(text);
    // Written as !(x >= 0.1) and not as x < 0.1, because parse_number accepts "nan" and every
    // ordered comparison with it is false. "inf" is caught by the upper limit.
    if (!seconds || !(*seconds >= 0.1) || *seconds > 86400) return "seconds from 0.1 to 86400";
    o.progress_every = *seconds;
    return {};
}

// The table. Every option the runner knows is one row; --help prints them group by group in
// this order, and the parser reads nothing else.
const std::array kOptions{
    OptionRow{
        .name = "--window", .value = "WxH", .group = Group::Start, .role = Role::Setting,
        .help = "The window size in cells: the grid's storage, which bounds the used part the "
                "rule file sets (1 to 32767 each way). Default: settings.ini in the current "
                "folder, else 640x480.",
        .example = "--window 800x600",
        .take = take_window},
    OptionRow{
        .name = "--grid", .value = "FILE", .group = Group::Start, .role = Role::InputFile,
        .help = "Starts from a grid file, by its extension in any letter case: .txt (a text grid), "
                ".bmp (one pixel per cell), .png, or .rle (a run-length pattern; state n is cell "
                "type n). Without --grid or --fill every cell starts as 0, the first cell type of the "
                "rule file (not the default cell), as in the desktop program before a grid is "
                "loaded.",
        .example = "--grid start.txt",
        .path = &Options::grid,
        .excludes = "--fill"},
    OptionRow{
        .name = "--fill", .value = "TYPE=FRACTION[,TYPE=FRACTION...]", .group = Group::Start,
        .role = Role::Setting,
        .help = "Starts from a random grid instead of a grid file. TYPE is a cell type's name or "
                "index (a name wins); the fractions lie in [0,1] and add up to at most 1. Each "
                "cell of the used part, row by row from the top, draws one number u, uniform in "
                "[0,1), and takes the first listed type whose running total of fractions exceeds "
                "u, else the default cell. The numbers come from std::mt19937_64 seeded with the "
                "run's seed (u is the top 53 bits of one output), not from the step's generator: "
                "a seed gives the same start and the same run every time.",
        .example = "--fill tree=0.6,fire=0.001",
        .take = take_fill,
        .excludes = "--grid"},
    OptionRow{
        .name = "--define", .value = "NAME=VALUE", .group = Group::Start, .role = Role::Setting,
        .help = "Gives the parameter NAME a value: every ${NAME} in the rule file (outside comments) "
                "and in --fill is replaced by VALUE before it is read. NAME is letters, digits and "
                "'_', not starting with a digit; VALUE a number (42, -3, 0.001, 1e-4). May be given "
                "once per parameter. A ${NAME} without a value is an error naming its line and column.",
        .example = "--define beta=0.3",
        .take = take_define,
        .repeats = true},
    OptionRow{
        .name = "--seed", .value = "N", .group = Group::Start, .role = Role::Setting,
        .help = "Seeds the step's random numbers (see --random) and --fill, "
                "0 to 4294967295. Default: a new seed from the system's random source, a fine clock "
                "and the process id (runs started together take different seeds), told on stderr "
                "as 'seed N', also with --quiet. With --runs, the first run's seed. With --random "
                "sequential, seeds 0 and 1 draw the same numbers.",
        .example = "--seed 42",
        .take = [](Options& o, std::string_view v) { return optional_number_into(o.seed, v, 0u); }},
    OptionRow{
        .name = "--random", .value = "sequential|per-cell", .group = Group::Start,
        .role = Role::Setting,
        .help = "Where the step's random numbers come from. sequential (the default): the C "
                "library's rand() sequence after srand(seed), drawn cell after cell along each row "
                "from the top, so a cell's draws depend on the cells drawn before it. per-cell: "
                "each draw is Philox4x32-10 keyed by the seed, the generation, the cell and the "
                "rule, the same in whatever order or on however many threads the cells are visited.",
        .example = "--random per-cell --seed 7",
        .take = take_random},
    OptionRow{
        .name = "--steps", .value = "N", .group = Group::Run, .role = Role::Setting,
        .help = "The number of generations to run (default 0).",
        .example = "--steps 1000",
        .take = [](Options& o, std::string_view v) { return number_into<std::uint64_t>(o.steps, v, 0); }},
    OptionRow{
        .name = "--threads", .value = "N", .group = Group::Run, .role = Role::Setting,
        .help = "Threads each generation is shared among, 1 to 256; the grid and the numbers "
                "drawn are the same for any number. Default: one or all the processors this process "
                "may use, whichever the step times faster every 128 generations; "
                "with --runs, those divided among the --jobs runs at once (at least 1 each).",
        .example = "--threads 2",
        .take = [](Options& o, std::string_view v) { return optional_number_into(o.threads, v, 1, kMaxThreads); }},
    OptionRow{
        .name = "--until", .value = "COND", .group = Group::Run, .role = Role::Setting,
        .help = "Ends the run early when COND holds; may be given several times, the first to "
                "hold ends it, and --steps stays the cap. COND: extinct:TYPE (no cell of the type "
                "is left), TYPE<=N or TYPE>=N (the type's cells), steady (the grid as it was one "
                "generation before), cycle:K (the grid as it was 1 to K generations before, "
                "K up to 1000000). TYPE is a name or an index. The population conditions are "
                "checked from generation 0, the others from generation 1, after each generation. "
                "The last generation is sampled; the summary line, --stats (a last line '# "
                "stopped by COND at generation G') and --summary say which ended the run.",
        .example = "--steps 5000 --until extinct:fire --until steady",
        .take = take_until,
        .repeats = true},
    OptionRow{
        .name = "--every", .value = "N", .group = Group::Run, .role = Role::Setting,
        .help = "Samples every N generations for --stats, --plot, --combined-stats, --frames and "
                "--gif, and always the start (generation 0) and the last generation (default 1).",
        .example = "--stats pop.csv --every 10",
        .take = [](Options& o, std::string_view v) { return number_into<std::uint64_t>(o.every, v, 1); },
        .needs = "--stats --plot --combined-stats --frames --gif"},
    OptionRow{
        .name = "--report", .value = "FILE", .group = Group::Files, .role = Role::OutputOnce,
        .help = "Writes the rule set as the program understood it (as in debug.txt) before the "
                "first generation; once, also with --runs.",
        .example = "--report rules.txt",
        .path = &Options::report},
    OptionRow{
        .name = "--save-text", .value = "FILE", .group = Group::Files, .role = Role::OutputPerRun,
        .help = "Saves the used part after the last generation as a text grid, which --grid reads "
                "back; up to 32768 cells a side (a larger used part is refused before the first "
                "generation).",
        .example = "--save-text end.txt",
        .path = &Options::save_text},
    OptionRow{
        .name = "--save-image", .value = "FILE", .group = Group::Files, .role = Role::OutputPerRun,
        .help = "Saves the used part after the last generation as a picture, one pixel per cell "
                "(K x K with --scale): .png (8-bit palette in the cell types' own colours), .bmp, "
                ".pcx or .tga (the default palette) by the extension, in any letter case. .png "
                "reads back cell for cell with --grid, .bmp by colour.",
        .example = "--save-image end.png",
        .path = &Options::save_image,
        .formats = Offer::RunnerSaveImage},
    OptionRow{
        .name = "--save-rle", .value = "FILE.rle", .group = Group::Files, .role = Role::OutputPerRun,
        .help = "Saves the used part after the last generation as a run-length pattern (state n "
                "is cell type n), which --grid reads back.",
        .example = "--save-rle end.rle",
        .path = &Options::save_rle,
        .formats = Offer::RunnerSaveRle},
    OptionRow{
        .name = "--stats", .value = "FILE.csv", .group = Group::Statistics, .role = Role::OutputPerRun,
        .help = "Writes the population at every sample (see --every): a header row with the cell "
                "types' names, then one row per sample, the generation and the number of cells of "
                "every type.",
        .example = "--stats pop.csv",
        .path = &Options::stats,
        .formats = Offer::RunnerStats},
    OptionRow{
        .name = "--plot", .value = "FILE.svg", .group = Group::Statistics, .role = Role::OutputPerRun,
        .help = "Draws the same samples as a line chart for a web browser: one line per cell type "
                "in its colour, the generations across, the cells up.",
        .example = "--plot pop.svg",
        .path = &Options::plot,
        .formats = Offer::RunnerPlot},
    OptionRow{
        .name = "--combined-stats", .value = "FILE.csv", .group = Group::Statistics,
        .role = Role::OutputOnce,
        .help = "One file for all the runs of --runs: the rows --stats would write, each after a "
                "seed column, run after run in the order of the seeds. Written once, after every "
                "run has succeeded. With --sweep, a column for every swept parameter comes before "
                "the seed column.",
        .example = "--runs 4 --combined-stats all.csv",
        .path = &Options::combined_stats,
        .formats = Offer::RunnerStats},
    OptionRow{
        .name = "--summary", .value = "FILE.csv", .group = Group::Statistics, .role = Role::OutputOnce,
        .help = "One row per run: the seed, the generations run, stopped_by (steps or the --until "
                "condition), then for every type its final, least and greatest number of cells with "
                "the first generation of each (final_T, min_T, min_generation_T, max_T, "
                "max_generation_T; counted every generation), and the seconds the generations took. "
                "A header row and no comments. With --runs, written once after every run has "
                "succeeded, the runs in the order of the seeds.",
        .example = "--runs 8 --summary runs.csv",
        .path = &Options::summary,
        .formats = Offer::RunnerStats},
    OptionRow{
        .name = "--manifest", .value = "FILE.json", .group = Group::Statistics, .role = Role::OutputOnce,
        .help = "Writes what the results came from: the program's version, the rule file and its "
                "SHA-256, the random mode, the parameters, the command line, and one entry per run "
                "(seed, generations run, why it stopped, seconds). Once for all runs, after every "
                "run has succeeded.",
        .example = "--runs 8 --manifest runs.json",
        .path = &Options::manifest},
    OptionRow{
        .name = "--provenance", .group = Group::Statistics, .role = Role::Switch,
        .help = "Writes into the outputs that have room for it the program's version, the rule "
                "file and its SHA-256, the seed, the random mode, the parameters and the command "
                "line: '# key: value' lines before --stats and --summary (pandas skips them with "
                "comment='#'), comments in --plot, text chunks in .png pictures and frames, #C "
                "lines in --save-rle, a comment in --gif. Text grids and the other pictures carry "
                "none. Without it no output has them.",
        .example = "--stats pop.csv --provenance",
        .take = [](Options& o, std::string_view) { o.provenance = true; return std::string(); },
        .needs = "--stats --summary --plot --save-image --frames --save-rle --gif"},
    OptionRow{
        .name = "--clusters", .value = "TYPE[:4|:8]", .group = Group::Statistics, .role = Role::Setting,
        .help = "Adds to every row of --stats, after the counts, the clusters of cells of TYPE "
                "(a name or an index): clusters, largest (cells in the largest cluster), "
                "spans_top_bottom and spans_left_right (1 when one cluster joins the opposite "
                "edges, the percolation question). Cells join through their four edges (:4, the "
                "default) or also their corners (:8).",
        .example = "--stats fire.csv --clusters tree",
        .take = take_clusters,
        .needs = "--stats"},
    OptionRow{
        .name = "--scale", .value = "K", .group = Group::Pictures, .role = Role::Setting,
        .help = "Draws every cell as K x K pixels in --save-image, --frames and --gif (1 to 64, "
                "default 1).",
        .example = "--save-image end.png --scale 4",
        .take = [](Options& o, std::string_view v) { return number_into(o.scale, v, 1, kMaxScale); },
        .needs = "--save-image --frames --gif"},
    OptionRow{
        .name = "--frames", .value = "DIR", .group = Group::Pictures, .role = Role::FolderPerRun,
        .help = "Writes a PNG picture at every sample (see --every) into the folder DIR, which "
                "must exist, named by its generation with at least six digits: DIR/000000.png, "
                "DIR/000010.png, ...",
        .example = "--frames frames --every 10",
        .path = &Options::frames},
    OptionRow{
        .name = "--gif", .value = "FILE.gif", .group = Group::Pictures, .role = Role::OutputPerRun,
        .help = "Writes the samples (see --every) as the frames of an animated GIF.",
        .example = "--gif run.gif --every 2",
        .path = &Options::gif,
        .formats = Offer::RunnerGif},
    OptionRow{
        .name = "--gif-delay", .value = "MS", .group = Group::Pictures, .role = Role::Setting,
        .help = "How long each frame of --gif shows, in milliseconds, 0 to 655350 (default 100). "
                "GIF keeps hundredths of a second: the delay is rounded down to a multiple of 10.",
        .example = "--gif run.gif --gif-delay 50",
        .take = [](Options& o, std::string_view v) { return number_into(o.gif_delay_ms, v, 0, kMaxGifDelayMs); },
        .needs = "--gif"},
    OptionRow{
        .name = "--runs", .value = "N", .group = Group::Ensembles, .role = Role::Setting,
        .help = "Runs N times from the same rule set and grid (--fill draws anew for each run), "
                "with the seeds --seed to --seed+N-1, each run in a process of its own, up to --jobs at once (1 to 100000, default 1). With N > 1 "
                "every file written per run must have {seed} in its name, which each run "
                "replaces with its seed; --report and --combined-stats are written once. The "
                "exit code is that of the failed run with the lowest seed, which is named.",
        .example = "--runs 8 --seed 1 --save-text end_{seed}.txt",
        .take = [](Options& o, std::string_view v) { return number_into(o.runs, v, 1u, kMaxRuns); }},
    OptionRow{
        .name = "--sweep", .value = "NAME=V1,V2,...|NAME=START:STOP:STEP", .group = Group::Ensembles,
        .role = Role::Setting,
        .help = "Runs the rule file for every value of the parameter NAME (see --define): a list, "
                "or START to STOP (included) in steps of STEP. Several --sweep give every "
                "combination, each run with every seed of --runs, each in a process of its own, up "
                "to --jobs at once. Every file written per run must have {NAME} in its name for "
                "each parameter swept over several values; --combined-stats gains one column per "
                "parameter before the seed. A run is repeated alone with --define NAME=VALUE and "
                "its seed.",
        .example = "--sweep b=0.1:0.5:0.1 --runs 8 --stats s_{b}_{seed}.csv",
        .take = take_sweep,
        .repeats = true},
    OptionRow{
        .name = "--jobs", .value = "J", .group = Group::Ensembles, .role = Role::Setting,
        .help = "With --runs: at most J runs at once (1 to 4096; default: the processors this "
                "process may use).",
        .example = "--runs 8 --jobs 2",
        .take = [](Options& o, std::string_view v) { return optional_number_into(o.jobs, v, 1u, kMaxJobs); },
        .needs = "--runs --sweep"},
    OptionRow{
        .name = "--progress", .value = "SECONDS", .group = Group::Messages, .role = Role::Setting,
        .help = "When stderr is no terminal (a log, a batch job), a line every SECONDS (0.1 to "
                "86400): the generation, generations per second and the time left at that rate; "
                "with --runs, the runs finished. On a terminal the progress line is shown anyway "
                "and ends with the time left.",
        .example = "--progress 60",
        .take = take_progress,
        .excludes = "--quiet"},
    OptionRow{
        .name = "--quiet", .group = Group::Messages, .role = Role::Switch,
        .help = "Shows no progress line and no summary; errors, warnings and the seed chosen "
                "without --seed are still told on stderr.",
        .example = "--quiet",
        .take = [](Options& o, std::string_view) { o.quiet = true; return std::string(); }},
    OptionRow{
        .name = "--help", .group = Group::Messages, .role = Role::Switch,
        .help = "Shows this help and ends.",
        .example = "--help",
        .take = [](Options& o, std::string_view) { o.help = true; return std::string(); },
        .alias = "-h"},
    OptionRow{
        .name = "--version", .group = Group::Messages, .role = Role::Switch,
        .help = "Shows the program's version and ends.",
        .example = "--version",
        .take = [](Options& o, std::string_view) { o.version = true; return std::string(); }},
};

// The title help_text prints above a group. The switch has no default, so a compiler can point out
// a Group added without a title; the return after it is for a value that is none of the
// enumerators.
std::string_view heading(Group group) {
    switch (group) {
        case Group::Start: return "The start";
        case Group::Run: return "The run";
        case Group::Files: return "Files written";
        case Group::Statistics: return "Statistics";
        case Group::Pictures: return "Pictures";
        case Group::Ensembles: return "Ensembles";
        case Group::Messages: return "Messages";
    }
    return {};
}

// The order of the sections in --help. The options of a group missing here would be left out of
// the help, though parse_options would still accept them.
constexpr std::array kGroups{Group::Start,    Group::Run,       Group::Files, Group::Statistics,
                             Group::Pictures, Group::Ensembles, Group::Messages};

// One entry of the exit code list in the help. It only describes the codes: the functions here
// report problems as text and leave the exit status to their caller.
struct ExitCode {
    int code;
    std::string_view meaning;
};

// The numbers come from the exit_ constants, so a changed value shows in the help by itself. The
// meanings are written by hand and have to be kept in step with what the program returns.
constexpr std::array kExitCodes{
    ExitCode{exit_ok, "success"},
    ExitCode{exit_file_failed, "a grid file could not be read, or an output could not be written"},
    ExitCode{exit_usage,
             "a usage error: a bad option or value, a --fill type the rule set lacks, or an "
             "output whose folder is missing or that cannot be written (told before the first "
             "generation)"},
    ExitCode{exit_warnings, "--check --strict found warnings"},
    ExitCode{exit_no_memory,
             "not enough memory (for the window, the rule file, a grid file, a generation or a "
             "save; the message says which)"},
    ExitCode{exit_rules_unreadable, "the rule file could not be read"},
};

// Options of the other form, `cellsim-run --check [--strict] [--define NAME=VALUE...] RULES.xml`,
// which does not run:
// tools/check_rules.cpp reads them, before the table's parser is reached.
struct CheckOption {
    // The value is written into the name, as in "--define NAME=VALUE", whereas an OptionRow keeps
    // the two apart.
    std::string_view name;
    // Plain text with blanks and no line breaks: wrapped() splits at blanks only, so a line break
    // would count as part of a word and upset the columns.
    std::string_view help;
    // Printed after "Example: ", without the program's name in front.
    std::string_view example;
};

// Used for the help alone. find_row does not look here, so a --check that reaches parse_options is
// an unknown option.
constexpr std::array kCheckOptions{
    CheckOption{"--check",
                "Loads the rule file without running it and writes on stderr, one line each as "
                "RULES.xml:LINE: warning: ..., what loads but is almost surely a mistake. No other "
                "option but --strict and --define goes with it. Exit code 0, or 255 for a file that "
                "cannot be read (or has a parameter without a value).",
                "--check rules.xml"},
    CheckOption{"--strict", "With --check: exit code 3 when there are warnings.",
                "--check --strict rules.xml"},
    CheckOption{"--define NAME=VALUE",
                "With --check: the value of a ${NAME} placeholder of the rule file, as a run gives "
                "it; the file is checked with the values given.",
                "--check --define beta=0.3 sir.xml"},
};

// Tells whether a role names something the run writes. combination_problem asks this before it
// follows a row's path, so every row with a role that gives true must have one. A role added to
// Role needs a case here, or it ends at the false below the switch.
bool is_output(Role role) {
    switch (role) {
        case Role::Switch:
        case Role::Setting:
        case Role::InputFile: return false;
        case Role::OutputOnce:
        case Role::OutputPerRun:
        case Role::FolderPerRun: return true;
    }
    return false;
}

// The roles whose name every run uses for itself, so that it has to differ from run to run.
// OutputOnce is an output too, but one file serves all the runs.
bool per_run(Role role) { return role == Role::OutputPerRun || role == Role::FolderPerRun; }

// Finds a row by its name or its alias, so -h leads to the row of --help; nullptr when there is
// none. The pointer goes into the static table and stays good for as long as the program runs.
const OptionRow* find_row(std::string_view name) {
    for (const OptionRow& row : kOptions) {
        // An alias counts only when the row has one; otherwise an empty name would match every row
        // without an alias.
        if (row.name == name || (!row.alias.empty() && row.alias == name)) return &row;
    }
    return nullptr;
}

// The words of a space-separated list.
std::vector<std::string_view> words(std::string_view list) {
    // The words are views into `list`, so the text behind it has to outlive them.
    std::vector<std::string_view> out;
    while (!list.empty()) {
        const std::size_t space = list.find(' ');
        // A blank at the very front is a leading or doubled one, and no empty word is stored for
        // it: "a  b" gives "a" and "b". At the last word `space` is npos, and substr takes all
        // that is left.
        if (space != 0) out.push_back(list.substr(0, space));
        // Needed before the next line: npos + 1 is 0, so remove_prefix would take nothing away and
        // the loop would not end.
        if (space == std::string_view::npos) break;
        list.remove_prefix(space + 1);
    }
    return out;
}

// Counts one for each character inserted, dropped or replaced, so two swapped neighbours cost two:
// "--sede" is 2 away from "--seed". One row is kept instead of a whole table: after round i,
// row[j] is the distance between the first i characters of `a` and the first j of `b`.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    // Round 0: an empty text becomes the first j characters of `b` by j insertions.
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // The value row[j - 1] had in the round before, which the inner loop has overwritten by
        // the time it is needed.
        std::size_t diagonal = row[0];
        // Turning i characters into none takes i deletions.
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Kept before the next line overwrites it, as it is the diagonal of the next column.
            const std::size_t above = row[j];
            // The three choices in order: drop a[i - 1], insert b[j - 1], or pair the two
            // characters, which costs nothing when they are equal.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// Words the refusal and adds the nearest name of the table, if one is near enough. Only the part
// before '=' is compared, and aliases are not: --stepz=5 is compared as --stepz, lies one edit
// from --steps and gets that suggestion, while the message quotes the argument in full.
std::string unknown_option(std::string_view arg) {
    std::string text = "unknown option " + std::string(arg);
    const std::string_view name = arg.substr(0, arg.find('='));
    const OptionRow* nearest = nullptr;
    std::size_t best = 3;  // further than two edits is no typing slip
    for (const OptionRow& row : kOptions) {
        const std::size_t d = edit_distance(name, row.name);
        // Strictly less, so of several names equally near the first in the table is suggested.
        if (d < best) {
            best = d;
            nearest = &row;
        }
    }
    if (nearest != nullptr) text += " (did you mean " + std::string(nearest->name) + "?)";
    return text;
}

// The value of a file or folder row: not empty, with an allowed ending.
std::string file_problem(const OptionRow& row, std::string_view value) {
    // Tested first, so that --stats= is told as an empty name and not as a wrong ending.
    if (value.empty()) return "an empty name";
    // Rows without formats, such as --manifest and --frames, accept any ending.
    if (!row.formats || format_for(value, *row.formats)) return {};
    return name_must_end_in(*row.formats);
}

// What the options say together that no single one says wrong.
std::string combination_problem(const Options& o, const std::set<std::string_view>& given) {
    // The rows are visited in table order, so which missing or clashing option is told first does
    // not depend on the order of the command line. `given` holds the rows' own names, never an
    // alias, so a lookup by row.name is enough.
    for (const OptionRow& row : kOptions) {
        if (!given.contains(row.name)) continue;
        const auto needs = words(row.needs);
        // One of the needed options is enough: --every is content with --stats alone. The test for
        // an empty list has to come first, because none_of is true for an empty range and would
        // refuse every option that needs nothing.
        if (!needs.empty() && std::none_of(needs.begin(), needs.end(),
                                           [&](std::string_view n) { return given.contains(n); })) {
            return std::string(row.name) + " is used only with " +
                   (needs.size() == 1 ? "" : "one of ") + std::string(row.needs);
        }
        // It is enough for one of the two rows to name the other, since every given row is
        // visited: --progress names --quiet, whose own row excludes nothing.
        for (std::string_view other : words(row.excludes)) {
            if (given.contains(other)) {
                return std::string(row.name) + " and " + std::string(other) + " cannot be given together";
            }
        }
    }
    // Filled as the loop goes on, so that each output is compared with those of the rows before
    // it.
    std::vector<std::pair<std::string_view, std::string>> outputs;  // option, normalised name
    for (const OptionRow& row : kOptions) {
        // The role is tested first because a row that stores through take has no path, and reading
        // through a null member pointer is undefined behaviour.
        if (!is_output(row.role) || !(o.*row.path)) continue;
        const std::string& name = *(o.*row.path);
        const bool marked = name.find(kSeedMark) != std::string::npos;
        // Refused for a single run as well, so that the same name does not become wrong once
        // --runs is added.
        if (row.role == Role::OutputOnce && marked) {
            return std::string(row.name) + " is written once for all runs: " +
                   std::string(kSeedMark) + " has no value in its name";
        }
        for (const Sweep& sweep : o.sweeps) {
            // A parameter swept over one value gives nothing to tell apart, so only longer lists
            // need the mark: --sweep b=0.1,0.2 wants {b} in the name, as in s_{b}.csv, while
            // --sweep b=0.1 does not.
            if (per_run(row.role) && sweep.values.size() > 1 && name.find("{" + sweep.name + "}") == std::string::npos)
                return std::string(row.name) + " " + name + " would be written by every value of " + sweep.name +
                       ": put {" + sweep.name + "} in its name";
        }
        // Asked for on top of the marks of the sweeps: two values of b with --runs 4 make 8 runs,
        // and {b} alone would leave the four seeds of each value on one file.
        if (per_run(row.role) && o.runs > 1 && !marked) {
            std::string text = std::string(row.name) + " " + name +
                               " would be written by every run: put " + std::string(kSeedMark) +
                               " in its name";
            // The hint is for --stats alone, because its rows are the ones --combined-stats
            // gathers.
            if (row.path == &Options::stats) text += ", or use --combined-stats for one file";
            return text;
        }
        // Compared in normal form, so end.txt, ./end.txt and out/../end.txt count as one name.
        // This works on the text of the names and does not ask the disk.
        const std::string normal = std::filesystem::path(name).lexically_normal().string();
        for (const auto& [other, other_name] : outputs) {
            if (other_name == normal) {
                return std::string(other) + " and " + std::string(row.name) + " both name " + name;
            }
        }
        // Added after its own comparison, so that a name never meets itself.
        outputs.emplace_back(row.name, normal);
    }
    // The last seed is seed + runs - 1, a sum that could wrap round, so the room left above the
    // seed is compared instead: 4294967290 leaves 5, which is enough for 6 runs and not for 7.
    // --runs takes at least 1, so runs - 1 does not wrap either.
    if (o.seed && o.runs - 1 > std::numeric_limits<unsigned>::max() - *o.seed) {
        return "--seed " + std::to_string(*o.seed) + " with --runs " + std::to_string(o.runs) +
               " goes beyond the largest seed, " +
               std::to_string(std::numeric_limits<unsigned>::max());
    }
    return {};
}

// Appends `text` to `out` in lines of at most kHelpWidth: the first after `indent` spaces and
// `lead`, the others after as many spaces, so that they line up under the text.
void wrapped(std::string& out, std::string_view text, std::size_t indent, std::string_view lead = {}) {
    out.append(indent, ' ');
    out += lead;
    // The column where the text begins, on the first line and on those after it. While `column`
    // equals it, the line has no word yet.
    const std::size_t margin = indent + lead.size();
    std::size_t column = margin;
    for (std::string_view word : words(text)) {
        // A line is broken only when a word stands on it already, so a word longer than the width
        // gets a line of its own without an empty one above it. With 74 columns used, a word of 5
        // still fits (74 + 1 + 5 = 80) and one of 6 does not.
        if (column > margin && column + 1 + word.size() > kHelpWidth) {
            out += '\n';
            out.append(margin, ' ');
            column = margin;
        }
        // The blank is put before a word and not after it, so a broken line does not end in one.
        if (column > margin) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    out += '\n';
}

}  // namespace

// Hands out the rows the parser and the help read themselves, not a copy. The table is static, so
// the span stays good for as long as the program runs.
std::span<const OptionRow> option_table() { return kOptions; }

// Gives the Options, or a text for the first problem met. `args` has to start after the program's
// name, which would otherwise count as a positional argument. `positional` and `given` hold views,
// and the rule file's name is copied into a string before the result is returned.
ParsedOptions parse_options(std::span<const std::string_view> args) {
    Options options;
    std::vector<std::string_view> positional;
    std::set<std::string_view> given;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" is positional. After "--" everything is, a second "--" included, because this
        // test comes before the one for "--".
        if (options_ended || !arg.starts_with("-") || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string_view> value;
        // Only the first '=' splits, so --define=beta=0.3 becomes --define with the value
        // beta=0.3. Arguments with a single dash are not split: -h=1 is looked up whole and is
        // unknown.
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const OptionRow* row = find_row(name);
        if (row == nullptr) return unknown_option(arg);
        // The row's name is recorded, not the text typed, so -h and --help together count as one
        // option given twice. Rows that collect values into a list set `repeats`.
        if (!given.insert(row->name).second && !row->repeats) return std::string(row->name) + " is given twice";
        if (row->role == Role::Switch) {
            if (value) return std::string(row->name) + " takes no value";
            // The result is not looked at: a switch gets no value, so there is nothing for it to
            // refuse.
            row->take(options, {});
            continue;
        }
        // The next argument is taken as it stands even when it begins with '-', so --gif-delay -5
        // is told as a bad value. An empty text after '=' is a value too, so --seed= is refused
        // and does not reach for the next argument.
        if (!value) {
            if (i + 1 == args.size()) return std::string(row->name) + " needs a value";
            value = args[++i];
        }
        // Every row that is not a switch needs a path or a take function. With a path only the
        // name is judged here, and the storing follows below; a take function judges and stores in
        // one go.
        const std::string problem =
            row->path != nullptr ? file_problem(*row, *value) : row->take(options, *value);
        if (!problem.empty()) {
            return "bad value for " + std::string(row->name) + ": " + std::string(*value) + " (" +
                   problem + ")";
        }
        // Reached only by a name that passed the check; a row with a take function has stored its
        // value by now.
        if (row->path != nullptr) options.*(row->path) = std::string(*value);
    }
    // Comes before the rule file is asked for, so --help works on its own. The loop above has read
    // the whole line by then, so a bad option beside --help is still told.
    if (options.help || options.version) return options;
    if (positional.size() != 1) return "give exactly one rule file";
    options.rules = std::string(positional.front());
    // Has to wait for the end of the loop: an option may come before the one it needs or excludes.
    if (std::string problem = combination_problem(options, given); !problem.empty()) return problem;
    // Compared only now because the two options may come in either order. A name given by both
    // would have two values, and parameter_values() would quietly keep the later one.
    for (const Sweep& sweep : options.sweeps)
        for (const auto& [name, value] : options.parameters)
            if (name == sweep.name) return sweep.name + " is given by both --define and --sweep";
    // With a sweep, --fill is read at every point; its first shows what is wrong with them all.
    Options probe = options;
    // Adds one value per sweep to the defined ones, in the copy only, to have a full set: --define
    // p=0.6 --sweep b=0.1,0.2 is tried with p = 0.6 and b = 0.1.
    for (const Sweep& sweep : options.sweeps)
        if (!sweep.values.empty()) probe.parameters.emplace_back(sweep.name, sweep.values.front());
    if (std::string problem = resolve_fill_parameters(probe); !problem.empty()) return problem;
    // Only the shares are taken back. The sweeps' first values stay behind in the copy, as they
    // would otherwise look like parameters set by --define. fill_text is still in `options`, so it
    // can be read again with other values. A --fill without a parameter comes back unchanged.
    options.fill = probe.fill;
    return options;
}

// Turns the list of pairs into a lookup by name. Of two pairs with one name the later would win,
// but take_define and parse_options refuse such a command line.
Parameters parameter_values(const Options& options) {
    Parameters values;
    for (const auto& [name, value] : options.parameters) values[name] = value;
    return values;
}

// Puts the parameters' values into the --fill text that was kept and parses the result: with p =
// 0.6, tree=${p} is read as tree=0.6. Without such a text it leaves fill alone and reports no
// problem. fill_text itself is not changed, so a call after the parameters have changed starts
// from the same text again.
std::string resolve_fill_parameters(Options& options) {
    if (!options.fill_text) return {};
    const TextSubstitution filled = substitute_parameters(*options.fill_text, parameter_values(options));
    // A missing value is told with the text as typed, so that the ${NAME} can be seen in it.
    if (filled.undefined)
        return "bad value for --fill: " + *options.fill_text + " (parameter ${" + *filled.undefined +
               "} has no value: set it with --define " + *filled.undefined + "=VALUE)";
    auto parsed = parse_fill(filled.text);
    // Told with the values filled in, since a value may be what is wrong: p = 1.5 shows up as
    // tree=1.5.
    if (auto* problem = std::get_if<std::string>(&parsed))
        return "bad value for --fill: " + filled.text + " (" + *problem + ")";
    options.fill = std::move(std::get<std::vector<FillShare>>(parsed));
    return {};
}

// Also the head of help_text(), which gives the --check form a section of its own.
std::string usage_text() {
    return "usage: cellsim-run [OPTION...] RULES.xml\n"
           "       cellsim-run --help | --version\n";
}

// Put together from the tables at each call, so a row added to kOptions appears here without
// further work as long as its group is in kGroups.
std::string help_text() {
    std::string out = usage_text();
    out += '\n';
    wrapped(out,
            "Runs the cellular automaton of the rule file RULES.xml without a window: loads it, "
            "sets up the start (a grid file, a random fill, or every cell 0), runs "
            "the generations and writes the files asked for. Every output's folder, and every "
            "output file that exists already, is checked before the first generation. An option's "
            "value follows it as the next argument or after '='.",
            0);
    // The whole table is gone through once for each group, so the rows of a group need not stand
    // together; they keep the table's order.
    for (Group group : kGroups) {
        out += '\n';
        out += heading(group);
        out += ":\n";
        for (const OptionRow& row : kOptions) {
            if (row.group != group) continue;
            out += "  ";
            // The short form comes first, as in "-h, --help".
            if (!row.alias.empty()) out += std::string(row.alias) + ", ";
            out += row.name;
            // A switch has no value text, so its name stands alone.
            if (!row.value.empty()) out += " " + std::string(row.value);
            out += '\n';
            // Six blanks set the text in from the name, which has two. The example goes through a
            // call of its own so that it starts on a new line.
            wrapped(out, row.help, 6);
            wrapped(out, "Example: " + std::string(row.example), 6);
        }
    }
    out += "\nChecking a rule file: cellsim-run --check [OPTION...] RULES.xml\n";
    // Laid out like the options above, but with the name printed as it stands, since it holds the
    // value as well.
    for (const CheckOption& option : kCheckOptions) {
        out += "  " + std::string(option.name) + '\n';
        wrapped(out, option.help, 6);
        wrapped(out, "Example: " + std::string(option.example), 6);
    }
    out += '\n';
    // The first mention of the mark comes from kSeedMark, but the example after it is spelled out
    // by hand and would have to be changed along with it.
    wrapped(out,
            "Output names: in the name of every file written per run, " + std::string(kSeedMark) +
                " stands for the run's seed: --seed 7 --save-text end_{seed}.txt writes "
                "end_7.txt; with --sweep, {NAME} stands for the run's value of NAME.",
            0);
    out += "\nExit codes:\n";
    for (const ExitCode& code : kExitCodes) {
        std::string lead = std::to_string(code.code);
        // Padded to five characters, so that the meanings all begin after 2 + 5 = 7 columns,
        // whether the code has one digit or three. wrapped() lines the later lines up with them.
        lead.resize(5, ' ');
        wrapped(out, code.meaning, 2, lead);
    }
    wrapped(out, "With --runs, the exit code of the failed run with the lowest seed.", 2);
    // Added as it stands and not through wrapped(), which would drop the indents and join the two
    // lines of the command.
    out += "\nExample: a fire in a random forest, its population every 10 generations:\n"
           "  cellsim-run --seed 1 --fill tree=0.6,fire=0.001 --steps 300 --every 10 \\\n"
           "    --stats fire.csv --save-image end.png examples/forest_fire.xml\n";
    return out;
}

// The pieces are joined as neighbouring literals when compiled, so CELLSIM_VERSION has to be
// defined as a string literal, quotes included.
std::string version_text() { return "cellsim-run " CELLSIM_VERSION "\n"; }

// Puts the seed in place of every seed mark. For end_{seed}.txt and seed 7, "end_" and "7" are
// added first, then the rest, ".txt", has no mark and is added whole, which gives end_7.txt. A
// name without a mark comes back as it was.
std::string with_seed(std::string_view name, unsigned seed) {
    std::string out;
    const std::string number = std::to_string(seed);
    while (true) {
        const std::size_t at = name.find(kSeedMark);
        // Has to come before the return: when no mark is left, `at` is npos and substr takes all
        // the rest of the name.
        out += name.substr(0, at);
        if (at == std::string_view::npos) return out;
        out += number;
        // Moves past the mark, so the next search covers only what follows it and not the digits
        // just put in.
        name.remove_prefix(at + kSeedMark.size());
    }
}

}  // namespace cellsim::runner
