/*
 * Turns a grid stored by columns into image rows of palette entries. The constructor fixes the
 * sizes and palette; for_each_row refuses to run if problem() objects, then turns 64 cell rows at
 * a time and hands each to the callback `scale` times. The automaton is held by reference, so it
 * must outlive this object.
 */
#include "files/grid_pixels.hpp"

#include <algorithm>

#include "files/default_palette.hpp"

namespace cellsim {

// Sizes are cut to what the grid stores, and the products are 64-bit: 40000 cells at scale 100000
// make 4000000000, too large for 32 bits but still reported correctly by problem().
GridPixels::GridPixels(const Automaton& automaton, std::int32_t scale)
    : automaton_(automaton),
      scale_(scale),
      columns_(std::clamp(automaton.width, 0, automaton.cells.columns())),
      rows_(std::clamp(automaton.height, 0, automaton.cells.rows())),
      pixel_width_(columns_ * scale_),
      pixel_height_(rows_ * scale_),
      palette_(cell_colours(automaton)) {}

std::string GridPixels::problem() const {
    if (scale_ < 1) return "a scale of " + std::to_string(scale_) + " pixels per cell";
    if (pixel_width_ < 1 || pixel_height_ < 1 || pixel_width_ > max_image_side ||
        pixel_height_ > max_image_side) {
        return "an image of " + std::to_string(pixel_width_) + " x " +
               std::to_string(pixel_height_) + " pixels cannot be made (at most " +
               std::to_string(max_image_side) + " a side)";
    }
    return {};
}

bool GridPixels::for_each_row(const std::function<bool(std::span<std::uint8_t>)>& row) const {
    if (!problem().empty()) return false;
    const auto columns = static_cast<std::size_t>(columns_);
    const auto scale = static_cast<std::size_t>(scale_);
    // Cells are stored by columns; a band of rows turned at once keeps reads and writes in cache.
    constexpr std::int64_t band_rows = 64;
    std::vector<std::uint8_t> band(columns * band_rows);
    std::vector<std::uint8_t> pixels(columns * scale);
    for (std::int64_t y0 = 0; y0 < rows_; y0 += band_rows) {
        // The last band may be short: 150 rows go as 0 to 63, 64 to 127 and 128 to 149.
        const std::int64_t y1 = std::min(rows_, y0 + band_rows);
        for (std::size_t x = 0; x < columns; ++x) {
            const Cell* column = automaton_.cells.column(static_cast<std::int32_t>(x));
            for (std::int64_t y = y0; y < y1; ++y) {
                // The band is laid out by rows, and the cast keeps the low eight bits, so a value
                // of 300 becomes entry 44.
                band[static_cast<std::size_t>(y - y0) * columns + x] =
                    static_cast<std::uint8_t>(column[y]);
            }
        }
        for (std::int64_t y = y0; y < y1; ++y) {
            const std::uint8_t* cells = band.data() + static_cast<std::size_t>(y - y0) * columns;
            for (std::int64_t copy = 0; copy < scale_; ++copy) {
                // Rebuilt every time: the consumer may change the row (giflib masks it in place).
                if (scale == 1) {
                    std::copy_n(cells, columns, pixels.begin());
                } else {
                    // At scale 3, cells 1 2 become 1 1 1 2 2 2, and the copy loop sends that row
                    // three times.
                    for (std::size_t x = 0; x < columns; ++x) {
                        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(x * scale), scale,
                                    cells[x]);
                    }
                }
                if (!row(pixels)) return false;
            }
        }
    }
    return true;
}

}  // namespace cellsim
