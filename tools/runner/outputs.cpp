#include "tools/runner/outputs.hpp"

#include <cctype>
#include <string_view>

#include "files/grid_file.hpp"
#include "files/image_save.hpp"

namespace cellsim::runner {

namespace {

bool ends_with(const std::string& path, std::string_view ending) { return path.ends_with(ending); }

bool ends_with_any_case(const std::string& path, std::string_view ending) {
    if (path.size() < ending.size()) return false;
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char c = path[path.size() - ending.size() + i];
        if (std::tolower(static_cast<unsigned char>(c)) != ending[i]) return false;
    }
    return true;
}

Outcome pending(std::string_view what, const std::string& path) {
    return Outcome::failure("FILE NOT SAVED: " + path + " (" + std::string(what) +
                            " is not built into this cellsim-run yet)");
}

}  // namespace

Outcome load_start_grid(Automaton& automaton, const std::string& path) {
    if (ends_with(path, ".png") || ends_with(path, ".rle")) {
        return Outcome::failure("FILE NOT LOADED: " + path +
                                " (reading .png and .rle grids is not built into this cellsim-run yet)");
    }
    return load_grid(automaton, path);
}

Outcome save_picture(const Automaton& automaton, const std::string& path, std::int32_t scale) {
    if (ends_with_any_case(path, ".png")) return pending("writing PNG pictures", path);
    if (scale != 1) return pending("--scale above 1", path);
    return save_image(automaton, path);
}

bool uses_image_library(const std::string& path) {
    return ends_with_any_case(path, ".bmp") || ends_with_any_case(path, ".pcx") ||
           ends_with_any_case(path, ".tga");
}

Outcome save_rle(const Automaton&, const std::string& path) {
    return pending("writing .rle patterns", path);
}

Outcome write_stats_csv(const Automaton&, const Series&, const std::string& path) {
    return pending("the statistics writer", path);
}

Outcome write_combined_stats_csv(const Automaton&, std::span<const SeedSeries>,
                                 const std::string& path) {
    return pending("the statistics writer", path);
}

Outcome write_plot_svg(const Automaton&, const Series&, const std::string& path) {
    return pending("the plot writer", path);
}

struct GifRecording::Encoder {};

GifRecording::GifRecording() = default;
GifRecording::~GifRecording() = default;

Outcome GifRecording::open(const std::string& path, const Automaton&, std::int32_t, std::int32_t) {
    return pending("the GIF writer", path);
}

Outcome GifRecording::add_frame(const Automaton&) {
    return Outcome::failure("no GIF recording is open");
}

Outcome GifRecording::finish() { return Outcome::failure("no GIF recording is open"); }

}  // namespace cellsim::runner
