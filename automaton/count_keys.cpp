/*
 * Counts weighted neighbours for the keys of a step plan, a row at a time. CountKeys decides per
 * list whether running sums can serve, builds one image of the previous generation for each such
 * list, and gives each key a KeyRow, so keys on the same list share an image. Images hold weights
 * less the outside weight, which lets everything beyond the grid read as 0; KeyRow::fill adds the
 * outside share back. Lists without an image are counted cell by cell through ExactCounter.
 */
#include "automaton/count_keys.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "automaton/vector_clones.hpp"

namespace cellsim::keys {
namespace {

using i64 = std::int64_t;

// Largest |u| of a list's image (see count_rows.hpp).
i64 largest_value(const plan::TypeList& list) {
    // An unlisted type weighs 0, so its u is -outside, and the search starts from that size. With
    // outside 1 and a listed weight of 3, the result is max(1, 2) = 2.
    i64 most = list.outside;
    for (auto [value, weight] : list.weights) most = std::max<i64>(most, std::abs(i64{weight} - list.outside));
    return most;
}

CELLSIM_VECTOR_CLONES void build_image(const plan::TypeList& list, const std::vector<Cell>& previous,
                 std::int32_t width, std::int32_t height, std::vector<std::int16_t>& out) {
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const auto none = static_cast<std::int16_t>(-list.outside);
    // Indexed by the cell's byte as unsigned, so that a negative cell value cannot index before
    // the array.
    std::array<std::int16_t, 256> table{};
    table.fill(none);
    for (auto [value, weight] : list.weights)
        table[static_cast<std::uint8_t>(value)] = static_cast<std::int16_t>(weight - list.outside);
    // A few listed types are compared for, whole rows at a time; many go through the table.
    const bool compare = list.weights.size() <= 4;
    // Row 0 and column 0 read as the outside cell: u is 0 there.
    std::fill(out.begin(), out.begin() + width, std::int16_t{0});
    for (std::int32_t y = 1; y < height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const Cell* from = previous.data() + at;
        std::int16_t* to = out.data() + at;
        if (compare) {
            // Each cell starts as unlisted and gains the full weight on a match: with outside 1
            // and weight 3, -1 + 3 = 2, the same as the table holds. A type listed twice would be
            // added twice here but overwritten in the table, so the weights must name a type once.
            std::fill(to, to + width, none);
            for (auto [value, weight] : list.weights) {
                const auto type = static_cast<Cell>(value);
                const auto add = static_cast<std::int16_t>(weight);
                for (std::int32_t x = 0; x < width; ++x)
                    to[x] = static_cast<std::int16_t>(to[x] + (from[x] == type ? add : 0));
            }
        } else {
            for (std::int32_t x = 0; x < width; ++x) to[x] = table[static_cast<std::uint8_t>(from[x])];
        }
        // Both branches above write column 0 like any other cell, so it is reset after them.
        to[0] = 0;
    }
}

}  // namespace

KeyRow::KeyRow(const Automaton& a, const plan::TypeList& list, const plan::CountKey& key,
               const rows::ListImage* image, rows::SumStorage& storage)
    : key_(key) {
    if (!image) {
        exact_ = std::make_unique<ExactCounter>(a, list.types, true);
        return;
    }
    const i64 largest = largest_value(list);
    sums_ = rows::make_shape_sums(*image, key.pattern, key.radius, static_cast<std::int32_t>(largest),
                                  storage);
    const i64 cells = i64{image->width} * image->height;
    const i64 positions = shape_positions(key.pattern, key.radius);
    // The count if all positions read the outside weight. Grid cells can lower it by at most cells
    // * outside; if it still exceeds INT32_MAX, as with 3,000,000,000 positions, outside 1 and
    // 1,000,000 cells, all counts are at the cap and no sums are needed.
    const i64 outside_part = i64{list.outside} * positions;
    // The sums lie within +-cells * largest_value(list) < 2^31 (checked by CountKeys).
    if (outside_part - cells * list.outside > INT32_MAX) {
        saturated_ = true;
        return;
    }
    outside_part_ = outside_part;
    // A position counts at most the most any value (or the outside cell) is listed.
    i64 most = list.outside;
    for (auto [value, weight] : list.weights) most = std::max<i64>(most, weight);
    // Both the running sums and the finished count have to fit 16 bits: 40,000 positions of weight
    // 1 could reach 40,000, past 32,767.
    narrow_ = rows::narrow_sums(key.pattern, key.radius, largest) && positions * most <= INT16_MAX;
}

// For keys whose narrow() is true: it uses sums_ without looking at exact_ or saturated_, and
// relies on the constructor's bound for the casts.
void KeyRow::fill(std::int32_t y, std::int32_t width, std::int16_t* out) {
    sums_->fill(y, out);
    if (outside_part_ == 0) return;
    const auto outside = static_cast<std::int16_t>(outside_part_);
    for (std::int32_t x = 0; x < width; ++x) out[x] = static_cast<std::int16_t>(out[x] + outside);
}

void KeyRow::fill(std::int32_t y, std::int32_t width, std::int32_t* out) {
    if (exact_) {
        for (std::int32_t x = 0; x < width; ++x) out[x] = exact_->count(x, y, key_.pattern, key_.radius);
        return;
    }
    if (saturated_) {
        std::fill(out, out + width, INT32_MAX);
        return;
    }
    sums_->fill(y, out);
    if (outside_part_ == 0) return;
    // Added in 64 bits because the outside share alone may pass INT32_MAX while the count does
    // not: 2,147,483,700 with a sum of -100 gives 2,147,483,600.
    for (std::int32_t x = 0; x < width; ++x)
        out[x] = static_cast<std::int32_t>(std::min<i64>(outside_part_ + out[x], INT32_MAX));
}

CountKeys::CountKeys(const Automaton& a, const plan::StepPlan& plan, const std::vector<Cell>& previous,
                     std::int32_t width, std::int32_t height, KeyBuffers& buffers)
    : width_(width) {
    // Running sums need the whole used part in the allocation (the rest reads 0, which the
    // images cannot show) and sums that fit 32 bits.
    const bool stored = a.width <= a.cells.columns() && a.height <= a.cells.rows();
    const i64 cells = i64{width} * height;
    std::vector<bool> fast(plan.lists.size(), false);
    for (const plan::CountKey& key : plan.keys) {
        const auto l = static_cast<std::size_t>(key.list);
        const i64 most = largest_value(plan.lists[l]);
        // A 1000 by 1000 grid with largest value 3 sums to at most 3,000,000 and qualifies; 50,000
        // by 50,000 cells pass the limit even at 1. Lists that no key uses stay false and get no
        // image.
        fast[l] = stored && most <= INT16_MAX && cells * most < INT32_MAX;
    }
    buffers.images.resize(plan.lists.size());
    // Sized once before the keys take pointers into it; growing it later would leave them
    // dangling.
    images_.assign(plan.lists.size(), rows::ListImage{});
    for (std::size_t l = 0; l < plan.lists.size(); ++l) {
        if (!fast[l]) continue;
        build_image(plan.lists[l], previous, width, height, buffers.images[l]);
        images_[l] = rows::ListImage{buffers.images[l].data(), width, height};
    }
    if (buffers.sums.size() < plan.keys.size()) buffers.sums.resize(plan.keys.size());
    keys_.reserve(plan.keys.size());
    for (std::size_t k = 0; k < plan.keys.size(); ++k) {
        const plan::CountKey& key = plan.keys[k];
        const auto l = static_cast<std::size_t>(key.list);
        keys_.emplace_back(a, plan.lists[l], key, fast[l] ? &images_[l] : nullptr, buffers.sums[k]);
    }
}

// Tells whether the 16-bit fill may be used for all keys; one wide key rules it out, and with no
// keys it is true.
bool CountKeys::narrow() const {
    return std::all_of(keys_.begin(), keys_.end(), [](const KeyRow& k) { return k.narrow(); });
}

}  // namespace cellsim::keys
