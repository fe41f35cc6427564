// Counting exactly as the rules read, position by position: slow, obviously right, test-only.
#pragma once

#include <cstdint>
#include <vector>

#include "automaton/automaton.hpp"

namespace cellsim::testing {

inline bool in_neighbourhood(NeighbourhoodPattern p, std::int64_t dx, std::int64_t dy,
                             std::int32_t r) {
    if (!is_shape(p) || (dx == 0 && dy == 0)) return false;
    return shape(p).contains(dx, dy, r);
}

// Visits every position of the bounding square: keep r small.
inline std::int32_t naive_count(const Automaton& a, const std::vector<std::int32_t>& types,
                                std::int32_t x, std::int32_t y, NeighbourhoodPattern p,
                                std::int32_t r) {
    std::int64_t total = 0;
    for (std::int32_t t : types)
        for (std::int64_t dy = -r; dy <= r; ++dy)
            for (std::int64_t dx = -r; dx <= r; ++dx)
                if (in_neighbourhood(p, dx, dy, r) &&
                    a.previous_cell(static_cast<std::int32_t>(x + dx),
                                    static_cast<std::int32_t>(y + dy)) == t)
                    ++total;
    return static_cast<std::int32_t>(total);
}

}  // namespace cellsim::testing
