/*
 * Gathers the cell counts of each type at sampled generations and turns them into CSV text. The
 * samples sit in parallel vectors, the counts flattened to one fixed-length row per sample. Both
 * the header-only function and the save function go through the same table writer, so they share
 * its format.
 */
#include "files/stats.hpp"

#include <string_view>
#include <utility>

#include "files/whole_file.hpp"

namespace cellsim {

std::string csv_field(std::string_view text) {
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                        (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted) return std::string(text);
    std::string field = "\"";
    for (char c : text) {
        // Doubles a quote within the field: the name a"b comes out as "a""b".
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

PopulationSeries::PopulationSeries(const Automaton& automaton) : names_(type_names(automaton)) {
    for (const CellType& type : automaton.cell_types) {
        colours_.push_back(Rgb{type.r, type.g, type.b});
    }
}

PopulationSeries::PopulationSeries(std::vector<std::string> names, std::vector<Rgb> colours)
    : names_(std::move(names)), colours_(std::move(colours)) {
    // Keeps one colour per name: surplus colours go and missing ones are value-initialised.
    colours_.resize(names_.size());
}

void PopulationSeries::add(std::int64_t generation, const Population& population) {
    generations_.push_back(generation);
    for (std::size_t t = 0; t < names_.size(); ++t) {
        // Each sample must push exactly names_.size() counts, since count() finds them by
        // position: with 3 types, type 1 of sample 2 is at 2 * 3 + 1 = 7.
        counts_.push_back(t < population.of_type.size() ? population.of_type[t] : 0);
    }
    no_type_.push_back(population.no_type);
    any_no_type_ = any_no_type_ || population.no_type != 0;
}

std::string stats_csv(const PopulationSeries& series) {
    std::string csv = "generation";
    for (const std::string& name : series.names()) csv += "," + csv_field(name);
    if (series.any_no_type()) csv += std::string(",") + no_type_name;
    csv += '\n';
    for (std::size_t s = 0; s < series.samples(); ++s) {
        csv += std::to_string(series.generation(s));
        for (std::size_t t = 0; t < series.names().size(); ++t) {
            csv += "," + std::to_string(series.count(s, t));
        }
        if (series.any_no_type()) csv += "," + std::to_string(series.no_type(s));
        csv += '\n';
    }
    return csv;
}

std::string stats_csv_header(const std::vector<std::string>& names, bool no_type) {
    PopulationSeries series(names, {});
    // One made-up cell of no type sets any_no_type_, which makes stats_csv add the last column;
    // the sample's own row is cut off below.
    if (no_type) series.add(0, Population{{}, 1});
    const std::string table = stats_csv(series);
    return table.substr(0, table.find('\n') + 1);
}

Outcome save_stats_csv(const PopulationSeries& series, const std::string& path) {
    return write_whole_file(path, stats_csv(series));
}

}  // namespace cellsim
