// The information panel: what the automaton holds and how it is shown, at the window's top right.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "automaton/automaton.hpp"
#include "view/population_history.hpp"
#include "view/viewport.hpp"

struct BITMAP;

namespace cellsim {

// What the panel shows of the program's run; the session fills it.
struct PanelInfo {
    std::int64_t generation = 0;
    std::string speed;  // as the program words its speed ("paused", "10 per second", ...)
    std::string fill;               // what the next random fill uses: "50%", "tree=0.6,fire=0.01"
    std::string notice;             // below the plot, in full (why the rules were not reloaded)
    std::int32_t paint_type = 0;    // what the left button paints
};

// Where the panel's parts land, so that tests (and screenshots) know where to look.
struct PanelLayout {
    std::int32_t left = 0, top = 0, width = 0, height = 0;  // the whole panel
    std::int32_t first_type_row = 0;  // y of the first population row
    std::int32_t type_rows = 0;       // population rows shown (the last may say how many more)
    std::int32_t plot_left = 0, plot_top = 0, plot_width = 0, plot_height = 0;
    std::int32_t axis_top = 0;  // y of the line giving the plot's first and last generation
    std::int32_t notice_top = 0;  // y of the notice's first line
};

inline constexpr std::int32_t kPanelWidth = 232;
inline constexpr std::int32_t kPanelLineHeight = 10;

// The panel's layout in a bitmap of the given size for a rule set of `type_count` types (plus a
// row for cells naming no type when `untyped_row`), with `notice_lines` lines below the plot.
PanelLayout panel_layout(std::int32_t bitmap_width, std::int32_t bitmap_height,
                         std::int64_t type_count, bool untyped_row,
                         std::int32_t notice_lines = 0);

// A notice as the panel's lines: its own lines, each cut into pieces that fit the panel.
std::vector<std::string> notice_lines(const std::string& notice);

// Draws the panel: the generation, the speed, the random fill's density, the zoom, the paint type
// by number and name, the cell under the pointer (window pixel
// pointer_x, pointer_y) with its type, one row per cell type (swatch, name, count of the newest
// sample of `history`) and the plot of the history, each type in its colour. Returns where it went.
PanelLayout draw_panel(const Automaton& automaton, const PanelInfo& info,
                       const Viewport& viewport, std::int64_t pointer_x, std::int64_t pointer_y,
                       const PopulationHistory& history, BITMAP* bitmap);

}  // namespace cellsim
