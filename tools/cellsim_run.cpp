// cellsim-run: the program's operations without a window, driven from the command line.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/generation.hpp"
#include "automaton/random.hpp"
#include "files/grid_file.hpp"
#include "files/image_save.hpp"
#include "files/settings.hpp"
#include "files/text_grid.hpp"
#include "rules/rule_loader.hpp"
#include "rules/rule_report.hpp"
#include "tools/check_rules.hpp"
#include "view/headless.hpp"

namespace cellsim {
namespace {

constexpr int exit_ok = 0;
constexpr int exit_file_failed = 1;  // a grid file or a save
constexpr int exit_usage = 2;
constexpr int exit_no_memory = 3;  // for the window, a file, a generation or a save
constexpr int exit_rules_unreadable = 255;  // as the program ends on such a file

constexpr const char* usage_line =
    "usage: cellsim-run [--window WxH] [--seed N] [--grid FILE] [--steps N] [--report FILE]\n"
    "                   [--save-image FILE] [--save-text FILE] [--random specified|per-cell]\n"
    "                   [--quiet] RULES.xml\n";

struct Options {
    std::optional<WindowSize> window;
    std::optional<unsigned> seed;
    std::optional<std::string> grid;
    std::uint64_t steps = 0;
    std::optional<std::string> report;
    std::optional<std::string> save_image;
    std::optional<std::string> save_text;
    bool quiet = false;
    std::string rules;
    RandomMode random = RandomMode::SpecifiedOrder;
};

template <typename Number>
std::optional<Number> whole_number(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

// "WxH", each side a window side the program accepts (1 to 32767).
std::optional<WindowSize> window_size(std::string_view text) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto width = whole_number<std::int16_t>(text.substr(0, x));
    const auto height = whole_number<std::int16_t>(text.substr(x + 1));
    if (!width || !height || *width < 1 || *height < 1) return std::nullopt;
    return WindowSize{*width, *height};
}

using ParsedOptions = std::variant<Options, std::string>;  // the options, or what is wrong

// Takes one "--name value" or "--name=value" option; false when the value is bad.
bool take_valued(Options& o, std::string_view name, std::string_view value) {
    if (name == "--window") return (o.window = window_size(value)).has_value();
    if (name == "--seed") return (o.seed = whole_number<unsigned>(value)).has_value();
    if (name == "--random") {
        if (value == "specified") o.random = RandomMode::SpecifiedOrder;
        else if (value == "per-cell") o.random = RandomMode::PerCell;
        else return false;
        return true;
    }
    if (name == "--steps") {
        const auto steps = whole_number<std::uint64_t>(value);
        if (steps) o.steps = *steps;
        return steps.has_value();
    }
    std::optional<std::string>* file = name == "--grid"         ? &o.grid
                                       : name == "--report"     ? &o.report
                                       : name == "--save-image" ? &o.save_image
                                                                : &o.save_text;
    *file = std::string(value);
    return !value.empty();
}

bool takes_value(std::string_view name) {
    for (std::string_view known :
         {"--window", "--seed", "--random", "--grid", "--steps", "--report", "--save-image", "--save-text"}) {
        if (name == known) return true;
    }
    return false;
}

ParsedOptions parse_options(const std::vector<std::string_view>& args) {
    Options options;
    std::vector<std::string_view> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--quiet") {
            options.quiet = true;
            continue;
        }
        if (!arg.starts_with("--")) {
            positional.push_back(arg);
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string_view> value;
        if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        if (!takes_value(name)) return "unknown option " + std::string(arg);
        if (!value) {
            if (i + 1 == args.size()) return std::string(name) + " needs a value";
            value = args[++i];
        }
        if (!take_valued(options, name, *value)) {
            return "bad value for " + std::string(name) + ": " + std::string(*value);
        }
    }
    if (positional.size() != 1) return "give exactly one rule file";
    options.rules = std::string(positional.front());
    return options;
}

// Generation k of N on the terminal, rewritten in place, wiped at the end.
class Progress {
public:
    Progress(bool shown, std::uint64_t total) : shown_(shown), total_(total) {}
    ~Progress() {
        if (width_ > 0) std::fprintf(stderr, "\r%*s\r", width_, "");
    }
    void update(std::uint64_t done, double seconds) {
        if (!shown_ || seconds < next_at_) return;
        next_at_ = seconds + 0.1;
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
        const int printed = std::fprintf(stderr, "\rgeneration %llu of %llu, %.1f generations/s",
                                         static_cast<unsigned long long>(done),
                                         static_cast<unsigned long long>(total_), rate);
        if (printed < width_) std::fprintf(stderr, "%*s", width_ - printed, "");
        if (printed > width_) width_ = printed;
        std::fflush(stderr);
    }

private:
    bool shown_;
    std::uint64_t total_;
    double next_at_ = 0.0;
    int width_ = 0;  // the longest line written, to be wiped
};

struct Generations {
    double seconds = 0.0;
    Outcome outcome;
};

Generations run_generations(Automaton& automaton, std::uint64_t steps, bool quiet) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    Progress progress(!quiet && isatty(STDERR_FILENO), steps);
    for (std::uint64_t k = 1; k <= steps; ++k) {
        if (Outcome done = next_generation(automaton); !done) {
            done.message = "Generation " + std::to_string(k) + ": " + done.message;
            return {elapsed(), done};
        }
        progress.update(k, elapsed());
    }
    return {elapsed(), Outcome::success()};
}

void print_summary(const Automaton& automaton, std::uint64_t steps, double seconds) {
    // The cells a generation visits: the used part, as far as the window-sized grid holds it.
    const std::int64_t cells =
        std::int64_t{std::clamp(automaton.width, 0, automaton.window_width())} *
        std::int64_t{std::clamp(automaton.height, 0, automaton.window_height())};
    const double cell_generations = static_cast<double>(cells) * static_cast<double>(steps);
    std::fprintf(stderr, "%llu generations of %lld cells in %.3f s: ",
                 static_cast<unsigned long long>(steps), static_cast<long long>(cells), seconds);
    if (cell_generations > 0) {
        std::fprintf(stderr, "%.2f ns per cell-generation\n", seconds * 1e9 / cell_generations);
    } else {
        std::fprintf(stderr, "no cell-generations\n");
    }
}

// The exit code for a failed step: running out of memory has its own.
int failed(const Outcome& outcome, int exit_code) {
    std::fprintf(stderr, "%s\n", outcome.message.c_str());
    return outcome.out_of_memory ? exit_no_memory : exit_code;
}

// Bitmap files and images need the image library's colours; text grids do not.
bool needs_image_library(const Options& o) {
    return o.save_image || (o.grid && o.grid->ends_with(".bmp"));
}

int run(const Options& options, Automaton& automaton) {
    if (Outcome loaded = load_rules(automaton, options.rules); !loaded) {
        return failed(loaded, exit_rules_unreadable);
    }
    if (options.report) {
        if (Outcome written = write_rule_report(automaton, *options.report); !written) {
            return failed(written, exit_file_failed);
        }
    }
    if (needs_image_library(options)) {
        if (Outcome started = init_headless_allegro(); !started) return failed(started, exit_file_failed);
    }
    if (options.grid) {
        if (Outcome loaded = load_grid(automaton, *options.grid); !loaded) {
            return failed(loaded, exit_file_failed);
        }
    }

    const unsigned seed = options.seed.value_or(static_cast<unsigned>(std::time(nullptr)));
    seed_random(seed);
    automaton.random_mode = options.random;
    automaton.random_seed = seed;
    automaton.generation = 0;
    const Generations run = run_generations(automaton, options.steps, options.quiet);
    if (!run.outcome) return failed(run.outcome, exit_file_failed);
    print_summary(automaton, options.steps, run.seconds);

    if (options.save_image) {
        if (Outcome saved = save_image(automaton, *options.save_image); !saved) {
            return failed(saved, exit_file_failed);
        }
    }
    if (options.save_text) {
        if (Outcome saved = save_text_grid(automaton, *options.save_text); !saved) {
            return failed(saved, exit_file_failed);
        }
    }
    return exit_ok;
}

int run(const Options& options) {
    const WindowSize window = options.window.value_or(read_window_size("./settings.ini"));
    std::optional<Automaton> automaton;
    try {
        automaton.emplace(window.width, window.height);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Not enough memory for a window of %d x %d cells.\n", window.width,
                     window.height);
        return exit_no_memory;
    }
    try {
        return run(options, *automaton);
    } catch (const std::bad_alloc&) {  // what the steps above do not turn into an outcome
        std::fputs("Not enough memory.\n", stderr);
        return exit_no_memory;
    }
}

}  // namespace
}  // namespace cellsim

int main(int argc, char** argv) {
    cellsim::end_with_code_when_memory_runs_out(cellsim::exit_no_memory);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::string_view arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(cellsim::usage_line, stdout);
            return cellsim::exit_ok;
        }
    }
    if (cellsim::asks_for_check(args)) return cellsim::run_checks(args);
    const cellsim::ParsedOptions parsed = cellsim::parse_options(args);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "cellsim-run: %s\n%s", problem->c_str(), cellsim::usage_line);
        return cellsim::exit_usage;
    }
    return cellsim::run(std::get<cellsim::Options>(parsed));
}
