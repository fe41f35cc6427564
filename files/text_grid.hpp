// Text grid files: "C R" then the cell values row by row, any white space between numbers.
// Reading never touches the automaton until the whole file is known to be good.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"

namespace cellsim {

// Cells read from a grid file, cut to the grid, row by row as files hold them.
struct LoadedGrid {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::vector<Cell> values;  // cell (x, y) at y * columns + x
    std::int64_t file_columns = 0;  // the size the file gives, before the cut
    std::int64_t file_rows = 0;

    LoadedGrid() = default;
    LoadedGrid(std::int32_t c, std::int32_t r)
        : columns(c), rows(r), values(static_cast<std::size_t>(c) * static_cast<std::size_t>(r)) {}
    Cell& at(std::int32_t x, std::int32_t y) { return values[index(x, y)]; }
    Cell at(std::int32_t x, std::int32_t y) const { return values[index(x, y)]; }
    std::size_t index(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) +
               static_cast<std::size_t>(x);
    }
};

struct TextGridResult {
    Outcome outcome;
    LoadedGrid cells;  // cell (x, y) takes column x of row y of the file
};

// Consumes a text grid piece by piece, keeping only the values that fit the grid; memory stays
// bounded by the grid whatever the header claims.
class TextGridParser {
public:
    // A longer token cannot be a 32-bit number worth reading; it bounds the carry-over buffer.
    static constexpr std::size_t max_token = 4096;

    TextGridParser(std::int32_t max_columns, std::int32_t max_rows);

    // Reads the complete tokens of `text` and returns how many bytes it consumed; the caller hands
    // the rest back with more input. `last` marks the end of the file.
    std::size_t feed(std::string_view text, bool last);
    bool done() const { return state_ == State::Done || state_ == State::Failed; }
    TextGridResult take_result(const std::string& name);

private:
    enum class State { Columns, Rows, Values, Done, Failed };

    void take_token(std::string_view token);
    void take_number(std::int32_t value);
    void take_header(std::int32_t value);
    void take_value(std::int32_t value);
    void fail(std::string problem);
    void fail_at_end();

    std::int32_t max_columns_;
    std::int32_t max_rows_;
    State state_ = State::Columns;
    std::int32_t file_columns_ = 0;
    std::int64_t values_needed_ = 0;  // up to the last value that lands in the grid
    std::int64_t values_read_ = 0;
    std::int64_t x_ = 0;  // column in the file of the next value
    std::int32_t y_ = 0;
    std::int64_t line_ = 1;             // line of the next byte
    std::int64_t last_token_line_ = 1;  // where the file's numbers end
    LoadedGrid cells_;
    std::string problem_;
    std::int64_t problem_line_ = 0;
};

// Parses a whole text grid held in memory; `name` is the file named in messages.
TextGridResult parse_text_grid(std::string_view text, const std::string& name,
                               std::int32_t max_columns, std::int32_t max_rows);

// Fills `buffer` with the next bytes of a file: how many were read, 0 at its end, -1 on an error.
using ReadBytes = std::function<std::ptrdiff_t(std::span<char> buffer)>;

// Parses a text grid read in pieces through `read`.
TextGridResult read_text_grid(const ReadBytes& read, const std::string& name,
                              std::int32_t max_columns, std::int32_t max_rows);

// Parses the text grid file at `path`; a file that cannot be opened or read is "FILE NOT FOUND",
// a path that is no regular file (a FIFO, a device) is refused unopened.
TextGridResult read_text_grid_file(const std::string& path, std::int32_t max_columns,
                                   std::int32_t max_rows);

// The cells a grid file may set: the used part, as far as it is stored.
std::int32_t loadable_columns(const Automaton& automaton);
std::int32_t loadable_rows(const Automaton& automaton);

// "GRID CUT: PATH: 50 x 30 cells, of which the grid keeps 32 x 20" when the file gives more
// columns or rows than `cells` kept, else empty.
std::string cut_warning(const std::string& path, const LoadedGrid& cells);

// Fills `cells` with `default_cell`, then sets the cells of a loaded grid.
void replace_cells(Automaton& automaton, const LoadedGrid& loaded);

// Loads a text grid file into `cells`; a bad file leaves the automaton as it was, and so does
// running out of memory (an outcome with out_of_memory set).
Outcome load_text_grid(Automaton& automaton, const std::string& path);

// The longest side of a text grid this program saves: no grid file is read back with more.
constexpr std::int32_t max_saved_text_side = 32768;

// Why a used part of columns x rows cannot be saved as a text grid whose sides are at most
// most_columns x most_rows: "a grid of 40000 x 30 cells is too large to save (at most 32768 a
// side)"; empty when it can. Runners ask before the first generation, not after the run.
std::string text_grid_size_problem(std::int32_t columns, std::int32_t rows,
                                   std::int32_t most_columns = max_saved_text_side,
                                   std::int32_t most_rows = max_saved_text_side);

// Writes the used part as a text grid file: "W H", then H lines of W signed values. The file is
// replaced whole (io/atomic_file.hpp): a failed save leaves the old file as it was; a used
// part beyond max_saved_text_side is not saved (text_grid_size_problem).
Outcome save_text_grid(const Automaton& automaton, const std::string& path);

}  // namespace cellsim
