// What the ranks bring together on rank 0: the population of the whole grid for the samples,
// and the grid itself for the final outputs. Every rank calls each of these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "automaton/automaton.hpp"
#include "automaton/population.hpp"
#include "files/file_notes.hpp"
#include "tools/mpi/halos.hpp"

namespace cellsim::mpi {

// The population of the whole grid as count_population() gives it, on rank 0; nullopt elsewhere.
std::optional<Population> gather_population(const Automaton& a, const Part& part);

// The same on every rank, for what every rank must decide alike (whether --until holds).
Population population_everywhere(const Automaton& a, const Part& part);

// A hash of the whole grid's visited part, the same on every rank: each band's hash of its own
// rows, combined in the order of the bands. It tells a grid that repeats (--until steady and
// cycle:K) without any rank holding more than its band.
std::uint64_t grid_hash_everywhere(const Automaton& a, const Part& part);

// Why the used part cannot be saved as a text grid: the ranks save one as large as the window's
// storage, or as large as cellsim-run saves, whichever is larger. Empty when it can.
std::string saved_text_problem(const Automaton& rules, std::int32_t window_width,
                               std::int32_t window_height);

// --save-text: rank 0 writes the file as the other ranks send it their rows as text, rank after
// rank, so that no rank ever holds more than a piece of it. Returns the code every rank ends
// with.
int save_text(const Automaton& a, const Automaton& rules, const Part& part, const std::string& path,
              std::int32_t window_width, std::int32_t window_height);

// --save-image (.png): the bands gathered into one grid on rank 0, written as cellsim-run
// writes it. A picture is at most 32768 pixels a side, so the grid fits one machine.
// `notes` go into the PNG's text chunks (--provenance).
int save_image(const Automaton& a, const Automaton& rules, const Part& part, const std::string& path,
               std::int32_t scale, std::int32_t visited_rows, FileNotes notes = {});

}  // namespace cellsim::mpi
