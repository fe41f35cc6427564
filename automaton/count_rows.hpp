// Neighbour counts for the step, one grid row at a time, by running sums over the previous
// generation instead of position-by-position reads.
//
// A type list is turned into an image u of the used part: u = (how often the cell's value is
// listed) - (how often outside_cell is listed) at cells that read as themselves, 0 at column 0
// and row 0 (which read as the outside cell) and beyond the grid. A neighbourhood of N positions
// then counts outside * N + (sum of u over the shape, centre included) - u(centre): positions
// beyond the grid need no reads and no bounds checks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "automaton/shapes.hpp"

namespace cellsim::rows {

// The u image of one type list over the used part, row-major. Only rows first .. last - 1 are
// held (a band of the grid, when memory is short); the others read as `zeros`, a row of 0s. The
// sums below are exact for every centre row whose shape reaches no row it does not hold.
struct ListImage {
    const std::int16_t* u = nullptr;  // row `first`
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
    const std::int16_t* zeros = nullptr;

    const std::int16_t* row(std::int32_t y) const {
        if (y < first || y >= last) return zeros;
        return u + static_cast<std::size_t>(y - first) * static_cast<std::size_t>(width);
    }
};

// Produces, for rows 0, 1, 2, ... in turn, the sum of u over a shape minus u at the centre.
class ShapeSums {
public:
    virtual ~ShapeSums() = default;
    virtual void fill(std::int32_t y, std::int32_t* out) = 0;
    // The same where every count fits 16 bits (narrow_counts).
    virtual void fill(std::int32_t y, std::int16_t* out) = 0;
};

// Whether every sum of a shape over an image whose values lie within +-largest fits 16 bits.
bool narrow_sums(NeighbourhoodPattern pattern, std::int32_t radius, std::int64_t largest);

// The largest buffer of a shape's sums, kept from one generation to the next.
struct SumStorage {
    std::vector<std::uint32_t> wide;
    std::vector<std::uint16_t> narrow;
};

// Sums for one shape and radius (radius >= 1) of an image whose values lie within +-largest,
// for centre rows start, start + 1, ...; the image must hold rows start - radius on (or from
// 0), and whatever rows below the last centre row the shape reaches.
std::unique_ptr<ShapeSums> make_shape_sums(const ListImage& image, NeighbourhoodPattern pattern,
                                           std::int32_t radius, std::int32_t largest, SumStorage& storage,
                                           std::int32_t start = 0);

// About the most memory make_shape_sums takes for a shape over a width x height image (sums of
// 32 bits; 16-bit sums take less), in bytes.
std::int64_t sums_bytes(NeighbourhoodPattern pattern, std::int32_t radius, std::int32_t width,
                        std::int32_t height);

// The shapes' position counts (shapes.hpp), which the row sums are sized by, known here too.
using cellsim::shape_positions;

}  // namespace cellsim::rows
