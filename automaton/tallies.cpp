#include "automaton/tallies.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include "automaton/tallies_shared.hpp"
#include "automaton/vector_clones.hpp"

namespace cellsim::tallies {
namespace {

using i64 = std::int64_t;

// Largest |u| of a list's image (see count_rows.hpp).
i64 largest_value(const plan::TypeList& list) {
    i64 most = list.outside;
    for (auto [value, weight] : list.weights) most = std::max<i64>(most, std::abs(i64{weight} - list.outside));
    return most;
}

TallyTraits traits_of(const plan::TypeList& list, const plan::Tally& tally, bool fast, i64 cells) {
    TallyTraits t;
    if (!fast) return t;
    t.fast = true;
    const i64 largest = largest_value(list);
    t.largest = static_cast<std::int32_t>(largest);
    const i64 positions = shape_positions(tally.pattern, tally.radius);
    const i64 outside_part = i64{list.outside} * positions;
    // The sums lie within +-cells * largest_value(list) < 2^31 (checked by Tallies).
    if (outside_part - cells * list.outside > INT32_MAX) {
        t.saturated = true;
        return t;
    }
    t.outside_part = outside_part;
    // A position counts at most the most any value (or the outside cell) is listed.
    i64 most = list.outside;
    for (auto [value, weight] : list.weights) most = std::max<i64>(most, weight);
    t.narrow = rows::narrow_sums(tally.pattern, tally.radius, largest) && positions * most <= INT16_MAX;
    return t;
}

// to[x] = the field of packed[x] at shift, mask wide (to may be packed).
template <typename N>
CELLSIM_VECTOR_CLONES void unpack(const N* packed, N* to, std::int32_t width, std::int32_t shift, std::int32_t mask) {
    for (std::int32_t x = 0; x < width; ++x) to[x] = static_cast<N>((packed[x] >> shift) & mask);
}

}  // namespace

namespace {

// One row of cells into its image values.
CELLSIM_VECTOR_CLONES void image_values(const plan::TypeList& list, const std::array<std::int16_t, 256>& table,
                                        const Cell* from, std::int32_t n, std::int16_t* to) {
    // A few listed types are compared for, whole rows at a time; many go through the table.
    if (list.weights.size() <= 4) {
        std::fill(to, to + n, static_cast<std::int16_t>(-list.outside));
        for (auto [value, weight] : list.weights) {
            const auto type = static_cast<Cell>(value);
            const auto add = static_cast<std::int16_t>(weight);
            for (std::int32_t x = 0; x < n; ++x) to[x] = static_cast<std::int16_t>(to[x] + (from[x] == type ? add : 0));
        }
        return;
    }
    for (std::int32_t x = 0; x < n; ++x) to[x] = table[static_cast<std::uint8_t>(from[x])];
}

}  // namespace

void build_image(const plan::TypeList& list, const std::vector<Cell>& previous, const ImageShape& shape,
                 std::int32_t first, std::int32_t last, std::int16_t* out) {
    const auto none = static_cast<std::int16_t>(-list.outside);
    std::array<std::int16_t, 256> table{};
    table.fill(none);
    for (auto [value, weight] : list.weights)
        table[static_cast<std::uint8_t>(value)] = static_cast<std::int16_t>(weight - list.outside);
    const std::int32_t width = shape.width, visited = shape.visited;
    for (std::int32_t y = first; y < last; ++y) {
        std::int16_t* to = out + static_cast<std::size_t>(y - first) * static_cast<std::size_t>(width);
        // Row 0 reads as the outside cell, or on a wrapping axis is left out: u is 0 there.
        if (y == 0) {
            std::fill(to, to + width, std::int16_t{0});
            continue;
        }
        const std::int32_t source = shape.wrap_y ? static_cast<std::int32_t>(wrap_coordinate(i64{y} - shape.y_offset, shape.visited_rows)) : y;
        if (source >= shape.visited_rows) {
            std::fill(to, to + width, table[0]);
            if (!shape.wrap_x) to[0] = 0;
            continue;
        }
        const Cell* from = previous.data() + static_cast<std::size_t>(source) * static_cast<std::size_t>(visited);
        if (shape.wrap_x) {
            // The pads are copies of the row, a turn of the torus at a time (the last turn of the
            // left pad and of the right one in part).
            const std::int32_t at = shape.x_offset;
            image_values(list, table, from, visited, to + at);
            for (std::int32_t x = at + visited; x < width; x += visited)
                std::copy_n(to + x - visited, std::min(visited, width - x), to + x);
            for (std::int32_t x = at; x > 0; x -= visited) {
                const std::int32_t n = std::min(visited, x);
                std::copy_n(to + x - n + visited, n, to + x - n);
            }
            continue;
        }
        // Column 0 reads as the outside cell: u is 0 there.
        std::fill(to + std::min(visited, width), to + width, table[0]);
        image_values(list, table, from, std::min(visited, width), to);
        to[0] = 0;
    }
}

TallyRow::TallyRow(const TallyTraits& traits, const plan::Tally& tally, const ExactCounter* exact,
               const rows::ListImage* image, rows::SumStorage& storage, std::int32_t start,
               std::int32_t row_offset)
    : traits_(traits), tally_(tally), exact_(exact), row_offset_(row_offset) {
    if (!traits.fast || traits.saturated) return;
    sums_ = rows::make_shape_sums(*image, tally.pattern, tally.radius, traits.largest, storage, start + row_offset);
}

void TallyRow::fill(std::int32_t y, std::int32_t width, std::int16_t* out) {
    sums_->fill(y + row_offset_, out);
    if (traits_.outside_part == 0) return;
    const auto outside = static_cast<std::int16_t>(traits_.outside_part);
    for (std::int32_t x = 0; x < width; ++x) out[x] = static_cast<std::int16_t>(out[x] + outside);
}

void TallyRow::fill(std::int32_t y, std::int32_t width, std::int32_t* out) {
    if (!traits_.fast) {
        for (std::int32_t x = 0; x < width; ++x) out[x] = exact_->count(x, y, tally_.pattern, tally_.radius);
        return;
    }
    if (traits_.saturated) {
        std::fill(out, out + width, INT32_MAX);
        return;
    }
    sums_->fill(y + row_offset_, out);
    if (traits_.outside_part == 0) return;
    for (std::int32_t x = 0; x < width; ++x)
        out[x] = static_cast<std::int32_t>(std::min<i64>(traits_.outside_part + out[x], INT32_MAX));
}

Tallies::Tallies(const Automaton& a, const plan::StepPlan& plan, const std::vector<Cell>& previous,
                     std::int32_t width, std::int32_t height, TallyBuffers& buffers, std::int32_t readers)
    : plan_(plan), lists_(plan.lists), previous_(previous), width_(width), height_(height), readers_(std::max(readers, 1)),
      budget_(a.counting_budget), buffers_(buffers) {
    i64 reach = 0;
    for (const plan::Tally& tally : plan.tallies) reach = std::max<i64>(reach, tally.radius);
    // Where the used part is larger than the allocation, the images take in what of it the
    // shapes reach from a stored cell (positions that read 0) along a fixed axis, and a wrapping
    // axis is padded by the reach on both sides; running sums serve where that is no more than
    // the allocation again (or the radii a wrapping axis allows), and where the sums fit 32 bits.
    shape_.visited = width;
    shape_.visited_rows = height;
    shape_.wrap_x = wraps_x(a.boundary);
    shape_.wrap_y = wraps_y(a.boundary);
    const auto along = [&](bool wrap, std::int32_t visited, std::int32_t used, std::int32_t& size,
                           std::int32_t& offset, std::int32_t row_zero) {
        if (wrap) {
            size = static_cast<std::int32_t>(visited + 2 * std::min<i64>(reach, kMaxWrappingRadius) + row_zero);
            offset = static_cast<std::int32_t>(std::min<i64>(reach, kMaxWrappingRadius) + row_zero);
            return reach <= kMaxWrappingRadius;
        }
        size = static_cast<std::int32_t>(std::min<i64>(used, i64{visited} + reach));
        return size <= 2 * i64{visited};
    };
    const bool stored = along(shape_.wrap_x, width, a.width, shape_.width, shape_.x_offset, 0) &
                        along(shape_.wrap_y, height, a.height, shape_.height, shape_.y_offset, 1);
    if (!stored) shape_ = ImageShape{width, height, width, height, 0, 0, false, false};
    zeros_.assign(static_cast<std::size_t>(shape_.width), 0);
    const i64 cells = i64{shape_.width} * shape_.height;
    std::vector<bool> fast(plan.lists.size(), false);
    for (const plan::Tally& tally : plan.tallies) {
        const auto l = static_cast<std::size_t>(tally.list);
        const i64 most = largest_value(plan.lists[l]);
        fast[l] = stored && most <= INT16_MAX && cells * most < INT32_MAX;
    }
    exact_.resize(plan.lists.size());
    exact_wanted_.assign(plan.lists.size(), false);
    i64 needed = 0;  // for every tally at once: the images once, the sums once a reader
    imaged_.assign(plan.lists.size(), false);
    for (const plan::Tally& tally : plan.tallies) {
        const auto l = static_cast<std::size_t>(tally.list);
        traits_.push_back(traits_of(plan.lists[l], tally, fast[l], cells));
        if (!fast[l]) {
            exact_wanted_[l] = true;
            continue;
        }
        if (traits_.back().saturated) continue;
        needed += readers_ * rows::sums_bytes(tally.pattern, tally.radius, shape_.width, shape_.height);
        if (!imaged_[l]) needed += cells * 2;
        imaged_[l] = true;
    }
    if (needed > budget_) {
        // What the last generation kept for counting all at once would count against the budget
        // too; the bands' own buffers are within it.
        buffers.images = {};
        buffers.sums = {};
        banded_ = true;
        // Fewer readers where a share would fall below the floor of one: the budget is for all
        // of them together.
        while (!plan_bands() && readers_ > 1) readers_ = (readers_ + 1) / 2;
        buffers.bands.resize(static_cast<std::size_t>(readers_));
        return;
    }
    buffers.bands = {};
    // Packing drops the images of lists only packed tallies count, and adds one a pack: where a list
    // is also counted on its own, that could pass the budget, and then nothing is packed.
    const std::vector<bool> unpacked_images = imaged_;
    plan_packs(cells);
    const auto images_of = [&](const std::vector<bool>& imaged) {
        return static_cast<i64>(std::count(imaged.begin(), imaged.end(), true)) * cells * 2;
    };
    if (needed - images_of(unpacked_images) + images_of(imaged_) > budget_) {
        packs_.clear();
        pack_of_.assign(plan_.tallies.size(), -1);
        lists_.resize(plan_.lists.size());
        imaged_ = unpacked_images;
    }
    buffers.images.resize(lists_.size());
    images_.assign(lists_.size(), rows::ListImage{});
    for (std::size_t l = 0; l < lists_.size(); ++l) {
        if (!imaged_[l]) continue;
        buffers.images[l].resize(static_cast<std::size_t>(cells));
        images_[l] = rows::ListImage{buffers.images[l].data(), shape_.width, shape_.height, 0, shape_.height,
                                     zeros_.data()};
    }
    const std::size_t sums = plan.tallies.size() * static_cast<std::size_t>(readers_);
    if (buffers.sums.size() < sums) buffers.sums.resize(sums);
}

void Tallies::plan_packs(i64 cells) {
    pack_of_.assign(plan_.tallies.size(), -1);
    // A tally packs where its counts come from 16-bit sums of an image without negative values
    // (no outside cell listed): bits is the width of its largest count.
    auto bits_of = [&](std::size_t k) -> std::int32_t {
        const plan::Tally& tally = plan_.tallies[k];
        const plan::TypeList& list = plan_.lists[static_cast<std::size_t>(tally.list)];
        if (!traits_[k].fast || traits_[k].saturated || !traits_[k].narrow || list.outside != 0) return 0;
        i64 most = 0;
        for (auto [value, weight] : list.weights) most = std::max<i64>(most, weight);
        const i64 largest = shape_positions(tally.pattern, tally.radius) * most;
        return largest > 0 ? static_cast<std::int32_t>(std::bit_width(static_cast<std::uint64_t>(largest))) : 0;
    };
    std::vector<bool> taken(plan_.tallies.size(), false);
    for (std::size_t k = 0; k < plan_.tallies.size(); ++k) {
        if (taken[k] || bits_of(k) == 0) continue;
        Pack pack;
        pack.tally = plan_.tallies[k];
        std::int32_t used = 0;
        for (std::size_t j = k; j < plan_.tallies.size(); ++j) {
            const plan::Tally& other = plan_.tallies[j];
            const std::int32_t bits = taken[j] || other.pattern != pack.tally.pattern || other.radius != pack.tally.radius
                                          ? 0 : bits_of(j);
            if (bits == 0 || used + bits > kPackedBits) continue;
            pack.members.emplace_back(j, used);
            used += bits;
        }
        if (pack.members.size() < 2) continue;
        // The packed image's list: each member list's weights in its field.
        plan::TypeList packed;
        for (auto [j, shift] : pack.members) {
            taken[j] = true;
            for (auto [value, weight] : plan_.lists[static_cast<std::size_t>(plan_.tallies[j].list)].weights) {
                auto at = std::find_if(packed.weights.begin(), packed.weights.end(),
                                       [v = value](const auto& w) { return w.first == v; });
                if (at == packed.weights.end()) at = packed.weights.insert(packed.weights.end(), {value, 0});
                at->second += weight << shift;
            }
        }
        pack.list = lists_.size();
        lists_.push_back(std::move(packed));
        pack.tally.list = static_cast<std::int32_t>(pack.list);
        pack.traits = traits_of(lists_.back(), pack.tally, true, cells);
        for (auto [j, shift] : pack.members) pack_of_[j] = static_cast<std::int32_t>(packs_.size());
        packs_.push_back(std::move(pack));
    }
    // Images only for the lists a tally still sums on its own, and the packs'.
    imaged_.assign(lists_.size(), false);
    for (std::size_t k = 0; k < plan_.tallies.size(); ++k)
        if (pack_of_[k] < 0 && traits_[k].fast && !traits_[k].saturated)
            imaged_[static_cast<std::size_t>(plan_.tallies[k].list)] = true;
    for (const Pack& pack : packs_) imaged_[pack.list] = true;
}

void Tallies::make_exact_counters(const Automaton& a) {
    for (std::size_t l = 0; l < exact_.size(); ++l)
        if (exact_wanted_[l] && !exact_[l]) exact_[l] = std::make_unique<ExactCounter>(a, plan_.lists[l].types, true);
}

void Tallies::make_images(std::int32_t first, std::int32_t last) {
    if (banded_) return;
    const auto make = [&](std::int32_t from, std::int32_t to) {
        for (std::size_t l = 0; l < lists_.size(); ++l) {
            if (!imaged_[l]) continue;
            build_image(lists_[l], previous_, shape_, from, to,
                        buffers_.images[l].data() + static_cast<std::size_t>(from) * static_cast<std::size_t>(shape_.width));
        }
    };
    if (!shape_.wrap_y) return make(first, last);
    // Grid row y stands in the image at y + y_offset and at every whole turn of the torus from
    // there: the band that holds the row makes the first and copies it to the others.
    if (first == 0) make(0, 1);
    const std::int32_t rows = shape_.visited_rows, height = shape_.height;
    last = std::min(last, rows);
    if (first >= last) return;
    const std::int32_t main = first + shape_.y_offset;
    make(main, last + shape_.y_offset);
    const auto row_cells = static_cast<std::size_t>(shape_.width);
    for (std::int32_t turn = main % rows + (main % rows == 0 ? rows : 0) - rows; turn < height; turn += rows) {
        if (turn == main) continue;
        const std::int32_t from = std::max(turn, 1), to = std::min(turn + (last - first), height);
        if (from >= to) continue;
        for (std::size_t l = 0; l < lists_.size(); ++l) {
            if (!imaged_[l]) continue;
            std::int16_t* image = buffers_.images[l].data();
            std::copy_n(image + static_cast<std::size_t>(main + from - turn) * row_cells,
                        static_cast<std::size_t>(to - from) * row_cells, image + static_cast<std::size_t>(from) * row_cells);
        }
    }
}

Tallies::Reader Tallies::reader(std::int32_t index, std::int32_t first, std::int32_t last) {
    return Reader(*this, index, first, last);
}

Tallies::Reader::Reader(Tallies& tallies, std::int32_t index, std::int32_t first, std::int32_t last)
    : tallies_(&tallies), last_(last) {
    if (tallies.banded_) {
        band_buffers_ = &tallies.buffers_.bands[static_cast<std::size_t>(index)];
        return;
    }
    const plan::StepPlan& plan = tallies.plan_;
    // The sums see the images from the first row their shapes reach on: some shapes' sums
    // (the diamond's) otherwise start from the top whatever row they are first asked for.
    std::int32_t reach = 0;
    for (const plan::Tally& tally : plan.tallies) reach = std::max(reach, reach_of(tally, tallies.shape_.height));
    const std::int32_t from = std::max(0, first + tallies.shape_.y_offset - reach);
    windows_ = tallies.images_;
    for (rows::ListImage& window : windows_) {
        if (!window.u) continue;
        window.u += static_cast<std::size_t>(from - window.first) * static_cast<std::size_t>(window.width);
        window.first = from;
    }
    rows_.reserve(plan.tallies.size());
    auto storage = [&](std::size_t k) -> rows::SumStorage& {
        return tallies.buffers_.sums[static_cast<std::size_t>(index) * plan.tallies.size() + k];
    };
    for (std::size_t k = 0; k < plan.tallies.size(); ++k) {
        const auto l = static_cast<std::size_t>(plan.tallies[k].list);
        if (tallies.pack_of_[k] >= 0) {
            rows_.emplace_back(TallyTraits{}, plan.tallies[k], nullptr, nullptr, storage(k), first, tallies.shape_.y_offset);
            continue;
        }
        rows_.emplace_back(tallies.traits_[k], plan.tallies[k], tallies.exact_[l].get(),
                           tallies.imaged_[l] ? &windows_[l] : nullptr, storage(k), first, tallies.shape_.y_offset);
    }
    // A pack's sums live in its first member's storage, which that tally does not use.
    pack_rows_.reserve(tallies.packs_.size());
    for (const Pack& pack : tallies.packs_)
        pack_rows_.emplace_back(pack.traits, pack.tally, nullptr, &windows_[pack.list], storage(pack.members[0].first),
                                first, tallies.shape_.y_offset);
}

template <typename N>
void Tallies::Reader::fill_row(std::int32_t y, N* out) {
    const auto row_length = static_cast<std::size_t>(tallies_->width_);
    if (!tallies_->banded_) {
        for (std::size_t k = 0; k < rows_.size(); ++k)
            if (tallies_->pack_of_[k] < 0) fill_tally(rows_[k], y, out + k * row_length);
        for (std::size_t p = 0; p < pack_rows_.size(); ++p) {
            const auto& members = tallies_->packs_[p].members;
            // The packed sums go to the first member's row, which is taken apart last.
            N* packed = out + members[0].first * row_length;
            fill_tally(pack_rows_[p], y, packed);
            for (std::size_t m = members.size(); m-- > 0;) {
                const auto [k, shift] = members[m];
                const std::int32_t bits = (m + 1 < members.size() ? members[m + 1].second : kPackedBits) - shift;
                unpack(packed, out + k * row_length, tallies_->width_, shift, (1 << bits) - 1);
            }
        }
        return;
    }
    fill_from_band(y, out);
}

template void Tallies::Reader::fill_row(std::int32_t, std::int16_t*);
template void Tallies::Reader::fill_row(std::int32_t, std::int32_t*);

bool Tallies::narrow() const {
    return std::all_of(traits_.begin(), traits_.end(), [](const TallyTraits& t) { return t.narrow; });
}

}  // namespace cellsim::tallies