// A rank's band of the grid in its automaton (bands.hpp), and the halo rows it takes from the
// ranks above and below before every generation.
#pragma once

#include <mpi.h>

#include <cstdint>
#include <optional>

#include "automaton/automaton.hpp"
#include "tools/mpi/bands.hpp"
#include "tools/mpi/world.hpp"
#include "tools/runner/loop.hpp"

namespace cellsim::mpi {

// Message tags: the text of a grid travels apart from rows of cells.
inline constexpr int kTextTag = 1;
inline constexpr int kBandTag = 2;

// Rows of a column-major grid as one MPI datatype: `rows` rows of `columns` columns, each
// column `stride` cells long. Freed with the object.
class RowBlock {
public:
    RowBlock(std::int32_t columns, std::int32_t rows, std::int32_t stride);
    ~RowBlock();
    RowBlock(const RowBlock&) = delete;
    RowBlock& operator=(const RowBlock&) = delete;
    MPI_Datatype type() const { return type_; }

private:
    MPI_Datatype type_ = MPI_DATATYPE_NULL;
};

// One rank's part of the run.
class Part {
public:
    Part(const World& world, const Band& band, std::int32_t columns);

    const World& world() const { return world_; }
    const Band& band() const { return band_; }
    std::int32_t columns() const { return columns_; }  // the columns a generation visits

    // The band's grid row y (band().first <= y < band().first + band().rows), cell x.
    Cell* at(Automaton& a, std::int32_t x, std::int32_t y) const {
        return a.cells.column(x) + (y - band_.first_local_row());
    }
    const Cell* at(const Automaton& a, std::int32_t x, std::int32_t y) const {
        return a.cells.column(x) + (y - band_.first_local_row());
    }

    // Replaces the halo rows with the neighbours' band rows, as they are now. Every rank calls it.
    void exchange_halos(Automaton& a) const;

private:
    const World& world_;
    Band band_;
    std::int32_t columns_;
    std::optional<RowBlock> halo_;  // the halo's rows, as sent and received
};

// A generation of the band: the halos brought up to date, then the engine's step. A failure is
// told by the rank it happened on and ends the run on every rank, with the code they agree on.
runner::StepHook band_step(Automaton& a, const Part& part);

}  // namespace cellsim::mpi
