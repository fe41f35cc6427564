// Population statistics over a run: the cells of each type at sampled generations, kept in
// memory and written at the end as a CSV table (or drawn by files/chart_svg.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"
#include "automaton/population.hpp"
#include "files/default_palette.hpp"

namespace cellsim {

class PopulationSeries {
public:
    // The types of `automaton` (names, and colours as drawn), with no samples yet.
    explicit PopulationSeries(const Automaton& automaton);
    PopulationSeries(std::vector<std::string> names, std::vector<Rgb> colours);

    // A sample; counts of types the series does not know are dropped, missing ones are 0.
    void add(std::int64_t generation, const Population& population);

    const std::vector<std::string>& names() const { return names_; }
    const std::vector<Rgb>& colours() const { return colours_; }
    std::size_t samples() const { return generations_.size(); }
    std::int64_t generation(std::size_t sample) const { return generations_[sample]; }
    std::int64_t count(std::size_t sample, std::size_t type) const {
        return counts_[sample * names_.size() + type];
    }
    std::int64_t no_type(std::size_t sample) const { return no_type_[sample]; }
    // Whether any sample holds cells naming no type: only then do the outputs show them.
    bool any_no_type() const { return any_no_type_; }

private:
    std::vector<std::string> names_;
    std::vector<Rgb> colours_;
    std::vector<std::int64_t> generations_;
    std::vector<std::int64_t> counts_;  // samples() rows of names().size() counts
    std::vector<std::int64_t> no_type_;
    bool any_no_type_ = false;
};

// The name of the column or legend entry of cells naming no type.
inline constexpr const char* no_type_name = "(no type)";

// "generation,<name of type 0>,<name of type 1>,..." then one line per sample; a last column
// "(no type)" when any sample has such cells. Names holding a comma, a quote, a line break or
// spaces at either end are quoted, quotes doubled. Lines end with "\n".
std::string stats_csv(const PopulationSeries& series);

// The table written whole to `path`; on failure "FILE NOT SAVED: path" and the file as it was.
Outcome save_stats_csv(const PopulationSeries& series, const std::string& path);

// A CSV field as the tables write it: quoted (quotes doubled) when it holds a comma, a quote, a
// line break or spaces at either end.
std::string csv_field(std::string_view text);

// The header line of stats_csv for these names, with or without the "(no type)" column.
std::string stats_csv_header(const std::vector<std::string>& names, bool no_type);

}  // namespace cellsim
