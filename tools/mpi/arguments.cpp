/*
 * Handles what a run over several ranks adds to the command line and what it has to turn down.
 * take_window works on the raw words and leaves the rest for the runner's parser, whose result
 * refused_option then judges together with the number of ranks. Neither prints anything: a problem
 * comes back as text, and an empty text means there is none.
 */
#include "tools/mpi/arguments.hpp"

#include <charconv>

#include "files/formats.hpp"
#include "tools/mpi/world.hpp"

namespace cellsim::mpi {

namespace {

// The whole text has to be one number: "12a" stops before the end, and 2147483648 overflows into
// an error code, so both give nothing, as do 0 and negative numbers.
std::optional<std::int32_t> side_from(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end || value < 1) return std::nullopt;
    return value;
}

}  // namespace

// args is replaced only on success; after a problem it still holds every word, --window included.
WindowArgument take_window(std::vector<std::string_view>& args) {
    WindowArgument found;
    std::vector<std::string_view> rest;
    bool ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::optional<std::string_view> value;
        if (!ended && arg == "--window") {
            if (i + 1 == args.size()) {
                found.problem = "--window needs a value";
                return found;
            }
            value = args[++i];
        } else if (!ended && arg.starts_with("--window=")) {
            value = arg.substr(9);
        } else {
            // After "--" a --window is passed on like any other word. The "--" itself is kept, so
            // the parser sees it too.
            if (arg == "--") ended = true;
            rest.push_back(arg);
            continue;
        }
        // Tested before the new value is read, so a repeat is refused even when both sizes are
        // equal.
        if (found.size) {
            found.problem = "--window is given twice";
            return found;
        }
        // For 300x200, x is 3, and the sides are read from "300" and "200". In 300x200x5 the
        // second part is "200x5", which side_from refuses.
        const std::size_t x = value->find('x');
        const auto width = side_from(value->substr(0, x));
        // Without an x, npos + 1 would wrap to 0 and the whole text would be read again as the
        // height, making 300 mean 300x300; hence the separate case.
        const auto height =
            x == std::string_view::npos ? std::nullopt : side_from(value->substr(x + 1));
        if (!width || !height) {
            found.problem = "--window " + std::string(*value) + ": WxH, each from 1 to 2147483647";
            return found;
        }
        found.size = std::array{*width, *height};
    }
    args = std::move(rest);
    return found;
}

// The tests run in order and the first match is the one told, so a command line with several such
// options hears of one at a time.
std::string refused_option(const runner::Options& o, int ranks) {
    if (o.runs != 1 || o.jobs)
        return "--runs and --jobs are cellsim-run's: each run there is one process, here one run "
               "is many";
    if (!o.sweeps.empty())
        return "--sweep is cellsim-run's: each of its runs is one process, here one run is many";
    if (o.combined_stats)
        return "--combined-stats belongs to --runs, which cellsim-run-mpi does not take";
    if (o.frames) return "--frames is not supported across ranks; use cellsim-run";
    if (o.gif) return "--gif is not supported across ranks; use cellsim-run";
    if (o.save_rle) return "--save-rle is not supported across ranks; use --save-text";
    if (o.clusters) {
        return "--clusters is not supported across ranks: a cluster may reach over every band, and "
               "following it would send the labels of each band's edge rows to all ranks at every "
               "sample; use cellsim-run, or --save-text or --save-image here and count the clusters "
               "of the saved grid";
    }
    if (o.save_image && format_for(*o.save_image, Offer::MpiSaveImage) == nullptr) {
        return "--save-image " + *o.save_image + ": only .png pictures are written across ranks";
    }
    if (o.grid && format_for(*o.grid, Offer::MpiGrid) == nullptr) {
        return "--grid " + *o.grid + ": across ranks a start grid is a .txt, .png or .rle file";
    }
    // A single rank draws every cell itself, so it may use either mode.
    if (ranks > 1 && o.random != RandomMode::PerCell) {
        return std::to_string(ranks) +
               " ranks need --random per-cell: in the sequential mode every cell's numbers depend "
               "on all cells drawn before it, which only one process can follow";
    }
    return {};
}

std::string usage() {
    return std::string("Usage: mpirun -np N ") + kProgram +
           " [OPTION...] RULES.xml\nThe options are cellsim-run's (see cellsim-run --help); "
           "more than one rank needs --random per-cell.\n";
}

}  // namespace cellsim::mpi
