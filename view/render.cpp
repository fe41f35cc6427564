/*
 * Turns cell values and a viewport's layout into pixels. Drawing the cells clips each axis once
 * into bands, builds a colour table for that call, then fills every column-row crossing by direct
 * bytes or by rectangles. The grid lines reuse the same bands, while the outline asks the viewport
 * which cell a pixel shows. No state is kept between calls, and lines, outline and status text go
 * over what the bitmap holds, so the cells must be drawn first. Colours come from makecol, so in
 * 8-bit mode the palette must be set beforehand.
 */
#include "view/render.hpp"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "view/viewport.hpp"

namespace cellsim {

namespace {
constexpr int kGrey = 150;  // cells (and the status line) whose index names no type
}  // namespace

// Grey goes in first so that every index has a colour. Types can then claim only entries 0 to 127,
// as INT8_MAX + 1 is 128: with 200 types, entries 128 to 255 stay grey.
CellColours cell_colour_indices(const Automaton& a) {
    CellColours colours;
    colours.fill(makecol(kGrey, kGrey, kGrey));
    const std::size_t drawable = std::min<std::size_t>(a.cell_types.size(), INT8_MAX + 1);
    for (std::size_t v = 0; v < drawable; ++v) {
        const CellType& t = a.cell_types[v];
        colours[v] = makecol(t.r, t.g, t.b);
    }
    return colours;
}

namespace {

// The cast keeps a negative value inside the table: -1 reads entry 255, which is grey.
int colour_of(const CellColours& colours, Cell v) {
    return colours[static_cast<std::uint8_t>(v)];
}

// The part of the bitmap that drawing may touch, half-open: [left, right) x [top, bottom).
struct Clip {
    std::int64_t left, top, right, bottom;
};

// The library's cr and cb already lie one past the last pixel, so they suit the half-open form
// unchanged.
Clip clip_of(const BITMAP* b) {
    if (!b->clip) return {0, 0, b->w, b->h};
    return {std::max(b->cl, 0), std::max(b->ct, 0), std::min(b->cr, b->w), std::min(b->cb, b->h)};
}

// The bands of one axis that fall inside [lo, hi) once shifted by origin, clipped to it.
std::vector<Band> visible_bands(Axis axis, std::int64_t origin, std::int64_t lo, std::int64_t hi) {
    std::vector<Band> bands;
    const std::int64_t first = std::max<std::int64_t>(lo - origin, 0);
    const std::int64_t last = std::min(hi - 1 - origin, axis.extent());
    // Steps from band to band, not pixel to pixel. With 4 cells over 10 pixels, origin -3 and lo
    // 0, p starts at 3, inside cell 1's band of 2 to 4, which comes out as window pixels 0 to 1.
    for (std::int64_t p = first; p <= last;) {
        Band b = band_at(p, axis);
        // Starts at p, not at the cell's own start, so a band cut by the clip begins at the clip's
        // edge. draw_grid_lines relies on this to recognise a cut band.
        b.first = p + origin;
        b.last = std::min(b.last, last) + origin;
        bands.push_back(b);
        p = b.last - origin + 1;
    }
    return bands;
}

void fill_with_rectangles(const Automaton& a, BITMAP* bitmap, const std::vector<Band>& columns,
                          const std::vector<Band>& rows, const CellColours& colours) {
    for (const Band& row : rows)
        for (const Band& column : columns)
            rectfill(bitmap, static_cast<int>(column.first), static_cast<int>(row.first),
                     static_cast<int>(column.last), static_cast<int>(row.last),
                     colour_of(colours, a.cells.get_cell(column.cell, row.cell)));
}

// 8-bit memory bitmaps hold one byte per pixel behind line[y]: write a band's first pixel row, then
// copy it to the band's other rows.
void fill_with_direct_writes(const Automaton& a, BITMAP* bitmap, const std::vector<Band>& columns,
                             const std::vector<Band>& rows, const CellColours& colours) {
    if (columns.empty()) return;
    const std::int64_t left = columns.front().first;
    // The bands leave no gaps between them, so one run from the first to the last covers the whole
    // visible row.
    const auto length = static_cast<std::size_t>(columns.back().last - left + 1);
    for (const Band& row : rows) {
        unsigned char* line = bitmap->line[row.first] + left;
        for (const Band& column : columns) {
            const auto colour = static_cast<unsigned char>(
                colour_of(colours, a.cells.get_cell(column.cell, row.cell)));
            // These writes bypass the library's clipping: only the bands' having been cut to the
            // clip keeps them inside the bitmap.
            std::memset(bitmap->line[row.first] + column.first, colour,
                        static_cast<std::size_t>(column.last - column.first + 1));
        }
        for (std::int64_t y = row.first + 1; y <= row.last; ++y)
            std::memcpy(bitmap->line[y] + left, line, length);
    }
}

bool takes_direct_writes(BITMAP* bitmap) {
    return is_memory_bitmap(bitmap) && !is_sub_bitmap(bitmap) && bitmap_color_depth(bitmap) == 8;
}

}  // namespace

void draw_cells(const Automaton& a, const Viewport& viewport, BITMAP* bitmap, CellFill fill) {
    // An axis without cells or pixels would make the band arithmetic divide by zero.
    if (!viewport.drawable()) return;
    const Clip clip = clip_of(bitmap);
    const std::vector<Band> column_bands =
        visible_bands(viewport.columns(), viewport.origin_x(), clip.left, clip.right);
    const std::vector<Band> row_bands =
        visible_bands(viewport.rows(), viewport.origin_y(), clip.top, clip.bottom);
    const CellColours colours = cell_colour_indices(a);
    if (fill == CellFill::Fastest && takes_direct_writes(bitmap))
        fill_with_direct_writes(a, bitmap, column_bands, row_bands, colours);
    else
        fill_with_rectangles(a, bitmap, column_bands, row_bands, colours);
}

void draw_grid_lines(const Viewport& viewport, BITMAP* bitmap) {
    if (!viewport.drawable()) return;
    const Clip clip = clip_of(bitmap);
    const int grey = makecol(128, 128, 128);
    const Axis columns = viewport.columns(), rows = viewport.rows();
    // Only as far as the cells reach: the white beyond the used part stays white.
    const std::int64_t top = std::max(clip.top, viewport.origin_y());
    const std::int64_t bottom = std::min(clip.bottom - 1, viewport.origin_y() + rows.extent());
    const std::int64_t left = std::max(clip.left, viewport.origin_x());
    const std::int64_t right = std::min(clip.right - 1, viewport.origin_x() + columns.extent());
    // The bottom is inclusive, and top passes it when the cells lie wholly above or below the
    // clip. A band that starts later than its cell was cut at the clip's edge and gets no line,
    // since the cell's first pixel is out of sight.
    if (columns.size() >= kGridLineMinCell && top <= bottom)
        for (const Band& b : visible_bands(columns, viewport.origin_x(), clip.left, clip.right))
            if (b.first == viewport.origin_x() + columns.start(b.cell))
                vline(bitmap, static_cast<int>(b.first), static_cast<int>(top),
                      static_cast<int>(bottom), grey);
    if (rows.size() >= kGridLineMinCell && left <= right)
        for (const Band& b : visible_bands(rows, viewport.origin_y(), clip.top, clip.bottom))
            if (b.first == viewport.origin_y() + rows.start(b.cell))
                hline(bitmap, static_cast<int>(left), static_cast<int>(b.first),
                      static_cast<int>(right), grey);
}

void outline_cell_at(const Viewport& viewport, std::int64_t px, std::int64_t py, BITMAP* bitmap) {
    if (viewport.columns().size() < kGridLineMinCell || viewport.rows().size() < kGridLineMinCell)
        return;
    const auto cell = viewport.cell_at(px, py);
    if (!cell) return;
    const CellRect r = viewport.cell_rect(cell->x, cell->y);
    const auto x1 = static_cast<int>(r.x1), y1 = static_cast<int>(r.y1);
    const auto x2 = static_cast<int>(r.x2), y2 = static_cast<int>(r.y2);
    // At 4 pixels a cell the rectangle spans 5, corners included, so the inner frame still has 3
    // pixels each way.
    rect(bitmap, x1, y1, x2, y2, makecol(255, 255, 255));
    rect(bitmap, x1 + 1, y1 + 1, x2 - 1, y2 - 1, makecol(0, 0, 0));
}

void draw_status_line(const Automaton& a, std::int32_t paint_type, BITMAP* bitmap) {
    const auto types = static_cast<std::int64_t>(a.cell_types.size());
    int colour = makecol(kGrey, kGrey, kGrey);
    // Both ends are checked before indexing; a number outside the types is still printed, in grey.
    if (paint_type >= 0 && paint_type < types) {
        const CellType& t = a.cell_types[static_cast<std::size_t>(paint_type)];
        colour = makecol(t.r, t.g, t.b);
    }
    textprintf_ex(bitmap, font, 0, a.window_height() - 10, colour, 0, "Current Cell-Type: %d",
                  static_cast<int>(paint_type));
}

}  // namespace cellsim
