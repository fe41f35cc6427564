/*
 * Fills a caller's palette array from the types' colours and a fixed set for the program's own
 * parts, without making it the active palette.
 */
#include "view/rules_palette.hpp"

#include <algorithm>
#include <array>

namespace cellsim {

namespace {

struct Colour {
    int r, g, b;
};

// What the grid's background, the status line, the panel, the help and the overlays ask for.
constexpr std::array<Colour, 6> kProgramColours = {{
    {255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {150, 150, 150}, {40, 40, 40}, {255, 255, 0},
}};

// Palette channels run from 0 to 63, so 255 becomes 63 and 128 becomes 32.
RGB six_bits(int r, int g, int b) {
    return {static_cast<unsigned char>(r >> 2), static_cast<unsigned char>(g >> 2),
            static_cast<unsigned char>(b >> 2), 0};
}

}  // namespace

void make_rules_palette(const std::vector<CellType>& types, PALETTE palette) {
    for (int i = 0; i < PAL_SIZE; ++i) palette[i] = default_palette[i];
    palette[0] = six_bits(0, 0, 0);
    // 255 - 6 leaves 249 entries for types. Ten types take 1 to 10, and the program's colours 11
    // to 16.
    const auto room = static_cast<std::size_t>(PAL_SIZE - 1) - kProgramColours.size();
    const std::size_t shown = std::min(types.size(), room);
    int entry = 1;
    for (std::size_t t = 0; t < shown; ++t, ++entry)
        palette[entry] = six_bits(types[t].r, types[t].g, types[t].b);
    for (const Colour& c : kProgramColours) palette[entry++] = six_bits(c.r, c.g, c.b);
}

}  // namespace cellsim
