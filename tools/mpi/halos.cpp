/*
 * Steps a rank's band, first refreshing the rows it borrows from its neighbours. Part's
 * constructor prepares one datatype for a block of halo rows, exchange_halos() swaps such blocks
 * with the ranks above and below, and band_step() joins the exchange, the engine's step and the
 * agreement on its outcome into one hook. Both the exchange and the agreement wait for other
 * ranks, so all ranks must run the hook equally often.
 */
#include "tools/mpi/halos.hpp"

#include <algorithm>
#include <string>

#include "automaton/generation.hpp"

namespace cellsim::mpi {

RowBlock::RowBlock(std::int32_t columns, std::int32_t rows, std::int32_t stride) {
    // One run of `rows` cells per column, the runs `stride` cells apart: 3 columns, 2 rows and
    // stride 10 pick cells 0-1, 10-11 and 20-21.
    MPI_Type_vector(columns, rows, stride, MPI_SIGNED_CHAR, &type_);
    MPI_Type_commit(&type_);
}

RowBlock::~RowBlock() { MPI_Type_free(&type_); }

Part::Part(const World& world, const Band& band, std::int32_t columns)
    : world_(world), band_(band), columns_(columns) {
    // A band may have a halo on one side only, so the larger of the two gives the depth.
    const std::int32_t depth = std::max(band_.halo_above, band_.halo_below);
    if (depth > 0 && columns_ > 0) halo_.emplace(columns_, depth, band_.local_rows);
}

void Part::exchange_halos(Automaton& a) const {
    if (!halo_) return;
    const std::int32_t depth = std::max(band_.halo_above, band_.halo_below);
    const RowBlock& block = *halo_;
    // A transfer with MPI_PROC_NULL returns at once and moves nothing, so ranks at the edges make
    // the same two calls as the rest.
    const int up = band_.halo_above > 0 ? world_.rank - 1 : MPI_PROC_NULL;
    const int down = band_.halo_below > 0 ? world_.rank + 1 : MPI_PROC_NULL;
    Cell* base = a.cells.column(0);
    // With 2 rows above, 5 of its own and depth 2, top is 2 and end 7: rows 5-6 go down, 0-1 are
    // filled from above, 2-3 go up and 7-8 are filled from below.
    const std::int32_t top = band_.above, end = band_.above + band_.rows;
    // Downwards: the band's last rows to the rank below, the rank above's into the top halo.
    Cell* send_down = down != MPI_PROC_NULL ? base + (end - depth) : base;
    Cell* into_top = up != MPI_PROC_NULL ? base + (top - depth) : base;
    MPI_Sendrecv(send_down, down != MPI_PROC_NULL ? 1 : 0, block.type(), down, kBandTag, into_top,
                 up != MPI_PROC_NULL ? 1 : 0, block.type(), up, kBandTag, MPI_COMM_WORLD,
                 MPI_STATUS_IGNORE);
    // Upwards: the band's first rows to the rank above, the rank below's into the bottom halo.
    Cell* send_up = up != MPI_PROC_NULL ? base + top : base;
    Cell* into_bottom = down != MPI_PROC_NULL ? base + end : base;
    MPI_Sendrecv(send_up, up != MPI_PROC_NULL ? 1 : 0, block.type(), up, kBandTag, into_bottom,
                 down != MPI_PROC_NULL ? 1 : 0, block.type(), down, kBandTag, MPI_COMM_WORLD,
                 MPI_STATUS_IGNORE);
}

runner::StepHook band_step(Automaton& a, const Part& part) {
    return [&a, &part](std::uint64_t generation) {
        part.exchange_halos(a);
        const Outcome done = next_generation(a);
        if (!done) tell_rank(part.world(), "generation " + std::to_string(generation) + ": " + done.message);
        // The agreement is reached even after a local failure, since the other ranks wait in it.
        // The outcomes carry no text because the failing rank has already told it.
        switch (agree(code_of(done))) {
            case runner::exit_ok: return Outcome::success();
            case runner::exit_no_memory: return Outcome::no_memory({});
            default: return Outcome::failure({});
        }
    };
}

}  // namespace cellsim::mpi
