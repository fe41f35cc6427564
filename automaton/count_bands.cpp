// Counting in bands of rows, where counting every tally over the whole grid at once would pass
// the budget (see tallies.hpp).
#include <algorithm>
#include <vector>

#include "automaton/tallies.hpp"
#include "automaton/tallies_shared.hpp"

namespace cellsim::tallies {
namespace {

using i64 = std::int64_t;

}  // namespace

// Closes each group against one half of a reader's share, for its images and running sums, while
// the other half sizes the band of counts. Returns false when a single tally, or a single row of
// counts, passes its half; groups_ and band_rows_ are set even then.
bool Tallies::plan_bands() {
    // Each reader keeps its bands within its share.
    groups_.clear();
    bool fits = true;
    const i64 half = std::max<i64>(budget_ / readers_ / 2, 1);
    // With size() at 3, width_ at 1000 and narrow counts, a row takes 6000 bytes, so a half of
    // 1,200,000 gives bands of 200 rows. The clamp keeps at least one row even where that row is
    // over the half, which the return value then reports.
    const i64 row_of_counts = i64{size()} * width_ * static_cast<i64>(narrow() ? 2 : 4);
    band_rows_ = static_cast<std::int32_t>(std::clamp<i64>(half / std::max<i64>(row_of_counts, 1), 1, height_));
    // Tallies in order, a group closed where the next would take it past half the budget.
    Group group;
    // Running-sum state of the open group. Its images are left out here because their size depends
    // on the group's reach, which a later tally can still raise.
    i64 bytes = 0;
    std::vector<std::int32_t> lists;
    for (std::size_t k = 0; k < traits_.size(); ++k) {
        const plan::Tally& tally = plan_.tallies[k];
        const bool summed = traits_[k].fast && !traits_[k].saturated;
        i64 state = summed ? rows::sums_bytes(tally.pattern, tally.radius, shape_.width, shape_.height) : 0;
        std::int32_t reach = std::max(group.reach, summed ? reach_of(tally, shape_.height) : 0);
        std::size_t list_count = lists.size();
        if (summed && std::find(lists.begin(), lists.end(), tally.list) == lists.end()) ++list_count;
        // Bytes of n images of 16-bit values, each covering the band plus r rows above and below,
        // cut to the grid's height. With 200 band rows, r = 5 and width 1000, one image takes 210
        // * 1000 * 2 = 420,000 bytes.
        auto window = [&](std::int32_t r, std::size_t n) {
            return static_cast<i64>(n) * std::min<i64>(shape_.height, i64{band_rows_} + 2 * i64{r}) * shape_.width * 2;
        };
        if (k > group.first_tally && bytes + state + window(reach, list_count) > half) {
            group.end_tally = k;
            groups_.push_back(group);
            group = Group{k, k, 0};
            bytes = 0;
            lists.clear();
            // The reach above included the group just closed, so it is taken afresh from this
            // tally.
            reach = summed ? reach_of(tally, shape_.height) : 0;
        }
        // A tally alone past the share: the group still takes it, but the share is too small.
        if (k == group.first_tally && state + window(reach, summed ? 1 : 0) > half) fits = false;
        bytes += state;
        group.reach = reach;
        if (summed && std::find(lists.begin(), lists.end(), tally.list) == lists.end()) lists.push_back(tally.list);
    }
    group.end_tally = traits_.size();
    groups_.push_back(group);
    return fits && row_of_counts <= half;
}

// Fills band with the counts of rows y0 up to y1, ordered by row, then tally, then column, taking
// one group through all the rows before the next.
template <typename N>
void Tallies::Reader::make_band(std::int32_t y0, std::vector<N>& band) {
    const Tallies& c = *tallies_;
    const std::int32_t y1 = static_cast<std::int32_t>(std::min<i64>(last_, i64{y0} + c.band_rows_));
    const auto row_length = static_cast<std::size_t>(c.width_);
    const std::size_t tally_count = c.traits_.size();
    band.resize(static_cast<std::size_t>(y1 - y0) * tally_count * row_length);
    BandBuffers& kept = *band_buffers_;
    kept.images.resize(c.plan_.lists.size());
    kept.sums.resize(tally_count);
    for (const Group& group : c.groups_) {
        const i64 offset = c.shape_.y_offset;
        // Rows of the shape, not of the used part: with offset 1, reach 5 and a band of rows 200
        // to 399, the image covers rows 196 to 405.
        const auto first = static_cast<std::int32_t>(std::max<i64>(0, offset + y0 - group.reach));
        const auto last = static_cast<std::int32_t>(std::min<i64>(c.shape_.height, offset + y1 + group.reach));
        // A null u marks a list whose image this group has not built yet, so tallies on one list
        // share it. The vector has its full size from the start, which keeps the pointers given to
        // rows valid.
        std::vector<rows::ListImage> images(c.plan_.lists.size());
        std::vector<TallyRow> rows;
        rows.reserve(group.end_tally - group.first_tally);
        for (std::size_t k = group.first_tally; k < group.end_tally; ++k) {
            const auto l = static_cast<std::size_t>(c.plan_.tallies[k].list);
            const bool summed = c.traits_[k].fast && !c.traits_[k].saturated;
            if (summed && !images[l].u) {
                std::vector<std::int16_t>& image = kept.images[l];
                image.resize(static_cast<std::size_t>(c.shape_.width) * static_cast<std::size_t>(last - first));
                build_image(c.plan_.lists[l], c.previous_, c.shape_, first, last, image.data());
                images[l] = rows::ListImage{image.data(), c.shape_.width, c.shape_.height, first, last,
                                            c.zeros_.data()};
            }
            rows.emplace_back(c.traits_[k], c.plan_.tallies[k], c.exact_[l].get(), summed ? &images[l] : nullptr,
                              kept.sums[k], y0, c.shape_.y_offset);
        }
        for (std::int32_t y = y0; y < y1; ++y) {
            N* out = band.data() + static_cast<std::size_t>(y - y0) * tally_count * row_length;
            for (std::size_t k = group.first_tally; k < group.end_tally; ++k)
                fill_tally(rows[k - group.first_tally], y, out + k * row_length);
        }
        // Each group's images and sums take the budget's half on their own: with more than one
        // group, a group's go before the next group's are made.
        if (c.groups_.size() > 1) {
            // The rows were built on these images and sums, so they go before either is emptied.
            rows.clear();
            for (std::size_t k = group.first_tally; k < group.end_tally; ++k) {
                kept.images[static_cast<std::size_t>(c.plan_.tallies[k].list)] = {};
                kept.sums[k] = {};
            }
        }
    }
    band_first_ = y0;
    band_end_ = y1;
    band_made_ = true;
}

// Copies row y of all tallies to out, making a new band from y on when the current one lacks it.
// Ascending reads make a band once per band_rows_ rows; descending ones would make a band for each
// row. y has to lie below last_.
template <typename N>
void Tallies::Reader::fill_from_band(std::int32_t y, N* out) {
    const auto row_length = static_cast<std::size_t>(tallies_->width_);
    std::vector<N>& band = [this]() -> std::vector<N>& {
        if constexpr (sizeof(N) == 2) return band_buffers_->narrow;
        else return band_buffers_->wide;
    }();
    if (y < band_first_ || y >= band_end_ || !band_made_) make_band(y, band);
    const std::size_t length = tallies_->traits_.size() * row_length;
    std::copy_n(band.data() + static_cast<std::size_t>(y - band_first_) * length, length, out);
}

// The template bodies are in this source file, so other sources can link to these two element
// types alone.
template void Tallies::Reader::fill_from_band(std::int32_t, std::int16_t*);
template void Tallies::Reader::fill_from_band(std::int32_t, std::int32_t*);

}  // namespace cellsim::tallies
