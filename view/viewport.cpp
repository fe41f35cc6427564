#include "view/viewport.hpp"

#include <algorithm>

namespace cellsim {

CellRect cell_rect(std::int32_t x, std::int32_t y, Axis columns, Axis rows, std::int64_t x0,
                   std::int64_t y0) {
    const std::int64_t x1 = x0 + columns.start(x);
    const std::int64_t y1 = y0 + rows.start(y);
    return {x1, y1, x1 + columns.size(), y1 + rows.size()};
}

Band band_at(std::int64_t p, Axis axis) {
    // The last cell starting at or before p: the largest i with i * pixels / cells <= p.
    const std::int64_t last_cell = std::int64_t{axis.cells} - 1;
    const std::int64_t i = std::min(last_cell, ((p + 1) * axis.cells - 1) / axis.pixels);
    // The step to the next cell is never more than the rectangle's length, so the cell owns every
    // pixel up to the next cell's start; the last cell owns its whole rectangle.
    const std::int64_t last = i == last_cell ? axis.extent() : axis.start(i + 1) - 1;
    return {static_cast<std::int32_t>(i), axis.start(i), last};
}

CellRect Viewport::cell_rect(std::int32_t x, std::int32_t y) const {
    return cellsim::cell_rect(x, y, columns(), rows(), origin_x(), origin_y());
}

namespace {

// Along one axis: the cell a pixel of the (zoomed) layout picks, -1 before the first.
std::int64_t cell_index_at(std::int64_t p, Axis axis) {
    const std::int64_t cell_size = axis.size();
    if (cell_size > 0) return p >= 0 ? p / cell_size : -1;
    if (p < 0) return -1;
    // The last cell whose first pixel lies at or before p.
    return ((p + 1) * axis.cells - 1) / axis.pixels;
}

}  // namespace

std::optional<CellPosition> Viewport::cell_at(std::int64_t px, std::int64_t py) const {
    if (used_width_ <= 0 || used_height_ <= 0) return std::nullopt;  // no cell is drawn
    const std::int64_t x = cell_index_at(px - origin_x(), columns());
    const std::int64_t y = cell_index_at(py - origin_y(), rows());
    if (x < 0 || y < 0 || x > INT32_MAX || y > INT32_MAX) return std::nullopt;
    return CellPosition{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

}  // namespace cellsim
