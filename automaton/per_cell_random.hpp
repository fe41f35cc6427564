// The per-cell random mode: a rule's draw at a cell is a pure function of (seed, generation,
// cell, rule), so it is the same whatever was drawn before it, in whatever order or on whatever
// thread the cells are visited.
//
// The draw for rule k (its position in its cell type's list, from 0, counting every rule of the
// type) of the cell at column x, row y, in generation g, under a 64-bit seed s:
//     word = philox4x32_10(counter {x, y, g, k}, key {s & 0xffffffff, s >> 32})[0]
// and the rule fires when word % 100 < chance, as in visiting order it fires when
// rand() % 100 < chance: a chance of 100 or more always fires, 0 or less never does (neither
// needs the word). The other three words of the output are left unused.
#pragma once

#include <cstdint>

#include "automaton/philox.hpp"

namespace cellsim {

enum class RandomMode {
    Sequential,  // the C library's rand() sequence, drawn in visiting order
    PerCell,     // per_cell_number() below
};

struct PerCellKey {
    std::uint64_t seed = 0;
    std::uint32_t generation = 0;

    std::uint32_t number(std::int32_t x, std::int32_t y, std::uint32_t rule) const {
        const PhiloxCounter counter{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                    generation, rule};
        const PhiloxKey key{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
        return philox4x32_10(counter, key)[0];
    }

    bool fires(std::int32_t x, std::int32_t y, std::uint32_t rule, std::int32_t chance) const {
        if (chance >= 100) return true;
        if (chance <= 0) return false;
        return static_cast<std::int32_t>(number(x, y, rule) % 100) < chance;
    }
};

}  // namespace cellsim
