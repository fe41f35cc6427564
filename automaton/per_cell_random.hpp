// The per-cell random mode: a rule's draw at a cell is a pure function of (seed, generation,
// cell, rule), so it is the same whatever was drawn before it, in whatever order or on whatever
// thread the cells are visited.
//
// The draw for rule k (its position in its cell type's list, from 0, counting every rule of the
// type) of the cell at column x, row y, in generation g, under a 64-bit seed s:
//     word = philox4x32_10(counter {x / 4, y, g, k}, key {s & 0xffffffff, s >> 32})[x % 4]
// and the rule fires when word % 100 < chance, as in visiting order it fires when
// rand() % 100 < chance: a chance of 100 or more always fires, 0 or less never does (neither
// needs the word). One output of the generator serves four neighbouring cells of a row: the
// step makes the words of whole rows at once, and a word costs a quarter of an output.
#pragma once

#include <cstdint>

#include "automaton/philox.hpp"

namespace cellsim {

enum class RandomMode {
    Sequential,  // the C library's rand() sequence, drawn in visiting order
    PerCell,     // PerCellKey below
};

struct PerCellKey {
    std::uint64_t seed = 0;
    std::uint32_t generation = 0;

    std::uint32_t number(std::int32_t x, std::int32_t y, std::uint32_t rule) const {
        const auto column = static_cast<std::uint32_t>(x);
        const PhiloxCounter counter{column / 4, static_cast<std::uint32_t>(y), generation, rule};
        return philox4x32_10(counter, philox_key())[column % 4];
    }

    bool fires(std::int32_t x, std::int32_t y, std::uint32_t rule, std::int32_t chance) const {
        if (chance >= 100) return true;
        if (chance <= 0) return false;
        return static_cast<std::int32_t>(number(x, y, rule) % 100) < chance;
    }

    // A rule given as a probability: fires where the word is below its bound
    // (probability_bound(p, 32)).
    bool fires_below(std::int32_t x, std::int32_t y, std::uint32_t rule, std::uint64_t bound) const {
        return number(x, y, rule) < bound;
    }

    PhiloxKey philox_key() const {
        return {static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
    }
};

// residues[x] = number(x, y, rule) % 100 for every x from 0 to `width` rounded up to a multiple
// of kResidueRun: the buffer must hold that many.
inline constexpr std::int32_t kResidueRun = 64;
void per_cell_residues(const PerCellKey& key, std::int32_t y, std::uint32_t rule, std::int32_t width,
                       std::uint8_t* residues);

// misses[x] = 0 where number(x, y, rule) < bound, else 1, for the same cells: a row compared as
// residues are, with a chance of 1.
void per_cell_misses(const PerCellKey& key, std::int32_t y, std::uint32_t rule, std::int32_t width,
                     std::uint64_t bound, std::uint8_t* misses);

// The same made by one instruction set, for the tests: each exists where the processor runs it.
enum class ResidueCode { Plain, Avx2, Avx512 };
bool residue_code_runs(ResidueCode code);
void per_cell_residues(ResidueCode code, const PerCellKey& key, std::int32_t y, std::uint32_t rule,
                       std::int32_t width, std::uint8_t* residues);

}  // namespace cellsim
