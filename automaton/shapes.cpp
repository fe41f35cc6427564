#include "automaton/shapes.hpp"

#include <cmath>

namespace cellsim {

float distance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    const float dx = static_cast<float>(std::llabs(std::int64_t{x1} - x2));
    const float dy = static_cast<float>(std::llabs(std::int64_t{y1} - y2));
    return std::sqrt(dx * dx + dy * dy);
}

// The single-precision test is monotonic in w, so a binary search finds the edge exactly.
std::int64_t circle_half_width(std::int64_t d, std::int32_t radius) {
    std::int64_t lo = 0, hi = radius;  // (0, d) is always inside for d <= radius
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo + 1) / 2;
        const bool inside = distance(0, 0, static_cast<std::int32_t>(mid),
                                     static_cast<std::int32_t>(d)) <= static_cast<float>(radius);
        if (inside) lo = mid; else hi = mid - 1;
    }
    return lo;
}

namespace shape_rows {

std::int64_t circle_positions(std::int32_t r) {
    // Past this radius the inscribed square alone has more positions than any count can show.
    if (r > (1 << 16)) return kManyPositions;
    std::int64_t total = 0;
    for (std::int64_t d = -std::int64_t{r}; d <= r; ++d)
        total += 2 * circle_half_width(magnitude(d), r) + 1;
    return total - 1;
}

}  // namespace shape_rows

}  // namespace cellsim
