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

std::optional<CellPosition> Viewport::cell_at(std::int64_t px, std::int64_t py) const {
    if (!drawable()) return std::nullopt;
    const std::int64_t qx = px - origin_x(), qy = py - origin_y();
    if (qx < 0 || qy < 0 || qx > columns().extent() || qy > rows().extent()) return std::nullopt;
    return CellPosition{band_at(qx, columns()).cell, band_at(qy, rows()).cell};
}

bool Viewport::zoom_allowed(std::int64_t zoom) const {
    if (zoom < 1 || !drawable()) return false;
    // The layout's pixel counts are 32-bit numbers.
    if (zoom > INT32_MAX / std::max(window_width_, window_height_)) return false;
    if (zoom == 1) return true;
    const std::int64_t step_x = window_width_ * zoom / used_width_;
    const std::int64_t step_y = window_height_ * zoom / used_height_;
    return std::min(step_x, step_y) <= kMaxCellStep;
}

std::int32_t Viewport::max_zoom() const {
    std::int64_t zoom = 1;
    while (zoom_allowed(zoom * 2)) zoom *= 2;
    return static_cast<std::int32_t>(zoom);
}

namespace {

// The layout pixel that takes the place of layout pixel q when the layout changes from `before`
// to `after`: the same share of the layout, moved onto the pixels that show the same cell if
// scaling alone missed them (the cells' starts round down at each zoom on their own).
std::int64_t rescaled(std::int64_t q, Axis before, Axis after) {
    std::int64_t r = q * after.pixels / before.pixels;
    if (q < 0 || q > before.extent()) return r;
    const std::int32_t cell = band_at(q, before).cell;
    const std::int64_t first = after.start(cell);
    // Empty when a later cell starts on the same pixel: the cell is then not shown at all.
    const std::int64_t last = cell == after.cells - 1 ? after.extent() : after.start(cell + 1) - 1;
    if (first <= last) r = std::clamp(r, first, last);
    return r;
}

}  // namespace

void Viewport::zoom_to(std::int32_t zoom, std::int64_t px, std::int64_t py) {
    const Axis columns_before = columns(), rows_before = rows();
    const std::int64_t qx = px + offset_x_, qy = py + offset_y_;
    zoom_ = zoom;
    offset_x_ = rescaled(qx, columns_before, columns()) - px;
    offset_y_ = rescaled(qy, rows_before, rows()) - py;
    keep_in_bounds();
}

bool Viewport::zoom_in(std::int64_t px, std::int64_t py) {
    if (!zoom_allowed(std::int64_t{zoom_} * 2)) return false;
    zoom_to(zoom_ * 2, px, py);
    return true;
}

bool Viewport::zoom_out(std::int64_t px, std::int64_t py) {
    if (zoom_ <= 1) return false;
    zoom_to(zoom_ / 2, px, py);
    return true;
}

void Viewport::pan(std::int64_t dx, std::int64_t dy) {
    offset_x_ += dx;
    offset_y_ += dy;
    keep_in_bounds();
}

void Viewport::keep_in_bounds() {
    // The layout is zoom times the window, so the window stays inside it at offsets from 0 to
    // (zoom - 1) times its size.
    const std::int64_t extra = zoom_ - 1;
    offset_x_ = std::clamp<std::int64_t>(offset_x_, 0, extra * window_width_);
    offset_y_ = std::clamp<std::int64_t>(offset_y_, 0, extra * window_height_);
}

}  // namespace cellsim
