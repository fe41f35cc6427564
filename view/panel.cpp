/*
 * Draws the information panel from a layout worked out before any pixel is touched. draw_panel
 * counts the cells, turns the counts into rows and the notice into lines, and hands both lengths
 * to panel_layout, which gives the population rows whatever height the header, plot, axis and
 * notice leave over. The background goes down first, then the header, rows, plot and notice.
 * Nothing is kept between calls: past populations come from the PopulationHistory passed in, whose
 * samples must agree in their number of types.
 */
#include "view/panel.hpp"

#include <allegro.h>

#include <algorithm>
#include <string>
#include <vector>

#include "automaton/population.hpp"

namespace cellsim {

namespace {

constexpr std::int32_t kPadding = 4;
// generation, speed, fill density, zoom, paint type, cell under the pointer
constexpr std::int32_t kHeaderLines = 6;
constexpr std::int32_t kPlotHeight = 64;
// The 2 is the gap under the plot; panel_layout repeats it in axis_top, so both must change
// together.
constexpr std::int32_t kAxisHeight = 2 + kPanelLineHeight;  // the generations below the plot
constexpr std::int32_t kSwatch = 8;
// A name starts 16 pixels into the panel and 15 glyphs take 120, so 92 pixels, or 11 digits,
// remain before the right padding.
constexpr std::size_t kNameChars = 15;  // the count needs the rest of the row
constexpr std::size_t kLineChars = (kPanelWidth - 2 * kPadding) / 8;  // the font is 8 wide

// The colours are functions because makecol's answer depends on the colour depth and palette in
// force when it is called.
int white() { return makecol(255, 255, 255); }
int frame_grey() { return makecol(128, 128, 128); }
int background() { return makecol(40, 40, 40); }
int untyped_grey() { return makecol(150, 150, 150); }  // as the grid draws such cells

int colour_of(const CellType& t) { return makecol(t.r, t.g, t.b); }

std::string cell_line(const Automaton& a, const Viewport& viewport, std::int64_t px,
                      std::int64_t py, const std::vector<std::string>& names) {
    const auto cell = viewport.cell_at(px, py);
    if (!cell) return "Cell: -";
    std::string line = "Cell " + std::to_string(cell->x) + "," + std::to_string(cell->y) + ": ";
    // The cell under the pointer need not be one the grid stores, so this test must come before
    // get_cell.
    if (!a.cells.is_stored(cell->x, cell->y)) return line + "not stored";
    const Cell v = a.cells.get_cell(cell->x, cell->y);
    if (v >= 0 && static_cast<std::size_t>(v) < names.size())
        return line + names[static_cast<std::size_t>(v)];
    return line + "no type (" + std::to_string(v) + ")";
}

std::string paint_line(std::int32_t paint_type, const std::vector<std::string>& names) {
    std::string line = "Paint type: " + std::to_string(paint_type) + " ";
    if (paint_type >= 0 && static_cast<std::size_t>(paint_type) < names.size())
        return line + names[static_cast<std::size_t>(paint_type)];
    return line + "(no type)";
}

void text(BITMAP* b, const std::string& s, std::int32_t x, std::int32_t y, int colour) {
    textout_ex(b, font, s.c_str(), x, y, colour, -1);
}

// `right` is the first column past the text, which is why draw_plot passes its right edge plus
// one.
void text_right(BITMAP* b, const std::string& s, std::int32_t right, std::int32_t y) {
    text(b, s, right - text_length(font, s.c_str()), y, white());
}

void swatch(BITMAP* b, std::int32_t x, std::int32_t y, int colour) {
    rect(b, x, y, x + kSwatch - 1, y + kSwatch - 1, frame_grey());
    rectfill(b, x + 1, y + 1, x + kSwatch - 2, y + kSwatch - 2, colour);
}

struct Row {
    std::string name;
    int colour;
    std::int64_t count;
};

// One row per type, then one for cells naming no type if there are any; rows beyond `shown`
// are summed up in the last row shown.
std::vector<Row> population_rows(const Automaton& a, const std::vector<std::int64_t>& counts,
                                 const std::vector<std::string>& names, std::int64_t untyped) {
    std::vector<Row> rows;
    for (std::size_t t = 0; t < counts.size() && t < a.cell_types.size(); ++t)
        rows.push_back({names[t], colour_of(a.cell_types[t]), counts[t]});
    if (untyped > 0) rows.push_back({"no type", untyped_grey(), untyped});
    return rows;
}

// layout.type_rows must not exceed rows.size(), since rows is indexed up to it.
void draw_rows(BITMAP* b, const PanelLayout& layout, const std::vector<Row>& rows) {
    const std::int32_t right = layout.left + layout.width - kPadding;
    for (std::int32_t i = 0; i < layout.type_rows; ++i) {
        const std::int32_t y = layout.first_type_row + i * kPanelLineHeight;
        const bool last_shown = i == layout.type_rows - 1;
        const auto rest = static_cast<std::int64_t>(rows.size()) - layout.type_rows;
        // The summary takes the place of a row, hence rest + 1: 40 rows with room for 32 draw 31
        // and then "+9 more types".
        if (last_shown && rest > 0) {
            text(b, "+" + std::to_string(rest + 1) + " more types", layout.left + kPadding, y,
                 white());
            return;
        }
        const Row& row = rows[static_cast<std::size_t>(i)];
        swatch(b, layout.left + kPadding, y, row.colour);
        text(b, row.name.substr(0, kNameChars), layout.left + kPadding + kSwatch + 4, y, white());
        text_right(b, std::to_string(row.count), right, y);
    }
}

// The count the plot's top stands for: the largest of any type but the default cell, which
// usually fills most of the grid and would flatten every other line at the bottom. Its own line
// runs along the top while it is larger.
std::int64_t plot_scale(const PopulationHistory& history, std::int32_t default_cell) {
    std::int64_t largest = 0, largest_with_default = 0;
    for (const PopulationSample& s : history.samples())
        for (std::size_t t = 0; t < s.counts.size(); ++t) {
            largest_with_default = std::max(largest_with_default, s.counts[t]);
            if (static_cast<std::int64_t>(t) != default_cell)
                largest = std::max(largest, s.counts[t]);
        }
    // The default cell sets the scale only when no other type has a cell; the floor of 1 keeps
    // y_of from dividing by zero.
    return std::max<std::int64_t>(largest > 0 ? largest : largest_with_default, 1);
}

// Each type's population against its generation: the oldest sample at the left edge, the newest
// at the right, the first and last generation written below.
void draw_plot(BITMAP* b, const PanelLayout& layout, const Automaton& a,
               const PopulationHistory& history) {
    const std::int32_t left = layout.plot_left, top = layout.plot_top;
    const std::int32_t right = left + layout.plot_width - 1, bottom = top + layout.plot_height - 1;
    rect(b, left, top, right, bottom, frame_grey());
    const auto& samples = history.samples();
    if (samples.empty()) return;
    const std::int64_t scale = plot_scale(history, a.default_cell);
    const std::int64_t first_generation = samples.front().generation;
    const std::int64_t last_generation = samples.back().generation;
    const std::int64_t span = last_generation - first_generation;
    // Offsets run from 0 to these sizes inclusive: with a plot width of 224 they end at 221, which
    // is the column just inside the right frame.
    const std::int64_t inner_width = layout.plot_width - 3, inner_height = layout.plot_height - 3;
    auto x_of = [&](std::int64_t g) {
        // A single sample has no span to divide by, so it goes to the right edge, where the newest
        // belongs.
        if (span == 0) return static_cast<int>(left + 1 + inner_width);
        return static_cast<int>(left + 1 + (g - first_generation) * inner_width / span);
    };
    auto y_of = [&](std::int64_t c) {
        // Counts above the scale, as the default cell's may be, are cut to it. With a plot height
        // of 64, a count equal to the scale lands at bottom - 62, just under the top frame.
        // Multiplying before dividing keeps the fraction from rounding to 0.
        return static_cast<int>(bottom - 1 - std::min(c, scale) * inner_height / scale);
    };
    text(b, "gen " + std::to_string(first_generation), left, layout.axis_top, white());
    text_right(b, std::to_string(last_generation), right + 1, layout.axis_top);
    // Each sample is indexed by t below, which relies on PopulationHistory::record clearing the
    // history when the number of types changes.
    const std::size_t types = std::min(samples.back().counts.size(), a.cell_types.size());
    for (std::size_t t = 0; t < types; ++t) {
        const int colour = colour_of(a.cell_types[t]);
        const PopulationSample* previous = nullptr;
        for (const PopulationSample& s : samples) {
            const int x = x_of(s.generation), y = y_of(s.counts[t]);
            if (previous)
                line(b, x_of(previous->generation), y_of(previous->counts[t]), x, y, colour);
            else
                putpixel(b, x, y, colour);
            previous = &s;
        }
    }
}

}  // namespace

// Lengths are in bytes: a line of 60 gives pieces of 28, 28 and 4. An empty line gives no piece,
// so blank lines in the notice take no room.
std::vector<std::string> notice_lines(const std::string& notice) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < notice.size()) {
        const std::size_t end = std::min(notice.find('\n', start), notice.size());
        for (std::size_t at = start; at < end; at += kLineChars)
            lines.push_back(notice.substr(at, std::min(kLineChars, end - at)));
        start = end + 1;
    }
    return lines;
}

PanelLayout panel_layout(std::int32_t bitmap_width, std::int32_t bitmap_height,
                         std::int64_t type_count, bool untyped_row, std::int32_t notice_lines) {
    PanelLayout l;
    l.width = kPanelWidth;
    l.left = std::max(0, bitmap_width - kPanelWidth);
    l.top = 0;
    l.first_type_row = l.top + kPadding + kHeaderLines * kPanelLineHeight + kPadding;
    const std::int64_t wanted = type_count + (untyped_row ? 1 : 0);
    // The fixed parts take 152 pixels. A height of 480 without a notice leaves 328, so at most 32
    // rows; the plot then starts at 392 and the panel ends at 472. Each notice line costs one
    // population row.
    const std::int32_t room =
        (bitmap_height - l.first_type_row - kPadding - kPlotHeight - kAxisHeight - kPadding) /
            kPanelLineHeight -
        notice_lines;
    // One row is kept even when there is no room, unless none is wanted.
    l.type_rows = static_cast<std::int32_t>(std::min<std::int64_t>(wanted, std::max(room, 1)));
    l.plot_left = l.left + kPadding;
    l.plot_top = l.first_type_row + l.type_rows * kPanelLineHeight + kPadding;
    l.plot_width = l.width - 2 * kPadding;
    l.plot_height = kPlotHeight;
    l.axis_top = l.plot_top + l.plot_height + 2;
    l.notice_top = l.axis_top + kPanelLineHeight;
    l.height = l.notice_top + notice_lines * kPanelLineHeight + kPadding - l.top;
    return l;
}

PanelLayout draw_panel(const Automaton& a, const PanelInfo& info, const Viewport& viewport,
                       std::int64_t pointer_x, std::int64_t pointer_y,
                       const PopulationHistory& history, BITMAP* b) {
    const std::vector<std::string> names = type_names(a);
    const Population now = count_population(a);
    // The newest sample is preferred so that the rows agree with the right end of the plotted
    // lines; the fresh count serves until there is a sample, and supplies the cells without a
    // type.
    const std::vector<std::int64_t>& counts =
        history.samples().empty() ? now.of_type : history.samples().back().counts;
    const std::int64_t untyped = now.no_type;
    const std::vector<Row> rows = population_rows(a, counts, names, untyped);
    const std::vector<std::string> notice = notice_lines(info.notice);
    const PanelLayout layout = panel_layout(b->w, b->h, static_cast<std::int64_t>(counts.size()),
                                            untyped > 0, static_cast<std::int32_t>(notice.size()));

    // This must come before the text, which is drawn without a background and would otherwise lie
    // over what the bitmap held.
    rectfill(b, layout.left, layout.top, layout.left + layout.width - 1,
             layout.top + layout.height - 1, background());
    const std::int32_t x = layout.left + kPadding;
    std::int32_t y = layout.top + kPadding;
    // The number of lines here must equal kHeaderLines, by which panel_layout places the first
    // population row.
    for (const std::string& line :
         {"Generation " + std::to_string(info.generation), "Speed: " + info.speed,
          "Random fill: " + info.fill,
          "Zoom: x" + std::to_string(viewport.zoom()), paint_line(info.paint_type, names),
          cell_line(a, viewport, pointer_x, pointer_y, names)}) {
        text(b, line.substr(0, kLineChars), x, y, white());
        y += kPanelLineHeight;
    }
    draw_rows(b, layout, rows);
    draw_plot(b, layout, a, history);
    for (std::size_t i = 0; i < notice.size(); ++i)
        text(b, notice[i], x, layout.notice_top + static_cast<std::int32_t>(i) * kPanelLineHeight,
             makecol(255, 255, 0));
    return layout;
}

}  // namespace cellsim
