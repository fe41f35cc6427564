#include "tools/runner/outputs.hpp"

#include <cctype>
#include <sstream>
#include <string_view>

#include "files/gif.hpp"
#include "files/grid_file.hpp"
#include "files/image_save.hpp"
#include "files/png.hpp"
#include "files/rle.hpp"
#include "files/stats.hpp"
#include "files/whole_file.hpp"

namespace cellsim::runner {

namespace {

bool ends_with_any_case(const std::string& path, std::string_view ending) {
    if (path.size() < ending.size()) return false;
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char c = path[path.size() - ending.size() + i];
        if (std::tolower(static_cast<unsigned char>(c)) != ending[i]) return false;
    }
    return true;
}

PopulationSeries population_series(const Automaton& automaton, const Series& series) {
    PopulationSeries out(automaton);
    for (std::size_t row = 0; row < series.size(); ++row) {
        const auto counts = series.of_type(row);
        out.add(static_cast<std::int64_t>(series.generation(row)),
                Population{{counts.begin(), counts.end()}, series.no_type(row)});
    }
    return out;
}

}  // namespace

Outcome load_start_grid(Automaton& automaton, const std::string& path) {
    return load_grid(automaton, path);
}

Outcome save_picture(const Automaton& automaton, const std::string& path, std::int32_t scale) {
    if (ends_with_any_case(path, ".png")) return save_png(automaton, path, {.scale = scale});
    return save_image(automaton, path, scale);
}

bool uses_image_library(const std::string& path) {
    return ends_with_any_case(path, ".bmp") || ends_with_any_case(path, ".pcx") ||
           ends_with_any_case(path, ".tga");
}

Outcome save_rle(const Automaton& automaton, const std::string& path) {
    return cellsim::save_rle(automaton, path);
}

Outcome write_stats_csv(const Automaton& automaton, const Series& series, const std::string& path) {
    return save_stats_csv(population_series(automaton, series), path);
}

// Each run's table after a seed column. The "(no type)" column stands in a run's table only when
// that run had such cells; the combined table has it when any run had, and 0 where a run had none.
Outcome write_combined_stats_csv(const Automaton& automaton, std::span<const SeedSeries> runs,
                                 const std::string& path) {
    std::vector<std::string> tables;
    std::size_t widest = 0;
    for (const SeedSeries& run : runs) {
        tables.push_back(stats_csv(population_series(automaton, run.series)));
        if (tables.back().find('\n') > tables[widest].find('\n')) widest = tables.size() - 1;
    }
    if (tables.empty()) tables.push_back(stats_csv(PopulationSeries(automaton)));
    const std::string header = tables[widest].substr(0, tables[widest].find('\n'));
    std::string text = "seed," + header + "\n";
    for (std::size_t r = 0; r < runs.size(); ++r) {
        std::istringstream lines(tables[r]);
        std::string line;
        std::getline(lines, line);
        const bool short_row = line.size() < header.size();
        while (std::getline(lines, line))
            text += std::to_string(runs[r].seed) + "," + line + (short_row ? ",0\n" : "\n");
    }
    return write_whole_file(path, text);
}

Outcome write_plot_svg(const Automaton& automaton, const Series& series, const std::string& path) {
    return save_stats_svg(population_series(automaton, series), path);
}

struct GifRecording::Encoder {
    Encoder(const std::string& path, GifOptions options) : writer(path, options) {}
    GifWriter writer;
};

GifRecording::GifRecording() = default;
GifRecording::~GifRecording() = default;

Outcome GifRecording::open(const std::string& path, const Automaton&, std::int32_t scale,
                           std::int32_t delay_ms) {
    encoder_ = std::make_unique<Encoder>(
        path, GifOptions{.scale = scale, .delay_centiseconds = (delay_ms + 5) / 10});
    return Outcome::success();
}

Outcome GifRecording::add_frame(const Automaton& automaton) {
    if (!encoder_) return Outcome::failure("no GIF recording is open");
    return encoder_->writer.add_frame(automaton);
}

Outcome GifRecording::finish() {
    if (!encoder_) return Outcome::failure("no GIF recording is open");
    return encoder_->writer.finish();
}

}  // namespace cellsim::runner
