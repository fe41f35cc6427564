// Neighbourhood counting, exact for every shape and radius with bounded work.
//
// A neighbourhood is visited row by row. Each row is a set of dx intervals ("spans"); a position
// reads one of three things:
//   * a stored cell of the used part (column and row 1 and up, below width/height and the allocation);
//   * 0, for a position of the used part that the window-sized allocation does not hold;
//   * outside_cell, for column 0, row 0 and everything beyond width/height.
// Only stored cells are read one by one; the other two kinds are counted arithmetically, so a
// radius of two billion costs no more than the rows of the grid it overlaps.
#include <algorithm>
#include <array>
#include <cstdint>

#include "automaton/exact_counter.hpp"
#include "automaton/shapes.hpp"

namespace cellsim {

namespace {

using i64 = std::int64_t;
__extension__ using i128 = __int128;

constexpr i128 kSaturated = INT32_MAX;

// Half-width of a filled shape's row at |dy| = d >= 1, or -1 when the row is empty. The other
// shapes' rows are no single run around the centre column.
i64 dense_half_width(NeighbourhoodPattern p, i64 d, std::int32_t radius) {
    if (d > radius) return -1;
    switch (p) {
        case PatternSquare: return radius;
        case PatternDiamond: return radius - d;
        case PatternCircle: return circle_half_width(d, radius);
        case PatternCross:
        case PatternX:
        case PatternHorizontal:
        case PatternVertical: return -1;
    }
    not_a_shape();
}

struct Span {
    i64 lo, hi;  // dx, inclusive
};

// The spans of row dy, the centre left out. At most two. p is a shape.
int row_spans(NeighbourhoodPattern p, i64 dy, std::int32_t radius, std::array<Span, 2>& out) {
    const i64 d = dy < 0 ? -dy : dy;
    if (d > radius) return 0;
    if (dy == 0) {
        switch (p) {
            case PatternX:
            case PatternVertical: return 0;
            case PatternSquare:
            case PatternDiamond:
            case PatternCircle:
            case PatternCross:
            case PatternHorizontal:
                out[0] = {-i64{radius}, -1};
                out[1] = {1, radius};
                return 2;
        }
        not_a_shape();
    }
    switch (p) {
        case PatternSquare:
        case PatternDiamond:
        case PatternCircle: {
            const i64 w = dense_half_width(p, d, radius);
            out[0] = {-w, w};
            return 1;
        }
        case PatternCross:
        case PatternVertical: out[0] = {0, 0}; return 1;
        case PatternX: out[0] = {-d, -d}; out[1] = {d, d}; return 2;
        case PatternHorizontal: return 0;
    }
    not_a_shape();
}

i64 overlap(i64 lo, i64 hi, i64 a, i64 b) {
    const i64 l = std::max(lo, a), h = std::min(hi, b);
    return h >= l ? h - l + 1 : 0;
}

// Sum of min(w, c) for w from a to b (a <= b).
i128 sum_min(i64 a, i64 b, i64 c) {
    if (a > b) return 0;
    i128 total = 0;
    const i64 top = std::min(b, c);  // w in [a, top] contributes w
    if (top >= a) total += (i128(a) + top) * (top - a + 1) / 2;
    const i64 from = std::max(a, c + 1);  // w in [from, b] contributes c
    if (from <= b) total += i128(c) * (b - from + 1);
    return total;
}

struct Reads {
    i128 stored = 0;   // weighted matches among stored cells
    i128 zeros = 0;    // positions of the used part beyond the allocation (read 0)
    i128 outside = 0;  // positions that read outside_cell
};

}  // namespace

// One count: the rows of one neighbourhood, tallied by what they read.
class ExactCounter::Count {
public:
    Count(const ExactCounter& list, std::int32_t x, std::int32_t y, NeighbourhoodPattern p,
          std::int32_t radius)
        : list_(list), a_(list.a_), x_(x), y_(y), p_(p), r_(radius),
          zero_weight_(list.weight_[0]), outside_weight_(list.outside_weight_),
          used_cols_(list.used_cols_), used_rows_(list.used_rows_),
          // dx window of the used columns (1 .. width-1): L = 1 - x, U = width - 1 - x.
          L_(1 - i64{x}), U_(i64{a_.width} - 1 - x) {}

    std::int32_t count() {
        if (r_ <= 0 || !is_shape(p_)) return 0;
        // Rows, by what they read: stored rows one by one, the rest as bands.
        const i64 first_stored = 1 - i64{y_};        // dy of row 1
        const i64 end_stored = used_rows_ - y_;       // dy past the last stored used row
        const i64 end_used = i64{a_.height} - y_;     // dy past the last used row
        const i64 r = r_;
        // The bands first: they are arithmetic, and once they saturate no cell needs reading.
        // Rows above row 1 and below the used part read outside_cell throughout.
        band(-r, first_stored - 1, false);
        band(std::max(end_used, first_stored), r, false);
        // Rows of the used part beyond the allocation read 0 inside the used columns.
        band(std::max(end_stored, first_stored), std::min(r, end_used - 1), true);
        if (saturated_) return INT32_MAX;
        // The centre row on its own (it has two spans), then the stored rows.
        visit_row(0);
        for (i64 dy = std::max(-r, first_stored); dy < std::min(r + 1, end_stored); ++dy)
            if (dy != 0) visit_row(dy);
        if (saturated_) return INT32_MAX;
        const i128 total = reads_.stored + reads_.zeros * zero_weight_ +
                           reads_.outside * outside_weight_;
        return total >= kSaturated ? INT32_MAX : static_cast<std::int32_t>(total);
    }

private:
    // One row, read position by position where cells are stored.
    void visit_row(i64 dy) {
        const i64 yy = i64{y_} + dy;
        std::array<Span, 2> spans{};
        const int n = row_spans(p_, dy, r_, spans);
        const bool stored_row = yy >= 1 && yy < used_rows_;
        const bool used_row = yy >= 1 && yy < a_.height;
        for (int i = 0; i < n; ++i) {
            const i64 lo = i64{x_} + spans[i].lo, hi = i64{x_} + spans[i].hi;
            const i64 length = hi - lo + 1;
            if (!used_row) {
                reads_.outside += length;
                continue;
            }
            const i64 in_used = overlap(lo, hi, 1, i64{a_.width} - 1);
            reads_.outside += length - in_used;
            if (!stored_row) {
                reads_.zeros += in_used;
                continue;
            }
            const i64 s_lo = std::max<i64>(lo, 1), s_hi = std::min<i64>(hi, used_cols_ - 1);
            const i64 stored = s_hi >= s_lo ? s_hi - s_lo + 1 : 0;
            reads_.zeros += in_used - stored;
            if (stored > 0) reads_.stored += list_.stored_matches(yy, s_lo, s_hi);
        }
    }

    // Rows dy in [from, to], all on one side of the centre, none of them stored. In an
    // "outside" band every position reads outside_cell; in a "zero" band positions within the
    // used columns read 0 and the rest outside_cell.
    void band(i64 from, i64 to, bool zero_band) {
        from = std::max<i64>(from, -r_);
        to = std::min<i64>(to, r_);
        if (from < 0 && to > 0) {
            band(from, -1, zero_band);
            band(1, to, zero_band);
            return;
        }
        if (from == 0) from = 1;
        if (to == 0) to = -1;
        if (from > to || saturated_) return;
        if (outside_weight_ == 0 && (!zero_band || zero_weight_ == 0)) return;
        // Work with d = |dy| ascending: rows nearest the centre are the widest.
        i64 d1 = from > 0 ? from : -to;
        i64 d2 = from > 0 ? to : -from;
        d2 = std::min<i64>(d2, r_);
        if (d1 > d2) return;
        const i64 rows = d2 - d1 + 1;
        switch (p_) {
            case PatternSquare: add_rows(rows, r_, zero_band); return;
            case PatternDiamond: {
                if (zero_band && !(L_ <= 1 && U_ >= 0)) {  // centre off the used part
                    walk_band(d1, d2, zero_band);
                    return;
                }
                const i64 wa = r_ - d2, wb = r_ - d1;
                const i128 total = 2 * sum_min(wa, wb, INT64_MAX / 4) + rows;
                const i128 in_used = zero_band ? sum_min(wa, wb, U_) + sum_min(wa, wb, -L_) + rows : 0;
                reads_.zeros += in_used;
                reads_.outside += total - in_used;
                return;
            }
            case PatternCircle: walk_band(d1, d2, zero_band); return;
            case PatternCross:
            case PatternVertical: {
                const i128 in_used = zero_band && L_ <= 0 && U_ >= 0 ? rows : 0;
                reads_.zeros += in_used;
                reads_.outside += rows - in_used;
                return;
            }
            case PatternX: {
                // Row d holds dx = -d and dx = +d; each is used while it lies within [L, U].
                const i128 in_used =
                    zero_band ? overlap(d1, d2, -U_, -L_) + overlap(d1, d2, L_, U_) : 0;
                reads_.zeros += in_used;
                reads_.outside += 2 * i128(rows) - in_used;
                return;
            }
            case PatternHorizontal: return;  // nothing off the centre row
        }
    }

    // Positions of a row of half-width w that fall in the used columns.
    i64 used_in_row(i64 w) const { return overlap(-w, w, L_, U_); }

    void add_rows(i64 rows, i64 w, bool zero_band) {
        const i128 in_used = zero_band ? i128(used_in_row(w)) * rows : 0;
        reads_.zeros += in_used;
        reads_.outside += i128(2 * w + 1) * rows - in_used;
    }

    i128 weighted(const Reads& t) const {
        return t.stored + t.zeros * zero_weight_ + t.outside * outside_weight_;
    }

    // Circle rows have no closed-form sum. Walk them from the widest, adding whole runs of rows
    // whose contribution is constant, and stop once the count is past the 32-bit range or the
    // remaining (narrower) rows can contribute nothing.
    void walk_band(i64 d1, i64 d2, bool zero_band) {
        const i64 full = std::max(U_, -L_);  // from this half-width on, all used columns are in
        auto contribution = [&](i64 w) -> i128 {
            const i128 in_used = zero_band ? used_in_row(w) : 0;
            return in_used * zero_weight_ + (i128(2 * w + 1) - in_used) * outside_weight_;
        };
        // Last d in [from, d2] whose half-width is still >= w_min; w shrinks as d grows.
        auto last_row_with_width = [&](i64 from, i64 w_min) {
            i64 lo = from, hi = d2;
            while (lo < hi) {
                const i64 mid = lo + (hi - lo + 1) / 2;
                if (dense_half_width(p_, mid, r_) >= w_min) lo = mid; else hi = mid - 1;
            }
            return lo;
        };
        for (i64 d = d1; d <= d2;) {
            const i64 w = dense_half_width(p_, d, r_);
            if (contribution(w) == 0) return;
            if (zero_band && outside_weight_ == 0 && w >= full) {
                const i64 last = last_row_with_width(d, full);
                add_rows(last - d + 1, w, zero_band);  // only the (constant) used part counts
                d = last + 1;
            } else {
                add_rows(1, w, zero_band);
                ++d;
            }
            if (weighted(reads_) >= kSaturated) {
                saturated_ = true;
                return;
            }
        }
    }

    const ExactCounter& list_;
    const Automaton& a_;
    std::int32_t x_, y_;
    NeighbourhoodPattern p_;
    std::int32_t r_;
    i64 zero_weight_, outside_weight_;
    i64 used_cols_, used_rows_;
    i64 L_, U_;
    Reads reads_;
    bool saturated_ = false;
};

// One count where the used part wraps on one axis or both (Automaton::boundary). The shape's
// offsets are taken modulo the torus, so a shape wider than the torus takes a cell once for each
// offset that lands on it: a row span holds whole turns of its torus row and a remainder. The
// work is one step a row of the shape, which the loader bounds (kMaxWrappingRadius).
std::int32_t ExactCounter::count_wrapping(std::int32_t x, std::int32_t y, NeighbourhoodPattern p,
                                          std::int32_t radius) const {
    if (radius <= 0 || !is_shape(p)) return 0;
    const bool wrap_x = wraps_x(a_.boundary), wrap_y = wraps_y(a_.boundary);
    const i64 columns = used_cols_, rows = used_rows_;
    if ((wrap_x && columns == 0) || (wrap_y && rows == 0)) return 0;
    Reads reads;
    const auto cyclic = [&](i64 row, i64 lo, i64 length) -> i128 {
        const i64 start = wrap_coordinate(lo, columns);
        const i64 turns = length / columns, rest = length % columns;
        i128 sum = turns > 0 ? i128(turns) * stored_matches(row, 0, columns - 1) : 0;
        if (start + rest <= columns) return sum + stored_matches(row, start, start + rest - 1);
        return sum + stored_matches(row, start, columns - 1) + stored_matches(row, 0, start + rest - columns - 1);
    };
    for (i64 dy = -i64{radius}; dy <= radius; ++dy) {
        std::array<Span, 2> spans{};
        const int n = row_spans(p, dy, radius, spans);
        i64 row = i64{y} + dy;
        bool stored = true;  // else a row of the used part beyond the allocation: it reads 0
        if (wrap_y) {
            row = wrap_coordinate(row, rows);
        } else if (row < 1 || row >= a_.height) {
            for (int i = 0; i < n; ++i) reads.outside += spans[i].hi - spans[i].lo + 1;
            continue;
        } else {
            stored = row < rows;
        }
        for (int i = 0; i < n; ++i) {
            const i64 lo = i64{x} + spans[i].lo, hi = i64{x} + spans[i].hi, length = hi - lo + 1;
            if (wrap_x) {
                if (stored) reads.stored += cyclic(row, lo, length);
                else reads.zeros += length;
                continue;
            }
            const i64 in_used = overlap(lo, hi, 1, i64{a_.width} - 1);
            reads.outside += length - in_used;
            const i64 s_lo = std::max<i64>(lo, 1), s_hi = std::min<i64>(hi, columns - 1);
            const i64 in_stored = stored && s_hi >= s_lo ? s_hi - s_lo + 1 : 0;
            reads.zeros += in_used - in_stored;
            if (in_stored > 0) reads.stored += stored_matches(row, s_lo, s_hi);
        }
    }
    const i128 total = reads.stored + reads.zeros * weight_[0] + reads.outside * outside_weight_;
    return total >= kSaturated ? INT32_MAX : static_cast<std::int32_t>(total);
}

ExactCounter::ExactCounter(const Automaton& a, const std::vector<std::int32_t>& types,
                           bool prepare_row_sums)
    : a_(a),
      used_cols_(a.visited_columns()),
      used_rows_(a.visited_rows()) {
    for (std::int32_t t : types) {
        if (t >= INT8_MIN && t <= INT8_MAX) ++weight_[static_cast<std::uint8_t>(t)];
        if (t == a.outside_cell) ++outside_weight_;
        ++list_length_;
    }
    if (!prepare_row_sums || list_length_ == 0) return;
    const auto stride = static_cast<std::size_t>(used_cols_ + 1);
    row_sums_.assign(static_cast<std::size_t>(used_rows_) * stride, 0);
    for (i64 y = 0; y < used_rows_; ++y) {
        std::int64_t* sums = row_sums_.data() + static_cast<std::size_t>(y) * stride;
        for (i64 x = 0; x < used_cols_; ++x)
            sums[x + 1] = sums[x] + weight_[static_cast<std::uint8_t>(a.previous_cells.get_cell(
                                        static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)))];
    }
}

std::int64_t ExactCounter::stored_matches(i64 y, i64 from, i64 to) const {
    if (!row_sums_.empty()) {
        const std::int64_t* sums =
            row_sums_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(used_cols_ + 1);
        return sums[to + 1] - sums[from];
    }
    std::int64_t total = 0;
    for (i64 x = from; x <= to; ++x)
        total += weight_[static_cast<std::uint8_t>(
            a_.previous_cells.get_cell(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)))];
    return total;
}

std::int32_t ExactCounter::count(std::int32_t x, std::int32_t y, NeighbourhoodPattern pattern,
                                 std::int32_t radius) const {
    if (list_length_ == 0) return 0;
    if (a_.boundary != Boundary::Fixed) return count_wrapping(x, y, pattern, radius);
    return Count(*this, x, y, pattern, radius).count();
}

std::int32_t Automaton::previous_cell(std::int32_t x, std::int32_t y) const {
    const std::int64_t columns = visited_columns(), rows = visited_rows();
    if (wraps_x(boundary) && columns > 0) x = static_cast<std::int32_t>(wrap_coordinate(x, columns));
    if (wraps_y(boundary) && rows > 0) y = static_cast<std::int32_t>(wrap_coordinate(y, rows));
    const bool inside_x = wraps_x(boundary) ? x >= 0 : x >= 1;
    const bool inside_y = wraps_y(boundary) ? y >= 0 : y >= 1;
    if (!inside_x || !inside_y || x >= width || y >= height) return outside_cell;
    return previous_cells.get_cell(x, y);
}

std::int32_t Automaton::count_matches(std::vector<std::int32_t> types, std::int32_t x,
                                      std::int32_t y, NeighbourhoodPattern pattern,
                                      std::int32_t radius) const {
    return ExactCounter(*this, types, false).count(x, y, pattern, radius);
}

}  // namespace cellsim
