// Where the cells of the grid land in the window, and which cell a pixel picks. No library
// needed: the drawing code, the painting code and their tests share these.
#pragma once

#include <cstdint>
#include <optional>

#include "automaton/automaton.hpp"

namespace cellsim {

// One direction of the layout: `cells` cells spread over `pixels` window pixels. Cell i starts at
// pixel i * pixels / cells (product first, then a truncating division) and its rectangle is
// pixels / cells + 1 pixels long, so neighbours overlap by one pixel where the steps are even and
// the later cell (right or lower) owns the shared pixels.
struct Axis {
    std::int32_t cells = 0;
    std::int32_t pixels = 0;

    bool drawable() const { return cells > 0 && pixels > 0; }
    std::int64_t start(std::int64_t i) const { return i * pixels / cells; }
    std::int64_t size() const { return pixels / cells; }
    // The last pixel that any cell's rectangle reaches.
    std::int64_t extent() const { return start(cells - 1) + size(); }
};

// A cell's rectangle, both corners inclusive, in the order the rectangle fill takes them.
struct CellRect {
    std::int64_t x1, y1, x2, y2;
};

CellRect cell_rect(std::int32_t x, std::int32_t y, Axis columns, Axis rows, std::int64_t x0,
                   std::int64_t y0);

// A run of pixels along one axis that shows one cell once every cell has been drawn in order.
struct Band {
    std::int32_t cell;   // the cell drawn last over these pixels
    std::int64_t first;  // pixels, relative to the grid's origin, inclusive
    std::int64_t last;
};

// The band holding pixel p (0 <= p <= axis.extent()). Bands tile 0..extent() without gaps; there
// are at most min(cells, pixels + 1) of them, so a grid wider than the window costs no more to
// draw.
Band band_at(std::int64_t p, Axis axis);


// A cell position that a pixel picks, within the used part.
struct CellPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The one mapping between window pixels and cells, both ways. At zoom 1 and offset 0 it is the
// fitted view: the used part spread over the whole window. A zoom of z lays the cells out over
// z times the window, and the offset (in pixels of that enlarged layout) is the part scrolled
// off the top-left corner.
//
// The fitted view already shows the whole used part (however many cells that is), so it is also
// the widest view: zoom never goes below 1, and zoom 1 always has offset 0. Zooming doubles or
// halves; the operations keep the window inside the layout (never a pixel beyond the used part's
// edge), so the grid cannot be scrolled out of sight.
class Viewport {
public:
    // Zooming in stops once a cell would step more than this many pixels along both axes.
    static constexpr std::int64_t kMaxCellStep = 128;

    Viewport() = default;
    Viewport(std::int32_t window_width, std::int32_t window_height, std::int32_t used_width,
             std::int32_t used_height)
        : window_width_(window_width), window_height_(window_height), used_width_(used_width),
          used_height_(used_height) {}

    Axis columns() const { return {used_width_, window_width_ * zoom_}; }
    Axis rows() const { return {used_height_, window_height_ * zoom_}; }
    bool drawable() const { return columns().drawable() && rows().drawable(); }
    // Where cell (0, 0) starts, in window pixels.
    std::int64_t origin_x() const { return -offset_x_; }
    std::int64_t origin_y() const { return -offset_y_; }

    // The rectangle cell (x, y) is drawn as, in window pixels.
    CellRect cell_rect(std::int32_t x, std::int32_t y) const;

    // The cell whose colour window pixel (px, py) shows: the last one drawn over it, the inverse
    // of cell_rect at every zoom. A click paints it, so a click never reaches a cell that is not
    // drawn. Nothing where the pixel lies outside the laid-out cells.
    std::optional<CellPosition> cell_at(std::int64_t px, std::int64_t py) const;

    // The largest zoom this window and used part allow (1 when nothing is drawn).
    std::int32_t max_zoom() const;
    // Doubles (or halves) the zoom, keeping the cell shown at window pixel (px, py) under it as
    // far as the window's bounds allow (zooming in always can). False when the zoom is already
    // at its limit.
    bool zoom_in(std::int64_t px, std::int64_t py);
    bool zoom_out(std::int64_t px, std::int64_t py);
    // Moves the view by (dx, dy) window pixels: the cells move the other way. Kept in bounds.
    void pan(std::int64_t dx, std::int64_t dy);
    // Back to the fitted view.
    void fit() {
        zoom_ = 1;
        offset_x_ = offset_y_ = 0;
    }

    // Scrolls so that pixel (x, y) of the laid-out cells sits at the window's top-left corner,
    // anywhere, without keeping in bounds: for drawing a layout at a chosen place.
    void scroll_to(std::int64_t x, std::int64_t y) {
        offset_x_ = x;
        offset_y_ = y;
    }

    std::int32_t window_width() const { return window_width_; }
    std::int32_t window_height() const { return window_height_; }
    std::int32_t used_width() const { return used_width_; }
    std::int32_t used_height() const { return used_height_; }
    std::int32_t zoom() const { return zoom_; }
    std::int64_t offset_x() const { return offset_x_; }
    std::int64_t offset_y() const { return offset_y_; }

private:
    bool zoom_allowed(std::int64_t zoom) const;
    void zoom_to(std::int32_t zoom, std::int64_t px, std::int64_t py);
    void keep_in_bounds();

    std::int32_t window_width_ = 0;
    std::int32_t window_height_ = 0;
    std::int32_t used_width_ = 0;
    std::int32_t used_height_ = 0;
    std::int32_t zoom_ = 1;
    std::int64_t offset_x_ = 0;
    std::int64_t offset_y_ = 0;
};

// The view the program opens with (and F returns to): the used part fitted to the window.
inline Viewport fitted_view(const Automaton& automaton) {
    return {automaton.window_width(), automaton.window_height(), automaton.width, automaton.height};
}

}  // namespace cellsim
