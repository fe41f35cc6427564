#include "automaton/clusters.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace cellsim {

namespace {

enum Edge : std::uint8_t { Top = 1, Bottom = 2, Left = 4, Right = 8 };

// Path halving: every find shortens the path it walked, which keeps the pass linear in practice.
std::int32_t find_root(std::vector<std::int32_t>& parent, std::int32_t i) {
    while (parent[static_cast<std::size_t>(i)] != i) {
        auto& p = parent[static_cast<std::size_t>(i)];
        p = parent[static_cast<std::size_t>(p)];
        i = p;
    }
    return i;
}

// The root with the lower index stays the root, so a cluster's root is its first cell in the
// order of the pass.
void join(std::vector<std::int32_t>& parent, std::int32_t a, std::int32_t b) {
    a = find_root(parent, a);
    b = find_root(parent, b);
    if (a < b) parent[static_cast<std::size_t>(b)] = a;
    else if (b < a) parent[static_cast<std::size_t>(a)] = b;
}

}  // namespace

// The clusters of the plain pass joined across the seams. Each keeps how many turns it lies from
// its parent's copy of the used part; a seam edge between two cells of one cluster that disagrees
// with their turns closes a loop around the torus, which is what spanning means there.
class ClusterCounter::SeamJoiner {
public:
    SeamJoiner(ClusterCounter& counter, std::size_t clusters)
        : parent_(counter.seam_parent_), turns_(counter.seam_turns_), winds_(counter.seam_winds_) {
        parent_.resize(clusters);
        for (std::size_t i = 0; i < clusters; ++i) parent_[i] = static_cast<std::int32_t>(i);
        turns_.assign(clusters, Turns{});
        winds_.assign(clusters, 0);
    }

    // The cluster of b lies `step` turns from that of a across this edge.
    void join(std::int32_t a, std::int32_t b, Turns step) {
        const auto [root_a, turns_a] = find(a);
        const auto [root_b, turns_b] = find(b);
        if (root_a == root_b) {
            const Turns loop = turns_a + step - turns_b;
            if (loop.x != 0) winds_[static_cast<std::size_t>(root_a)] |= Left;
            if (loop.y != 0) winds_[static_cast<std::size_t>(root_a)] |= Top;
            return;
        }
        parent_[static_cast<std::size_t>(root_b)] = root_a;
        turns_[static_cast<std::size_t>(root_b)] = turns_a + step - turns_b;
        winds_[static_cast<std::size_t>(root_a)] |= winds_[static_cast<std::size_t>(root_b)];
    }

    std::pair<std::int32_t, Turns> find(std::int32_t i) {
        Turns total;
        std::int32_t root = i;
        while (parent_[static_cast<std::size_t>(root)] != root) {
            total = total + turns_[static_cast<std::size_t>(root)];
            root = parent_[static_cast<std::size_t>(root)];
        }
        Turns rest = total;
        for (std::int32_t j = i; parent_[static_cast<std::size_t>(j)] != j;) {
            const std::int32_t next = parent_[static_cast<std::size_t>(j)];
            const Turns own = turns_[static_cast<std::size_t>(j)];
            parent_[static_cast<std::size_t>(j)] = root;
            turns_[static_cast<std::size_t>(j)] = rest;
            rest = rest - own;
            j = next;
        }
        return {root, total};
    }

    std::uint8_t winds(std::int32_t root) const { return winds_[static_cast<std::size_t>(root)]; }

private:
    std::vector<std::int32_t>& parent_;
    std::vector<Turns>& turns_;
    std::vector<std::uint8_t>& winds_;  // Left: around x; Top: around y
};

ClusterStats ClusterCounter::count(const CellGrid& cells, std::int32_t width, std::int32_t height,
                                   Cell type, Connectivity connectivity, Boundary boundary) {
    const std::int32_t w = std::clamp(width, 0, cells.columns());
    const std::int32_t h = std::clamp(height, 0, cells.rows());
    if (w == 0 || h == 0) return {};
    // Two runs in neighbouring columns touch when their rows overlap, or, with corners, when
    // they come within one row.
    const std::int32_t reach = connectivity == Connectivity::Eight ? 1 : 0;

    // The cells of the type as runs down each column (the grid lies column by column), joined
    // to the runs they touch in the column before: far fewer unions than one per cell.
    runs_.clear();
    parent_.clear();
    first_run_.assign(static_cast<std::size_t>(w) + 1, 0);
    const std::size_t words = (static_cast<std::size_t>(h) + 63) / 64;
    bits_.assign(words + 1, 0);  // a word to spare, so that a search never reads beyond
    for (std::int32_t x = 0; x < w; ++x) {
        first_run_[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(runs_.size());
        // The column as bits first: comparing without branches, then finding the runs' ends a
        // word at a time, costs far less than a branch per cell on a random soup.
        const Cell* column = cells.column(x);
        for (std::size_t k = 0; k < words; ++k) {
            const std::int32_t from = static_cast<std::int32_t>(k * 64);
            const std::int32_t count = std::min(64, h - from);
            std::uint64_t word = 0;
            for (std::int32_t b = 0; b < count; ++b) word |= std::uint64_t{column[from + b] == type} << b;
            bits_[k] = word;
        }
        for (std::int32_t y = next_bit(0, h, false); y < h; ) {
            const std::int32_t end = next_bit(y, h, true);
            parent_.push_back(static_cast<std::int32_t>(runs_.size()));
            runs_.push_back({x, y, end});
            y = next_bit(end, h, false);
        }
        if (x == 0) continue;
        join_touching(first_run_[static_cast<std::size_t>(x) - 1], first_run_[static_cast<std::size_t>(x)],
                      static_cast<std::int32_t>(runs_.size()), reach);
    }
    first_run_[static_cast<std::size_t>(w)] = static_cast<std::int32_t>(runs_.size());
    if (runs_.empty()) return {};

    // Each plain cluster gets a number, its size and the edges it touches. A root is its
    // cluster's first run, so it is numbered before any of its members asks for the number.
    std::int32_t clusters = 0;
    size_.clear();
    edges_.clear();
    label_.assign(runs_.size(), -1);
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        const auto root = static_cast<std::size_t>(find_root(parent_, static_cast<std::int32_t>(r)));
        if (root == r) {
            label_[r] = clusters++;
            size_.push_back(0);
            edges_.push_back(0);
        } else {
            label_[r] = label_[root];
        }
        const Run& run = runs_[r];
        const auto id = static_cast<std::size_t>(label_[r]);
        size_[id] += run.end - run.begin;
        if (run.begin == 0) edges_[id] |= Top;
        if (run.end == h) edges_[id] |= Bottom;
        if (run.x == 0) edges_[id] |= Left;
        if (run.x == w - 1) edges_[id] |= Right;
    }

    SeamJoiner seams(*this, static_cast<std::size_t>(clusters));
    const bool wrap_x = wraps_x(boundary);
    const bool wrap_y = wraps_y(boundary);
    const auto column_runs = [&](std::int32_t x) {
        return std::pair(first_run_[static_cast<std::size_t>(x)], first_run_[static_cast<std::size_t>(x) + 1]);
    };
    if (wrap_x) {
        // The last column touches the first as any two neighbouring columns do, one turn right.
        const auto [last_begin, last_end] = column_runs(w - 1);
        const auto [first_begin, first_end] = column_runs(0);
        for_touching(last_begin, last_end, first_begin, first_end, reach, [&](std::int32_t a, std::int32_t b) {
            seams.join(label_[static_cast<std::size_t>(a)], label_[static_cast<std::size_t>(b)], {1, 0});
        });
    }
    if (wrap_y) {
        // A run down to the bottom touches the runs from the top row in its own column and,
        // with corners, the columns beside it, one turn down (and one across a side seam).
        for (std::int32_t x = 0; x < w; ++x) {
            const auto [begin, end] = column_runs(x);
            if (begin == end || runs_[static_cast<std::size_t>(end) - 1].end != h) continue;
            const std::int32_t bottom = label_[static_cast<std::size_t>(end) - 1];
            for (std::int32_t dx = -reach; dx <= reach; ++dx) {
                std::int32_t nx = x + dx;
                Turns turns{0, 1};
                if (nx < 0 || nx >= w) {
                    if (!wrap_x) continue;
                    turns.x = nx < 0 ? -1 : 1;
                    nx = nx < 0 ? w - 1 : 0;
                }
                const auto [other_begin, other_end] = column_runs(nx);
                if (other_begin == other_end || runs_[static_cast<std::size_t>(other_begin)].begin != 0) continue;
                seams.join(bottom, label_[static_cast<std::size_t>(other_begin)], turns);
            }
        }
    }

    // The joined clusters: sizes and edges gathered at their roots.
    joined_size_.assign(static_cast<std::size_t>(clusters), 0);
    joined_edges_.assign(static_cast<std::size_t>(clusters), 0);
    ClusterStats stats;
    for (std::int32_t c = 0; c < clusters; ++c) {
        const auto root = static_cast<std::size_t>(seams.find(c).first);
        if (root == static_cast<std::size_t>(c)) ++stats.clusters;
        joined_size_[root] += size_[static_cast<std::size_t>(c)];
        joined_edges_[root] |= edges_[static_cast<std::size_t>(c)];
    }
    for (std::int32_t c = 0; c < clusters; ++c) {
        const auto root = static_cast<std::size_t>(c);
        if (seams.find(c).first != c) continue;
        stats.largest = std::max(stats.largest, joined_size_[root]);
        const std::uint8_t e = joined_edges_[root];
        const std::uint8_t winds = seams.winds(c);
        if (wrap_y ? (winds & Top) != 0 : (e & (Top | Bottom)) == (Top | Bottom)) stats.spans_top_bottom = true;
        if (wrap_x ? (winds & Left) != 0 : (e & (Left | Right)) == (Left | Right)) stats.spans_left_right = true;
    }
    return stats;
}

std::int32_t ClusterCounter::next_bit(std::int32_t from, std::int32_t end, bool clear) const {
    // The first row at or after `from` whose bit is set (or clear), else `end`.
    auto k = static_cast<std::size_t>(from) / 64;
    const std::uint64_t flip = clear ? ~std::uint64_t{0} : 0;
    std::uint64_t word = (bits_[k] ^ flip) & (~std::uint64_t{0} << (from % 64));
    while (word == 0) {
        if (++k * 64 >= static_cast<std::size_t>(end)) return end;
        word = bits_[k] ^ flip;
    }
    return std::min(end, static_cast<std::int32_t>(k * 64) + std::countr_zero(word));
}

template <typename Touch>
void ClusterCounter::for_touching(std::int32_t a, std::int32_t a_end, std::int32_t b, std::int32_t b_end,
                                  std::int32_t reach, Touch&& touch) const {
    // Both columns' runs lie top to bottom: step past whichever ends first.
    while (a < a_end && b < b_end) {
        const Run& ra = runs_[static_cast<std::size_t>(a)];
        const Run& rb = runs_[static_cast<std::size_t>(b)];
        if (ra.begin < rb.end + reach && rb.begin < ra.end + reach) touch(a, b);
        if (ra.end < rb.end) ++a;
        else ++b;
    }
}

void ClusterCounter::join_touching(std::int32_t before, std::int32_t current, std::int32_t current_end,
                                   std::int32_t reach) {
    for_touching(before, current, current, current_end, reach,
                 [this](std::int32_t a, std::int32_t b) { join(parent_, a, b); });
}

}  // namespace cellsim
