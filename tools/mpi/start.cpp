#include "tools/mpi/start.hpp"

#include <algorithm>
#include <new>
#include <string>

#include "files/formats.hpp"
#include "files/grid_pixels.hpp"
#include "files/png.hpp"
#include "files/rle.hpp"
#include "files/text_grid.hpp"

namespace cellsim::mpi {

namespace {

// --fill over the band: as runner::random_fill draws it, one number per cell of the visited
// part, row by row from the top; the ranks above drew the rows before this band.
void fill_band(Automaton& a, const Part& part, const std::vector<runner::TypeShare>& shares,
               std::uint64_t seed) {
    const Band& band = part.band();
    const std::int32_t columns = part.columns();
    runner::FillDraws draws(shares, to_cell(a.default_cell), seed);
    draws.skip(static_cast<std::uint64_t>(band.first) * static_cast<std::uint64_t>(columns));
    for (std::int32_t y = band.first; y < band.first + band.rows; ++y)
        for (std::int32_t x = 0; x < columns; ++x) *part.at(a, x, y) = draws.next();
}

// Each rank reads the file up to its band's last row and keeps its band; a pattern is still
// placed in the whole grid's rows, as one process places it.
Outcome read_band(Automaton& a, const Part& part, const std::string& path, std::int32_t visited_rows) {
    const Band& band = part.band();
    const std::int32_t columns = part.columns();
    const std::int32_t rows = band.first + band.rows;
    LoadedGrid loaded;
    Outcome read;
    try {
        if (has_extension(path, ".txt")) {
            TextGridResult r = read_text_grid_file(path, columns, rows);
            read = r.outcome;
            loaded = std::move(r.cells);
        } else if (has_extension(path, ".png")) {
            ImageGridResult r = read_png_grid_file(path, columns, rows, a.cell_types);
            read = r.outcome;
            loaded = std::move(r.cells);
        } else {
            RleResult r = read_rle_file(path, columns, visited_rows, to_cell(a.default_cell), rows);
            read = r.outcome;
            loaded = std::move(r.cells);
        }
    } catch (const std::bad_alloc&) {
        return Outcome::no_memory("Not enough memory to load the grid file '" + path + "'.");
    }
    if (!read) return read;
    for (std::int32_t y = band.first; y < std::min(rows, loaded.rows); ++y)
        for (std::int32_t x = 0; x < std::min(columns, loaded.columns); ++x)
            *part.at(a, x, y) = loaded.at(x, y);
    // Every rank knows the file's size; the cut is told as one process tells it, against the
    // whole grid's rows rather than those of this band.
    LoadedGrid whole;
    whole.columns = columns;
    whole.rows = visited_rows;
    whole.file_columns = loaded.file_columns;
    whole.file_rows = loaded.file_rows;
    Outcome started = Outcome::success();
    started.warning = cut_warning(path, whole);
    return started;
}

}  // namespace

std::int32_t largest_radius(const Automaton& a) {
    std::int32_t radius = 0;
    for (const CellType& type : a.cell_types)
        for (const Rule& rule : type.rules)
            for (const Condition& c : rule.conditions) radius = std::max(radius, c.radius);
    return radius;
}

void copy_rule_set(const Automaton& from, Automaton& to) {
    to.cell_types = from.cell_types;
    to.type_by_name = from.type_by_name;
    to.default_cell = from.default_cell;
    to.outside_cell = from.outside_cell;
    to.width = from.width;
    to.height = from.height;
}

std::optional<Automaton> make_band(const Automaton& rules, const Part& part, int& code) {
    const Band& band = part.band();
    std::optional<Automaton> made;
    try {
        made.emplace(part.columns(), band.local_rows);
    } catch (const std::bad_alloc&) {
    }
    const std::string no_band = "not enough memory for a band of " + std::to_string(part.columns()) +
                                " x " + std::to_string(band.local_rows) + " cells (rows " +
                                std::to_string(band.first) + " to " +
                                std::to_string(band.first + band.rows - 1) + " and their halos)";
    code = settle(part.world(), made ? runner::exit_ok : runner::exit_no_memory, no_band);
    if (code != runner::exit_ok) return std::nullopt;
    copy_rule_set(rules, *made);
    made->height = band.local_height;
    made->first_row = band.first_local_row();
    return made;
}

Outcome set_start(Automaton& a, const Part& part, const runner::Options& options,
                  const std::vector<runner::TypeShare>& shares, std::uint64_t seed,
                  std::int32_t visited_rows) {
    a.fill(to_cell(a.default_cell));
    Outcome started = Outcome::success();
    if (options.grid) {
        started = read_band(a, part, *options.grid, visited_rows);
        if (!started) return started;
    }
    if (options.fill) fill_band(a, part, shares, seed);
    return started;
}

}  // namespace cellsim::mpi
