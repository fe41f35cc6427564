#include "tools/runner/run.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "automaton/clusters.hpp"
#include "automaton/generation.hpp"
#include "files/settings.hpp"
#include "files/text_grid.hpp"
#include "files/whole_file.hpp"
#include "rules/rule_checks.hpp"
#include "rules/rule_loader.hpp"
#include "rules/rule_report.hpp"
#include "rules/rule_string_set.hpp"
#include "io/input_file.hpp"
#include "tools/runner/ensemble.hpp"
#include "tools/runner/outputs.hpp"
#include "tools/runner/progress.hpp"
#include "tools/runner/wording.hpp"
#include "view/headless.hpp"

namespace cellsim::runner {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string summary_line(const Automaton& automaton, std::uint64_t steps, double seconds, unsigned seed) {
    const std::int64_t cells = visited_cells(automaton);
    const double cell_generations = static_cast<double>(cells) * static_cast<double>(steps);
    char time[64];
    std::snprintf(time, sizeof time, " in %.3f s (seed %u): ", seconds, seed);
    std::string line = counted(steps, "generation") + " of " +
                       counted(static_cast<std::uint64_t>(cells), "cell") + time;
    if (cell_generations > 0) {
        char rate[64];
        std::snprintf(rate, sizeof rate, "%.2f ns per cell-generation", seconds * 1e9 / cell_generations);
        line += rate;
    } else {
        line += "no cell-generations";
    }
    return line;
}

// Every output of the run's end is tried, also after one fails: a long run should lose as little
// as it can.
void save_at_end(const Automaton& a, const Options& o, unsigned seed, const std::string& rule, FileNotes notes,
                 std::vector<std::string>& failures) {
    const auto attempt = [&](const std::optional<std::string>& name, auto&& write) {
        if (!name) return;
        if (const Outcome saved = write(with_seed(*name, seed)); !saved) failures.push_back(saved.message);
    };
    attempt(o.save_image, [&](const std::string& p) { return save_picture(a, p, o.scale, notes); });
    attempt(o.save_text, [&](const std::string& p) { return save_text_grid(a, p); });
    attempt(o.save_rle, [&](const std::string& p) { return save_rle(a, p, rule, notes); });
}

}  // namespace

int tell(const Finish& finish) {
    if (!finish.message.empty()) std::fprintf(stderr, "%s\n", finish.message.c_str());
    return finish.exit_code;
}

std::int64_t visited_cells(const Automaton& automaton) {
    return std::int64_t{std::clamp(automaton.width, 0, automaton.window_width())} *
           std::int64_t{std::clamp(automaton.height, 0, automaton.window_height())};
}

std::variant<Start, Finish> prepare_start(const Options& options) {
    const WindowSize window = options.window.value_or(read_window_size("./settings.ini"));
    std::optional<Start> made;
    try {
        made.emplace(Start{Automaton(window.width, window.height), {}, {}});
    } catch (const std::bad_alloc&) {
        return Finish::failure(exit_no_memory, "Not enough memory for a window of " +
                                                   std::to_string(window.width) + " x " +
                                                   std::to_string(window.height) + " cells.");
    }
    Start& start = *made;
    Automaton& a = start.automaton;
    std::vector<RuleWarning> warnings;
    if (const Outcome loaded = load_checked_rules(a, options.rules, warnings); !loaded) {
        return Finish::failure(loaded.out_of_memory ? exit_no_memory : exit_rules_unreadable,
                               loaded.message);
    }
    // Told even with --quiet, as errors are: a warning is about the run the user asked for.
    print_warnings(options.rules, warnings);
    // The one output whose size can fail it, known now rather than after the run.
    if (options.save_text) {
        if (const std::string problem = text_grid_size_problem(std::max(0, a.width), std::max(0, a.height));
            !problem.empty()) {
            return Finish::failure(exit_usage,
                                   "cellsim-run: cannot write --save-text " + *options.save_text + ": " + problem);
        }
    }
    if (options.report) {
        if (const Outcome written = write_rule_report(a, *options.report); !written) {
            return Finish::failure(exit_file_failed, written.message.empty()
                                                         ? not_saved_message(*options.report)
                                                         : written.message);
        }
    }
    const bool image_library = (options.grid && uses_image_library(*options.grid, Offer::RunnerGrid)) ||
                               (options.save_image && uses_image_library(*options.save_image, Offer::RunnerSaveImage));
    if (image_library) {
        if (const Outcome started = init_headless_allegro(); !started) {
            return Finish::failure(exit_file_failed, started.message);
        }
    }
    if ((options.grid && options.grid->ends_with(".rle")) || options.save_rle) {
        // The rule file loaded a moment ago; too large now, it has no note worth the memory.
        const WholeFile rules = read_whole_file(options.rules, std::uint64_t{64} << 20);
        if (rules.error == InputError::None) start.rule_string = rule_string_note(rules.bytes);
    }
    if (options.grid) {
        const Outcome loaded = load_start_grid(a, *options.grid, start.rule_string);
        if (!loaded) {
            return Finish::failure(loaded.out_of_memory ? exit_no_memory : exit_file_failed,
                                   loaded.message);
        }
        if (!loaded.warning.empty()) std::fprintf(stderr, "%s\n", loaded.warning.c_str());
    }
    if (options.provenance || options.manifest) {
        std::string program = version_text();
        if (!program.empty() && program.back() == '\n') program.pop_back();
        start.provenance = Provenance{std::move(program), options.rules, file_sha256(options.rules).value_or(""),
                                      options.random == RandomMode::PerCell ? "per-cell" : "sequential",
                                      {}, options.command_line};
    }
    if (options.clusters) {
        start.clusters = find_cell_type(a, *options.clusters);
        if (!start.clusters) {
            return Finish::failure(exit_usage, "cellsim-run: --clusters: no cell type is named or numbered " +
                                                   *options.clusters + " in " + options.rules);
        }
    }
    if (const auto until = StopConditions::make(a, options.until); std::holds_alternative<std::string>(until)) {
        return Finish::failure(exit_usage, "cellsim-run: " + std::get<std::string>(until) + " in " + options.rules);
    }
    if (options.fill) {
        auto resolved = resolve_fill(a, *options.fill);
        if (const auto* problem = std::get_if<std::string>(&resolved)) {
            return Finish::failure(exit_usage, "cellsim-run: --fill: " + *problem + " in " + options.rules);
        }
        start.fill = std::move(std::get<std::vector<TypeShare>>(resolved));
    }
    return std::move(start);
}

Outcome run_generations(Automaton& automaton, std::uint64_t steps, std::uint64_t every,
                        const SampleHook& sample, const std::function<void(std::uint64_t)>& progress,
                        const StopHook& stop, std::uint64_t* last) {
    if (last != nullptr) *last = 0;
    const bool stopped_at_start = stop && stop(0);
    if (sample) {
        if (Outcome sampled = sample(0); !sampled) return sampled;
    }
    if (stopped_at_start) return Outcome::success();
    for (std::uint64_t k = 1; k <= steps; ++k) {
        if (Outcome done = next_generation(automaton); !done) {
            done.message = "Generation " + std::to_string(k) + ": " + done.message;
            return done;
        }
        if (last != nullptr) *last = k;
        const bool stopped = stop && stop(k);
        if (sample && (stopped || is_sampled(k, every, steps))) {
            if (Outcome sampled = sample(k); !sampled) return sampled;
        }
        if (progress) progress(k);
        if (stopped) break;
    }
    return Outcome::success();
}

std::string frame_path(const std::string& folder, std::uint64_t generation, std::uint64_t last) {
    const std::size_t digits = std::max<std::size_t>(6, std::to_string(last).size());
    std::string name = std::to_string(generation);
    name.insert(0, digits - std::min(digits, name.size()), '0');
    return (std::filesystem::path(folder) / (name + ".png")).string();
}

Finish run_seed(Start& start, const Options& options, unsigned seed, const RowSender* send, Shown shown,
                RunSummary* record) {
    Automaton& a = start.automaton;
    if (options.fill) random_fill(a, start.fill, seed);
    a.seed(seed);
    a.random_mode = options.random;
    a.threads = options.threads.value_or(0);  // the step chooses: see Automaton::threads
    a.generation = 0;

    const bool counting = send != nullptr || options.stats || options.plot;
    // --stats and --plot keep no more than a buffer and what the chart draws, however long the run.
    std::optional<StatsCsvStream> table;
    if (options.stats) {
        table.emplace(a, with_seed(*options.stats, seed),
                      start.clusters ? std::vector<std::string>{"clusters", "largest", "spans_top_bottom", "spans_left_right"}
                                     : std::vector<std::string>{});
    }
    if (table && options.provenance) table->lead_with(provenance_lines(start.provenance, seed, "# "));
    const std::vector<FileNote> notes =
        options.provenance ? provenance_notes(start.provenance, seed) : std::vector<FileNote>{};
    ClusterCounter clusters;
    std::optional<ChartSamples> chart;
    if (options.plot) chart.emplace(a, 0, static_cast<std::int64_t>(options.steps));
    const std::optional<std::string> frames =
        options.frames ? std::optional(with_seed(*options.frames, seed)) : std::nullopt;
    GifRecording gif;
    if (options.gif) {
        if (Outcome opened = gif.open(with_seed(*options.gif, seed), a, options.scale, options.gif_delay_ms);
            !opened) {
            return Finish::failure(exit_file_failed, opened.message);
        }
    }
    // An output that fails part way (a picture on a full disk or with a folder in its place, the
    // statistics' scratch file on a full disk) is told at once and stopped; the run goes on, so
    // that its other outputs are not lost, and ends with 1.
    std::vector<std::string> failures;
    bool framing = frames.has_value();
    bool recording = options.gif.has_value();
    const auto stop = [&](const char* option, const std::string& problem, std::uint64_t generation) {
        failures.push_back(problem);
        std::fprintf(stderr, "%s\ncellsim-run: %s stopped at generation %llu; the run goes on\n",
                     problem.c_str(), option, static_cast<unsigned long long>(generation));
    };
    // Counted once a generation, whoever asks first: the stop conditions, the summary, a sample.
    std::optional<Population> counted_now;
    std::uint64_t counted_at = 0;
    const auto population_at = [&](std::uint64_t generation) -> const Population& {
        if (!counted_now || counted_at != generation) {
            counted_now = count_population(a);
            counted_at = generation;
        }
        return *counted_now;
    };
    std::optional<StopConditions> until;
    if (!options.until.empty()) {
        auto made = StopConditions::make(a, options.until);
        if (const auto* problem = std::get_if<std::string>(&made)) return Finish::failure(exit_usage, *problem);
        until.emplace(std::move(std::get<StopConditions>(made)));
    }
    std::optional<Stopped> stopped;
    StopHook ends_run;
    if (until || record != nullptr) {
        ends_run = [&](std::uint64_t generation) {
            const bool counts = record != nullptr || until->counts_population();
            const Population* population = counts ? &population_at(generation) : nullptr;
            if (record != nullptr) record->observe(generation, *population);
            if (until) stopped = until->check(generation, a, population);
            return stopped.has_value();
        };
    }
    SampleHook sample;
    if (counting || framing || recording) {
        sample = [&](std::uint64_t generation) {
            if (counting) {
                const Population& population = population_at(generation);
                if (send != nullptr && !(*send)(sample_row(generation, population))) {
                    stop("--combined-stats", "cellsim-run: the run with seed " + std::to_string(seed) +
                                                 " could not keep its samples for --combined-stats",
                         generation);
                    send = nullptr;
                }
                std::array<std::int64_t, 4> found{};
                if (table && start.clusters) {
                    const ClusterStats c = clusters.count(a.cells, a.width, a.height, *start.clusters,
                                                          options.clusters_eight ? Connectivity::Eight : Connectivity::Four);
                    found = {c.clusters, c.largest, c.spans_top_bottom, c.spans_left_right};
                }
                if (table && !table->add(static_cast<std::int64_t>(generation), population,
                                         start.clusters ? std::span<const std::int64_t>(found) : std::span<const std::int64_t>{})) {
                    stop("--stats", table->error().message, generation);
                    table.reset();
                }
                if (chart) chart->add(static_cast<std::int64_t>(generation), population);
            }
            if (framing) {
                if (const Outcome saved = save_frame(a, frame_path(*frames, generation, options.steps), options.scale, notes);
                    !saved) {
                    framing = false;
                    stop("--frames", saved.message, generation);
                }
            }
            if (recording) {
                if (const Outcome added = gif.add_frame(a); !added) {
                    recording = false;
                    stop("--gif", added.message, generation);
                }
            }
            return Outcome::success();
        };
    }

    const auto began = Clock::now();
    const bool terminal = isatty(STDERR_FILENO) != 0;
    Progress progress(
        shown.progress && terminal,
        [&](std::uint64_t done, double seconds) {
            char rate[64];
            std::snprintf(rate, sizeof rate, ", %.1f generations/s", seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
            return "generation " + std::to_string(done) + " of " + std::to_string(options.steps) + rate +
                   time_left(done, options.steps, seconds);
        },
        shown.progress && !terminal ? options.progress_every : std::nullopt);
    std::uint64_t last = 0;
    const Outcome ran = run_generations(
        a, options.steps, options.every, sample, [&](std::uint64_t done) { progress.update(done, seconds_since(began)); },
        ends_run, &last);
    const double seconds = seconds_since(began);
    if (!ran) return Finish::failure(ran.out_of_memory ? exit_no_memory : exit_file_failed, ran.message);
    // Said by the summary line, the statistics' last line and --summary.
    const std::string stopped_by =
        stopped ? "stopped by " + until->conditions()[stopped->condition].text + " at generation " +
                      std::to_string(stopped->generation) +
                      (stopped->period > 1 ? " (period " + std::to_string(stopped->period) + ")" : "")
                : std::string();
    if (record != nullptr) {
        record->seed = seed;
        record->generations = last;
        record->stopped_by = stopped ? static_cast<std::int64_t>(stopped->condition) : -1;
        record->seconds = seconds;
    }

    const std::size_t told = failures.size();  // said as they came
    if (recording) {
        if (const Outcome finished = gif.finish(); !finished) failures.push_back(finished.message);
    }
    if (table) {
        if (const Outcome written = table->finish(stopped_by); !written) failures.push_back(written.message);
    }
    if (chart) {
        const std::string path = with_seed(*options.plot, seed);
        if (const Outcome written = write_plot_svg(*chart, path, notes); !written) failures.push_back(written.message);
    }
    save_at_end(a, options, seed, start.rule_string, notes, failures);

    Finish finish;
    finish.exit_code = failures.empty() ? exit_ok : exit_file_failed;
    if (shown.summary) {
        finish.message = summary_line(a, last, seconds, seed);
        if (stopped) finish.message += "; " + stopped_by;
    }
    for (const std::string& failure : std::span(failures).subspan(told)) {
        if (!finish.message.empty()) finish.message += '\n';
        finish.message += failure;
    }
    return finish;
}

}  // namespace cellsim::runner
