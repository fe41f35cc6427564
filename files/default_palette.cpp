/*
 * Matches colours to the entries of a fixed 256-colour palette and gives cell values their
 * colours. The table holds 6-bit components; an 8-bit copy is computed from it at compile time for
 * palette_colours(), while best_fit() searches the 6-bit table itself. palette_entry() wraps that
 * search, cells_of_palette_entries() uses it to turn entries back into cell types, and
 * PaletteMatcher remembers its results for images with many pixels. cell_colours() stands apart:
 * it takes the types' exact colours and does not use the palette.
 */
#include "files/default_palette.hpp"

#include <climits>

namespace cellsim {

namespace {

struct Rgb6 {
    std::uint8_t r, g, b;
};

// The image library's default_palette, in its 6-bit components.
constexpr std::array<Rgb6, 256> default_palette_6bit = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}, {0, 0, 0},    {5, 5, 5},
    {8, 8, 8},    {11, 11, 11}, {14, 14, 14}, {17, 17, 17}, {20, 20, 20}, {24, 24, 24},
    {28, 28, 28}, {32, 32, 32}, {36, 36, 36}, {40, 40, 40}, {45, 45, 45}, {50, 50, 50},
    {56, 56, 56}, {63, 63, 63}, {0, 0, 63},   {16, 0, 63},  {31, 0, 63},  {47, 0, 63},
    {63, 0, 63},  {63, 0, 47},  {63, 0, 31},  {63, 0, 16},  {63, 0, 0},   {63, 16, 0},
    {63, 31, 0},  {63, 47, 0},  {63, 63, 0},  {47, 63, 0},  {31, 63, 0},  {16, 63, 0},
    {0, 63, 0},   {0, 63, 16},  {0, 63, 31},  {0, 63, 47},  {0, 63, 63},  {0, 47, 63},
    {0, 31, 63},  {0, 16, 63},  {31, 31, 63}, {39, 31, 63}, {47, 31, 63}, {55, 31, 63},
    {63, 31, 63}, {63, 31, 55}, {63, 31, 47}, {63, 31, 39}, {63, 31, 31}, {63, 39, 31},
    {63, 47, 31}, {63, 55, 31}, {63, 63, 31}, {55, 63, 31}, {47, 63, 31}, {39, 63, 31},
    {31, 63, 31}, {31, 63, 39}, {31, 63, 47}, {31, 63, 55}, {31, 63, 63}, {31, 55, 63},
    {31, 47, 63}, {31, 39, 63}, {45, 45, 63}, {49, 45, 63}, {54, 45, 63}, {58, 45, 63},
    {63, 45, 63}, {63, 45, 58}, {63, 45, 54}, {63, 45, 49}, {63, 45, 45}, {63, 49, 45},
    {63, 54, 45}, {63, 58, 45}, {63, 63, 45}, {58, 63, 45}, {54, 63, 45}, {49, 63, 45},
    {45, 63, 45}, {45, 63, 49}, {45, 63, 54}, {45, 63, 58}, {45, 63, 63}, {45, 58, 63},
    {45, 54, 63}, {45, 49, 63}, {0, 0, 28},   {7, 0, 28},   {14, 0, 28},  {21, 0, 28},
    {28, 0, 28},  {28, 0, 21},  {28, 0, 14},  {28, 0, 7},   {28, 0, 0},   {28, 7, 0},
    {28, 14, 0},  {28, 21, 0},  {28, 28, 0},  {21, 28, 0},  {14, 28, 0},  {7, 28, 0},
    {0, 28, 0},   {0, 28, 7},   {0, 28, 14},  {0, 28, 21},  {0, 28, 28},  {0, 21, 28},
    {0, 14, 28},  {0, 7, 28},   {14, 14, 28}, {17, 14, 28}, {21, 14, 28}, {24, 14, 28},
    {28, 14, 28}, {28, 14, 24}, {28, 14, 21}, {28, 14, 17}, {28, 14, 14}, {28, 17, 14},
    {28, 21, 14}, {28, 24, 14}, {28, 28, 14}, {24, 28, 14}, {21, 28, 14}, {17, 28, 14},
    {14, 28, 14}, {14, 28, 17}, {14, 28, 21}, {14, 28, 24}, {14, 28, 28}, {14, 24, 28},
    {14, 21, 28}, {14, 17, 28}, {20, 20, 28}, {22, 20, 28}, {24, 20, 28}, {26, 20, 28},
    {28, 20, 28}, {28, 20, 26}, {28, 20, 24}, {28, 20, 22}, {28, 20, 20}, {28, 22, 20},
    {28, 24, 20}, {28, 26, 20}, {28, 28, 20}, {26, 28, 20}, {24, 28, 20}, {22, 28, 20},
    {20, 28, 20}, {20, 28, 22}, {20, 28, 24}, {20, 28, 26}, {20, 28, 28}, {20, 26, 28},
    {20, 24, 28}, {20, 22, 28}, {0, 0, 16},   {4, 0, 16},   {8, 0, 16},   {12, 0, 16},
    {16, 0, 16},  {16, 0, 12},  {16, 0, 8},   {16, 0, 4},   {16, 0, 0},   {16, 4, 0},
    {16, 8, 0},   {16, 12, 0},  {16, 16, 0},  {12, 16, 0},  {8, 16, 0},   {4, 16, 0},
    {0, 16, 0},   {0, 16, 4},   {0, 16, 8},   {0, 16, 12},  {0, 16, 16},  {0, 12, 16},
    {0, 8, 16},   {0, 4, 16},   {8, 8, 16},   {10, 8, 16},  {12, 8, 16},  {14, 8, 16},
    {16, 8, 16},  {16, 8, 14},  {16, 8, 12},  {16, 8, 10},  {16, 8, 8},   {16, 10, 8},
    {16, 12, 8},  {16, 14, 8},  {16, 16, 8},  {14, 16, 8},  {12, 16, 8},  {10, 16, 8},
    {8, 16, 8},   {8, 16, 10},  {8, 16, 12},  {8, 16, 14},  {8, 16, 16},  {8, 14, 16},
    {8, 12, 16},  {8, 10, 16},  {11, 11, 16}, {12, 11, 16}, {13, 11, 16}, {15, 11, 16},
    {16, 11, 16}, {16, 11, 15}, {16, 11, 13}, {16, 11, 12}, {16, 11, 11}, {16, 12, 11},
    {16, 13, 11}, {16, 15, 11}, {16, 16, 11}, {15, 16, 11}, {13, 16, 11}, {12, 16, 11},
    {11, 16, 11}, {11, 16, 12}, {11, 16, 13}, {11, 16, 15}, {11, 16, 16}, {11, 15, 16},
    {11, 13, 16}, {11, 12, 16}, {0, 0, 0},    {0, 0, 0},    {0, 0, 0},    {0, 0, 0},
    {0, 0, 0},    {0, 0, 0},    {0, 0, 0},    {63, 63, 63},
}};

// Repeats the top two bits at the bottom, so that the range 0 to 63 spreads over 0 to 255: 21
// gives 84 | 1 = 85, 42 gives 168 | 2 = 170. `v` must be at most 63.
constexpr std::uint8_t scale_to_8bit(std::uint8_t v) {
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

constexpr std::array<Rgb, 256> scaled_palette() {
    std::array<Rgb, 256> colours{};
    for (std::size_t i = 0; i < 256; ++i) {
        const Rgb6 c = default_palette_6bit[i];
        colours[i] = {scale_to_8bit(c.r), scale_to_8bit(c.g), scale_to_8bit(c.b)};
    }
    return colours;
}

constexpr std::array<Rgb, 256> palette_8bit = scaled_palette();

int squared(int v) {
    return v * v;
}

// Takes 6-bit components, on the scale of the table. One step of green costs 3481, more than five
// steps of blue (25 * 121 = 3025). The largest possible sum is about 17.9 million, so int is
// enough.
std::uint8_t best_fit(int r, int g, int b) {
    // Entry 0 is left out unless the colour is the library's transparent magenta.
    const std::size_t first = r == 63 && g == 0 && b == 63 ? 0 : 1;
    int lowest = INT_MAX;
    std::size_t best = 0;
    for (std::size_t i = first; i < 256; ++i) {
        const Rgb6 c = default_palette_6bit[i];
        const int distance =
            squared(c.g - g) * 59 * 59 + squared(c.r - r) * 30 * 30 + squared(c.b - b) * 11 * 11;
        // Strictly less, so the first of several equal entries wins: white gives 15, though 31 and
        // 255 hold the same colour.
        if (distance < lowest) {
            lowest = distance;
            best = i;
            if (distance == 0) break;
        }
    }
    return static_cast<std::uint8_t>(best);
}

constexpr Rgb grey{150, 150, 150};  // what cells naming no type are drawn in

}  // namespace

const std::array<Rgb, 256>& palette_colours() {
    return palette_8bit;
}

// The low two bits of each component are dropped, so colours that differ only there share an
// entry; PaletteMatcher::entry() relies on this for its key.
std::uint8_t palette_entry(Rgb colour) {
    return best_fit(colour.r >> 2, colour.g >> 2, colour.b >> 2);
}

std::array<Rgb, 256> cell_colours(const Automaton& automaton) {
    const std::vector<CellType>& types = automaton.cell_types;
    const std::int32_t default_cell = automaton.default_cell;
    auto colour_of = [](const CellType& type) { return Rgb{type.r, type.g, type.b}; };
    const bool default_is_type = default_cell >= 0 && default_cell < std::ssize(types);
    std::array<Rgb, 256> colours;
    // Fills all entries first and then overwrites those of the types. With three types and
    // default_cell 1, entries 0 to 2 get their own colours and 3 to 255 that of type 1. Entries
    // from 128 up keep the fill colour however many types there are.
    colours.fill(default_is_type ? colour_of(types[static_cast<std::size_t>(default_cell)]) : grey);
    for (std::size_t t = 0; t < types.size() && t < 128; ++t) colours[t] = colour_of(types[t]);
    return colours;
}

std::array<Cell, 256> cells_of_palette_entries(const std::vector<CellType>& types) {
    std::array<Cell, 256> cells{};
    // Kept apart from `cells`, where 0 may mean either type 0 or an entry no type is drawn in. As
    // types are visited in rising order, the first to claim an entry is the lowest: if types 1 and
    // 2 share one, it loads as 1.
    std::array<bool, 256> taken{};
    for (std::size_t t = 0; t < types.size(); ++t) {
        const std::uint8_t entry = palette_entry(types[t]);
        if (!taken[entry]) {
            taken[entry] = true;
            cells[entry] = to_cell(static_cast<std::int64_t>(t));
        }
    }
    return cells;
}

// 4096 slots, one for each value of the 12-bit index that entry() builds.
PaletteMatcher::PaletteMatcher() : slots_(4096) {}

std::uint8_t PaletteMatcher::entry(Rgb colour) {
    // Six bits each of red, green and blue, at most 262143, so no colour equals the -1 of an empty
    // slot.
    const std::int32_t key = (colour.r >> 2) << 12 | (colour.g >> 2) << 6 | (colour.b >> 2);
    // The low four of each component's six bits pick the slot: near colours spread out.
    const auto slot_index = static_cast<std::size_t>((key & 0xF) | (key >> 6 & 0xF) << 4 |
                                                     (key >> 12 & 0xF) << 8);
    Slot& slot = slots_[slot_index];
    // The whole key is compared, so two colours sharing a slot cost a new search but do not get
    // each other's entry: reds 255 and 60 (green and blue 0) have keys 63 << 12 and 15 << 12, both
    // in slot 3840, and the later one replaces the earlier. As a call may write to the slot, one
    // matcher must not be used from several threads at once without a lock.
    if (slot.colour != key) slot = {key, palette_entry(colour)};
    return slot.entry;
}

}  // namespace cellsim
