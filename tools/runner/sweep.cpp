/*
 * Turns sweep texts into lists of values, multiplies them into points and runs each point with
 * each seed in a child process. run_sweep derives and checks the options of all points first, then
 * makes the row store and the shared records, which have to exist before the children that write
 * to them. Once the children have ended it reports failed runs, and only if there are none does it
 * write the combined statistics and the records. Runs are numbered point by point, and that number
 * is the key that leads back to a run's point and seed.
 */
#include "tools/runner/sweep.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>

#include "rules/parameters.hpp"
#include "tools/runner/destinations.hpp"
#include "tools/runner/ensemble.hpp"
#include "tools/runner/options.hpp"
#include "tools/runner/outputs.hpp"
#include "tools/runner/numbers.hpp"
#include "tools/runner/progress.hpp"
#include "tools/runner/records.hpp"
#include "tools/runner/run.hpp"
#include "tools/runner/wording.hpp"

namespace cellsim::runner {

namespace {

// A sweep of more points than this is a typing slip, not an experiment.
constexpr std::size_t kMostValues = 100000;

// The text has to pass the rule for parameter values before it is read as a number. Infinities and
// NaN are refused, since the count of steps is computed from these values.
std::optional<double> number_of(std::string_view text) {
    if (parameter_value_fault(text)) return std::nullopt;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const std::optional<double> value = parse_number<double>(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// 12 significant digits: what a step of 0.1 means, without the last bits of its sums.
std::string value_text(double value) {
    // The longest result has a sign, 12 digits, a point and an exponent, as in -1.23456789012e-300
    // with its 19 characters, so 40 are enough.
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

// Empty parts are kept: "1,,2" gives three parts and an empty text gives one. The parts are views
// into `text`, which has to outlive them.
std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t i = text.find(at);
        parts.push_back(text.substr(0, i));
        if (i == std::string_view::npos) return parts;
        text.remove_prefix(i + 1);
    }
}

}  // namespace

// `why` is written only on failure. The name ends at the first equals sign, and all that follows
// belongs to the values.
std::optional<Sweep> read_sweep(std::string_view text, std::string& why) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        why = "NAME=V1,V2,... or NAME=START:STOP:STEP expected";
        return std::nullopt;
    }
    Sweep sweep{std::string(text.substr(0, equals)), {}};
    if (auto fault = parameter_name_fault(sweep.name)) {
        why = *fault;
        return std::nullopt;
    }
    const std::string_view values = text.substr(equals + 1);
    // Colons decide the form before commas are looked at: three parts are a range, one part is a
    // list, and any other number is refused. A value in a list therefore cannot contain a colon.
    const std::vector<std::string_view> range = split(values, ':');
    if (range.size() == 3) {
        const auto start = number_of(range[0]), stop = number_of(range[1]), step = number_of(range[2]);
        if (!start || !stop || !step || *step <= 0 || *stop < *start) {
            why = "START:STOP:STEP: three numbers, STOP not below START, STEP above 0";
            return std::nullopt;
        }
        // The small addition makes up for rounding: for 0.1:0.3:0.1 the quotient comes out just
        // below 2, and floor alone would give 1 and lose the value 0.3.
        const double steps = std::floor((*stop - *start) / *step + 1e-6);
        // Tested while still a double, because a quotient too large for size_t, as from 0:1e300:1,
        // must not reach the conversion below.
        if (steps + 1 > double(kMostValues)) {
            why = "more than " + std::to_string(kMostValues) + " values";
            return std::nullopt;
        }
        // Each value is computed from the start and not from the one before, so rounding errors do
        // not pile up along the range.
        for (std::size_t i = 0; i <= static_cast<std::size_t>(steps); ++i)
            sweep.values.push_back(value_text(*start + double(i) * *step));
        return sweep;
    }
    if (range.size() != 1) {
        why = "START:STOP:STEP has three parts";
        return std::nullopt;
    }
    // Listed values are kept as text and never read as numbers, so 1.50 stays 1.50 in file names
    // and tables.
    for (std::string_view value : split(values, ',')) {
        if (auto fault = parameter_value_fault(value)) {
            why = *fault;
            return std::nullopt;
        }
        sweep.values.emplace_back(value);
    }
    return sweep;
}

std::vector<SweepPoint> sweep_points(const std::vector<Sweep>& sweeps) {
    // The single empty point is what the first sweep extends. With a=1,2 and b=x,y the result is
    // (1,x), (1,y), (2,x), (2,y); with no sweeps it is one point without values.
    std::vector<SweepPoint> points{SweepPoint{}};
    for (const Sweep& sweep : sweeps) {
        std::vector<SweepPoint> longer;
        for (const SweepPoint& point : points) {
            for (const std::string& value : sweep.values) {
                longer.push_back(point);
                longer.back().emplace_back(sweep.name, value);
            }
        }
        points = std::move(longer);
    }
    return points;
}

std::string with_point(std::string_view name, const SweepPoint& point) {
    std::string out(name);
    for (const auto& [parameter, value] : point) {
        const std::string mark = "{" + parameter + "}";
        // The search goes on behind the inserted value; a value that contained its own mark would
        // otherwise be replaced without end.
        for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + value.size()))
            out.replace(at, mark.size(), value);
    }
    return out;
}

std::optional<Options> point_options(const Options& options, const SweepPoint& point, std::string& why) {
    Options o = options;
    // These belong to the sweep as a whole, so a single run must not see them.
    o.sweeps.clear();
    o.report.reset();
    o.combined_stats.reset();
    // The point's values go behind those already defined, the same order that run_sweep later
    // gives to the records.
    for (const auto& value : point) o.parameters.push_back(value);
    for (const OptionRow& row : option_table())
        if ((row.role == Role::OutputPerRun || row.role == Role::FolderPerRun) && o.*row.path)
            o.*row.path = with_point(*(o.*row.path), point);
    // This has to follow the loop that adds the point's values, since the fill is read with them.
    // An empty text means success.
    why = resolve_fill_parameters(o);
    if (!why.empty()) return std::nullopt;
    return o;
}

int run_sweep(const Options& options, unsigned first_seed) {
    const std::vector<SweepPoint> points = sweep_points(options.sweeps);
    std::vector<Options> per_point;
    // All points are checked before a child starts, so a mistake that only shows at the last point
    // costs no finished runs.
    for (const SweepPoint& point : points) {
        std::string why;
        std::optional<Options> o = point_options(options, point, why);
        if (!o) return tell(Finish::failure(exit_usage, "cellsim-run: " + why));
        if (const Outcome writable = check_destinations(*o, first_seed); !writable)
            return tell(Finish::failure(exit_usage, "cellsim-run: " + writable.message));
        per_point.push_back(std::move(*o));
    }
    // The first point's start, read here, proves the rule file and the options before any run
    // and gives --report and --combined-stats their types; each run reads its own point's.
    Options first = per_point.front();
    // point_options cleared the report; it is put back in this copy alone, so the children do not
    // write it.
    first.report = options.report;
    auto prepared = prepare_start(first);
    if (const auto* failed = std::get_if<Finish>(&prepared)) return tell(*failed);
    Start& start = std::get<Start>(prepared);

    // Multiplied in 64 bits so that the limit can be tested before narrowing: 100000 points with
    // 50000 seeds are 5000000000 runs, which 32 bits cannot hold.
    const std::uint64_t total = std::uint64_t{points.size()} * options.runs;
    if (total > UINT32_MAX) return tell(Finish::failure(exit_usage, "cellsim-run: a sweep of more than 4294967295 runs"));
    const auto runs = static_cast<std::uint32_t>(total);
    const std::uint32_t jobs = std::min(runs, options.jobs.value_or(usable_processors()));
    // The share of threads depends on how many runs go at once, so it is set after jobs and before
    // the children read per_point.
    for (Options& o : per_point) o.threads = threads_per_run(options.threads, jobs);

    std::optional<SampleRows> rows = combined_store(options.combined_stats, start.automaton.cell_types.size());
    std::optional<SharedSummaries> summaries;
    if (keeps_records(options)) {
        summaries.emplace(runs, start.automaton.cell_types.size());
        if (!summaries->ok()) {
            return tell(Finish::failure(exit_no_memory, "cellsim-run: no shared memory for the records of " +
                                                            counted(runs, "run")));
        }
    }
    // With 3 seeds per point, run 7 is point 2 with the seed first_seed + 1.
    const auto point_of = [&](unsigned run) { return run / options.runs; };
    const auto seed_of = [&](unsigned run) { return first_seed + run % options.runs; };
    const auto began = std::chrono::steady_clock::now();
    std::vector<RunEnd> ends;
    {
        // The block destroys the progress display before the messages further down are printed.
        Progress progress(!options.quiet && isatty(STDERR_FILENO), [&](std::uint64_t done, double) {
            return counted(done, "run") + " of " + std::to_string(runs) + " finished";
        });
        // The children are numbered by run, 0 to runs - 1, not by seed: a seed recurs at every point.
        ends = run_in_children(
            0, runs, jobs,
            [&](unsigned run, const RowSender& send) {
                // Memory running out is turned into this run's exit code here, so that it is
                // reported like other failed runs.
                try {
                    auto own = prepare_start(per_point[point_of(run)]);
                    if (const auto* failed = std::get_if<Finish>(&own)) return tell(*failed);
                    RunSummary record;
                    const int code = tell(run_seed(std::get<Start>(own), per_point[point_of(run)], seed_of(run),
                                                   rows ? &send : nullptr, {}, summaries ? &record : nullptr));
                    // A run that failed leaves its slot unwritten, which is how the parent can
                    // tell that there is no record.
                    if (code == exit_ok && summaries) summaries->put(run, record);
                    return code;
                } catch (const std::bad_alloc&) {
                    std::fprintf(stderr, "cellsim-run: a run of the sweep: Not enough memory to go on.\n");
                    return exit_no_memory;
                }
            },
            [&](std::size_t done) {
                progress.update(done, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
            },
            rows ? &*rows : nullptr);
    }
    const auto described = [&](unsigned run) {
        std::string text;
        for (const auto& [name, value] : points[point_of(run)]) text += name + "=" + value + " ";
        return text + "seed " + std::to_string(seed_of(run));
    };
    // Returning here keeps the tables below from being written with runs absent.
    if (const int code = tell_failed_runs(ends, described); code != exit_ok) return code;
    if (rows) {
        std::string header;
        // Each name carries its own comma, as each value does in the cells below: sweeps a and b
        // give "a,b," over "1,x,".
        for (const Sweep& sweep : options.sweeps) header += sweep.name + ",";
        std::vector<RunRows> table;
        for (RunEnd& end : ends) {
            std::string cells;
            // end.seed holds the run's number here, because the children were numbered so; the
            // real seed comes from seed_of.
            for (const auto& [name, value] : points[point_of(end.seed)]) cells += value + ",";
            table.push_back({seed_of(end.seed), std::move(end.rows), std::move(cells)});
        }
        const Outcome written = write_combined_stats_csv(start.automaton, *rows, table, *options.combined_stats, header);
        if (!written) return tell(Finish::failure(exit_file_failed, written.message));
    }
    if (summaries) {
        const auto records = summaries->all();
        if (const auto* missing = std::get_if<std::size_t>(&records)) {
            return tell(Finish::failure(exit_file_failed, "cellsim-run: the run " +
                                                              described(static_cast<unsigned>(*missing)) +
                                                              " left no record for --summary or --manifest"));
        }
        // Filled in run order, the order in which all() returns the records, so that entry i of
        // both lists is the same run.
        std::vector<ParameterValues> per_run;
        for (std::uint32_t run = 0; run < runs; ++run) {
            // As a run alone names them: the --define values, then the point's.
            ParameterValues values = options.parameters;
            values.insert(values.end(), points[point_of(run)].begin(), points[point_of(run)].end());
            per_run.push_back(std::move(values));
        }
        if (const int written =
                tell(write_records(start, options, std::get<std::vector<RunSummary>>(records), per_run));
            written != exit_ok)
            return written;
    }
    if (!options.quiet) {
        // Measured from just before the children started, so writing the tables is included.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::fprintf(stderr, "%s (%s x %s, %u at a time) in %.3f s\n", counted(runs, "run").c_str(),
                     counted(points.size(), "point").c_str(), counted(options.runs, "seed").c_str(), jobs, seconds);
    }
    return exit_ok;
}

}  // namespace cellsim::runner
