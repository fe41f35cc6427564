// What counting over the whole grid (tallies.cpp) and in bands (count_bands.cpp) share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "automaton/tallies.hpp"

namespace cellsim::tallies {

// Rows first .. last - 1 of the list's image, into out (row `first` at out[0]).
void build_image(const plan::TypeList& list, const std::vector<Cell>& previous, const ImageShape& shape,
                 std::int32_t first, std::int32_t last, std::int16_t* out);

// Rows of a shape's reach above and below its centre that its sums read, on a grid this high:
// the radius, and no more. Every shape's sums for centre row c read rows c - radius to
// c + radius alone, and each begins from sums of 0 for centres whose shapes reach no row it
// holds (the diamonds from first - radius - 1, the windows at their start row); rows not held
// read 0, so those zeros are exact and so is every later sum. A row less fails FastStep's tests
// in bands and on threads; a row more only builds image rows that nothing reads.
inline std::int32_t reach_of(const plan::Tally& tally, std::int32_t height) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(tally.radius, height));
}

template <typename N>
void Tallies::Reader::fill_tally(TallyRow& tally, std::int32_t y, N* out) {
    const std::int32_t width = tallies_->width_, image_width = tallies_->shape_.width;
    const std::int32_t x_offset = tallies_->shape_.x_offset;
    if ((image_width == width && x_offset == 0) || !tally.summed()) return tally.fill(y, width, out);
    // The sums run over the image's width; the pass wants the visited part's.
    std::vector<N>& wider = [this]() -> std::vector<N>& {
        if constexpr (sizeof(N) == 2) return narrow_wider_;
        else return wide_wider_;
    }();
    wider.resize(static_cast<std::size_t>(image_width));
    tally.fill(y, image_width, wider.data());
    std::copy_n(wider.data() + x_offset, width, out);
}

}  // namespace cellsim::tallies
