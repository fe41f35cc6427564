// How cellsim-run-mpi splits a grid between processes: horizontal bands of the rows a generation
// visits, one per rank, each held with the rows around it that its cells read.
//
// A rank's automaton is an ordinary one whose row 0 stands for grid row `first - above`, so the
// engine's own edges do the work of the whole grid's:
//   * rank 0 starts at grid row 0, which reads as outside_cell there as in one process;
//   * a rank further down holds `halo` rows from the rank above, and over them one row that no
//     cell of its band reads (the engine reads row 0 as outside_cell), unless the halo reaches
//     grid row 0, which then is its row 0;
//   * the last rank's automaton is as high as the rule file's grid, so that the rows beyond the
//     window read 0 and those beyond the grid outside_cell, as in one process; the others end
//     with `halo` rows from the rank below.
// Where the rows wrap (a torus, or a cylinder around the rows), every rank holds `halo` rows
// from the rank above and below it, rank 0's above from the last rank and the last rank's below
// from rank 0, over its own row 0 that no cell of its band reads; each automaton then keeps a
// fixed edge at its top and bottom, and wraps its columns where the grid does.
// The engine also steps the halo rows, with wrong neighbours; they are replaced from the
// neighbours before every generation, and never counted or saved.
#pragma once

#include <algorithm>
#include <cstdint>

namespace cellsim::mpi {

struct Band {
    std::int32_t first = 0;         // the grid row the band starts at
    std::int32_t rows = 0;          // the band's rows
    std::int32_t above = 0;         // rows held above the band: the halo, and row 0's stand-in
    std::int32_t halo_above = 0;    // rows received from the rank above
    std::int32_t halo_below = 0;    // rows received from the rank below
    std::int32_t local_rows = 0;    // rows the rank stores
    std::int32_t local_height = 0;  // the rank's automaton's height

    std::int32_t first_local_row() const { return first - above; }  // grid row of local row 0
};

// Rank `rank` of `ranks`' band of `visited_rows` (the rows a generation visits) of a grid
// `height` rows high, whose rules read up to `radius` rows away. Bands differ by at most one
// row, the taller ones first. Meaningful when every band has at least `radius` rows.
// wrap_rows: the grid's rows wrap, and there is more than one rank.
constexpr Band band_of(int rank, int ranks, std::int32_t visited_rows, std::int32_t height,
                       std::int32_t radius, bool wrap_rows = false) {
    Band b;
    const std::int32_t base = visited_rows / ranks;
    const std::int32_t extra = visited_rows % ranks;
    b.rows = base + (rank < extra ? 1 : 0);
    b.first = rank * base + std::min(rank, extra);
    const bool top = rank == 0 && !wrap_rows, bottom = rank == ranks - 1 && !wrap_rows;
    b.halo_above = top ? 0 : radius;
    b.halo_below = bottom ? 0 : radius;
    b.above = top ? 0 : (b.first <= radius && !wrap_rows ? b.first : radius + 1);
    b.local_rows = b.above + b.rows + b.halo_below;
    b.local_height = bottom ? height - b.first + b.above : b.local_rows;
    return b;
}

}  // namespace cellsim::mpi
