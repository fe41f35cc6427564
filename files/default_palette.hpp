// The program's 256 colours without the image library: the library's default palette and the
// entry it draws a colour in, by which images read here map colours to cells as bitmaps do; and
// the exact colours of the cells in the PNGs and GIFs written here.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "automaton/automaton.hpp"

namespace cellsim {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// The palette as saved bitmaps store it: the library's 6-bit components v written as
// (v << 2) | (v >> 4), so that 63 is 255.
const std::array<Rgb, 256>& palette_colours();

// The entry makecol gives for a colour in the program's 8-bit mode: the library's best fit, the
// first entry closest by its weighted distance (green 59, red 30, blue 11) over the colour's top
// six bits; entry 0 only for magenta (255, 0, 255), which the library keeps for transparency.
std::uint8_t palette_entry(Rgb colour);
inline std::uint8_t palette_entry(const CellType& type) {
    return palette_entry(Rgb{type.r, type.g, type.b});
}

// The colour of each cell value (by its low eight bits) in the PNGs and GIFs written here: its
// type's own colour; for a value naming no type, default_cell's, or grey (150, 150, 150) when
// that names none either.
std::array<Rgb, 256> cell_colours(const Automaton& automaton);

// The cell each entry loads as: the lowest cell type drawn in it, else type 0.
std::array<Cell, 256> cells_of_palette_entries(const std::vector<CellType>& types);

// Palette entries of colours met while reading an image, each worked out once while no other
// colour competes for its slot: a picture of a few colours costs one look-up per pixel.
class PaletteMatcher {
public:
    PaletteMatcher();
    std::uint8_t entry(Rgb colour);

private:
    struct Slot {
        std::int32_t colour = -1;  // the top six bits of each component, 18 bits; -1 when empty
        std::uint8_t entry = 0;
    };
    std::vector<Slot> slots_;
};

}  // namespace cellsim
