#include "automaton/count_rows.hpp"

#include <algorithm>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "automaton/shapes.hpp"
#include "automaton/vector_clones.hpp"

namespace cellsim::rows {
namespace {

using i64 = std::int64_t;

// The sums below are kept in T, a 16- or 32-bit unsigned type: they are exact modulo 2^bits,
// and a count read from them is exact wherever it fits the signed type of that width (the
// caller picks 16 bits only where every count does). Narrow sums are read twice as fast.
template <typename T>
std::int32_t to_count(T v) {
    if constexpr (sizeof(T) == 2) return static_cast<std::int16_t>(v);
    else return static_cast<std::int32_t>(v);
}

// acc[i] += sign * row[i] over n entries.
template <typename T>
CELLSIM_VECTOR_CLONES void add_row(T* acc, const std::int16_t* row, std::int32_t n, int sign) {
    if (sign > 0) {
        for (std::int32_t i = 0; i < n; ++i) acc[i] = static_cast<T>(acc[i] + static_cast<T>(row[i]));
    } else {
        for (std::int32_t i = 0; i < n; ++i) acc[i] = static_cast<T>(acc[i] - static_cast<T>(row[i]));
    }
}

#if defined(__SSE2__)
// Four or eight values of a row, as 32- or 16-bit lanes.
__m128i load_lanes(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i load_lanes(const std::uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i load_lanes(const std::int16_t* p, std::uint32_t) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);  // sign-extended
}
__m128i load_lanes(const std::int16_t* p, std::uint16_t) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The running sum of a register's lanes added to `carry` (all lanes the sum so far); the new
// carry is its last lane.
__m128i scan_lanes(__m128i v, __m128i& carry, std::uint32_t) {
    v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
    v = _mm_add_epi32(v, carry);
    carry = _mm_shuffle_epi32(v, 0xFF);
    return v;
}
__m128i scan_lanes(__m128i v, __m128i& carry, std::uint16_t) {
    v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
    v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
    v = _mm_add_epi16(v, carry);
    carry = _mm_shuffle_epi32(_mm_shufflehi_epi16(v, 0xFF), 0xFF);
    return v;
}
#endif

// Prefix sums of a row padded by `pad` zeros on the left and its total repeated on the right:
// out[x + 2 * pad + 1] - out[x] is then the sum over [x - pad, x + pad] clipped to the row,
// with no clipping in the loop. out holds n + 2 * pad + 1 entries.
template <typename S, typename T>
CELLSIM_VECTOR_CLONES void padded_prefix(const S* row, std::int32_t n, std::int32_t pad, T* out) {
    std::fill(out, out + pad + 1, T{0});
    T* to = out + pad + 1;
    T sum = 0;
    std::int32_t done = 0;
#if defined(__SSE2__)
    // A running sum is one long chain of additions. A register of lanes at a time, and four
    // parts of the row side by side (each part's sums then moved up by the totals before it),
    // it runs several times faster.
    constexpr std::int32_t kLanes = 16 / sizeof(T);
    constexpr std::int32_t kParts = 4;
    const std::int32_t part = n / (kParts * kLanes) * kLanes;
    if (part > 0) {
        auto load = [](const S* p) {
            if constexpr (std::is_same_v<S, std::int16_t>) return load_lanes(p, T{});
            else return load_lanes(p);
        };
        __m128i carry[kParts];
        for (__m128i& c : carry) c = _mm_setzero_si128();
        for (std::int32_t i = 0; i < part; i += kLanes)
            for (std::int32_t k = 0; k < kParts; ++k)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k * part + i),
                                 scan_lanes(load(row + k * part + i), carry[k], T{}));
        T before = to[part - 1];
        for (std::int32_t k = 1; k < kParts; ++k) {
            T* sums = to + k * part;
            const T total = sums[part - 1];
            for (std::int32_t i = 0; i < part; ++i) sums[i] = static_cast<T>(sums[i] + before);
            before = static_cast<T>(before + total);
        }
        done = kParts * part;
        sum = before;
    }
#endif
    for (std::int32_t i = done; i < n; ++i) to[i] = sum = static_cast<T>(sum + static_cast<T>(row[i]));
    std::fill(to + n, out + n + 2 * pad + 1, sum);
}

// Sums of u over rows [c - r, c + r] of each column, for the centre row c, moved down one row
// at a time: one row added and one removed, whatever the radius.
template <typename T>
class ColumnWindow {
public:
    ColumnWindow(const ListImage& image, std::int32_t radius, std::int32_t start)
        : image_(image),
          r_(std::min(radius, image.height)),
          centre_(start),
          sums_(static_cast<std::size_t>(image.width), T{0}) {
        for (i64 y = std::max<i64>(1, i64{start} - r_); y <= std::min<i64>(image.height - 1, i64{start} + r_); ++y)
            add_row(sums_.data(), image.row(static_cast<std::int32_t>(y)), image.width, 1);
    }

    const T* at(std::int32_t c) {
        for (; centre_ < c; ++centre_) {
            move_row(i64{centre_} + 1 + r_, 1);
            move_row(i64{centre_} - r_, -1);
        }
        return sums_.data();
    }

private:
    void move_row(i64 y, int sign) {
        if (y >= 1 && y < image_.height)
            add_row(sums_.data(), image_.row(static_cast<std::int32_t>(y)), image_.width, sign);
    }

    const ListImage& image_;
    std::int32_t r_;
    std::int32_t centre_;
    std::vector<T> sums_;
};

// Sums of a row over [x - r, x + r], clipped to the row, for every x: upper()[x] - lower()[x],
// two entries of its prefix sums padded so that no clipping is needed (padded_prefix).
template <typename T>
class RowWindow {
public:
    RowWindow(std::int32_t width, std::int32_t radius)
        : width_(width),
          pad_(std::min(radius, width)),
          prefix_(static_cast<std::size_t>(width) + 2 * static_cast<std::size_t>(pad_) + 1) {}

    template <typename S>
    void make(const S* row) { padded_prefix(row, width_, pad_, prefix_.data()); }

    const T* upper() const { return prefix_.data() + 2 * pad_ + 1; }
    const T* lower() const { return prefix_.data(); }

private:
    std::int32_t width_;
    std::int32_t pad_;
    std::vector<T> prefix_;
};

// Sums of u along each diagonal (x - y constant) or anti-diagonal (x + y constant) over rows
// [c + lo, c + hi], moved down like ColumnWindow. Indexed by x -/+ y plus an offset wide enough
// for every query of a radius up to `reach`; entries off the grid stay 0.
template <typename T>
class DiagonalWindow {
public:
    DiagonalWindow(const ListImage& image, bool anti, std::int32_t lo, std::int32_t hi,
                   std::int32_t start, std::int32_t reach)
        : image_(image), anti_(anti), lo_(lo), hi_(hi), centre_(start),
          offset_(image.height + 2 * reach + 2),
          sums_(static_cast<std::size_t>(image.width) + 2 * static_cast<std::size_t>(offset_), T{0}) {
        for (i64 y = std::max<i64>(1, i64{start} + lo); y <= std::min<i64>(image.height - 1, i64{start} + hi); ++y)
            move_row(y, 1);
    }

    // The window for centre row c (c never decreases); index with x - y or x + y.
    const T* at(std::int32_t c) {
        for (; centre_ < c; ++centre_) {
            move_row(i64{centre_} + 1 + hi_, 1);
            move_row(i64{centre_} + lo_, -1);
        }
        return sums_.data() + offset_;
    }

private:
    void move_row(i64 y, int sign) {
        if (y < 1 || y >= image_.height) return;
        const auto row = static_cast<std::int32_t>(y);
        T* base = sums_.data() + offset_ + (anti_ ? row : -row);
        add_row(base, image_.row(row), image_.width, sign);
    }

    const ListImage& image_;
    bool anti_;
    std::int32_t lo_, hi_;
    std::int32_t centre_;
    std::int32_t offset_;
    std::vector<T> sums_;
};

// The two virtual fills of a shape, both handed to its sums(): a template, which the compiler
// can clone for AVX2 as it cannot clone a virtual function.
template <typename Shape>
class ShapeSumsOf : public ShapeSums {
public:
    void fill(std::int32_t y, std::int32_t* out) final { static_cast<Shape*>(this)->sums(y, out); }
    void fill(std::int32_t y, std::int16_t* out) final { static_cast<Shape*>(this)->sums(y, out); }
};

// Radius beyond which a shape centred on the grid covers all of it in x.
std::int32_t clamp_to(std::int32_t radius, std::int32_t limit) { return std::min(radius, limit); }

//   #####
//   #####   column sums over the rows of the square, then a padded prefix along the row.
//   ##.##
//   #####
//   #####
template <typename T>
class SquareSums final : public ShapeSumsOf<SquareSums<T>> {
public:
    SquareSums(const ListImage& image, std::int32_t radius, std::int32_t start)
        : image_(image),
          pad_(clamp_to(radius, image.width)),
          columns_(image, radius, start),
          across_(image.width, radius),
          padded_(pad_ <= kDirectPad ? static_cast<std::size_t>(image.width + 2 * pad_) : 0),
          row_(static_cast<std::size_t>(image.width)) {}

    template <typename Out>
    CELLSIM_VECTOR_CLONES void sums(std::int32_t y, Out* out) {
        const std::int32_t width = image_.width;  // a local: the stores below may not alias it
        const T* c = columns_.at(y);
        const std::int16_t* u = image_.row(y);
        if (pad_ <= kDirectPad) {
            // A few column sums added side by side beat a prefix, whose adds form one chain.
            T* p = padded_.data();
            std::fill(p, p + pad_, T{0});
            std::copy(c, c + width, p + pad_);
            std::fill(p + pad_ + width, p + 2 * pad_ + width, T{0});
            T* sum = row_.data();
            for (std::int32_t x = 0; x < width; ++x) sum[x] = static_cast<T>(-u[x]);
            for (std::int32_t d = 0; d <= 2 * pad_; ++d) {
                const T* shifted = p + d;
                for (std::int32_t x = 0; x < width; ++x) sum[x] = static_cast<T>(sum[x] + shifted[x]);
            }
            for (std::int32_t x = 0; x < width; ++x) out[x] = static_cast<Out>(to_count(sum[x]));
            return;
        }
        across_.make(c);
        const T* hi = across_.upper();
        const T* lo = across_.lower();
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = static_cast<Out>(to_count(static_cast<T>(hi[x] - lo[x] - u[x])));
    }

private:
    static constexpr std::int32_t kDirectPad = 3;

    const ListImage& image_;
    std::int32_t pad_;
    ColumnWindow<T> columns_;
    RowWindow<T> across_;
    std::vector<T> padded_;  // the column sums with pad_ zeros either side, for small radii
    std::vector<T> row_;
};

//   #
//   #    the column window alone.
//   .
//   #
//   #
template <typename T>
class VerticalSums final : public ShapeSumsOf<VerticalSums<T>> {
public:
    VerticalSums(const ListImage& image, std::int32_t radius, std::int32_t start)
        : image_(image),
          columns_(image, radius, start) {}

    template <typename Out>
    CELLSIM_VECTOR_CLONES void sums(std::int32_t y, Out* out) {
        const std::int32_t width = image_.width;  // a local: the stores below may not alias it
        const T* c = columns_.at(y);
        const std::int16_t* u = image_.row(y);
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = static_cast<Out>(to_count(static_cast<T>(c[x] - u[x])));
    }

private:
    const ListImage& image_;
    ColumnWindow<T> columns_;
};

//   ##.##   a padded prefix of the centre row.
template <typename T>
class HorizontalSums final : public ShapeSumsOf<HorizontalSums<T>> {
public:
    HorizontalSums(const ListImage& image, std::int32_t radius)
        : image_(image), across_(image.width, radius) {}

    template <typename Out>
    CELLSIM_VECTOR_CLONES void sums(std::int32_t y, Out* out) {
        const std::int32_t width = image_.width;  // a local: the stores below may not alias it
        const std::int16_t* u = image_.row(y);
        across_.make(u);
        const T* hi = across_.upper();
        const T* lo = across_.lower();
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = static_cast<Out>(to_count(static_cast<T>(hi[x] - lo[x] - u[x])));
    }

private:
    const ListImage& image_;
    RowWindow<T> across_;
};

//     #
//     #
//   ##.##   the column window plus the centre row's prefix; the centre is in both.
//     #
//     #
template <typename T>
class CrossSums final : public ShapeSumsOf<CrossSums<T>> {
public:
    CrossSums(const ListImage& image, std::int32_t radius, std::int32_t start)
        : image_(image), columns_(image, radius, start), across_(image.width, radius) {}

    template <typename Out>
    CELLSIM_VECTOR_CLONES void sums(std::int32_t y, Out* out) {
        const std::int32_t width = image_.width;  // a local: the stores below may not alias it
        const std::int16_t* u = image_.row(y);
        across_.make(u);
        const T* c = columns_.at(y);
        const T* hi = across_.upper();
        const T* lo = across_.lower();
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = static_cast<Out>(to_count(static_cast<T>(c[x] + hi[x] - lo[x] - 2 * u[x])));
    }

private:
    const ListImage& image_;
    ColumnWindow<T> columns_;
    RowWindow<T> across_;
};

//   #   #
//    # #    a window along each diagonal; the centre is in both.
//     .
//    # #
//   #   #
template <typename T>
class XSums final : public ShapeSumsOf<XSums<T>> {
public:
    XSums(const ListImage& image, std::int32_t radius, std::int32_t start)
        : image_(image),
          radius_(clamp_to(radius, image.width + image.height)),
          down_(image, false, -radius_, radius_, start, radius_),
          up_(image, true, -radius_, radius_, start, radius_) {}

    template <typename Out>
    CELLSIM_VECTOR_CLONES void sums(std::int32_t y, Out* out) {
        const std::int32_t width = image_.width;  // a local: the stores below may not alias it
        const T* d = down_.at(y) - y;
        const T* a = up_.at(y) + y;
        const std::int16_t* u = image_.row(y);
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = static_cast<Out>(to_count(static_cast<T>(d[x] + a[x] - 2 * u[x])));
    }

private:
    const ListImage& image_;
    std::int32_t radius_;
    DiagonalWindow<T> down_;  // x - y constant
    DiagonalWindow<T> up_;    // x + y constant
};

//     #
//    ###      moved down one row at a time: the upper edge (two diagonal runs, rows c-r..c)
//   ##.##     leaves, the lower edge of the next diamond (rows c+1..c+1+r) enters. Each run
//    ###      is a diagonal window, so a row costs the same at every radius.
//     #
template <typename T>
class DiamondSums final : public ShapeSumsOf<DiamondSums<T>> {
public:
    DiamondSums(const ListImage& image, std::int32_t radius)
        : image_(image),
          r_(clamp_to(radius, image.width + image.height)),
          // A diamond this high reaches no row the image holds: all sums are 0.
          centre_(image.first - r_ - 1),
          upper_left_(image, true, -r_, 0, centre_, r_),
          upper_right_(image, false, -r_ + 1, 0, centre_, r_),
          lower_left_(image, false, 0, r_, centre_, r_),
          lower_right_(image, true, 0, r_ - 1, centre_, r_),
          sums_(static_cast<std::size_t>(image.width), T{0}) {}

    template <typename Out>
    CELLSIM_VECTOR_CLONES void sums(std::int32_t y, Out* out) {
        const std::int32_t width = image_.width;  // a local: the stores below may not alias it
        while (centre_ < y) move_down();
        const std::int16_t* u = image_.row(y);
        const T* s = sums_.data();
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = static_cast<Out>(to_count(static_cast<T>(s[x] - u[x])));
    }

private:
    CELLSIM_VECTOR_CLONES void move_down() {
        const std::int32_t c = centre_;
        const std::int32_t w = image_.width;
        T* s = sums_.data();
        const T* ul = upper_left_.at(c) + c - r_;   // x + y = x + c - r
        const T* ur = upper_right_.at(c) - c + r_;  // x - y = x - c + r
        const std::int32_t n = c + 1;
        const T* ll = lower_left_.at(n) - n - r_;   // x - y = x - n - r
        const T* lr = lower_right_.at(n) + n + r_;  // x + y = x + n + r
        for (std::int32_t x = 0; x < w; ++x) s[x] = static_cast<T>(s[x] + ll[x] + lr[x] - ul[x] - ur[x]);
        centre_ = n;
    }

    const ListImage& image_;
    std::int32_t r_;
    std::int32_t centre_;  // the row whose diamonds sums_ holds
    DiagonalWindow<T> upper_left_, upper_right_, lower_left_, lower_right_;
    std::vector<T> sums_;
};

//     #
//    ###      for radii up to kMaxRadius, row by row from the two rows above: the diamonds
//   ##.##     centred up-left and up-right of a cell, less the one two rows up (counted by
//    ###      both), leave out two cells at each of the four tips. One pass over a row reads
//     #       three sums and eight cells, where the diagonal windows take ten passes.
template <typename T>
class DiamondRecurrenceSums final : public ShapeSumsOf<DiamondRecurrenceSums<T>> {
public:
    static constexpr std::int32_t kMaxRadius = 64;

    DiamondRecurrenceSums(const ListImage& image, std::int32_t radius)
        : image_(image),
          r_(radius),
          // Sums are made for centres up to r columns beyond either side (further out the
          // diamond misses the grid: 0); they read cells up to r + 1 columns further.
          d_pad_(radius + 1),
          d_stride_(static_cast<std::size_t>(image.width) + 2 * static_cast<std::size_t>(d_pad_)),
          u_pad_(2 * radius + 2),
          u_stride_(static_cast<std::size_t>(image.width) + 2 * static_cast<std::size_t>(u_pad_)),
          ring_rows_(2 * radius + 4),
          ring_(u_stride_ * static_cast<std::size_t>(ring_rows_), 0),
          zero_row_(u_stride_, 0),
          d_(3 * d_stride_, T{0}),
          // Diamonds this high reach no row the image holds: sums 0.
          last_(std::max(-radius, image.first - radius - 1)),
          made_(std::max(0, image.first - 1)) {}

    template <typename Out>
    CELLSIM_VECTOR_CLONES void sums(std::int32_t y, Out* out) {
        const std::int32_t width = image_.width;  // a local: the stores below may not alias it
        while (last_ < y) next_row();
        const T* d = sums_row(y);
        const std::int16_t* u = image_.row(y);
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = static_cast<Out>(to_count(static_cast<T>(d[x] - u[x])));
    }

private:
    CELLSIM_VECTOR_CLONES void next_row() {
        const std::int32_t y = ++last_, r = r_;
        const T* up = sums_row(y - 1);
        const T* up2 = sums_row(y - 2);
        T* d = sums_row(y);
        const std::int16_t* below_tip = cells(y + r);
        const std::int16_t* below_tip_up = cells(y + r - 1);
        const std::int16_t* above_tip = cells(y - r - 1);
        const std::int16_t* above_tip_up = cells(y - r - 2);
        const std::int16_t* sides = cells(y - 1);
        const std::int32_t end = image_.width + r;
        for (std::int32_t x = -r; x < end; ++x)
            d[x] = static_cast<T>(up[x - 1] + up[x + 1] - up2[x] + below_tip[x] + below_tip_up[x] +
                                  above_tip[x] + above_tip_up[x] - sides[x - r] - sides[x - r - 1] -
                                  sides[x + r] - sides[x + r + 1]);
    }

    // The sums of centre row y, indexed by column from -d_pad_ (the outermost entries stay 0).
    T* sums_row(std::int32_t y) {
        const auto slot = static_cast<std::size_t>(((y % 3) + 3) % 3);
        return d_.data() + slot * d_stride_ + d_pad_;
    }

    // Image row y with u_pad_ zeros either side; rows outside the grid are all 0.
    const std::int16_t* cells(std::int32_t y) {
        if (y < 1 || y < image_.first || y >= image_.height) return zero_row_.data() + u_pad_;
        for (; made_ < y; ++made_) {
            const std::int16_t* row = image_.row(made_ + 1);
            std::copy(row, row + image_.width, ring_slot(made_ + 1) + u_pad_);
        }
        return ring_slot(y) + u_pad_;
    }

    std::int16_t* ring_slot(std::int32_t y) {
        return ring_.data() + u_stride_ * static_cast<std::size_t>(y % ring_rows_);
    }

    const ListImage& image_;
    std::int32_t r_;
    std::int32_t d_pad_;
    std::size_t d_stride_;
    std::int32_t u_pad_;
    std::size_t u_stride_;
    std::int32_t ring_rows_;
    std::vector<std::int16_t> ring_;  // the image rows of the last 2r + 4 rows made, padded
    std::vector<std::int16_t> zero_row_;
    std::vector<T> d_;                 // the sums of the last three centre rows
    std::int32_t last_;                // the centre row made last
    std::int32_t made_;                // image rows up to made_ have been copied into the ring
};

//    ###
//   #####    one run per row of the circle, each the difference of two entries of that row's
//   ##.##    padded prefix sums: a row of the shape costs two reads per cell. The prefix rows
//   #####    live in a ring of 2r+1 rows, made as the centre row moves down.
//    ###
template <typename T>
class CircleSums final : public ShapeSumsOf<CircleSums<T>> {
public:
    CircleSums(const ListImage& image, std::int32_t radius, std::vector<T>& ring, std::int32_t start)
        : image_(image),
          radius_(radius),
          pad_(clamp_to(radius, image.width)),
          stride_(static_cast<std::size_t>(image.width) + 2 * static_cast<std::size_t>(pad_) + 1),
          ring_rows_(static_cast<std::int32_t>(std::min<i64>(2 * i64{radius} + 1, image.height))),
          made_(static_cast<std::int32_t>(std::max<i64>(0, i64{start} - radius - 1))),
          ring_(ring),
          row_(static_cast<std::size_t>(image.width)) {
        ring_.resize(stride_ * static_cast<std::size_t>(ring_rows_));
        const std::int32_t rows = std::min(radius, image.height);
        for (std::int32_t d = 0; d <= rows; ++d)
            half_widths_.push_back(static_cast<std::int32_t>(
                std::min<i64>(circle_half_width(d, radius), pad_)));
    }

    template <typename Out>
    CELLSIM_VECTOR_CLONES void sums(std::int32_t y, Out* out) {
        const std::int32_t w = image_.width;  // a local: the stores below may not alias it
        const std::int16_t* u = image_.row(y);
        T* sum = row_.data();
        for (std::int32_t x = 0; x < w; ++x) sum[x] = static_cast<T>(-u[x]);
        const i64 first = std::max<i64>(1, i64{y} - radius_);
        const i64 last = std::min<i64>(image_.height - 1, i64{y} + radius_);
        while (made_ < last) {
            ++made_;
            padded_prefix(image_.row(made_), w, pad_, prefix_row(made_));
        }
        for (i64 row = first; row <= last; ++row) {
            const i64 d = row > y ? row - y : y - row;
            const std::int32_t half = half_widths_[static_cast<std::size_t>(d)];
            const T* p = prefix_row(static_cast<std::int32_t>(row));
            const T* hi = p + pad_ + half + 1;
            const T* lo = p + pad_ - half;
            for (std::int32_t x = 0; x < w; ++x) sum[x] = static_cast<T>(sum[x] + hi[x] - lo[x]);
        }
        for (std::int32_t x = 0; x < w; ++x) out[x] = static_cast<Out>(to_count(sum[x]));
    }

private:
    T* prefix_row(std::int32_t row) {
        return ring_.data() + stride_ * static_cast<std::size_t>(row % ring_rows_);
    }

    const ListImage& image_;
    std::int32_t radius_;
    std::int32_t pad_;
    std::size_t stride_;
    std::int32_t ring_rows_;
    std::int32_t made_;  // prefix rows up to made_ have been made (row 0 is never read)
    std::vector<std::int32_t> half_widths_;  // by |dy|, clipped to the padding
    std::vector<T>& ring_;                   // kept from one generation to the next
    std::vector<T> row_;
};

// A shape of a handful of positions: one pass over a neighbouring row per position beats any
// running sum.
class FewPositionsSums final : public ShapeSumsOf<FewPositionsSums> {
public:
    FewPositionsSums(const ListImage& image, std::vector<std::pair<std::int32_t, std::int32_t>> offsets)
        : image_(image), offsets_(std::move(offsets)) {}

    template <typename Out>
    CELLSIM_VECTOR_CLONES void sums(std::int32_t y, Out* out) {
        const std::int32_t width = image_.width;  // a local: the stores below may not alias it
        std::fill(out, out + width, Out{0});
        for (const auto& [dx, dy] : offsets_) {
            // Row 0 and rows beyond the grid hold 0 in the image, as do columns beyond it.
            const std::int32_t row = y + dy;
            if (row < 1 || row >= image_.height) continue;
            const std::int16_t* u = image_.row(row) + dx;
            const std::int32_t from = std::max(0, -dx), to = std::min(width, width - dx);
            for (std::int32_t x = from; x < to; ++x) out[x] = static_cast<Out>(out[x] + u[x]);
        }
    }

private:
    const ListImage& image_;
    std::vector<std::pair<std::int32_t, std::int32_t>> offsets_;  // (dx, dy)
};

}  // namespace

bool narrow_sums(NeighbourhoodPattern pattern, std::int32_t radius, std::int64_t largest) {
    return shape_positions(pattern, radius) * largest <= INT16_MAX;
}

namespace {

template <typename T>
std::unique_ptr<ShapeSums> make_sums(const ListImage& image, NeighbourhoodPattern pattern,
                                     std::int32_t radius, std::vector<T>& ring, std::int32_t start) {
    switch (pattern) {
        case PatternSquare: return std::make_unique<SquareSums<T>>(image, radius, start);
        case PatternDiamond:
            if (radius <= DiamondRecurrenceSums<T>::kMaxRadius)
                return std::make_unique<DiamondRecurrenceSums<T>>(image, radius);
            return std::make_unique<DiamondSums<T>>(image, radius);
        case PatternCircle: return std::make_unique<CircleSums<T>>(image, radius, ring, start);
        case PatternCross: return std::make_unique<CrossSums<T>>(image, radius, start);
        case PatternX: return std::make_unique<XSums<T>>(image, radius, start);
        case PatternHorizontal: return std::make_unique<HorizontalSums<T>>(image, radius);
        case PatternVertical: return std::make_unique<VerticalSums<T>>(image, radius, start);
    }
    not_a_shape();
}

}  // namespace

std::unique_ptr<ShapeSums> make_shape_sums(const ListImage& image, NeighbourhoodPattern pattern,
                                           std::int32_t radius, std::int32_t largest, SumStorage& storage,
                                           std::int32_t start) {
    const i64 positions = shape_positions(pattern, radius);
    if (positions == 0) return nullptr;  // selects nothing: the step plans no such tally
    if (positions <= 4) {
        const ShapeInfo& info = shape(pattern);
        std::vector<std::pair<std::int32_t, std::int32_t>> offsets;
        for (std::int32_t dy = -radius; dy <= radius; ++dy)
            for (std::int32_t dx = -radius; dx <= radius; ++dx)
                if ((dx != 0 || dy != 0) && info.contains(dx, dy, radius)) offsets.emplace_back(dx, dy);
        return std::make_unique<FewPositionsSums>(image, std::move(offsets));
    }
    if (narrow_sums(pattern, radius, largest)) return make_sums(image, pattern, radius, storage.narrow, start);
    return make_sums(image, pattern, radius, storage.wide, start);
}

std::int64_t sums_bytes(NeighbourhoodPattern pattern, std::int32_t radius, std::int32_t width,
                        std::int32_t height) {
    const i64 w = width, h = height, r = radius, pad = std::min(r, w);
    const i64 diagonal = w + 2 * (h + 2 * std::min(r, w + h) + 2);  // one DiagonalWindow
    constexpr i64 kSum = 4;
    switch (pattern) {
        case PatternSquare: return (4 * w + 4 * pad + 8) * kSum;
        case PatternDiamond:
            if (r <= 64) return (2 * r + 4) * (w + 4 * r + 4) * 2 + (3 * (w + 2 * r + 2)) * kSum;
            return (4 * diagonal + w) * kSum;
        case PatternCircle:
            return std::min(2 * r + 1, h) * (w + 2 * pad + 1) * kSum + 2 * w * kSum + std::min(r, h) * 4;
        case PatternCross: return (2 * w + 2 * pad + 2) * kSum;
        case PatternX: return 2 * diagonal * kSum;
        case PatternHorizontal: return (w + 2 * pad + 1) * kSum;
        case PatternVertical: return w * kSum;
    }
    not_a_shape();
}

}  // namespace cellsim::rows
