// The model: the cells, the rule set and the step. Loading, saving, reporting and drawing are
// free functions of rules/, files/ and view/ that take it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automaton/parallel.hpp"
#include "automaton/per_cell_random.hpp"
#include "automaton/random.hpp"
#include "automaton/shapes.hpp"

namespace cellsim {

using Cell = std::int8_t;

// Every write into a cell keeps the low eight bits, read back as a signed number (200 -> -56).
constexpr Cell to_cell(std::int64_t v) { return static_cast<Cell>(static_cast<std::uint8_t>(v)); }

// Column-major grid of signed 8-bit cells addressed [x][y]; column x is one contiguous run of rows.
// Allocated once at the window size and never resized.
class CellGrid {
public:
    CellGrid() = default;
    CellGrid(std::int32_t columns, std::int32_t rows);

    // 0 where no cell is stored.
    Cell get_cell(std::int32_t x, std::int32_t y) const {
        return is_stored(x, y) ? cells_[index(x, y)] : Cell{0};
    }
    // Ignored where no cell is stored.
    void set_cell(std::int32_t x, std::int32_t y, Cell v) {
        if (is_stored(x, y)) cells_[index(x, y)] = v;
    }

    bool is_stored(std::int32_t x, std::int32_t y) const {
        return x >= 0 && x < columns_ && y >= 0 && y < rows_;
    }
    std::int32_t columns() const { return columns_; }
    std::int32_t rows() const { return rows_; }
    const Cell* column(std::int32_t x) const { return cells_.data() + index(x, 0); }
    Cell* column(std::int32_t x) { return cells_.data() + index(x, 0); }

private:
    std::size_t index(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(rows_) +
               static_cast<std::size_t>(y);
    }

    std::int32_t columns_ = 0;
    std::int32_t rows_ = 0;
    std::vector<Cell> cells_;
};

// What a neighbour beyond an edge of the used part reads. Fixed: outside_cell, and so do column 0
// and row 0. Periodic: the cell on the opposite side, every cell of the used part read as itself
// (a torus); PeriodicX and PeriodicY wrap one axis only (a cylinder) and keep the fixed edge on
// the other. The torus is the visited part: the used part as far as the grid holds it.
enum class Boundary : std::uint8_t { Fixed, Periodic, PeriodicX, PeriodicY };

inline constexpr Boundary kBoundaries[] = {Boundary::Fixed, Boundary::Periodic, Boundary::PeriodicX,
                                           Boundary::PeriodicY};
// As rule files spell it.
constexpr std::string_view boundary_name(Boundary b) {
    switch (b) {
        case Boundary::Fixed: return "fixed";
        case Boundary::Periodic: return "periodic";
        case Boundary::PeriodicX: return "periodic-x";
        case Boundary::PeriodicY: return "periodic-y";
    }
    return {};
}

constexpr bool wraps_x(Boundary b) { return b == Boundary::Periodic || b == Boundary::PeriodicX; }
constexpr bool wraps_y(Boundary b) { return b == Boundary::Periodic || b == Boundary::PeriodicY; }
// Position v on a wrapping axis of n positions: v modulo n, taken into [0, n) also for v < 0,
// where C++'s % keeps the sign of v.
constexpr std::int64_t wrap_coordinate(std::int64_t v, std::int64_t n) { return ((v % n) + n) % n; }
// Whether any position still reads outside_cell.
constexpr bool reads_outside(Boundary b) { return b != Boundary::Periodic; }

// On a wrapping boundary a neighbourhood is taken modulo the torus, so its work grows with the
// radius, not with the grid; the loader refuses larger radii there.
inline constexpr std::int32_t kMaxWrappingRadius = 1000;

struct Condition {
    std::vector<std::string> check_for;  // a name listed twice is counted twice
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t radius = 0;
    NeighbourhoodPattern pattern = PatternSquare;

    bool operator==(const Condition&) const = default;
};

struct Rule {
    std::string change_to;  // resolved through type_by_name only when the rule fires
    std::vector<Condition> conditions;
    std::int32_t chance = 100;  // percent
    // From 0 to 1; where set it decides in place of chance, for rates a whole percent cannot say.
    std::optional<double> probability = std::nullopt;

    bool operator==(const Rule&) const = default;
};

// A probability as the bound a random number of `bits` bits (31 for the C library's sequence, 32
// for the per-cell words) must lie below: p x 2^bits rounded to the nearest, so the rate is p
// within half of 2^-bits.
constexpr std::uint64_t probability_bound(double p, int bits) {
    const double scale = static_cast<double>(std::uint64_t{1} << bits);
    if (!(p > 0)) return 0;
    if (p >= 1) return std::uint64_t{1} << bits;
    return static_cast<std::uint64_t>(p * scale + 0.5);
}

struct CellType {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::vector<Rule> rules;  // tried in order; the first that fires wins

    bool operator==(const CellType&) const = default;
};

// 64 MiB: at 640x480 a few hundred rows of counts of a hundred tallies, or the sums of a dozen
// circles of radius 400, fit at once.
inline constexpr std::int64_t kDefaultCountingBudget = std::int64_t{64} << 20;

// What the step keeps from one generation to the next only to go faster: buffers the size of the
// grid, its threads, which number of threads was faster (step.cpp). No result depends on it, so
// a copy starts empty; it is made at the first step.
class StepWorkspace {
public:
    struct Parts;

    StepWorkspace();
    ~StepWorkspace();
    StepWorkspace(const StepWorkspace&);
    StepWorkspace& operator=(const StepWorkspace&);
    StepWorkspace(StepWorkspace&&) noexcept;
    StepWorkspace& operator=(StepWorkspace&&) noexcept;

    Parts& parts();

private:
    std::unique_ptr<Parts> parts_;
};

// Everything a step reads or changes is in here, so automata stepped one after the other or at
// once on different threads never change each other's results.
class Automaton {
public:
    // The grids get one cell per window pixel and keep that size for the whole run.
    Automaton(std::int32_t window_width, std::int32_t window_height);

    CellGrid cells;           // the current grid: edited, drawn, saved, written by the step
    CellGrid previous_cells;  // the grid as the current generation began; neighbours read it
    std::map<std::string, std::int32_t> type_by_name;
    std::vector<CellType> cell_types;  // a type's position is its cell-type index
    std::int32_t default_cell = 0;     // blank and erased cells
    std::int32_t outside_cell = -1;    // what positions beyond the grid read as
    std::int32_t width = 0;            // used part, in cells; set by every rule file
    std::int32_t height = 0;
    Boundary boundary = Boundary::Fixed;

    // Where the step's numbers come from (per_cell_random.hpp). By default they are
    // the C library's sequence, drawn from random_state; per cell, they depend on random_seed and
    // on the generation, which every step() moves on by one. seed() sets both.
    RandomMode random_mode = RandomMode::Sequential;
    std::uint64_t random_seed = 0;
    RandomState random_state;
    std::uint32_t generation = 0;
    // The row of the whole grid that row 0 here stands for, so that per-cell draws are keyed
    // by the cell's place in the whole grid: 0, except in cellsim-run-mpi, where each process
    // holds one band of rows of a grid split between processes.
    std::int32_t first_row = 0;

    // How many threads the step shares a generation's rows among: 0 (the default) for one or
    // all_cores(), whichever the step finds faster on this grid and rule set (step.cpp), or
    // exactly that many (more than the rows count as one a row). The grid and the numbers drawn
    // are the same for any number.
    std::int32_t threads = 0;

    // The memory, in bytes, the step's counting keeps within (tallies.hpp): past it, the grid
    // is counted in bands. Tests set a tiny one to make it work in bands.
    std::int64_t counting_budget = kDefaultCountingBudget;

    StepWorkspace workspace;

    std::int32_t window_width() const { return cells.columns(); }
    std::int32_t window_height() const { return cells.rows(); }
    // The part of the grid the step visits: the used part as far as the grid holds it.
    std::int32_t visited_columns() const { return std::max(0, std::min(width, cells.columns())); }
    std::int32_t visited_rows() const { return std::max(0, std::min(height, cells.rows())); }

    // Cell access (automaton.cpp).
    void fill(Cell v);

    // Both sources of the step's numbers start from `seed`: the sequence as after srand(seed),
    // and the per-cell draws keyed by it.
    void seed(unsigned seed) {
        random_seed = seed;
        random_state.seed_with(seed);
    }

    // Counting (counting.cpp).
    std::int32_t previous_cell(std::int32_t x, std::int32_t y) const;
    std::int32_t count_matches(std::vector<std::int32_t> types, std::int32_t x, std::int32_t y,
                               NeighbourhoodPattern pattern, std::int32_t radius) const;

    // The generation (step.cpp).
    void snapshot();
    bool condition_holds(const Condition& c, std::int32_t x, std::int32_t y) const;
    void step();
};

// Each type's name, in type order; "type N" for a type no name reaches.
std::vector<std::string> type_names(const Automaton& automaton);

}  // namespace cellsim
