// The used part as rows of palette entries, top to bottom, every cell `scale` x `scale` pixels:
// what the image writers compress. A pixel's entry is its cell's value (the low eight bits), and
// the palette gives each entry its type's exact colour, so types that share a colour stay apart. Built a band of cell rows at a time, so memory stays a few
// rows of the image whatever its size.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "automaton/automaton.hpp"
#include "files/default_palette.hpp"

namespace cellsim {

// The longest side an image written or read here may have, as for bitmaps.
constexpr std::int32_t max_image_side = 32768;

class GridPixels {
public:
    GridPixels(const Automaton& automaton, std::int32_t scale);

    // Empty when the image can be made, else why not ("an image of 0 x 20 pixels cannot be
    // made").
    std::string problem() const;
    std::int32_t width() const { return static_cast<std::int32_t>(pixel_width_); }
    std::int32_t height() const { return static_cast<std::int32_t>(pixel_height_); }
    const std::array<Rgb, 256>& palette() const { return palette_; }

    // Calls `row` with each pixel row in turn (the span may be changed: it is rebuilt for the
    // next row); stops early, returning false, when `row` returns false.
    bool for_each_row(const std::function<bool(std::span<std::uint8_t>)>& row) const;

private:
    const Automaton& automaton_;
    std::int64_t scale_;
    std::int64_t columns_, rows_;  // of cells: the used part as far as the grid stores it
    std::int64_t pixel_width_, pixel_height_;
    std::array<Rgb, 256> palette_;
};

}  // namespace cellsim
