// The population series drawn as a standalone SVG line chart.
#pragma once

#include <cstdint>
#include <string>

#include "automaton/outcome.hpp"
#include "files/file_notes.hpp"
#include "files/stats.hpp"

namespace cellsim {

// A standalone SVG line chart: cells (y, from 0) against generation (x), one line per type in
// its colour with a dark outline (so white and yellow show on the white ground), ticks and
// labels on both axes, a legend with the names. At most two points per horizontal pixel and
// line: a long run is drawn as each pixel's lowest and highest count.
// `notes` go after the XML declaration, one comment "<!-- key: value -->" each.
std::string stats_svg(const PopulationSeries& series, FileNotes notes = {});

// Written whole to `path`; on failure "FILE NOT SAVED: path" and the file as it was.
Outcome save_stats_svg(const PopulationSeries& series, const std::string& path, FileNotes notes = {});

// The horizontal pixel of the chart, from 0, at which stats_svg draws `generation` of a series
// whose samples run from generation `first` to `last` (last > first).
std::int64_t chart_column(std::int64_t first, std::int64_t last, std::int64_t generation);

}  // namespace cellsim
